#ifndef ZELEXP_CLOSED_FORM_H
#define ZELEXP_CLOSED_FORM_H

// The closed-form root (B -+ sqrt(B*B - A*C))/A of double images of the
// coefficients. A negative discriminant counts as zero, so sqrt never sees a
// negative number and both flags then give B/A. Nothing certifies the result.

#include <cmath>

#include "ZELExpDynamic.h"
#include "ZELExpFloatEnvironment.h"
#include "ZELExpInterval.h"
#include "ZELExpQuadraticNumberRecord.h"

inline double ClosedFormRoot(double a, double b, double c, bool lowerRoot) {
    const double disc = b * b - a * c;
    const double r = disc <= 0 ? 0.0 : std::sqrt(disc);
    return lowerRoot ? (b - r) / a : (r + b) / a;
}

// The double image of a coefficient: the filtered kind's value, the interval
// kind's estimate.
inline double DoubleImage(const ZELExpDynamic& x) { return x.value; }
inline double DoubleImage(const ZELExpInterval& x) { return x.Estimate(); }

template <class T>
double ClosedFormOf(const ZELExpQuadraticNumber<T>& q) {
    const double a = DoubleImage(q.a);
    const double b = DoubleImage(q.b);
    const double c = DoubleImage(q.c);
    return ClosedFormRoot(a, b, c, q.lowerRoot);
}

// In the default floating-point environment, whatever the caller's, so that
// the result is the same double in every environment.
template <class T>
double ToDouble(const ZELExpQuadraticNumber<T>& q) {
    return ZELExpInDefaultFloatEnvironment<&ClosedFormOf<T>>(q);
}

#endif
