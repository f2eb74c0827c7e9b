#ifndef ZELEXP_COMPARE_QUADRATIC_SCALAR_H
#define ZELEXP_COMPARE_QUADRATIC_SCALAR_H

// A quadratic number q against a scalar s, against a rational number, and its
// sign.
//
// With a > 0 the lower root lies at or below the vertex b/a and the upper root
// at or above it, and P(x) = a*x^2 - 2*b*x + c is negative strictly between the
// roots and positive outside them. So the side of the vertex on which s lies,
// V(s) = a*s - b, and where needed the sign of P(s), decide q - s without a
// square root or a division.

#include "ZELExpKindOperations.h"
#include "ZELExpPredicates.h"
#include "numbers/MultiplyByScalar.h"

// V(s) = (a*s) - b: its sign is the sign of s - b/a.
template <class T>
ZELEXP_INLINE T VertexTest(const ZELExpQuadraticNumber<T>& q, const T& s) {
    using namespace ZELExpKindOperations;
    const T as = Product(q.a, s);
    return Difference(as, q.b);
}

// P(s) = ((a*s) - (2*b))*s + c. The exact kind forms 2, 2*b, a*s, their
// difference, its product with s and the sum, in that order.
template <class T>
ZELEXP_INLINE T PolynomialValue(const ZELExpQuadraticNumber<T>& q, const T& s) {
    using namespace ZELExpKindOperations;
    const T two = Constant<T>(2.0);
    const T twoB = Product(two, q.b);
    const T as = Product(q.a, s);
    const T linear = Difference(as, twoB);
    const T quadratic = Product(linear, s);
    return Sum(quadratic, q.c);
}

namespace ZELExpScalarComparison {

using namespace ZELExpKindOperations;

// Each quantity lives only until its sign is known, so at most one of V(s) and
// P(s) exists at a time.
template <class T>
ZELEXP_INLINE ZELExpSign_t SignOfVertexTest(const ZELExpQuadraticNumber<T>& q, const T& s) {
    const T v = VertexTest(q, s);
    return v.Sign();
}

template <class T>
ZELEXP_INLINE ZELExpSign_t SignOfPolynomialValue(const ZELExpQuadraticNumber<T>& q, const T& s) {
    const T p = PolynomialValue(q, s);
    return p.Sign();
}

// The decision on the sign of V(s) and, where needed, of P(s). The exported
// comparison, SignOf and the rational comparison all run this one body.
template <class T>
ZELEXP_INLINE ZELExpSign_t CompareWithScalar(const ZELExpQuadraticNumber<T>& q, const T& s) {
    switch (SignOfVertexTest(q, s)) {
        case ZELExpSignPositive:
            // s above the vertex: the lower root is below s; the upper root is
            // above s exactly when s lies between the roots (P(s) < 0).
            if (q.lowerRoot) return ZELExpSignNegative;
            return Opposite(SignOfPolynomialValue(q, s));
        case ZELExpSignNegative:
            // The mirror image: the upper root is above s; the lower root is
            // below s when P(s) < 0, on it when P(s) = 0, above it otherwise.
            if (!q.lowerRoot) return ZELExpSignPositive;
            return SignOfPolynomialValue(q, s);
        case ZELExpSignZero:
            // s is the vertex, strictly between two distinct roots.
            return q.lowerRoot ? ZELExpSignNegative : ZELExpSignPositive;
        default:
            // Side unknown: only P(s) < 0, s strictly between the roots, decides.
            if (SignOfPolynomialValue(q, s) != ZELExpSignNegative) return ZELExpSignUnknown;
            return q.lowerRoot ? ZELExpSignNegative : ZELExpSignPositive;
    }
}

// q - num/den has the sign of q*den - num when den > 0 and the opposite sign
// when den < 0. Only a certainly positive denominator takes the first branch;
// a zero one is scaled as negative, so MultiplyByScalar never sees a zero or an
// unknown sign from here.
template <class T>
ZELEXP_INLINE ZELExpSign_t CompareWithRational(const ZELExpQuadraticNumber<T>& q, const ZELExpRationalNumber<T>& r) {
    const ZELExpSign_t sd = r.denominator.Sign();
    if (sd == ZELExpSignUnknown) return ZELExpSignUnknown;
    if (sd == ZELExpSignPositive) {
        const ZELExpQuadraticNumber<T> scaled = ZELExpScaling::Multiply(q, r.denominator, ZELExpSignPositive);
        return CompareWithScalar(scaled, r.numerator);
    }
    const ZELExpQuadraticNumber<T> scaled = ZELExpScaling::Multiply(q, r.denominator, ZELExpSignNegative);
    return ZELExpKindOperations::Opposite(CompareWithScalar(scaled, r.numerator));
}

// SignOf: the comparison with the kind's zero.
template <class T>
ZELEXP_INLINE ZELExpSign_t CompareWithZero(const ZELExpQuadraticNumber<T>& q) {
    const T zero = ZELExpKindOperations::Constant<T>(0.0);
    return CompareWithScalar(q, zero);
}

}  // namespace ZELExpScalarComparison

// Each exported predicate runs in the default floating-point environment,
// whatever the caller's (ZELExpFloatEnvironment.h).
template <class T>
const ZELExpSign_t ZELExpCompareNumbers(const ZELExpQuadraticNumber<T>& q, const T& s) {
    return ZELExpInDefaultFloatEnvironment<&ZELExpScalarComparison::CompareWithScalar<T>>(q, s);
}

template <class T>
const ZELExpSign_t ZELExpCompareNumbers(const ZELExpQuadraticNumber<T>& q, const ZELExpRationalNumber<T>& r) {
    return ZELExpInDefaultFloatEnvironment<&ZELExpScalarComparison::CompareWithRational<T>>(q, r);
}

template <class T>
ZELExpSign_t SignOf(const ZELExpQuadraticNumber<T>& q) {
    return ZELExpInDefaultFloatEnvironment<&ZELExpScalarComparison::CompareWithZero<T>>(q);
}

#endif
