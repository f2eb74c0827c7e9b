#ifndef ZELEXP_QUADRATIC_NUMBER_RECORD_H
#define ZELEXP_QUADRATIC_NUMBER_RECORD_H

#include "ZELExpArithmeticKind.h"
#include "ZELExpQuadraticNumberExport.h"

// One real root of P(x) = a*x^2 - 2*b*x + c.
//
// With the discriminant D = b^2 - a*c the number is (b - sqrt(D))/a when
// lowerRoot is true and (b + sqrt(D))/a when it is false.
//
// Preconditions of every comparison, which callers establish and nothing checks:
//   1. a > 0, so the lower flag names the lesser root, the vertex b/a lies
//      between the roots, and P is negative strictly between them;
//   2. D > 0, two distinct roots. A double root (D = 0) is outside the
//      comparisons' contract: where a scalar falls exactly on its vertex the
//      flag alone answers (-1 for a lower root, +1 for an upper one) although
//      the number equals the scalar. The zero number that MultiplyByScalar
//      builds for a zero sign is such a double root: its SignOf is -1.
//   3. conjugate, when not null, is the address of the record that holds the
//      other root of the same polynomial. It is compared by address only and
//      never followed; it stays meaningful only while that record lives there.
//
// A plain value: copying copies the coefficients and the link as they are.
template <class T>
struct ZELEXP_QUADRATIC_VISIBLE_TYPE ZELExpQuadraticNumber {
    static_assert(ZELExpIsArithmeticKind<T>::value,
                  "ZELExpQuadraticNumber<T>: T must be an arithmetic kind (ZELExpDynamic, ZELExpInterval or "
                  "ZELExpFloatRingExtensionTS); the module holds no predicate for any other type. An "
                  "instrumented kind opts in by specialising ZELExpIsArithmeticKind (ZELExpArithmeticKind.h).");

    T a;
    T b;
    T c;
    const ZELExpQuadraticNumber* conjugate;
    bool lowerRoot;

    // Copies the coefficients in the order a, b, c; the link starts null.
    ZELExpQuadraticNumber(T a_, T b_, T c_, bool lowerRoot_)
        : a(a_), b(b_), c(c_), conjugate(nullptr), lowerRoot(lowerRoot_) {}
};

#endif
