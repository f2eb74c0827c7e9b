#ifndef ZELEXP_RATIONAL_NUMBER_H
#define ZELEXP_RATIONAL_NUMBER_H

#include "ZELExpArithmeticKind.h"
#include "ZELExpQuadraticNumberExport.h"

// numerator / denominator, two values of one arithmetic kind.
//
// No invariant: the denominator may be negative or zero, nothing is reduced or
// normalised. The comparisons never divide; they decide from the sign of a
// cross difference and the signs of the denominators.
template <class T>
struct ZELEXP_QUADRATIC_VISIBLE_TYPE ZELExpRationalNumber {
    static_assert(ZELExpIsArithmeticKind<T>::value,
                  "ZELExpRationalNumber<T>: T must be an arithmetic kind (ZELExpDynamic, ZELExpInterval or "
                  "ZELExpFloatRingExtensionTS); the module holds no predicate for any other type. An "
                  "instrumented kind opts in by specialising ZELExpIsArithmeticKind (ZELExpArithmeticKind.h).");

    T numerator;
    T denominator;

    ZELExpRationalNumber(T numerator_, T denominator_)
        : numerator(numerator_), denominator(denominator_) {}
};

#endif
