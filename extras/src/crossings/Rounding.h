#ifndef ZELEXP_CROSSINGS_ROUNDING_H
#define ZELEXP_CROSSINGS_ROUNDING_H

// Certified conversions of exact values to doubles, in integer arithmetic
// alone: the rounding of a rational in a chosen direction, and the enclosure
// and nearest double of a quadratic root. The result's bits are assembled as
// integers, so neither the caller's rounding mode nor flush-to-zero touches
// them.

#include "crossings/Integer.h"

namespace ZELExpCascade {
namespace crossings {

// numerator / denominator (denominator > 0) rounded to doubles: toward -inf
// (down), toward +inf (up) and to nearest with ties to even. Beyond the
// finite doubles: +-inf or +-DBL_MAX as the direction asks; below them the
// subnormals, and zero with the sign of the rational. exact: the rational is
// a double (then all three are it).
struct Roundings {
    double down;
    double up;
    double nearest;
    bool exact;
};
Roundings RoundRational(const Integer& numerator, const Integer& denominator, Scratch& scratch);

// numerator * 2^exponent rounded to nearest; exact: it is that double.
struct Rounded {
    double value;
    bool exact;
};
Rounded RoundScaled(const Integer& numerator, long exponent);

// For the root of A*x^2 - 2*B*x + C picked by lowerRoot, given D = B^2 -
// A*C > 0 and not a square, A > 0: lo < x < hi, and the double nearest to
// x. Uses scratch's root, rest, denominator, closed, open, quotient and
// remainder.
struct RootDoubles {
    double lo;
    double hi;
    double nearest;
};
RootDoubles EncloseRoot(const Integer& A, const Integer& B, const Integer& D, bool lowerRoot, Scratch& scratch);

}  // namespace crossings
}  // namespace ZELExpCascade

#endif
