#ifndef ZELEXP_CROSSINGS_EXACT_SIGNS_H
#define ZELEXP_CROSSINGS_EXACT_SIGNS_H

// The exact signs that order two coordinates held as integer records: the
// six determinants of two quadratic records, V and P of a record against a
// rational, and the cross difference of two rationals. Every determinant is
// homogeneous in each record's coefficients, so the integers A, B, C of each
// record, on its own scale, give the signs of the true coefficients' ones.
//
// The arithmetic runs on GMP's limb functions (mpn) in buffers sized from
// the operands, taken from the stack up to kStackLimbs limbs: no allocation,
// and no normalised GMP integers to build, for the records of integer data
// up to about 2^60.

#include <ZELExpCrossings.h>

namespace ZELExpCascade {
namespace crossings {

struct ExactOrder {
    int sign;
    bool onStack;  // decided in the stack's buffers (no allocation)
};

// left and right: coordinates that hold numbers, of either form.
ExactOrder CompareExactly(const Coordinate& left, const Coordinate& right);

}  // namespace crossings
}  // namespace ZELExpCascade

#endif
