#ifndef ZELEXP_BALANCED_ROOT_H
#define ZELEXP_BALANCED_ROOT_H

// Internal: not part of the module's interface, and nothing here is exported.
// The closed-form root from mantissas with the exponents kept apart, free of
// overflow, underflow and cancellation however far apart the coefficients'
// exponents are. Two places start a search for the double nearest to a root
// from it: the exact kind's ToDouble in the module (src/convert/), and the
// header-only cascade (extras/), which is compiled in callers' projects and
// sits on top of the module. The module must not depend on the cascade, so
// the one definition lives among the module's installed headers, where both
// can include it.

#include <cmath>
#include <cstdint>

namespace ZELExpBalanced {

// The number m*2^e. The exponent is kept in 64 bits, where sums and
// differences of the exponents of doubles or of the exact kind's values
// cannot overflow.
struct ScaledDouble {
    double m;
    std::int64_t e;
};

// ldexp(m, e) for a 64-bit e. Beyond +-4400 every finite non-zero m gives the
// same infinity or zero as the true power would, so e is clamped there.
inline double ScaleBy(double m, std::int64_t e) {
    constexpr std::int64_t kLimit = 4400;
    const std::int64_t k = e < -kLimit ? -kLimit : (e > kLimit ? kLimit : e);
    return std::ldexp(m, static_cast<int>(k));
}

// m*2^e with 0.5 <= |m| < 1 (or m = 0, e = 0), whatever range m was in. A
// non-finite m is kept as it is.
inline ScaledDouble Normalised(const ScaledDouble& x) {
    if (x.m == 0.0 || !std::isfinite(x.m)) return ScaledDouble{x.m, x.m == 0.0 ? 0 : x.e};
    int k = 0;
    const double m = std::frexp(x.m, &k);
    return ScaledDouble{m, x.e + k};
}

// A double as m*2^e, normalised.
inline ScaledDouble Split(double x) { return Normalised(ScaledDouble{x, 0}); }

// The root of a*x^2 - 2*b*x + c that lowerRoot selects, from normalised
// coefficients of which b, or both a and c, are not zero (the callers settle
// the other cases, each in its own way).
//
// With t the larger of b's exponent and half of a*c's, b' = b/2^t and
// p' = a*c/2^(2t) are at most 1 in magnitude, so D' = b'^2 - p' neither
// overflows nor loses all its digits, and S' = b' + sgn(b')*sqrt(D') adds two
// numbers of one sign (no cancellation); S = S'*2^t. The root on b's side is
// S/a and the other one c/S (the roots multiply to c/a); each is one quotient
// of mantissas scaled by one power of two, so it is finite whenever that root
// lies within the doubles (up to rounding at the very edge), and underflows
// only for a root far below 1. A negative D' counts as zero, as in the closed
// form; S' = 0 (b = 0 and no real root) gives the vertex 0. Infinite for a
// root beyond the doubles (a = 0 puts one root there).
inline double BalancedRoot(const ScaledDouble& a, const ScaledDouble& b, const ScaledDouble& c, bool lowerRoot) {
    const bool haveB = b.m != 0.0;
    const bool haveAC = a.m != 0.0 && c.m != 0.0;
    std::int64_t t = haveB ? b.e : INT64_MIN;
    if (haveAC) {
        const std::int64_t sum = a.e + c.e;
        const std::int64_t half = sum >= 0 ? (sum + 1) / 2 : -((-sum) / 2);  // ceil(sum / 2)
        if (half > t) t = half;
    }
    const double bs = haveB ? ScaleBy(b.m, b.e - t) : 0.0;
    const double ps = haveAC ? ScaleBy(a.m * c.m, a.e + c.e - 2 * t) : 0.0;
    const double disc = bs * bs - ps;
    const double r = disc > 0 ? std::sqrt(disc) : 0.0;
    const bool bNonNegative = bs >= 0;
    const double s = bNonNegative ? bs + r : bs - r;
    if (s == 0.0) return 0.0;
    // For b >= 0 the root on b's side is the upper one, for b < 0 the lower.
    if (lowerRoot == bNonNegative) return ScaleBy(c.m / s, c.e - t);  // c/(b +- sqrt(D))
    return ScaleBy(s / a.m, t - a.e);                                  // (b +- sqrt(D))/a
}

}  // namespace ZELExpBalanced

#endif
