#ifndef ZELEXP_TOOL_WARNINGS_H
#define ZELEXP_TOOL_WARNINGS_H

// Warnings about literals that were rounded (Operand.h: an integer or
// hexadecimal literal that no double holds), and about operands that break
// what the library assumes and never checks. They go to standard error; the answers are still printed as the
// library gives them. Every test is decided exactly (in the exact kind), so a
// warning is never caused, or missed, by rounding:
//   - a quadratic operand with a <= 0, or with b^2 - a*c < 0 (no real root) or
//     = 0 (a double root);
//   - compare --conjugate (compare-linked) of records of different polynomials,
//     or of two roots with the same flag: the flags alone give the answer;
//   - scale Q S SIGN where SIGN contradicts the sign of S;
//   - cross with a circle of negative squared radius, or a line with
//     p = q = 0 (the library answers bad-input; the warning names the figure).
// Operands with a NaN or an infinity are left to the kinds' own reasons.

#include <string>
#include <vector>

#include "Command.h"

namespace zelexp {

// The warnings for a command that ParseCommand accepted, each one sentence.
std::vector<std::string> Warnings(const Command& command);

}  // namespace zelexp

#endif
