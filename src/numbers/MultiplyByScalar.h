#ifndef ZELEXP_MULTIPLY_BY_SCALAR_H
#define ZELEXP_MULTIPLY_BY_SCALAR_H

// y = s*x for a quadratic number x and a scalar s whose sign is given.
//
// If a*x^2 - 2*b*x + c = 0 then a*y^2 - 2*(s*b)*y + (s*s)*c = 0: the new
// discriminant is s^2*D, with root |s|*sqrt(D). For s > 0 the same flag names
// s*x; for s < 0 multiplication reverses the order of the roots, so the flag is
// inverted. a is copied, not scaled, so a > 0 carries over, and so does D > 0
// for a nonzero s. No square root, no division, no sign test: the given sign is
// trusted and never compared with s.

#include "ZELExpKindOperations.h"
#include "ZELExpPredicates.h"

#include <utility>

namespace ZELExpScaling {

using namespace ZELExpKindOperations;

// s*q with the flag given: b' = s*b (s on the left), c' = (s*s)*c (the square
// on the left). The exact kind forms s*s, then (s*s)*c, then s*b, then copies a.
template <class T>
ZELEXP_INLINE ZELExpQuadraticNumber<T> Scaled(const ZELExpQuadraticNumber<T>& q, const T& s, bool lowerRoot) {
    const T square = Product(s, s);
    T cScaled = Product(square, q.c);
    T bScaled = Product(s, q.b);
    return ZELExpQuadraticNumber<T>(q.a, std::move(bScaled), std::move(cScaled), lowerRoot);
}

// The body of MultiplyByScalar, which the rational comparison runs too.
template <class T>
ZELEXP_INLINE ZELExpQuadraticNumber<T> Multiply(const ZELExpQuadraticNumber<T>& q, const T& s, ZELExpSign_t signOfS) {
    // The text is static; the thrown object is a pointer to non-constant char so
    // that handlers for char*, const char* and void* all catch it.
    if (signOfS == ZELExpSignUnknown)
        throw const_cast<char*>("Product of a quadratic number by a scalar of unknown sign!");
    if (signOfS == ZELExpSignNegative) return Scaled(q, s, !q.lowerRoot);
    if (signOfS == ZELExpSignPositive) return Scaled(q, s, q.lowerRoot);
    // Zero, and any value outside the enumeration: the number 0, held as the
    // double root of x^2. Neither q nor s is read.
    return ZELExpQuadraticNumber<T>(Constant<T>(1.0), Constant<T>(0.0), Constant<T>(0.0), true);
}

}  // namespace ZELExpScaling

template <class T>
ZELExpQuadraticNumber<T> MultiplyByScalar(const ZELExpQuadraticNumber<T>& q, const T& s, ZELExpSign_t signOfS) {
    // In the default floating-point environment, whatever the caller's
    // (ZELExpFloatEnvironment.h): the filtered and interval products are then
    // those the comparisons' bounds are derived for.
    return ZELExpInDefaultFloatEnvironment<&ZELExpScaling::Multiply<T>>(q, s, signOfS);
}

#endif
