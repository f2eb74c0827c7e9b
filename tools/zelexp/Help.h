#ifndef ZELEXP_TOOL_HELP_H
#define ZELEXP_TOOL_HELP_H

#include <ostream>

namespace zelexp {

// The full explanation printed by zelexp --help and zelexp help.
void WriteHelp(std::ostream& out);

// The summary of the commands, printed when zelexp is run with no arguments.
void WriteUsage(std::ostream& out);

// The two lines printed on stderr after a usage error.
void WriteUsageHint(std::ostream& err);

}  // namespace zelexp

#endif
