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
    const bool exact = !t.round && !t.sticky;
    const std::uint64_t nearestMantissa =
        t.mantissa + (t.round && (t.sticky || (t.mantissa & 1) != 0) ? 1 : 0);
    double down = Assemble(t.mantissa, t.ulpExponent);
    if (down == kInfinity) down = kMax;  // 2^1024 or more, truncated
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
Truncated TruncateMagnitude(const Integer& magnitude, const Integer& denominator) {
    const long estimate = static_cast<long>(magnitude.Bits()) - static_cast<long>(denominator.Bits());
    long ulp = estimate - 52 > kMinUlpExponent ? estimate - 52 : kMinUlpExponent;
    const long scale = ulp - 2;
    Integer q, remainder;
    if (scale < 0) {
        mpz_mul_2exp(q.get(), magnitude.get(), static_cast<mp_bitcnt_t>(-scale));
        mpz_fdiv_qr(q.get(), remainder.get(), q.get(), denominator.get());
    } else {
        mpz_mul_2exp(remainder.get(), denominator.get(), static_cast<mp_bitcnt_t>(scale));
        mpz_fdiv_qr(q.get(), remainder.get(), magnitude.get(), remainder.get());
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

}  // namespace

Roundings RoundRational(const Integer& numerator, const Integer& denominator) {
    if (numerator.IsZero()) return {0.0, 0.0, 0.0, true};
    const long estimate = static_cast<long>(numerator.Bits()) - static_cast<long>(denominator.Bits());
    if (estimate > 1024) {  // at least 2^1024: past every finite double
        const Roundings beyond{kMax, kInfinity, kInfinity, false};
        return numerator.Sign() > 0 ? beyond : Negated(beyond);
    }
    if (numerator.Sign() > 0) return RoundTruncated(TruncateMagnitude(numerator, denominator));
    return Negated(RoundTruncated(TruncateMagnitude(-numerator, denominator)));
}

Rounded RoundScaled(const Integer& numerator, long exponent) {
    const Roundings r = exponent >= 0
                            ? RoundRational(ShiftLeft(numerator, static_cast<std::size_t>(exponent)), 1)
                            : RoundRational(numerator, ShiftLeft(1, static_cast<std::size_t>(-exponent)));
    return {r.nearest, r.exact};
}

// With s = floor(2^t * sqrt(D)): s <= 2^t*sqrt(D) < s + 1, equal on the left
// exactly when D*4^t is the square s^2. So the lower root (B - sqrt(D))/A
// lies in ((B*2^t - s - 1)/(A*2^t), (B*2^t - s)/(A*2^t)], the upper one in
// [(B*2^t + s)/(A*2^t), (B*2^t + s + 1)/(A*2^t)), and on the closed end
// exactly when the square is exact. The two ends round to the same nearest
// double once the interval holds no midpoint between doubles; a quadratic
// irrational is no midpoint, so a longer t always gets there.
RootDoubles EncloseRoot(const Integer& A, const Integer& B, const Integer& C, bool lowerRoot) {
    const Integer D = B * B - A * C;
    std::size_t t = 64 + A.Bits();
    for (;;) {
        const Integer scaledD = ShiftLeft(D, 2 * t);
        Integer s, rest;
        mpz_sqrtrem(s.get(), rest.get(), scaledD.get());
        const Integer denominator = ShiftLeft(A, t);
        Integer closed = ShiftLeft(B, t);
        if (lowerRoot)
            mpz_sub(closed.get(), closed.get(), s.get());
        else
            mpz_add(closed.get(), closed.get(), s.get());
        if (rest.IsZero()) {
            const Roundings r = RoundRational(closed, denominator);
            return {r.down, r.up, r.nearest};
        }
        Integer open = closed;
        if (lowerRoot)
            mpz_sub_ui(open.get(), open.get(), 1);
        else
            mpz_add_ui(open.get(), open.get(), 1);
        const Roundings low = RoundRational(lowerRoot ? open : closed, denominator);
        const Roundings high = RoundRational(lowerRoot ? closed : open, denominator);
        if (std::memcmp(&low.nearest, &high.nearest, sizeof low.nearest) == 0)
            return {low.down, high.up, low.nearest};
        t = 2 * t + 64;
    }
}

}  // namespace crossings
}  // namespace ZELExpCascade
