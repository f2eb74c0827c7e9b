#ifndef ZELEXP_PREDICATES_H
#define ZELEXP_PREDICATES_H

// The exported predicates. Each template is instantiated inside the module for
// the three arithmetic kinds ZELExpDynamic, ZELExpInterval and
// ZELExpFloatRingExtensionTS, and only those instantiations exist.
//
// A comparison answers the sign of (left - right): -1, 0, +1, or
// ZELExpSignUnknown (-2) when the kind could not decide a sign that the
// decision needed. The library never retries in another kind. Quadratic
// operands must satisfy the preconditions stated in
// ZELExpQuadraticNumberRecord.h (a > 0, two distinct roots); nothing checks
// them.

#include "ZELExpDynamic.h"
#include "ZELExpFloatRingExtensionTS.h"
#include "ZELExpInterval.h"
#include "ZELExpQuadraticNumberExport.h"
#include "ZELExpQuadraticNumberRecord.h"
#include "ZELExpRationalNumber.h"
#include "ZELExpSign.h"

// The comparisons return their sign const-qualified; that qualifier is part of
// the exported signatures (it is mangled into every instantiation's name), so
// the compilers' note that it has no effect on a value is silenced here.
#if defined(__GNUC__) || defined(__clang__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wignored-qualifiers"
#endif

// num1/den1 against num2/den2, without dividing.
template <class T>
ZELEXP_QUADRATIC_TEMPLATE_API const ZELExpSign_t ZELExpCompareNumbers(const ZELExpRationalNumber<T>& left,
                                                             const ZELExpRationalNumber<T>& right);

// num1/den1 against the scalar s.
template <class T>
ZELEXP_QUADRATIC_TEMPLATE_API const ZELExpSign_t ZELExpCompareNumbers(const ZELExpRationalNumber<T>& left, const T& s);

// The quadratic number q against the scalar s.
template <class T>
ZELEXP_QUADRATIC_TEMPLATE_API const ZELExpSign_t ZELExpCompareNumbers(const ZELExpQuadraticNumber<T>& q, const T& s);

// The quadratic number q against num/den.
template <class T>
ZELEXP_QUADRATIC_TEMPLATE_API const ZELExpSign_t ZELExpCompareNumbers(const ZELExpQuadraticNumber<T>& q,
                                                             const ZELExpRationalNumber<T>& r);

// Two quadratic numbers. When left.conjugate is the address of right, the two
// flags alone answer; right.conjugate is never read.
template <class T>
ZELEXP_QUADRATIC_TEMPLATE_API const ZELExpSign_t ZELExpCompareNumbers(const ZELExpQuadraticNumber<T>& left,
                                                             const ZELExpQuadraticNumber<T>& right);

// The sign of q: q against the kind's zero.
template <class T>
ZELEXP_QUADRATIC_TEMPLATE_API ZELExpSign_t SignOf(const ZELExpQuadraticNumber<T>& q);

// The number s*q, for a scalar s whose sign the caller knows and passes in
// (it is never compared with s): ZELExpSignPositive keeps the flag,
// ZELExpSignNegative inverts it, and ZELExpSignZero or any value outside the
// enumeration gives the number 0 (the double root of x^2). The result's link is
// null. ZELExpSignUnknown throws, before anything is read, a char* pointing at
// the text "Product of a quadratic number by a scalar of unknown sign!".
template <class T>
ZELEXP_QUADRATIC_TEMPLATE_API ZELExpQuadraticNumber<T> MultiplyByScalar(const ZELExpQuadraticNumber<T>& q, const T& s,
                                                               ZELExpSign_t signOfS);

// A double for q from the closed form (b -+ sqrt(b^2 - a*c))/a on double images
// of the coefficients; a negative discriminant counts as zero. Nothing
// certifies its accuracy. Instantiated for ZELExpDynamic and ZELExpInterval.
template <class T>
ZELEXP_QUADRATIC_TEMPLATE_API double ToDouble(const ZELExpQuadraticNumber<T>& q);

// The exact kind: the closed form on double images of the coefficients (each
// read as mantissa * 2^exponent and all divided by one power of two) gives an
// estimate x0, which exact comparisons of q with doubles then refine: two
// bracket searches with doubling steps, then a bisection until the bracket is
// no wider than tol = 1e-12 * max(1, |x0|). For a record within its invariants
// (a > 0, b^2 - a*c > 0):
//   - the result lies within tol/2 of the root, give or take half a unit in
//     the last place of the result (the rounding of the last midpoint). The
//     tolerance is relative, 5e-13 * |x0|, for |x0| >= 1, and absolute, 5e-13,
//     for |x0| < 1: a root below 1 in magnitude, however small, is known to
//     within 5e-13 only;
//   - where the two doubles around the root lie farther apart than tol, the
//     result is the nearer of them, decided exactly (the even one on a tie);
//   - +-inf when the root lies beyond +-DBL_MAX, and only then; never NaN.
// An estimate that is not finite (a scaled image overflowed or underflowed, a
// zero a) is replaced by one computed with the coefficients' exponents kept
// apart. Every call ends, after at most 3321 exact comparisons (about 9 for
// coefficients of moderate size). Outside the invariants the call still ends,
// with some double or infinity. Exceptions from the exact kind pass through,
// after the value being compared has been released. Not a template: there is
// no ToDouble<ZELExpFloatRingExtensionTS>.
ZELEXP_QUADRATIC_API double ToDouble(const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS>& q);

#if defined(_WIN32)
// The instantiations the module defines and exports, declared one by one so
// that a caller imports exactly these (see ZELExpQuadraticNumberExport.h).
#  define ZELEXP_DECLARE_EXPORTED_PREDICATES(T)                                                                \
    extern template ZELEXP_QUADRATIC_API const ZELExpSign_t ZELExpCompareNumbers<T>(                         \
        const ZELExpRationalNumber<T>&, const ZELExpRationalNumber<T>&);                                    \
    extern template ZELEXP_QUADRATIC_API const ZELExpSign_t ZELExpCompareNumbers<T>(                         \
        const ZELExpRationalNumber<T>&, const T&);                                                          \
    extern template ZELEXP_QUADRATIC_API const ZELExpSign_t ZELExpCompareNumbers<T>(                         \
        const ZELExpQuadraticNumber<T>&, const T&);                                                         \
    extern template ZELEXP_QUADRATIC_API const ZELExpSign_t ZELExpCompareNumbers<T>(                         \
        const ZELExpQuadraticNumber<T>&, const ZELExpRationalNumber<T>&);                                   \
    extern template ZELEXP_QUADRATIC_API const ZELExpSign_t ZELExpCompareNumbers<T>(                         \
        const ZELExpQuadraticNumber<T>&, const ZELExpQuadraticNumber<T>&);                                  \
    extern template ZELEXP_QUADRATIC_API ZELExpSign_t SignOf<T>(const ZELExpQuadraticNumber<T>&);             \
    extern template ZELEXP_QUADRATIC_API ZELExpQuadraticNumber<T> MultiplyByScalar<T>(                       \
        const ZELExpQuadraticNumber<T>&, const T&, ZELExpSign_t);
ZELEXP_DECLARE_EXPORTED_PREDICATES(ZELExpDynamic)
ZELEXP_DECLARE_EXPORTED_PREDICATES(ZELExpInterval)
ZELEXP_DECLARE_EXPORTED_PREDICATES(ZELExpFloatRingExtensionTS)
#  undef ZELEXP_DECLARE_EXPORTED_PREDICATES
extern template ZELEXP_QUADRATIC_API double ToDouble<ZELExpDynamic>(const ZELExpQuadraticNumber<ZELExpDynamic>&);
extern template ZELEXP_QUADRATIC_API double ToDouble<ZELExpInterval>(const ZELExpQuadraticNumber<ZELExpInterval>&);
#endif

// The module marker: returns 1 and does nothing else.
extern "C" ZELEXP_QUADRATIC_API int VORTANE_PLIM2_INTERNAL_ZELExpQuadraticNumber();

#if defined(__GNUC__) || defined(__clang__)
#  pragma GCC diagnostic pop
#endif

#endif
