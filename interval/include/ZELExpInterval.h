#ifndef ZELEXP_INTERVAL_H
#define ZELEXP_INTERVAL_H

// ZELExpInterval: a closed interval [lower, upper] of doubles that encloses an
// unknown real quantity.
//
// Invariant: the enclosed quantity lies in [lower, upper], or both ends are NaN
// (nothing is known). Every operation rounds outward so that the invariant
// survives it, without touching the floating-point rounding mode (the caller's
// mode and other threads are never affected). NaN data give NaN ends, whose
// Sign() is Unknown; an overflowing end becomes infinite.
//
// How the outward rounding works: each end is computed in round-to-nearest, an
// error-free transformation gives the sign of its rounding error, and only an
// end that was rounded inward is moved one double outward. Exact results stay
// exact (0 * x, sums of small integers give point intervals), and for finite
// data every end is the correctly rounded downward or upward bound of the
// exact one. The operations assume the default environment, round-to-nearest
// with gradual underflow (ZELExpFloatEnvironment.h), and never change it: under
// directed rounding TwoSum's error term is no longer exact, and with
// flush-to-zero or denormals-are-zero a subnormal error term reads as zero, so
// an end could be rounded inward. The module's predicates establish the
// default environment for their own arithmetic, whatever the caller's; a
// caller using this type by hand must run in it. Sign() checks it under
// ZELEXP_ASSERT.
//
// The compound operators and Sign() are inline: the templates of the quadratic
// predicates call them on their fast path. Anything unusual (an infinite or NaN
// end, an overflow, a product in the underflow range, a product whose factors
// both contain zero) leaves the fast path for an out-of-line routine.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "ZELExpArithmeticKind.h"
#include "ZELExpAssert.h"
#include "ZELExpFloatEnvironment.h"
#include "ZELExpIntervalExport.h"

// The operators are short enough to inline into every determinant of the
// predicates, and large enough that compilers otherwise keep them out of line.
#if defined(_MSC_VER)
#  define ZELEXP_INTERVAL_INLINE __forceinline
#elif defined(__GNUC__) || defined(__clang__)
#  define ZELEXP_INTERVAL_INLINE inline __attribute__((always_inline))
#else
#  define ZELEXP_INTERVAL_INLINE inline
#endif
#include "ZELExpSign.h"

namespace ZELExpIntervalDetail {

// Dekker's TwoProduct with Veltkamp's splitting into 26-bit halves: the exact
// error x*y - p of p = RN(x*y) wherever no split or partial product overflows
// and no partial product loses bits to underflow. The one definition for the
// inline fast path and the out-of-line careful paths.
inline double DekkerProductError(double x, double y, double p) {
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1
    const double cx = kSplitter * x;
    const double x_hi = cx - (cx - x);
    const double x_lo = x - x_hi;
    const double cy = kSplitter * y;
    const double y_hi = cy - (cy - y);
    const double y_lo = y - y_hi;
    return ((x_hi * y_hi - p) + x_hi * y_lo + x_lo * y_hi) + x_lo * y_lo;
}

}  // namespace ZELExpIntervalDetail

// The members defined in this header are declared inline in the class, so
// that they stay hidden (-fvisibility-inlines-hidden) in every build, also
// where the optimiser does not inline them.
class ZELEXP_INTERVAL_API ZELExpInterval {
public:
    // The point interval [v, v].
    inline ZELExpInterval(double v);  // NOLINT: implicit on purpose, like the other kinds

    // [lower, upper]; throws std::invalid_argument when an end is NaN or
    // lower > upper.
    ZELExpInterval(double lower, double upper);

    double Lower() const { return lower_; }
    double Upper() const { return upper_; }

    ZELEXP_INTERVAL_INLINE ZELExpInterval& operator+=(const ZELExpInterval& y);
    ZELEXP_INTERVAL_INLINE ZELExpInterval& operator-=(const ZELExpInterval& y);  // this - y
    ZELEXP_INTERVAL_INLINE ZELExpInterval& operator*=(const ZELExpInterval& y);

    // +1 when lower > 0, -1 when upper < 0, 0 only when both ends are 0,
    // ZELExpSignUnknown otherwise (NaN ends included).
    inline ZELExpSign_t Sign() const;

    // A finite double inside the interval when there is one (the midpoint,
    // formed without overflow); otherwise the finite end, or NaN.
    double Estimate() const;

private:
    // Below this magnitude a rounded product may have lost bits to gradual
    // underflow, so its error term is no longer exact and the fast path is
    // left (exact zeros included).
    static constexpr double kSmallestFastProduct = 0x1p-969;

    // x, or its neighbouring double below (DownIf) / above (UpIf) when
    // `step` holds: the bit pattern moves by one without a branch. For finite
    // non-zero x (the fast paths only step inexact results, which are never
    // zero); stepping out of DBL_MAX gives the infinity.
    static inline double DownIf(bool step, double x);
    static inline double UpIf(bool step, double x);

    // x when `first` holds, else y, chosen on the bit patterns (no branch: the
    // signs of random data are not predictable).
    static inline double Choose(bool first, double x, double y);

    // The exact error (a + b) - s of s = RN(a + b) when s is finite; an
    // overflow in any step leaves it infinite or NaN, never finite and wrong.
    static inline double SumError(double a, double b, double s);

    // The exact error x*y - p of p = RN(x*y) while p is finite and |p| is at
    // least kSmallestFastProduct; an overflow in any step (p itself, or a
    // split of a factor above 2^996) leaves it infinite or NaN.
    static inline double ProductError(double x, double y, double p);

    // [lo_a + lo_b, hi_a + hi_b] rounded outward into *this.
    ZELEXP_INTERVAL_INLINE void AddEnds(double lo_a, double lo_b, double hi_a, double hi_b);

    // The out-of-line paths: any end non-finite or a product near underflow.
    void AddEndsCareful(double lo_a, double lo_b, double hi_a, double hi_b);
    void MultiplyCareful(double a, double b, double c, double d);

    double lower_;
    double upper_;
};

// An infinity is no real quantity to enclose: like NaN it gives NaN ends, so
// nothing computed from it ever has a certain sign.
inline ZELExpInterval::ZELExpInterval(double v) : lower_(v), upper_(v) {
    if (!std::isfinite(v)) lower_ = upper_ = std::numeric_limits<double>::quiet_NaN();
}

inline double ZELExpInterval::UpIf(bool step, double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Upward is +1 on a positive pattern and -1 (mod 2^64) on a negative one.
    const std::uint64_t up = 1 - 2 * (bits >> 63);
    bits += up & (0 - static_cast<std::uint64_t>(step));
    std::memcpy(&x, &bits, sizeof bits);
    return x;
}

inline double ZELExpInterval::DownIf(bool step, double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint64_t down = 2 * (bits >> 63) - 1;
    bits += down & (0 - static_cast<std::uint64_t>(step));
    std::memcpy(&x, &bits, sizeof bits);
    return x;
}

inline double ZELExpInterval::Choose(bool first, double x, double y) {
    std::uint64_t bx, by;
    std::memcpy(&bx, &x, sizeof bx);
    std::memcpy(&by, &y, sizeof by);
    const std::uint64_t mask = 0 - static_cast<std::uint64_t>(first);
    bx = (bx & mask) | (by & ~mask);
    std::memcpy(&x, &bx, sizeof bx);
    return x;
}

inline double ZELExpInterval::SumError(double a, double b, double s) {
    // Knuth's TwoSum: no ordering of a and b needed, so no branch.
    const double b_virtual = s - a;
    const double a_virtual = s - b_virtual;
    return (a - a_virtual) + (b - b_virtual);
}

inline double ZELExpInterval::ProductError(double x, double y, double p) {
#if defined(FP_FAST_FMA) || defined(__FMA__)
    // The instruction, never a library call: MinGW-w64's fma() is a software
    // routine that is not correctly rounded, and GCC calls it rather than
    // emitting the instruction when not optimising. A wrong error term here
    // would round an end inward.
#  if defined(__GNUC__) || defined(__clang__)
    return __builtin_fma(x, y, -p);
#  else
    return std::fma(x, y, -p);
#  endif
#else
    // A split or a partial product that overflows leaves an infinity or a NaN
    // here, which the callers treat as "take the careful path".
    return ZELExpIntervalDetail::DekkerProductError(x, y, p);
#endif
}

inline void ZELExpInterval::AddEnds(double lo_a, double lo_b, double hi_a, double hi_b) {
    const double lo = lo_a + lo_b;
    const double hi = hi_a + hi_b;
    const double lo_error = SumError(lo_a, lo_b, lo);
    const double hi_error = SumError(hi_a, hi_b, hi);
    // Both errors are finite exactly when both rounded sums are finite and no
    // step of TwoSum overflowed; one test covers both (inf - inf is NaN).
    if (!(std::fabs(lo_error + hi_error) <= DBL_MAX)) {
        AddEndsCareful(lo_a, lo_b, hi_a, hi_b);
        return;
    }
    // Outward: an end moves one double out only when rounding moved it in.
    lower_ = DownIf(lo_error < 0, lo);
    upper_ = UpIf(hi_error > 0, hi);
}

// [a, b] + [c, d] = [a + c, b + d], each end rounded outward by AddEnds.
inline ZELExpInterval& ZELExpInterval::operator+=(const ZELExpInterval& y) {
    AddEnds(lower_, y.lower_, upper_, y.upper_);
    return *this;
}

// [a, b] - [c, d] = [a + (-d), b + (-c)]; negation is exact, so AddEnds'
// outward rounding carries over.
inline ZELExpInterval& ZELExpInterval::operator-=(const ZELExpInterval& y) {
    AddEnds(lower_, -y.upper_, upper_, -y.lower_);
    return *this;
}

// [a, b] * [c, d]: the signs of the ends pick the two end products that bound
// the result; each is rounded in round-to-nearest and moved one double outward
// when its exact error shows it was rounded inward.
inline ZELExpInterval& ZELExpInterval::operator*=(const ZELExpInterval& y) {
    const double a = lower_, b = upper_, c = y.lower_, d = y.upper_;
    constexpr double kTiny = kSmallestFastProduct;
    // The factors (l1, l2) give the lower end, (u1, u2) the upper end.
    double l1, l2, u1, u2;
    if (c == d) {
        if (a == b) {
            // Two points (the common case: coefficients are exact doubles).
            const double p = a * c;
            const double e = ProductError(a, c, p);
            if (!(std::fabs(p) >= kTiny && std::fabs(e) <= DBL_MAX)) {
                MultiplyCareful(a, b, c, d);
                return *this;
            }
            lower_ = DownIf(e < 0, p);
            upper_ = UpIf(e > 0, p);
            return *this;
        }
        // An interval times a point: the point's sign alone orders the ends.
        const bool keep = c >= 0;
        l1 = Choose(keep, a, b);
        u1 = Choose(keep, b, a);
        l2 = u2 = c;
    } else if (a == b) {
        const bool keep = a >= 0;
        l2 = Choose(keep, c, d);
        u2 = Choose(keep, d, c);
        l1 = u1 = a;
    } else if (a >= 0) {
        if (c >= 0) { l1 = a; l2 = c; u1 = b; u2 = d; }
        else if (d <= 0) { l1 = b; l2 = c; u1 = a; u2 = d; }
        else { l1 = b; l2 = c; u1 = b; u2 = d; }
    } else if (b <= 0) {
        if (c >= 0) { l1 = a; l2 = d; u1 = b; u2 = c; }
        else if (d <= 0) { l1 = b; l2 = d; u1 = a; u2 = c; }
        else { l1 = a; l2 = d; u1 = a; u2 = c; }
    } else {
        if (c >= 0) { l1 = a; l2 = d; u1 = b; u2 = d; }
        else if (d <= 0) { l1 = b; l2 = c; u1 = a; u2 = c; }
        else {
            // Both contain zero in their interior (or NaN data): four products.
            MultiplyCareful(a, b, c, d);
            return *this;
        }
    }
    const double pl = l1 * l2;
    const double pu = u1 * u2;
    const double el = ProductError(l1, l2, pl);
    const double eu = ProductError(u1, u2, pu);
    if (!(std::fabs(pl) >= kTiny && std::fabs(pu) >= kTiny && std::fabs(el + eu) <= DBL_MAX)) {
        MultiplyCareful(a, b, c, d);
        return *this;
    }
    lower_ = DownIf(el < 0, pl);
    upper_ = UpIf(eu > 0, pu);
    return *this;
}

inline ZELExpSign_t ZELExpInterval::Sign() const {
    ZELEXP_ASSERT(ZELExpFloatEnvironment::IsDefault());
    // Both ends are NaN or neither is, so a NaN interval fails every test.
    if (lower_ > 0) return ZELExpSignPositive;
    if (upper_ < 0) return ZELExpSignNegative;
    if (lower_ == 0 && upper_ == 0) return ZELExpSignZero;
    return ZELExpSignUnknown;
}

// One of the three kinds the module is instantiated for.
template <>
struct ZELExpIsArithmeticKind<ZELExpInterval> : std::true_type {};

#endif
