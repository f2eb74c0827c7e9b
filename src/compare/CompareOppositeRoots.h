#ifndef ZELEXP_COMPARE_OPPOSITE_ROOTS_H
#define ZELEXP_COMPARE_OPPOSITE_ROOTS_H

// A lower root against an upper root, and an upper root against a lower root.
// Each tree evaluates J, K, N, then L and R from J, N and L, lazily and once,
// on the pair in the caller's order; the first unknown sign ends it with
// Unknown. The second tree is the first applied to the exchanged pair with its
// answer negated, but both are written out: neither calls the other.

#include "ZELExpKindOperations.h"
#include "ZELExpQuadraticNumberRecord.h"
#include "compare/Determinants.h"

// x1 = w1 - h1 (lower) against x2 = w2 + h2 (upper).
template <class T>
ZELEXP_INLINE ZELExpSign_t CompareLowerWithUpper(const ZELExpQuadraticNumber<T>& q1, const ZELExpQuadraticNumber<T>& q2) {
    using namespace ZELExpDeterminants;
    const T j = J(q1, q2);
    const ZELExpSign_t sJ = j.Sign();
    if (sJ == ZELExpSignUnknown) return ZELExpSignUnknown;
    if (sJ != ZELExpSignNegative) return ZELExpSignNegative;  // w1 <= w2: x1 < w1 <= w2 < x2

    const T k = K(q1, q2);
    const ZELExpSign_t sK = k.Sign();
    if (sK == ZELExpSignUnknown) return ZELExpSignUnknown;
    if (sK != ZELExpSignPositive) return ZELExpSignNegative;  // vertices close: (w1-w2)^2 <= h1^2 + h2^2 < (h1+h2)^2

    const T n = N(q1, q2);
    const ZELExpSign_t sN = n.Sign();
    if (sN == ZELExpSignUnknown) return ZELExpSignUnknown;
    if (sN == ZELExpSignPositive) return ZELExpSignPositive;  // J*N < 0, hence R < 0: the intervals are disjoint

    const T l = L(q1, q2);
    const T r = R(l, j, n);
    const ZELExpSign_t sR = r.Sign();
    if (sR == ZELExpSignUnknown) return ZELExpSignUnknown;
    return ZELExpKindOperations::Opposite(sR);  // R = 0: the lower root of q1 is the upper root of q2
}

// x1 = w1 + h1 (upper) against x2 = w2 - h2 (lower).
template <class T>
ZELEXP_INLINE ZELExpSign_t CompareUpperWithLower(const ZELExpQuadraticNumber<T>& q1, const ZELExpQuadraticNumber<T>& q2) {
    using namespace ZELExpDeterminants;
    const T j = J(q1, q2);
    const ZELExpSign_t sJ = j.Sign();
    if (sJ == ZELExpSignUnknown) return ZELExpSignUnknown;
    if (sJ != ZELExpSignPositive) return ZELExpSignPositive;  // w1 >= w2: x1 > w1 >= w2 > x2

    const T k = K(q1, q2);
    const ZELExpSign_t sK = k.Sign();
    if (sK == ZELExpSignUnknown) return ZELExpSignUnknown;
    if (sK != ZELExpSignPositive) return ZELExpSignPositive;  // vertices close: the intervals overlap

    const T n = N(q1, q2);
    const ZELExpSign_t sN = n.Sign();
    if (sN == ZELExpSignUnknown) return ZELExpSignUnknown;
    if (sN == ZELExpSignNegative) return ZELExpSignNegative;  // J*N < 0, hence R < 0: the intervals are disjoint

    const T l = L(q1, q2);
    const T r = R(l, j, n);
    const ZELExpSign_t sR = r.Sign();
    if (sR == ZELExpSignUnknown) return ZELExpSignUnknown;
    return sR;  // R = 0: the upper root of q1 is the lower root of q2
}

#endif
