// The out-of-line parts of ZELExpInterval: the checked constructor, Estimate(),
// and the careful paths that the inline operators leave the fast path for
// (infinite or NaN ends, overflow, products in the underflow range, products
// of two intervals that both straddle zero).

#include "ZELExpInterval.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The neighbouring double above / below x, for any x (the header's stepping
// helpers serve only the fast paths and assume x finite and non-zero).
double StepUp(double x) {
    if (x != x || x == HUGE_VAL) return x;
    x += 0.0;
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits += (bits >> 63) ? ~std::uint64_t{0} : std::uint64_t{1};
    std::memcpy(&x, &bits, sizeof bits);
    return x;
}

double StepDown(double x) { return -StepUp(-x); }

// The sign of the exact (a + b) - s for s = RN(a + b) finite. Fast2Sum with the
// larger magnitude first is error-free and cannot overflow once s is finite.
int SumErrorSign(double a, double b, double s) {
    const double big = std::fabs(a) >= std::fabs(b) ? a : b;
    const double small = std::fabs(a) >= std::fabs(b) ? b : a;
    const double error = small - (s - big);
    return (error > 0) - (error < 0);
}

// a + b rounded down (toward_up false) or up, for any doubles. A finite sum
// that overflows gives the infinity on its own side and the largest finite
// double on the other: a true bound either way.
double SumRounded(double a, double b, bool toward_up) {
    const double s = a + b;
    if (s != s) return kNaN;
    if (std::isinf(s)) {
        const bool finite_data = std::isfinite(a) && std::isfinite(b);
        if (finite_data && toward_up && s < 0) return -DBL_MAX;
        if (finite_data && !toward_up && s > 0) return DBL_MAX;
        return s;
    }
    const int error = SumErrorSign(a, b, s);
    if (toward_up) return error > 0 ? StepUp(s) : s;
    return error < 0 ? StepDown(s) : s;
}

// Dekker's TwoProduct for factors already scaled into [0.5, 1), where nothing
// can overflow or underflow: returns RN(x*y) and the exact error in *error.
double TwoProductScaled(double x, double y, double* error) {
    const double p = x * y;
    *error = ZELExpIntervalDetail::DekkerProductError(x, y, p);
    return p;
}

// The sign of the exact x*y - p, for finite non-zero x and y and p = RN(x*y)
// finite, in every range including gradual underflow. The factors are scaled
// to mantissas X, Y in [0.5, 1) and p to P = p / 2^(kx+ky); all three scalings
// are exact, P being 0 or within a factor of two of X*Y, far from both ends of
// the exponent range. With Q = RN(X*Y) and its exact error:
//  - if P == Q, the sign is that of the error;
//  - otherwise p was rounded on the coarser subnormal grid, P and Q differ by
//    at least ulp(Q) while |X*Y - Q| <= ulp(Q)/2, so the sign is that of Q - P.
int ProductErrorSign(double x, double y, double p) {
    int kx = 0;
    int ky = 0;
    const double mx = std::frexp(x, &kx);
    const double my = std::frexp(y, &ky);
    double error = 0;
    const double q = TwoProductScaled(mx, my, &error);
    const double scaled_p = std::ldexp(p, -(kx + ky));
    if (scaled_p != q) return q > scaled_p ? 1 : -1;
    return (error > 0) - (error < 0);
}

// x * y rounded down or up, for any doubles. 0 times a finite number is an
// exact zero; 0 times an infinity is NaN (no safe sign can be claimed).
double ProductRounded(double x, double y, bool toward_up) {
    const double p = x * y;
    if (p != p) return kNaN;
    if (x == 0 || y == 0) return p;
    if (std::isinf(p)) {
        const bool finite_data = std::isfinite(x) && std::isfinite(y);
        if (finite_data && toward_up && p < 0) return -DBL_MAX;
        if (finite_data && !toward_up && p > 0) return DBL_MAX;
        return p;
    }
    const int error = ProductErrorSign(x, y, p);
    if (toward_up) return error > 0 ? StepUp(p) : p;
    return error < 0 ? StepDown(p) : p;
}

std::string Describe(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

}  // namespace

ZELExpInterval::ZELExpInterval(double lower, double upper) : lower_(lower), upper_(upper) {
    if (lower != lower || upper != upper) {
        throw std::invalid_argument("ZELExpInterval: an end is NaN (lower " + Describe(lower) +
                                    ", upper " + Describe(upper) + ")");
    }
    if (lower > upper) {
        throw std::invalid_argument("ZELExpInterval: lower end " + Describe(lower) +
                                    " is greater than upper end " + Describe(upper));
    }
}

// Each end is rounded on its own side by SumRounded; a NaN end (inf - inf, NaN
// data) makes the whole interval NaN.
void ZELExpInterval::AddEndsCareful(double lo_a, double lo_b, double hi_a, double hi_b) {
    const double lo = SumRounded(lo_a, lo_b, false);
    const double hi = SumRounded(hi_a, hi_b, true);
    if (lo != lo || hi != hi) {
        lower_ = upper_ = kNaN;
        return;
    }
    lower_ = lo;
    upper_ = hi;
}

// The same sign case analysis as the inline operator, with every end product
// rounded on its own side by ProductRounded; when both factors straddle zero
// the lower end is the smaller of a*d and b*c rounded down and the upper end
// the larger of a*c and b*d rounded up.
void ZELExpInterval::MultiplyCareful(double a, double b, double c, double d) {
    double lo = kNaN;
    double hi = kNaN;
    if (a != a || b != b || c != c || d != d) {
        // Leave both ends NaN.
    } else if (a >= 0) {
        if (c >= 0) { lo = ProductRounded(a, c, false); hi = ProductRounded(b, d, true); }
        else if (d <= 0) { lo = ProductRounded(b, c, false); hi = ProductRounded(a, d, true); }
        else { lo = ProductRounded(b, c, false); hi = ProductRounded(b, d, true); }
    } else if (b <= 0) {
        if (c >= 0) { lo = ProductRounded(a, d, false); hi = ProductRounded(b, c, true); }
        else if (d <= 0) { lo = ProductRounded(b, d, false); hi = ProductRounded(a, c, true); }
        else { lo = ProductRounded(a, d, false); hi = ProductRounded(a, c, true); }
    } else {
        if (c >= 0) { lo = ProductRounded(a, d, false); hi = ProductRounded(b, d, true); }
        else if (d <= 0) { lo = ProductRounded(b, c, false); hi = ProductRounded(a, c, true); }
        else {
            // No end is zero or NaN here, so none of the four products is NaN.
            lo = std::min(ProductRounded(a, d, false), ProductRounded(b, c, false));
            hi = std::max(ProductRounded(a, c, true), ProductRounded(b, d, true));
        }
    }
    if (lo != lo || hi != hi) lo = hi = kNaN;
    lower_ = lo;
    upper_ = hi;
}

double ZELExpInterval::Estimate() const {
    const double lo = lower_;
    const double hi = upper_;
    if (lo != lo || hi != hi) return kNaN;
    if (lo == hi) return std::isfinite(lo) ? lo : kNaN;
    if (std::isinf(lo) && std::isinf(hi)) return 0.0;  // [-inf, +inf]
    if (std::isinf(lo)) return hi;
    if (std::isinf(hi)) return lo;
    // Halving first cannot overflow. Halving is exact unless the end is below
    // 2 * DBL_MIN; there each half is off by at most half a subnormal step, the
    // sum of two such halves is exact, and since lo < hi differ by at least one
    // step the midpoint still lands in [lo, hi].
    return 0.5 * lo + 0.5 * hi;
}
