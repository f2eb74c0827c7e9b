// The starting estimate of a root in doubles, free of cancellation, from which
// ToNearestDouble searches and around which a sort key's enclosure is probed;
// with it, for coefficients of moderate size, the width of the enclosure that
// the filter is expected to certify.

#ifndef ZELEXP_CASCADE_DETAIL_ROOT_ESTIMATE_H
#define ZELEXP_CASCADE_DETAIL_ROOT_ESTIMATE_H

#include <ZELExpCascade.h>
#include <ZELExpQuadraticNumber.h>

#include <cmath>
#include <limits>

#include <ZELExpBalancedRoot.h>

namespace ZELExpCascade {
namespace detail {

// The root from mantissas with the exponents kept apart, without overflow,
// underflow or cancellation (ZELExpBalanced::BalancedRoot, shared with the
// exact kind's ToDouble): finite whenever the root lies within the doubles.
// With b = 0 and a*c = 0 there is no such root to start from, and 0 stands in.
// For records outside the preconditions the value is some double, an infinity
// or NaN, which the search copes with.
inline double BalancedRoot(double a, double b, double c, bool lowerRoot) {
    const ZELExpBalanced::ScaledDouble sa = ZELExpBalanced::Split(a);
    const ZELExpBalanced::ScaledDouble sb = ZELExpBalanced::Split(b);
    const ZELExpBalanced::ScaledDouble sc = ZELExpBalanced::Split(c);
    if (sb.m == 0.0 && (sa.m == 0.0 || sc.m == 0.0)) return 0.0;
    return ZELExpBalanced::BalancedRoot(sa, sb, sc, lowerRoot);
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
