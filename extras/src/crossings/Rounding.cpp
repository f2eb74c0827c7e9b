#include "crossings/Rounding.h"

#include <cstring>
#include <limits>

namespace ZELExpCascade {
namespace crossings {
namespace {

constexpr long kMinUlpExponent = -1074;  // the ulp of the subnormals
constexpr std::uint64_t kHidden = std::uint64_t{1} << 52;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();

double FromBits(std::uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// q * 2^ulpExponent for 0 <= q <= 2^53 and ulpExponent >= -1074, with
// q >= 2^52 unless ulpExponent is -1074: that double, assembled from its
// bits (+inf past the largest finite one).
double Assemble(std::uint64_t q, long ulpExponent) {
    if (q == 2 * kHidden) {  // rounding carried into the next binade
        q = kHidden;
        ++ulpExponent;
    }
    if (q < kHidden) return FromBits(q);  // subnormal or zero (ulpExponent is -1074)
    const long biased = ulpExponent + 52 + 1023;
    if (biased >= 2047) return kInfinity;
    return FromBits((static_cast<std::uint64_t>(biased) << 52) | (q - kHidden));
}

// The three roundings of a magnitude m = mantissa * 2^ulpExponent + rest,
// 0 <= rest < 2^ulpExponent, from the rounding bit (whether rest reaches
// half an ulp) and the sticky bit (whether rest is anything but 0 or half).
struct Truncated {
    std::uint64_t mantissa;  // at most 2^53 - 1
    long ulpExponent;        // at least -1074
    bool round;
    bool sticky;
};

Roundings RoundTruncated(const Truncated& t) {
    const std::uint64_t nearestMantissa =
        t.mantissa + (t.round && (t.sticky || (t.mantissa & 1) != 0) ? 1 : 0);
    const double down = Assemble(t.mantissa, t.ulpExponent);
    if (down == kInfinity) return {kMax, kInfinity, kInfinity, false};  // 2^1024 or more
    const bool exact = !t.round && !t.sticky;
    return {down, exact ? down : Assemble(t.mantissa + 1, t.ulpExponent), Assemble(nearestMantissa, t.ulpExponent),
            exact};
}

// 2^(bits - 1) <= q < 2^bits for q > 0.
int BitLength(std::uint64_t q) { return 64 - __builtin_clzll(q); }

// |numerator| / denominator > 0, truncated to a double's precision. The
// quotient is taken with two guard bits below the ulp that the estimate
// bits(n) - bits(d) of the binade gives (the true binade is that or the one
// below), so that one division finds the mantissa, the rounding bit and
// (with the remainder) the sticky bit.
Truncated TruncateMagnitude(mpz_srcptr magnitude, const Integer& denominator, Scratch& scratch) {
    const long estimate = static_cast<long>(mpz_sizeinbase(magnitude, 2)) - static_cast<long>(denominator.Bits());
    long ulp = estimate - 52 > kMinUlpExponent ? estimate - 52 : kMinUlpExponent;
    const long scale = ulp - 2;
    Integer& q = scratch.quotient;
    Integer& remainder = scratch.remainder;
    if (scale < 0) {
        mpz_mul_2exp(q.get(), magnitude, static_cast<mp_bitcnt_t>(-scale));
        mpz_fdiv_qr(q.get(), remainder.get(), q.get(), denominator.get());
    } else {
        mpz_mul_2exp(remainder.get(), denominator.get(), static_cast<mp_bitcnt_t>(scale));
        mpz_fdiv_qr(q.get(), remainder.get(), magnitude, remainder.get());
    }
    // q < 2^56: the binade's top is below 2^(estimate + 1).
    std::uint64_t quotient = 0;
    if (!q.IsZero()) mpz_export(&quotient, nullptr, -1, sizeof quotient, 0, 0, q.get());
    // In the estimated binade q has 55 bits (53 and the two guard bits); in
    // the one below, 54, and the ulp is half as large (unless subnormal).
    int guard = 2;
    if (quotient != 0 && BitLength(quotient) == 54 && ulp - 1 >= kMinUlpExponent) {
        guard = 1;
        --ulp;
    }
    const std::uint64_t low = quotient & ((std::uint64_t{1} << guard) - 1);
    const std::uint64_t half = std::uint64_t{1} << (guard - 1);
    return {quotient >> guard, ulp, low >= half, (low & (half - 1)) != 0 || !remainder.IsZero()};
}

Roundings Negated(const Roundings& r) { return {-r.up, -r.down, -r.nearest, r.exact}; }

// 64 bits of |x| from bit `from` up, read from its limbs (mpz_getlimbn
// gives the magnitude's), with no allocation.
std::uint64_t BitsFrom(mpz_srcptr x, std::size_t from) {
    static_assert(GMP_NUMB_BITS == 64, "64-bit limbs");
    const std::size_t limb = from / 64, offset = from % 64;
    const std::size_t size = mpz_size(x);
    const std::uint64_t low = limb < size ? mpz_getlimbn(x, static_cast<mp_size_t>(limb)) : 0;
    const std::uint64_t high = limb + 1 < size ? mpz_getlimbn(x, static_cast<mp_size_t>(limb + 1)) : 0;
    return offset == 0 ? low : (low >> offset) | (high << (64 - offset));
}

}  // namespace

Roundings RoundRational(const Integer& numerator, const Integer& denominator, Scratch& scratch) {
    if (numerator.IsZero()) return {0.0, 0.0, 0.0, true};
    const long estimate = static_cast<long>(numerator.Bits()) - static_cast<long>(denominator.Bits());
    if (estimate > 1024) {  // at least 2^1024: past every finite double
        const Roundings beyond{kMax, kInfinity, kInfinity, false};
        return numerator.Sign() > 0 ? beyond : Negated(beyond);
    }
    const Magnitude magnitude(numerator);
    const Roundings r = RoundTruncated(TruncateMagnitude(magnitude.get(), denominator, scratch));
    return numerator.Sign() > 0 ? r : Negated(r);
}

// numerator * 2^exponent needs no division: its mantissa is a window of the
// integer's bits, and the bits below the window give the rounding bit and
// (with the lowest set bit) the sticky bit.
Rounded RoundScaled(const Integer& numerator, long exponent) {
    if (numerator.IsZero()) return {0.0, true};
    const long binade = static_cast<long>(numerator.Bits()) - 1 + exponent;  // of |value|
    Truncated t;
    if (binade > 1023) {
        t = {(std::uint64_t{1} << 53) - 1, 971, true, true};  // beyond every finite double
    } else {
        t.ulpExponent = binade - 52 > kMinUlpExponent ? binade - 52 : kMinUlpExponent;
        const long drop = t.ulpExponent - exponent;  // the integer's bits below the ulp
        if (drop <= 0) {
            t.mantissa = BitsFrom(numerator.get(), 0) << (-drop);  // at most 53 bits: exact
            t.round = t.sticky = false;
        } else {
            const std::size_t d = static_cast<std::size_t>(drop);
            t.mantissa = BitsFrom(numerator.get(), d) & ((std::uint64_t{1} << 53) - 1);
            t.round = ((BitsFrom(numerator.get(), d - 1) & 1) != 0);
            t.sticky = numerator.TrailingZeros() < d - 1;  // a set bit below the rounding bit
        }
    }
    const Roundings r = RoundTruncated(t);
    return {numerator.Sign() > 0 ? r.nearest : -r.nearest, r.exact};
}

// With s = floor(2^t * sqrt(D)) for a D that is no square: s < 2^t*sqrt(D)
// < s + 1. So the lower root (B - sqrt(D))/A lies strictly inside
// ((B*2^t - s - 1)/(A*2^t), (B*2^t - s)/(A*2^t)), the upper one inside
// ((B*2^t + s)/(A*2^t), (B*2^t + s + 1)/(A*2^t)). The two ends round to the same nearest
// double once the interval holds no midpoint between doubles; a quadratic
// irrational is no midpoint, so a longer t always gets there.
RootDoubles EncloseRoot(const Integer& A, const Integer& B, const Integer& D, bool lowerRoot, Scratch& scratch) {
    // The interval is 2^-t/A wide, and x is about B/A (or sqrt(D)/A): a t of
    // 64 bits past B's keeps it well inside one ulp; where the lower root
    // cancels, or the ends straddle a midpoint, t grows.
    std::size_t t = B.Bits() < 66 ? 66 - B.Bits() : 0;
    Integer& s = scratch.root;
    Integer& closed = scratch.closed;
    Integer& open = scratch.open;
    Integer& denominator = scratch.denominator;
    for (;;) {
        mpz_mul_2exp(scratch.rest.get(), D.get(), 2 * t);
        mpz_sqrt(s.get(), scratch.rest.get());  // D is no square: 2^t*sqrt(D) is no integer
        mpz_mul_2exp(denominator.get(), A.get(), t);
        mpz_mul_2exp(closed.get(), B.get(), t);
        if (lowerRoot) {
            mpz_sub(closed.get(), closed.get(), s.get());
            mpz_sub_ui(open.get(), closed.get(), 1);
        } else {
            mpz_add(closed.get(), closed.get(), s.get());
            mpz_add_ui(open.get(), closed.get(), 1);
        }
        const Roundings low = RoundRational(lowerRoot ? open : closed, denominator, scratch);
        const Roundings high = RoundRational(lowerRoot ? closed : open, denominator, scratch);
        if (std::memcmp(&low.nearest, &high.nearest, sizeof low.nearest) == 0)
            return {low.down, high.up, low.nearest};
        t = 2 * t + 64;
    }
}

}  // namespace crossings
}  // namespace ZELExpCascade
