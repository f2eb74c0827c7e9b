#ifndef ZELEXP_TOOL_COMMAND_H
#define ZELEXP_TOOL_COMMAND_H

// One command, as typed after the word zelexp or on a batch line, checked and
// read into operands. Nothing here touches an arithmetic kind.

#include <string>
#include <vector>

#include "Operand.h"

namespace zelexp {

enum class Verb {
    Compare,   // compare X Y: the sign of X - Y
    Sign,      // sign Q
    Scale,     // scale Q S SIGN: the record S*Q with the caller's sign of S
    ToDouble,  // todouble Q
    Nearest,   // nearest Q: the correctly rounded double, from the cascade
};

struct Command {
    Verb verb = Verb::Compare;
    // compare: left, right; sign, todouble, nearest: the quadratic number; scale: the
    // quadratic number and the scalar.
    std::vector<Operand> operands;
    // compare: the left operand's conjugate link names the right operand.
    bool linked = false;
    // scale: passed to the library unchanged as its ZELExpSign_t argument.
    int signArgument = 0;
};

// Where the words come from. The batch command compare-linked exists only in a
// batch; batch, demo and help exist only on the command line.
enum class Source { CommandLine, Batch };

// Throws UsageError naming what is wrong: an unknown command or option, a
// missing or extra argument, an operand that cannot be read, or a pair of
// operands that the library has no comparison for.
Command ParseCommand(const std::vector<std::string>& words, Source source);

// True for the pairs the library compares: rational with rational or scalar,
// quadratic number with scalar, rational or quadratic number.
bool HasComparison(OperandKind left, OperandKind right);

}  // namespace zelexp

#endif
