#ifndef ZELEXP_TOOL_FORMAT_H
#define ZELEXP_TOOL_FORMAT_H

// How results are written.
//
// compare and sign, answered once (the default): the sign and the name of
// the stage that decided (ZELExpCascade::KindName, or exact), one line:
//   batch           -1 semi-static           (-2 for unknown)
//   command line    0 fixed-width            (unknown for -2)
//
// Batch lines, one per command, fields in the order dynamic interval exact:
//   compare, sign   three integers:          -2 -1 -1       (under --kinds)
//   todouble        three %.17g doubles:     1.4142135623730951 1.4142135623730951 1.4142135623730951
//   scale           three records joined by " | ", each "a b c lower|upper":
//                   1 4 12 lower | 1 4 12 lower | 1 4 12 lower
//   nearest         one %.17g double, the cascade's: 1.4142135623730951
// A kind that could not evaluate the command shows x in its field.
//
// The command line: one labelled line per kind, the sign -2 spelled unknown
// (compare and sign under --kinds; scale and todouble always):
//   dynamic  unknown
//   interval 0
//   exact    0
// and for nearest the one double, unlabelled.
//
// cross on the command line: the status (ZELExpCascade::CrossingStatusName),
// then a block per point, each coordinate as its exact record (a:b:c:lower
// with ", exponent E" where the formulas' coefficients are the integers times
// 2^E, E != 0; or the rational b/a in lowest terms, where b^2 - a*c is zero
// or a square), whether its record in doubles is exact, the record in
// doubles (quadratic form), the enclosure lo hi and the nearest double:
//   status two
//   point 1 (sigma -1)
//     x exact       3/1
//     x fits double yes
//     x enclosure   3 3
//     x nearest     3
//     y exact       -4/1
//     ...
// (a tangent point is "point 1 (tangent)"); in a batch one line, the status
// and per point " | x y nearest-x nearest-y":
//   two | 3/1 -4/1 3 -4 | 3/1 4/1 3 4
// Every line written here ends in a newline.

#include <ostream>
#include <string>

#include <ZELExpQuadraticNumber.h>

#include "Evaluate.h"

namespace zelexp {

// %.17g, which reads back to the same double; every NaN is written nan and the
// infinities inf and -inf.
std::string FormatDouble(double value);

// "a b c lower" or "a b c upper".
std::string FormatRecord(const RecordImage& record);

// -1, 0 or 1; unknown for ZELExpSignUnknown (any other value as its integer).
std::string FormatSignWord(ZELExpSign_t sign);

// The batch line of a command that at least one kind evaluated.
std::string BatchLine(const Outcome& outcome);

// The labelled lines of a command that at least one kind evaluated.
void WriteLabelled(const Outcome& outcome, std::ostream& out);

}  // namespace zelexp

#endif
