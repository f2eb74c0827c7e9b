#ifndef ZELEXP_DYNAMIC_H
#define ZELEXP_DYNAMIC_H

// ZELExpDynamic: a floating-point filter.
//
// A value carries a double approximation of an exact quantity together with
// the bookkeeping that bounds its rounding error:
//
//   value      the double computed in round-to-nearest,
//   magnitude  the same expression evaluated with every input replaced by its
//              absolute value and every difference by a sum,
//   index      the number of operations that produced the value.
//
// Invariant (for values built only by the operations below, in the default
// rounding mode): the exact quantity differs from `value` by at most
// (index + 2) * 2^-53 * magnitude, with one exception that the product rule
// closes (see below). Sign() answers a sign only when `value` lies strictly
// beyond that bound, 0 only when the bound is 0, and ZELExpSignUnknown
// otherwise. NaN and infinite data give a NaN or infinite bound, hence Unknown.
//
// Everything is inline: the library and its callers compute with the same code.
// The library is built with -ffp-contract=off, so each operation is rounded on
// its own; a caller that lets its compiler fuse a product into a sum
// (-ffp-contract=fast with FMA) gets values rounded once instead of twice,
// which the bound still covers, though the values may differ in the last bit
// from the library's.
//
// The environment. The bound holds for operations rounded to nearest with
// gradual underflow (ZELExpFloatEnvironment.h). The library's predicates
// establish that environment for their own arithmetic, whatever the caller's;
// a caller computing with this type by hand must run in it (not under
// directed rounding, flush-to-zero or denormals-are-zero, and not compiled
// with -ffast-math, whose reassociation and finite-math assumptions break the
// bound and the NaN tests). Sign() checks the environment under ZELEXP_ASSERT.
// The type is a plain value; its field order and widths are part of the
// interface, since callers hand such values to the library by reference.

#include <cmath>
#include <cstdint>

#include "ZELExpArithmeticKind.h"
#include "ZELExpAssert.h"
#include "ZELExpFloatEnvironment.h"
#include "ZELExpQuadraticNumberExport.h"
#include "ZELExpSign.h"

struct ZELEXP_QUADRATIC_VISIBLE_TYPE ZELExpDynamic {
    double value;
    double magnitude;
    std::uint32_t index;

    // A double is exact: magnitude |v|, no operation yet.
    ZELExpDynamic(double v) : value(v), magnitude(std::fabs(v)), index(0) {}  // NOLINT: implicit on purpose

    // All three fields as given, for callers that carry their own bookkeeping.
    ZELExpDynamic(double v, double m, std::uint32_t i) : value(v), magnitude(m), index(i) {}

    // The sign test. In exact terms bound = (index + 2) * 2^-53 * magnitude; it
    // is computed by three rounded multiplications in this order, and both
    // comparisons are strict and ordered (false on NaN).
    ZELExpSign_t Sign() const {
        ZELEXP_ASSERT(ZELExpFloatEnvironment::IsDefault());
        const std::uint64_t n = static_cast<std::uint64_t>(index) + 2;  // widened first: never wraps
        double t = static_cast<double>(n);                             // exact for every n
        t = t * 2.220446049250313e-16;                                 // 2^-52
        t = t * magnitude;
        const double bound = t * 0.5;
        if (value > bound) return ZELExpSignPositive;
        if (value < -bound) return ZELExpSignNegative;
        if (bound == 0) return ZELExpSignZero;
        return ZELExpSignUnknown;
    }
};

namespace ZELExpDynamicDetail {

// The largest index a value can hold. An operation whose index would pass it
// saturates here with an infinite magnitude, so its sign is Unknown: a wrapped,
// small index would shrink the bound and certify wrong signs.
constexpr std::uint32_t kMaxIndex = 0xFFFFFFFFu;

// 2^-969 = (smallest normal double) / 2^-53. A product that lands below the
// normal range has an absolute rounding error of up to half a subnormal ulp,
// 2^-1075, which no relative bound covers. Raising such a product's magnitude
// to 2^-969 makes its share of the bound, 2^-53 * 2^-969 = 2^-1022, cover that
// error. Every product in the normal range keeps its magnitude unchanged, and a
// product with an exactly zero operand keeps magnitude 0.
constexpr double kUnderflowMagnitude = 0x1p-969;

inline ZELExpDynamic Saturated(double value) {
    return ZELExpDynamic(value, HUGE_VAL, kMaxIndex);
}

// max(i, j) + 1, the index of a sum or difference.
inline bool SumIndex(std::uint32_t i, std::uint32_t j, std::uint32_t& out) {
    const std::uint32_t m = i > j ? i : j;
    if (m == kMaxIndex) return false;
    out = m + 1;
    return true;
}

// i + j + 1, the index of a product, computed wide so that it cannot wrap.
inline bool ProductIndex(std::uint32_t i, std::uint32_t j, std::uint32_t& out) {
    const std::uint64_t n = static_cast<std::uint64_t>(i) + j + 1;
    if (n > kMaxIndex) return false;
    out = static_cast<std::uint32_t>(n);
    return true;
}

}  // namespace ZELExpDynamicDetail

// x + y: values and magnitudes add; index max(x.index, y.index) + 1.
inline ZELExpDynamic operator+(const ZELExpDynamic& x, const ZELExpDynamic& y) {
    const double value = x.value + y.value;
    std::uint32_t index = 0;  // set by SumIndex where it returns true
    if (!ZELExpDynamicDetail::SumIndex(x.index, y.index, index)) return ZELExpDynamicDetail::Saturated(value);
    return ZELExpDynamic(value, x.magnitude + y.magnitude, index);
}

// x - y: values subtract, magnitudes add; index max(x.index, y.index) + 1.
inline ZELExpDynamic operator-(const ZELExpDynamic& x, const ZELExpDynamic& y) {
    const double value = x.value - y.value;
    std::uint32_t index = 0;  // set by SumIndex where it returns true
    if (!ZELExpDynamicDetail::SumIndex(x.index, y.index, index)) return ZELExpDynamicDetail::Saturated(value);
    return ZELExpDynamic(value, x.magnitude + y.magnitude, index);
}

// x * y: values and magnitudes multiply; index x.index + y.index + 1. A product
// of two non-zero magnitudes that falls below 2^-969 is raised to 2^-969 (see
// kUnderflowMagnitude).
inline ZELExpDynamic operator*(const ZELExpDynamic& x, const ZELExpDynamic& y) {
    const double value = x.value * y.value;
    std::uint32_t index = 0;  // set by ProductIndex where it returns true
    if (!ZELExpDynamicDetail::ProductIndex(x.index, y.index, index)) return ZELExpDynamicDetail::Saturated(value);
    double magnitude = x.magnitude * y.magnitude;
    if (magnitude < ZELExpDynamicDetail::kUnderflowMagnitude && x.magnitude != 0 && y.magnitude != 0)
        magnitude = ZELExpDynamicDetail::kUnderflowMagnitude;
    return ZELExpDynamic(value, magnitude, index);
}

// One of the three kinds the module is instantiated for.
template <>
struct ZELExpIsArithmeticKind<ZELExpDynamic> : std::true_type {};

#endif
