#ifndef ZELEXP_TEST_EXACT_ORACLE_H
#define ZELEXP_TEST_EXACT_ORACLE_H

// The true order of the library's operands, computed with GMP rationals and
// nothing of the library: no arithmetic kind, no determinant, no decision
// tree. Every double converts exactly to a rational, so each answer is the
// exact sign of a real difference.
//
// The quadratic number of a record is the formula's value
//   x = (b + f*sqrt(D)) / a,   f = -1 for lowerRoot, +1 otherwise,
// with D = b^2 - a*c. The oracle needs a != 0 and D >= 0 (D = 0, a double
// root, is handled exactly); it does not need a > 0, which is the library's
// precondition, not the formula's. Inputs outside its domain (a non-finite
// double, a = 0, D < 0, a zero denominator) throw std::invalid_argument.
//
// Square roots are never evaluated: the sign of q + t*sqrt(C) for rationals
// q, t, C is decided by comparing q^2 with t^2*C when q and t have opposite
// signs, and a sum of two square roots is reduced to that form by squaring
// once more with the same care.

#include <gmp.h>

#include "InputRecords.h"

namespace zelexp_test {
namespace oracle {

// -1, 0 or +1 for every function below.

// The sign of q + t*sqrt(C), C >= 0.
int SignOfSumWithRoot(mpq_srcptr q, mpq_srcptr t, mpq_srcptr C);

// The sign of b^2 - a*c.
int SignOfDiscriminant(const QuadraticInput& q);

// The library's preconditions on a quadratic operand: finite coefficients,
// a > 0 and b^2 - a*c > 0, decided exactly.
bool SatisfiesPreconditions(const QuadraticInput& q);

// n1/d1 - n2/d2 and n/d - s; denominators must be non-zero.
int SignOfRationalDifference(const RationalInput& left, const RationalInput& right);
int SignOfRationalMinusScalar(const RationalInput& r, double s);

// x - s for a scalar, a rational record (non-zero denominator) or any GMP
// rational.
int SignOfQuadraticMinusScalar(const QuadraticInput& q, double s);
int SignOfQuadraticMinusRational(const QuadraticInput& q, const RationalInput& r);
int SignOfQuadraticMinusRational(const QuadraticInput& q, mpq_srcptr r);

// k*x - s: the order that scaling x by k and comparing with s must give.
int SignOfScaledQuadraticMinusScalar(double k, const QuadraticInput& q, double s);

// x1 - x2 for two quadratic numbers.
int SignOfQuadraticDifference(const QuadraticInput& left, const QuadraticInput& right);

}  // namespace oracle
}  // namespace zelexp_test

#endif
