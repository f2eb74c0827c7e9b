#ifndef ZELEXP_TOOL_BATCH_H
#define ZELEXP_TOOL_BATCH_H

// zelexp batch: commands read one a line.
//
// Lines are numbered from 1 over the whole input, comments and blank lines
// included; a UTF-8 byte order mark at the start of the first is skipped.
// Each line is split at blanks. A word that starts with # begins a comment that
// runs to the end of the line; a line with no words left (blank, or only a
// comment) is skipped and prints nothing. Every other line prints exactly one
// line on `out`: the results (see Format.h), or "error: line N: " and the
// reason when the line cannot be read or no kind can evaluate it. A kind that cannot
// evaluate a line that the others can shows x, and its reason goes to `err`
// with the line number. Such a line has not failed.

// compare and sign lines are answered once (Evaluate.h), or per kind under
// --kinds. The run stops at the first line that cannot be written to `out`.

#include <istream>
#include <ostream>

#include "Command.h"

namespace zelexp {

// 1 when any line failed or `out` failed, else 0.
int RunBatch(std::istream& in, std::ostream& out, std::ostream& err, const Options& options = Options());

}  // namespace zelexp

#endif
