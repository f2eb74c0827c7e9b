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

enum class Rounding { Down, Up, Nearest };

struct Rounded {
    double value;
    bool exact;  // value equals the rational
};

// numerator / denominator (denominator > 0) rounded to a double: toward -inf,
// toward +inf, or to nearest with ties to even. Beyond the finite doubles:
// -inf, +inf or +-DBL_MAX as the direction asks; below them the subnormals,
// and zero with the sign of the rational.
Rounded RoundRational(const Integer& numerator, const Integer& denominator, Rounding mode);

// numerator * 2^exponent rounded to nearest.
Rounded RoundScaled(const Integer& numerator, long exponent);

// For the root of A*x^2 - 2*B*x + C picked by lowerRoot (A > 0, B^2 - A*C
// > 0): lo <= x <= hi with lo == hi exactly when x is that double (lo < x <
// hi otherwise), and the double nearest to x.
struct RootDoubles {
    double lo;
    double hi;
    double nearest;
};
RootDoubles EncloseRoot(const Integer& A, const Integer& B, const Integer& C, bool lowerRoot);

}  // namespace crossings
}  // namespace ZELExpCascade

#endif
