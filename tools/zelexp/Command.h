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
    Cross,     // cross C1 C2, cross --line C L: the exact crossing points
};

struct Command {
    Verb verb = Verb::Compare;
    // compare: left, right; sign, todouble, nearest: the quadratic number; scale: the
    // quadratic number and the scalar.
    std::vector<Operand> operands;
    // cross: the circle, then the other circle or (--line) the line.
    std::vector<FigureOperand> figures;
    // compare: the left operand's conjugate link names the right operand.
    bool linked = false;
    // scale: passed to the library unchanged as its ZELExpSign_t argument.
    int signArgument = 0;
};

// The global options, written before the command.
struct Options {
    // --kinds: compare and sign answer in each of the three kinds, as the
    // labelled lines and batch fields of Format.h, instead of the cascade's
    // one certified answer.
    bool kinds = false;
    // --strict: a literal that no double holds exactly is an error.
    bool strict = false;
};

// Where the words come from. The batch command compare-linked exists only in a
// batch; batch, demo and help exist only on the command line.
enum class Source { CommandLine, Batch };

// Throws UsageError naming what is wrong: an unknown command or option, a
// missing or extra argument, an operand that cannot be read (under --strict
// also a literal that would be rounded). The word -- ends the command's
// options: every word after it is an argument. Every pair of operands can be
// compared (Evaluate.h says how).
Command ParseCommand(const std::vector<std::string>& words, Source source, const Options& options = Options());

// True for the words that are options after a command: -- and a letter or more
// (an operand never starts so; -1 and -inf are numbers).
bool IsOption(const std::string& word);

// The message for an option that `verb` (empty for none: before the command)
// does not know; a global option written after the command is told where it
// goes.
std::string UnknownOption(const std::string& verb, const std::string& word);

}  // namespace zelexp

#endif
