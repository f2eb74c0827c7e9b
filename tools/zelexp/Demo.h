#ifndef ZELEXP_TOOL_DEMO_H
#define ZELEXP_TOOL_DEMO_H

#include <ostream>

namespace zelexp {

// zelexp demo: a built-in example of the library at work. Returns the exit
// status: 0, or 1 when some kind failed in a way the example does not expect.
int RunDemo(std::ostream& out);

}  // namespace zelexp

#endif
