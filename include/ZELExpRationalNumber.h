#ifndef ZELEXP_RATIONAL_NUMBER_H
#define ZELEXP_RATIONAL_NUMBER_H

#include "ZELExpQuadraticNumberExport.h"

// numerator / denominator, two values of one arithmetic kind.
//
// No invariant: the denominator may be negative or zero, nothing is reduced or
// normalised. The comparisons never divide; they decide from the sign of a
// cross difference and the signs of the denominators.
template <class T>
struct ZELEXP_QUADRATIC_VISIBLE_TYPE ZELExpRationalNumber {
    T numerator;
    T denominator;

    ZELExpRationalNumber(T numerator_, T denominator_)
        : numerator(numerator_), denominator(denominator_) {}
};

#endif
