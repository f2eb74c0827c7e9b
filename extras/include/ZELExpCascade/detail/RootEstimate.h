#ifndef ZELEXP_CASCADE_DETAIL_ROOT_ESTIMATE_H
#define ZELEXP_CASCADE_DETAIL_ROOT_ESTIMATE_H

// The starting estimate of a root in doubles, free of cancellation, from which
// ToNearestDouble searches and around which a sort key's enclosure is probed;
// with it, for coefficients of moderate size, the width of the enclosure that
// the filter is expected to certify.

#include <cmath>
#include <limits>

#include <ZELExpCascade.h>

namespace ZELExpCascade {
namespace detail {

// The root from mantissas with the exponents kept apart, without cancellation:
// with t the larger of b's exponent and half of a*c's, b' = b/2^t and
// p' = a*c/2^(2t) are at most 1 in magnitude, so b'^2 - p' neither overflows
// nor loses all its digits. S = b' + sgn(b')*sqrt(b'^2 - p') adds two numbers
// of one sign; the root on b's side is S*2^t/a and the other one is
// c/(S*2^t) (the roots multiply to c/a). Each is one quotient scaled by one
// power of two: finite whenever the root lies within the doubles. A negative
// discriminant counts as zero. For records outside the preconditions the value
// is some double, an infinity or NaN, which the search copes with.
inline double BalancedRoot(double a, double b, double c, bool lowerRoot) {
    int ea = 0, eb = 0, ec = 0;
    const double ma = std::frexp(a, &ea);
    const double mb = std::frexp(b, &eb);
    const double mc = std::frexp(c, &ec);
    const bool haveB = mb != 0.0;
    const bool haveAC = ma != 0.0 && mc != 0.0;
    if (!haveB && !haveAC) return 0.0;
    long t = haveB ? eb : std::numeric_limits<int>::min();
    if (haveAC) {
        const long sum = static_cast<long>(ea) + ec;
        const long half = sum >= 0 ? (sum + 1) / 2 : -((-sum) / 2);  // ceil(sum / 2)
        if (half > t) t = half;
    }
    const double bs = haveB ? std::ldexp(mb, static_cast<int>(eb - t)) : 0.0;
    const double ps = haveAC ? std::ldexp(ma * mc, static_cast<int>(ea + ec - 2 * t)) : 0.0;
    const double disc = bs * bs - ps;
    const double r = disc > 0 ? std::sqrt(disc) : 0.0;
    const bool bNonNegative = bs >= 0;
    const double s = bNonNegative ? bs + r : bs - r;
    if (s == 0.0) return 0.0;
    // For b >= 0 the root on b's side is the upper one, for b < 0 the lower.
    if (lowerRoot == bNonNegative) return std::ldexp(mc / s, static_cast<int>(ec - t));
    return std::ldexp(s / ma, static_cast<int>(t - ea));
}

// A starting estimate of the root and, where the closed form below computed
// it, the width of the enclosure that the filter is expected to certify around
// it, relative to the estimate (NaN otherwise); see EstimateRoot.
struct RootEstimate {
    double value;
    double relativeWidth;
};

// For coefficients of moderate size (each 0 or of magnitude in [2^-450, 2^450],
// so that no square, product or quotient below overflows or underflows) the
// closed form in doubles, arranged so that it never subtracts nearly equal
// numbers: S = b + sgn(b)*sqrt(b^2 - a*c) adds two numbers of one sign, the
// root on b's side is S/a (the closed form's own value, bit for bit) and the
// other one is c/S, since the roots multiply to c/a. The closed form itself,
// (b -+ sqrt(D))/a, subtracts two nearly equal numbers for the root on the
// side opposite to b. Coefficients outside that range go to BalancedRoot. A
// negative discriminant counts as zero. For records outside the preconditions
// (a = 0, say) the value may be infinite or NaN, which the users cope with.
//
// The relative width is widthFactor*M/(r*|x|), M the sum of the magnitudes of
// the terms of P(x) = a*x^2 - 2*b*x + c at the estimate and r = sqrt(b^2 - a*c)
// (the sort keys pass their kFirstWidthFactor). For either root x,
// M/|x| = |S| + 2*|b| + a*|c|/|S| (the roots are S/a and c/S), so the width is
// widthFactor*(S^2 + 2*|b*S| + a*|c|)/(|S|*r), a quotient that does not wait
// for the estimate's own division.
inline RootEstimate EstimateRoot(const Quadratic& q, double widthFactor) {
    constexpr double kLow = 0x1p-450;
    constexpr double kHigh = 0x1p450;
    // Bitwise operators: one branch for the three tests.
    auto inRange = [](double v) {
        const double m = std::fabs(v);
        return (m == 0.0) | ((m >= kLow) & (m <= kHigh));
    };
    if (inRange(q.a) & inRange(q.b) & inRange(q.c)) {
        const double disc = q.b * q.b - q.a * q.c;
        const double r = disc > 0 ? std::sqrt(disc) : 0.0;
        const double s = q.b + std::copysign(r, q.b);
        if (s == 0.0) return RootEstimate{0.0, std::numeric_limits<double>::quiet_NaN()};
        // For b >= +0 the root on b's side is the upper one, for b <= -0 the
        // lower. One quotient, its operands selected: the flags of a sort's
        // input follow no pattern, and a branch on them would be mispredicted
        // half the time.
        const bool onSideOfB = q.lowerRoot == std::signbit(q.b);
        const double numerator = onSideOfB ? s : q.c;
        const double denominator = onSideOfB ? q.a : s;
        const double as = std::fabs(s);
        const double terms = as * as + 2 * std::fabs(q.b) * as + std::fabs(q.a * q.c);
        return RootEstimate{numerator / denominator, widthFactor * terms / (as * r)};
    }
    return RootEstimate{BalancedRoot(q.a, q.b, q.c, q.lowerRoot), std::numeric_limits<double>::quiet_NaN()};
}

inline double Estimate(const Quadratic& q) { return EstimateRoot(q, 1.0).value; }

}  // namespace detail
}  // namespace ZELExpCascade

#endif
