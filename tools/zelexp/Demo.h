#ifndef ZELEXP_TOOL_DEMO_H
#define ZELEXP_TOOL_DEMO_H

#include <ostream>

namespace zelexp {

// zelexp demo: a built-in example of the library at work: circle crossings
// sorted with the certified cascade, the naive double comparison's mistakes,
// and single comparisons in each kind. Returns the exit status: 0, or 1 when
// some kind failed or the cascade left a comparison undecided, which the
// example does not expect.
int RunDemo(std::ostream& out);

}  // namespace zelexp

#endif
