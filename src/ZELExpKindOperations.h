#ifndef ZELEXP_KIND_OPERATIONS_H
#define ZELEXP_KIND_OPERATIONS_H

// The vocabulary that every predicate template is written in: Sum, Difference,
// Product and Constant, one meaning for the three arithmetic kinds, and
// Opposite for signs. They live in namespace ZELExpKindOperations, internal to
// the module: the templates bring them in with a using-directive, so that
// these short names never reach the global namespace of a caller.
//
// The kinds form new values differently:
//   ZELExpDynamic               by value, through its inline operators;
//   ZELExpFloatRingExtensionTS  through the exact library's free operators, each
//                               returning a new value that owns storage;
//   ZELExpInterval              by copying the left operand and applying the
//                               compound operator with the right operand, inline
//                               (no binary operator of the interval library).
// Each call forms exactly one operation, with the left operand first, so the
// grouping written in a template is the grouping evaluated. Constants enter
// only as the kind's value constructed from a double, as the left operand of
// their product.

#include "ZELExpDynamic.h"
#include "ZELExpFloatEnvironment.h"
#include "ZELExpFloatRingExtensionTS.h"
#include "ZELExpInterval.h"
#include "ZELExpSign.h"

// The predicates' building blocks (these operations, the determinants, the
// quantities of the scalar comparison and the decision trees) are forced
// inline, so that each exported predicate of the filtered kind is one
// straight-line function on doubles: no call on its hot path.
#if defined(_MSC_VER)
#  define ZELEXP_INLINE __forceinline
#elif defined(__GNUC__) || defined(__clang__)
#  define ZELEXP_INLINE inline __attribute__((always_inline))
#else
#  define ZELEXP_INLINE inline
#endif

namespace ZELExpKindOperations {

template <class T>
ZELEXP_INLINE T Sum(const T& x, const T& y) {
    return x + y;
}

template <class T>
ZELEXP_INLINE T Difference(const T& x, const T& y) {
    return x - y;
}

template <class T>
ZELEXP_INLINE T Product(const T& x, const T& y) {
    return x * y;
}

ZELEXP_INLINE ZELExpInterval Sum(const ZELExpInterval& x, const ZELExpInterval& y) {
    ZELExpInterval t(x);
    t += y;
    return t;
}

ZELEXP_INLINE ZELExpInterval Difference(const ZELExpInterval& x, const ZELExpInterval& y) {
    ZELExpInterval t(x);
    t -= y;
    return t;
}

ZELEXP_INLINE ZELExpInterval Product(const ZELExpInterval& x, const ZELExpInterval& y) {
    ZELExpInterval t(x);
    t *= y;
    return t;
}

// The kind's value of the double v (0.0, 1.0, 2.0 or 4.0 in the predicates).
template <class T>
ZELEXP_INLINE T Constant(double v) {
    return T(v);
}

// Exchanges -1 and +1; 0 and Unknown stay as they are.
ZELEXP_INLINE ZELExpSign_t Opposite(ZELExpSign_t s) {
    if (s == ZELExpSignPositive) return ZELExpSignNegative;
    if (s == ZELExpSignNegative) return ZELExpSignPositive;
    return s;
}

}  // namespace ZELExpKindOperations

#endif
