#ifndef ZELEXP_COMPARE_SAME_ROOTS_H
#define ZELEXP_COMPARE_SAME_ROOTS_H

// Two lower roots, or two upper roots: the sign of x1 - x2 from the signs of
// the determinants, evaluated lazily in the order J, K, L, M, N, R and each at
// most once. The first unknown sign ends the comparison with Unknown.
//
// tau = +1 for two lower roots, -1 for two upper roots. The exits, read for
// J > 0 and two lower roots (x2 - x1 = (w2 - w1) + h1 - h2):
//   K >= 0           the vertices lie far apart: w2 - w1 >= h2, so x1 < x2;
//   K < 0, M <= 0    h2^2 <= h1^2 + (w2 - w1)^2 < (h1 + w2 - w1)^2: x1 < x2;
//   N < 0            J*N < 0 forces R < 0: x1 > x2;
//   otherwise        x1 > x2 exactly when R < 0, and R = 0 is a shared root.

#include "ZELExpKindOperations.h"
#include "ZELExpQuadraticNumberRecord.h"
#include "compare/Determinants.h"

namespace ZELExpSameRoots {

template <class T>
ZELEXP_INLINE ZELExpSign_t CompareRootsOfSameKind(const ZELExpQuadraticNumber<T>& q1, const ZELExpQuadraticNumber<T>& q2,
                                    int tau) {
    using namespace ZELExpDeterminants;
    const T j = J(q1, q2);
    const ZELExpSign_t sJ = j.Sign();
    if (sJ == ZELExpSignUnknown) return ZELExpSignUnknown;

    if (sJ == ZELExpSignZero) {
        // Equal vertices: the roots that lie farther apart give the lesser
        // lower root and the greater upper root; L = 0 means equal numbers.
        const T l = L(q1, q2);
        const ZELExpSign_t sL = l.Sign();
        if (sL == ZELExpSignUnknown) return ZELExpSignUnknown;
        return static_cast<ZELExpSign_t>(-tau * sL);
    }

    const int sigma = sJ;
    const T k = K(q1, q2);
    const ZELExpSign_t sK = k.Sign();
    if (sK == ZELExpSignUnknown) return ZELExpSignUnknown;
    if (sK != ZELExpSignNegative) return static_cast<ZELExpSign_t>(-sigma);  // vertices far apart

    const T l = L(q1, q2);
    const T m = M(q1, l, j);
    const ZELExpSign_t sM = m.Sign();
    if (sM == ZELExpSignUnknown) return ZELExpSignUnknown;
    if (sM != tau * sigma) return static_cast<ZELExpSign_t>(-sigma);  // one interval reaches past the other

    const T n = N(q1, q2);
    const ZELExpSign_t sN = n.Sign();
    if (sN == ZELExpSignUnknown) return ZELExpSignUnknown;
    if (sN == -sigma) return static_cast<ZELExpSign_t>(sigma);  // J*N < 0, hence R < 0

    const T r = R(l, j, n);
    const ZELExpSign_t sR = r.Sign();
    if (sR == ZELExpSignUnknown) return ZELExpSignUnknown;
    return static_cast<ZELExpSign_t>(-sigma * sR);  // R = 0: a shared root
}

}  // namespace ZELExpSameRoots

template <class T>
ZELEXP_INLINE ZELExpSign_t CompareLowerWithLower(const ZELExpQuadraticNumber<T>& q1, const ZELExpQuadraticNumber<T>& q2) {
    return ZELExpSameRoots::CompareRootsOfSameKind(q1, q2, +1);
}

template <class T>
ZELEXP_INLINE ZELExpSign_t CompareUpperWithUpper(const ZELExpQuadraticNumber<T>& q1, const ZELExpQuadraticNumber<T>& q2) {
    return ZELExpSameRoots::CompareRootsOfSameKind(q1, q2, -1);
}

#endif
