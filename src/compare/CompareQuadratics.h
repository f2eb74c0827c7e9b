#ifndef ZELEXP_COMPARE_QUADRATICS_H
#define ZELEXP_COMPARE_QUADRATICS_H

// Two quadratic numbers: the conjugate shortcut, then the tree that the pair of
// root flags selects.

#include "ZELExpFloatEnvironment.h"
#include "ZELExpPredicates.h"
#include "compare/CompareOppositeRoots.h"
#include "compare/CompareSameRoots.h"

namespace ZELExpPairComparison {

// Inline, not forced: the body is compiled twice, in the exported predicate
// and in its switched path for other environments, and forcing both copies in
// cost the interval kind 10% on near-degenerate pairs (its deep trees).
template <class T>
inline ZELExpSign_t ComparePair(const ZELExpQuadraticNumber<T>& left, const ZELExpQuadraticNumber<T>& right) {
    // The left operand's link names the right operand: both are roots of one
    // polynomial, and the flags alone order them. The link is compared as an
    // address, never followed; the right operand's link is not read.
    if (left.conjugate == &right) {
        if (left.lowerRoot == right.lowerRoot) return ZELExpSignZero;
        return left.lowerRoot ? ZELExpSignNegative : ZELExpSignPositive;
    }
    if (left.lowerRoot) {
        if (right.lowerRoot) return CompareLowerWithLower(left, right);
        return CompareLowerWithUpper(left, right);
    }
    if (right.lowerRoot) return CompareUpperWithLower(left, right);
    return CompareUpperWithUpper(left, right);
}

}  // namespace ZELExpPairComparison

// Runs in the default floating-point environment, whatever the caller's
// (ZELExpFloatEnvironment.h).
template <class T>
const ZELExpSign_t ZELExpCompareNumbers(const ZELExpQuadraticNumber<T>& left, const ZELExpQuadraticNumber<T>& right) {
    return ZELExpInDefaultFloatEnvironment<&ZELExpPairComparison::ComparePair<T>>(left, right);
}

#endif
