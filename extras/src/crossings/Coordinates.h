#ifndef ZELEXP_CROSSINGS_COORDINATES_H
#define ZELEXP_CROSSINGS_COORDINATES_H

// One exact coordinate from the integers of its formula: the record kept on
// one scale, its doubles and its enclosure.

#include "crossings/Integer.h"

namespace ZELExpCascade {
namespace crossings {

// The coefficients a = A0 * 2^alpha, b = B0 * 2^(alpha + E), c = C0 *
// 2^(alpha + 2E): the scale of a record whose root is 2^E times the root of
// (A0, B0, C0). rational: the coordinate is b/a, and C0 is not read.
struct FormulaRecord {
    Integer A0;
    Integer B0;
    Integer C0;
    long alpha;
    long E;
};

Coordinate MakeCoordinate(const FormulaRecord& record, bool rational, bool lowerRoot);

// A coordinate that holds no number because an input was not finite: its
// doubles are NaN and its enclosure is everything.
Coordinate NotFiniteCoordinate();
bool IsNotFinite(const Coordinate& x);

}  // namespace crossings
}  // namespace ZELExpCascade

#endif
