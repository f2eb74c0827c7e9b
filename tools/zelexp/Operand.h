#ifndef ZELEXP_TOOL_OPERAND_H
#define ZELEXP_TOOL_OPERAND_H

// The operands a person types on the command line or in a batch line, read
// into plain doubles before any arithmetic kind sees them:
//
//   scalar     a double literal: decimal (1.5, -2e-3) or hexadecimal (0x1.8p-3),
//              inf, infinity or nan, each with an optional sign; read as the
//              nearest double (see Rounding below for a literal that no
//              double holds exactly)
//   rational   N/D, two scalars
//   quadratic  a:b:c:lower or a:b:c:upper, one root of a*x^2 - 2*b*x + c
//
// and, for the command cross only, the figures whose crossings it computes:
//
//   circle     x:y:s, the centre (x, y) and the squared radius s
//   line       p:q:t, the line p*x + q*y + t = 0
//
// Every reading error throws UsageError with a message that names the text and
// what is wrong with it.

#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace zelexp {

// A mistake in what the user wrote: a bad command, operand or argument.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RationalOperand {
    double numerator;
    double denominator;
};

struct QuadraticOperand {
    double a;
    double b;
    double c;
    bool lowerRoot;
};

// The alternatives are in the order of OperandKind.
using OperandValue = std::variant<double, RationalOperand, QuadraticOperand>;

enum class OperandKind { Scalar = 0, Rational = 1, Quadratic = 2 };

struct Operand {
    std::string text;  // as written, for messages
    OperandValue value;
    // The literals of this operand that were rounded and warrant a warning.
    std::vector<std::string> warnings;
};

// What happens to a literal that no double holds exactly.
//   Warn    an integer (9007199254740993) or hexadecimal literal is rounded to
//           the nearest double with a warning: written so, it looks exact; a
//           decimal fraction (0.1) or exponent form (1e23) is read as the
//           nearest double silently, as documented.
//   Refuse  (--strict) any such literal is a UsageError.
enum class Rounding { Warn, Refuse };

OperandKind KindOf(const Operand& operand);

// "scalar", "rational" or "quadratic number", for messages.
const char* KindName(OperandKind kind);

// The double that the literal denotes, correctly rounded (the C library's
// strtod in the "C" locale). Refused: an empty text, leading blanks, trailing
// characters, a finite literal beyond the doubles (it would read as infinity)
// and a non-zero literal so small that it would read as 0. Subnormal results
// are accepted. A literal that no double holds exactly is handled as
// `rounding` says; its warning (one sentence) is appended to *warnings.
double ParseScalar(const std::string& text, Rounding rounding = Rounding::Warn,
                   std::vector<std::string>* warnings = nullptr);

// cross: a circle (x, y, squared radius) or a line (p, q, t), three scalars.
struct FigureOperand {
    std::string text;  // as written, for messages
    bool line = false;
    double values[3] = {0, 0, 0};
    std::vector<std::string> warnings;  // as Operand::warnings
};

// A circle x:y:s, or (line = true) a line p:q:t: three scalars, each read as
// ParseScalar reads it, whose errors and warnings name their part.
FigureOperand ParseFigure(const std::string& text, bool line, Rounding rounding = Rounding::Warn);

// Any of the three forms: a text with ':' is a quadratic number, one with '/'
// a rational, anything else a scalar. The warnings of rounded literals go to
// the operand's warnings, each naming its part of the operand.
Operand ParseOperand(const std::string& text, Rounding rounding = Rounding::Warn);

// A decimal integer that fits in an int, with an optional sign.
int ParseInteger(const std::string& text);

// The text in single quotes, for messages. A text longer than
// kQuotedLength characters is cut there and marked, with its length, so that
// a huge operand does not flood the message: '12345...' (100000 characters).
// Control bytes (below 0x20, and 0x7f) are written \xNN, so that a NUL, a
// carriage return or an escape sequence in the input shows as such and
// neither cuts the message short nor acts on the terminal.
constexpr std::string::size_type kQuotedLength = 40;
std::string Quoted(const std::string& text);

}  // namespace zelexp

#endif
