/*
 * Holds the tool's help as two constant texts and writes them to whichever stream the caller
 * passes. The short summary is stored once and serves both as a text of its own and as the head of
 * the full help, so the two cannot drift apart. The functions keep no state and can be called in
 * any order. The wording repeats rules that other code carries out, such as the x for a kind
 * without an answer and the order of the fields, so a change to the output format has to be made
 * here as well.
 */
#include "Help.h"

namespace zelexp {

namespace {

// The summary: what zelexp with no arguments prints, and the head of --help.
const char kUsage[] = R"(zelexp: try the quadratic-number predicates in their three arithmetic kinds

usage:
  zelexp compare X Y               the sign of X - Y
  zelexp compare --conjugate Q1 Q2 the same, with Q1's conjugate link set to Q2
  zelexp sign Q                    the sign of Q
  zelexp scale Q S SIGN            the number S*Q, given the sign of S as SIGN
  zelexp todouble Q                each kind's double for Q
  zelexp nearest Q                 the double nearest to Q, certified
  zelexp batch [FILE]              commands from FILE (or standard input, or -)
  zelexp demo                      a built-in example
  zelexp help | --help | -h        this text
  zelexp --version                 the version: zelexp X.Y.Z
)";

// The line break right after the opening parenthesis is part of the text and gives the blank line
// between the summary and OPERANDS. In a raw string backslashes stay as typed, so the printf
// example shows \n as two characters, and a closing parenthesis directly followed by a double
// quote would end the text early. The examples can be checked by hand: 1:2:3:lower has D = 4 - 3 =
// 1 and so the root 2 - 1 = 1; scaled by -2 it becomes 1 -4 12 upper, with D = 16 - 12 = 4 and the
// root -4 + 2 = -2.
const char kHelp[] = R"(
OPERANDS
  scalar     a double literal: decimal (3, -1.5, 2.5e-300) or hexadecimal
             (0x1.8p-3), or inf, infinity, nan, each with an optional sign.
             A literal is rounded to the nearest double (0.1 is not 1/10); a
             hexadecimal literal of at most 53 significant bits names its double
             exactly, and every double can be written so. A finite literal
             beyond the doubles (1e999) or one so small that it would read as 0
             (1e-400) is refused; subnormal values are accepted.
  rational   N/D with two scalars, e.g. 1/3 or 0x1p-3/-7. D may be negative or 0.
  quadratic  a:b:c:lower or a:b:c:upper: a root of a*x^2 - 2*b*x + c. With
             D = b^2 - a*c, lower is (b - sqrt(D))/a and upper is (b + sqrt(D))/a.
             Mind the factor 2: 1:2:3:lower is the root 1 of x^2 - 4x + 3.
             The library requires a > 0 and D > 0 and checks neither; answers for
             other coefficients are whatever its formulas give.

THE THREE KINDS
  dynamic    a floating-point filter: fast, answers unknown when rounding
             errors could change the sign
  interval   interval arithmetic: unknown when the enclosure contains 0 and is
             not the point 0
  exact      exact arithmetic: always the true sign. It cannot hold nan or an
             infinity; a command with such an operand shows x for it.

COMMANDS
  compare X Y
    Pairs that exist (left right): rational rational, rational scalar,
    quadratic scalar, quadratic rational, quadratic quadratic. Any other pair is
    refused; swap the operands and negate the answer where that helps.
    Prints one line per kind: -1 (X < Y), 0, 1 (X > Y) or unknown.
    --conjugate (two quadratic numbers only) tells the library that Q2 is the
    other root of Q1's polynomial; it then answers from the root flags alone,
    without looking at the coefficients.
  sign Q
    The sign of Q, per kind.
  scale Q S SIGN
    The library's MultiplyByScalar: the record of S*Q, where SIGN is the sign of
    S as the caller states it (it is trusted, never checked against S):
    1 keeps the root flag, -1 inverts it, 0 or any integer other than -2, -1, 1
    gives the number 0 (1 0 0 lower), and -2 (unknown) makes the library refuse
    with its message; the command then fails. Prints each kind's record as
    "a b c lower|upper": the filtered kind's values, the interval kind's
    estimates, the exact kind's nearest doubles.
  todouble Q
    Each kind's ToDouble, printed with %.17g. What each promises:
      dynamic, interval  the closed form (b -+ sqrt(b^2 - a*c))/a in doubles:
                         often the nearest double, but nothing bounds its
                         error (cancellation can cost every digit)
      exact              that estimate refined with exact comparisons: within
                         5e-13 of Q, relative for |Q| >= 1 and absolute below
                         1 (so a tiny root may have no correct digit), and not
                         correctly rounded (sqrt(2) gives 1.4142135623725429)
    For the correctly rounded double use nearest.
  nearest Q
    The double nearest to Q, ties to even (the cascade's ToNearestDouble),
    certified by exact comparisons at the midpoints between neighbouring
    doubles; one line, e.g. 1.4142135623730951 for 1:0:-2:upper. A root beyond
    the doubles gives inf or -inf; a nan or infinite coefficient gives nan.

BATCH
  zelexp batch [FILE] reads one command a line, written as above without the
  word zelexp. The batch-only command compare-linked Q1 Q2 is compare
  --conjugate Q1 Q2. Words are separated by blanks. A word that starts with #
  begins a comment to the end of the line; blank lines and comment lines print
  nothing. Every other line prints exactly one line, fields in the order
  dynamic interval exact:
    compare, compare-linked, sign   three integers, -2 for unknown: -2 -2 0
    todouble                        three doubles (%.17g)
    nearest                         one double (%.17g)
    scale                           three records separated by " | "
  A line that cannot be read, or that no kind can evaluate (scale with SIGN -2),
  prints "error: line N: " and the reason, N counting every input line from 1,
  and the run goes on. A UTF-8 byte order mark at the start is skipped. A kind that cannot
  evaluate a line that the others can (the exact kind given nan or inf) shows x;
  its reason goes to standard error and the line does not count as failed.

WARNINGS
  The library checks none of its preconditions. zelexp warns on standard error
  (batch: with the line number), deciding each test exactly, when
    - a quadratic operand has a <= 0, or b^2 - a*c < 0 (no real root) or
      b^2 - a*c = 0 (a double root);
    - --conjugate (compare-linked) joins records of different polynomials, or
      two roots with the same flag;
    - scale's SIGN contradicts the sign of S.
  The answers are still printed as the library gives them.

EXIT STATUS
  0  success (batch: every line evaluated)
  1  the library refused the command (scale with SIGN -2), or in batch mode at
     least one line printed error:
  2  bad arguments: unknown command or option, missing or unreadable operand,
     a pair with no comparison, a batch file that cannot be opened

EXAMPLES
  zelexp compare 1:2:3:lower 1        # the root 1 against 1: the filter cannot
                                      # decide, the exact kind answers 0
  zelexp compare 1:0:-2:upper 0x1.6a09e667f3bcdp0   # sqrt(2) against a double
  zelexp compare 1/3 0.25
  zelexp compare --conjugate 1:2:3:lower 1:2:3:upper
  zelexp sign 1:0:-2:lower
  zelexp scale 1:2:3:lower -2 -1      # the record of -2 * 1: 1 -4 12 upper
  zelexp todouble 1:1.5:2:lower       # the root 1 of x^2 - 3x + 2
  zelexp nearest 1:0:-2:upper         # sqrt(2): 1.4142135623730951
  printf 'compare 1/2 2/4\nsign 1:2:3:upper\n' | zelexp batch
)";

}  // namespace

// The order matters, since the second text has no title or usage lines and continues from the
// first. The summary ends in a line break and the second text begins with one, so exactly one
// blank line separates them. Both are inserted as plain strings, so the %.17g in the text is
// printed as it stands; passed as a printf format it would be taken for a conversion.
void WriteHelp(std::ostream& out) { out << kUsage << kHelp; }

// Writes the same constant that opens the full help, so a command added to the summary shows up in
// both outputs. Its details still have to be added to the second text by hand.
void WriteUsage(std::ostream& out) { out << kUsage; }

// A single line that points to the full help instead of printing it, so an error message written
// before it stays in view. It ends its own line but does not flush the stream.
void WriteUsageHint(std::ostream& err) { err << "Try 'zelexp --help' for the commands and operands.\n"; }

}  // namespace zelexp
