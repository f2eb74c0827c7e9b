#ifndef ZELEXP_DETERMINANTS_H
#define ZELEXP_DETERMINANTS_H

// The determinants of an ordered pair of quadratic numbers q1 (a1, b1, c1) and
// q2 (a2, b2, c2), whose signs order the two numbers without a square root.
//
// With w_i = b_i/a_i the vertex (the midpoint of the roots), h_i = sqrt(D_i)/a_i
// half the distance between the roots and p_i = c_i/a_i their product:
//   J = a1*b2 - a2*b1                = a1*a2*(w2 - w1)
//   K = (a1*c2 + a2*c1) - (2*b1)*b2  = a1*a2*((w2 - w1)^2 - h1^2 - h2^2)
//   L = a1*c2 - a2*c1                = a1*a2*(p2 - p1)
//   N = b1*c2 - b2*c1                = a1*a2*(w1*p2 - w2*p1)
//   M = (2*b1)*J - a1*L              = a1^2*a2*(h2^2 - h1^2 - (w2 - w1)^2)
//   R = (4*J)*N - L*L                = -Res(P1, P2)
// R = 0 exactly when the two polynomials share a root. Exchanging the operands
// negates J, L and N and keeps K and R.
//
// Each is evaluated in exactly the grouping written: the filtered kind's
// magnitude and index, and the interval kind's width, depend on it. The right
// operand of every operation is formed before its left operand, so the exact
// kind creates its intermediates in that order and destroys them in reverse.

#include "ZELExpKindOperations.h"
#include "ZELExpQuadraticNumberRecord.h"

namespace ZELExpDeterminants {

using namespace ZELExpKindOperations;

template <class T>
using Q = ZELExpQuadraticNumber<T>;

// J: the order of the two vertices.
template <class T>
ZELEXP_INLINE T J(const Q<T>& q1, const Q<T>& q2) {
    const T a2b1 = Product(q2.a, q1.b);
    const T a1b2 = Product(q1.a, q2.b);
    return Difference(a1b2, a2b1);
}

// K >= 0: the vertices lie at least sqrt(h1^2 + h2^2) apart.
template <class T>
ZELEXP_INLINE T K(const Q<T>& q1, const Q<T>& q2) {
    const T two = Constant<T>(2.0);
    const T twoB1 = Product(two, q1.b);
    const T twoB1B2 = Product(twoB1, q2.b);
    const T a2c1 = Product(q2.a, q1.c);
    const T a1c2 = Product(q1.a, q2.c);
    const T crossSum = Sum(a1c2, a2c1);
    return Difference(crossSum, twoB1B2);
}

// L: with equal vertices, L > 0 when q1's roots lie farther apart than q2's.
template <class T>
ZELEXP_INLINE T L(const Q<T>& q1, const Q<T>& q2) {
    const T a2c1 = Product(q2.a, q1.c);
    const T a1c2 = Product(q1.a, q2.c);
    return Difference(a1c2, a2c1);
}

template <class T>
ZELEXP_INLINE T N(const Q<T>& q1, const Q<T>& q2) {
    const T b2c1 = Product(q2.b, q1.c);
    const T b1c2 = Product(q1.b, q2.c);
    return Difference(b1c2, b2c1);
}

// M from the left operand's a1, b1 and the values L and J already formed.
template <class T>
ZELEXP_INLINE T M(const Q<T>& q1, const T& l, const T& j) {
    const T a1L = Product(q1.a, l);
    const T two = Constant<T>(2.0);
    const T twoB1 = Product(two, q1.b);
    const T twoB1J = Product(twoB1, j);
    return Difference(twoB1J, a1L);
}

// R from the values L, J and N already formed.
template <class T>
ZELEXP_INLINE T R(const T& l, const T& j, const T& n) {
    const T lSquared = Product(l, l);
    const T four = Constant<T>(4.0);
    const T fourJ = Product(four, j);
    const T fourJN = Product(fourJ, n);
    return Difference(fourJN, lSquared);
}

}  // namespace ZELExpDeterminants

#endif
