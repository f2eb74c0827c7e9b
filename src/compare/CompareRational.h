#ifndef ZELEXP_COMPARE_RATIONAL_H
#define ZELEXP_COMPARE_RATIONAL_H

// Rational numbers against rational numbers and against scalars, without
// dividing: the sign of a cross difference, corrected by the signs of the
// denominators. The answer is as certain as the kind's sign test, no more.

#include "ZELExpKindOperations.h"
#include "ZELExpPredicates.h"

// The sign of x - y. Both operands are borrowed, so the caller's products live
// until the sign is known. Exceptions of an imported kind (an exact allocation
// that fails) pass to the caller: ending the process would be worse for a
// library whose callers can recover.
template <class T>
ZELEXP_INLINE ZELExpSign_t SignOfDifference(const T& x, const T& y) {
    const T difference = ZELExpKindOperations::Difference(x, y);
    return difference.Sign();
}

// num1/den1 - num2/den2 = (num1*den2 - num2*den1) / (den1*den2): the sign of
// the cross difference times the signs of both denominators. With a zero
// denominator the product of signs is 0 whenever the cross difference is
// decided.
template <class T>
ZELEXP_INLINE ZELExpSign_t CompareRationals(const ZELExpRationalNumber<T>& left, const ZELExpRationalNumber<T>& right) {
    const ZELExpSign_t s1 = left.denominator.Sign();
    const ZELExpSign_t s2 = right.denominator.Sign();
    if (s1 == ZELExpSignUnknown || s2 == ZELExpSignUnknown) return ZELExpSignUnknown;
    using namespace ZELExpKindOperations;
    const T x = Product(left.numerator, right.denominator);
    const T y = Product(right.numerator, left.denominator);
    const ZELExpSign_t sD = SignOfDifference(x, y);
    if (sD == ZELExpSignUnknown) return ZELExpSignUnknown;
    return static_cast<ZELExpSign_t>(s1 * s2 * sD);
}

// num1/den1 - s has the sign of num1 - den1*s when den1 > 0 and of den1*s - num1
// otherwise: a negative denominator exchanges the operands of the difference.
// Only a certainly positive denominator takes the first branch; a zero one
// takes the second.
template <class T>
ZELEXP_INLINE ZELExpSign_t CompareRationalWithScalar(const ZELExpRationalNumber<T>& left, const T& s) {
    const ZELExpSign_t sd = left.denominator.Sign();
    if (sd == ZELExpSignUnknown) return ZELExpSignUnknown;
    const T z = ZELExpKindOperations::Product(left.denominator, s);
    if (sd == ZELExpSignPositive) return SignOfDifference(left.numerator, z);
    return SignOfDifference(z, left.numerator);
}

// Each exported comparison runs in the default floating-point environment,
// whatever the caller's (ZELExpFloatEnvironment.h).
template <class T>
const ZELExpSign_t ZELExpCompareNumbers(const ZELExpRationalNumber<T>& left, const ZELExpRationalNumber<T>& right) {
    return ZELExpInDefaultFloatEnvironment<&CompareRationals<T>>(left, right);
}

template <class T>
const ZELExpSign_t ZELExpCompareNumbers(const ZELExpRationalNumber<T>& left, const T& s) {
    return ZELExpInDefaultFloatEnvironment<&CompareRationalWithScalar<T>>(left, s);
}

#endif
