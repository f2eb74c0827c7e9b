#include "crossings/Rounding.h"

#include <cstring>
#include <limits>

namespace ZELExpCascade {
namespace crossings {
namespace {

constexpr long kMinUlpExponent = -1074;   // the ulp of the subnormals
constexpr long kMaxExponent = 1023;       // of the largest finite binade
constexpr std::uint64_t kHidden = std::uint64_t{1} << 52;

double FromBits(std::uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// q * 2^ulpExponent for 0 <= q <= 2^53 and ulpExponent >= -1074, with
// q >= 2^52 unless ulpExponent is -1074: the bits of that double (+inf past
// the largest finite one).
double Assemble(std::uint64_t q, long ulpExponent) {
    if (q == 2 * kHidden) {  // rounding carried into the next binade
        q = kHidden;
        ++ulpExponent;
    }
    if (q < kHidden) return FromBits(q);  // subnormal or zero (ulpExponent is -1074)
    const long biased = ulpExponent + 52 + 1023;
    if (biased >= 2047) return std::numeric_limits<double>::infinity();
    return FromBits((static_cast<std::uint64_t>(biased) << 52) | (q - kHidden));
}

// The magnitude |n|/d rounded down, up or to nearest.
Rounded RoundMagnitude(const Integer& magnitude, const Integer& denominator, Rounding mode) {
    // 2^e0 <= magnitude / denominator < 2^(e0 + 1).
    long e0 = static_cast<long>(magnitude.Bits()) - static_cast<long>(denominator.Bits());
    {
        const int below = e0 >= 0 ? Compare(magnitude, ShiftLeft(denominator, static_cast<std::size_t>(e0)))
                                  : Compare(ShiftLeft(magnitude, static_cast<std::size_t>(-e0)), denominator);
        if (below < 0) --e0;
    }
    if (e0 > kMaxExponent) {
        const double max = std::numeric_limits<double>::max();
        return {mode == Rounding::Down ? max : std::numeric_limits<double>::infinity(), false};
    }
    const long ulpExponent = e0 - 52 > kMinUlpExponent ? e0 - 52 : kMinUlpExponent;
    // q = floor(magnitude / (denominator * 2^ulpExponent)) and its remainder.
    Integer scaledNumerator = magnitude;
    Integer scaledDenominator = denominator;
    if (ulpExponent < 0)
        scaledNumerator = ShiftLeft(magnitude, static_cast<std::size_t>(-ulpExponent));
    else
        scaledDenominator = ShiftLeft(denominator, static_cast<std::size_t>(ulpExponent));
    Integer q, remainder;
    mpz_fdiv_qr(q.get(), remainder.get(), scaledNumerator.get(), scaledDenominator.get());
    std::uint64_t quotient = 0;
    if (!q.IsZero()) mpz_export(&quotient, nullptr, -1, sizeof quotient, 0, 0, q.get());  // below 2^53
    const bool exact = remainder.IsZero();
    if (!exact) {
        if (mode == Rounding::Up) {
            ++quotient;
        } else if (mode == Rounding::Nearest) {
            const int half = Compare(ShiftLeft(remainder, 1), scaledDenominator);
            if (half > 0 || (half == 0 && (quotient & 1) != 0)) ++quotient;
        }
    }
    return {Assemble(quotient, ulpExponent), exact};
}

Rounding Mirrored(Rounding mode) {
    return mode == Rounding::Down ? Rounding::Up : mode == Rounding::Up ? Rounding::Down : mode;
}

}  // namespace

Rounded RoundRational(const Integer& numerator, const Integer& denominator, Rounding mode) {
    if (numerator.IsZero()) return {0.0, true};
    if (numerator.Sign() > 0) return RoundMagnitude(numerator, denominator, mode);
    Rounded r = RoundMagnitude(-numerator, denominator, Mirrored(mode));
    r.value = -r.value;
    return r;
}

Rounded RoundScaled(const Integer& numerator, long exponent) {
    if (exponent >= 0) return RoundRational(ShiftLeft(numerator, static_cast<std::size_t>(exponent)), 1, Rounding::Nearest);
    return RoundRational(numerator, ShiftLeft(1, static_cast<std::size_t>(-exponent)), Rounding::Nearest);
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
        Integer s;
        mpz_sqrt(s.get(), scaledD.get());
        const bool square = s * s == scaledD;
        const Integer denominator = ShiftLeft(A, t);
        const Integer base = ShiftLeft(B, t);
        const Integer near = lowerRoot ? base - s : base + s;  // the closed end
        if (square) {
            const Rounded nearest = RoundRational(near, denominator, Rounding::Nearest);
            if (nearest.exact) return {nearest.value, nearest.value, nearest.value};
            return {RoundRational(near, denominator, Rounding::Down).value,
                    RoundRational(near, denominator, Rounding::Up).value, nearest.value};
        }
        const Integer far = lowerRoot ? near - 1 : near + 1;  // the open end
        const Integer& low = lowerRoot ? far : near;
        const Integer& high = lowerRoot ? near : far;
        const double nearestLow = RoundRational(low, denominator, Rounding::Nearest).value;
        const double nearestHigh = RoundRational(high, denominator, Rounding::Nearest).value;
        if (std::memcmp(&nearestLow, &nearestHigh, sizeof nearestLow) == 0)
            return {RoundRational(low, denominator, Rounding::Down).value,
                    RoundRational(high, denominator, Rounding::Up).value, nearestLow};
        t = 2 * t + 64;
    }
}

}  // namespace crossings
}  // namespace ZELExpCascade
