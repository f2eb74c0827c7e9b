/*
 * Holds the tool's help as two fixed texts and writes them to a stream that the caller chooses.
 * The usage summary is printed alone or as the head of the full help, so its command and option
 * lists exist once for both outputs. The writers keep no state and do not test the stream, so a
 * failed write shows only in the stream's own state, for the caller to check. Nothing here derives
 * the text from the parser, the evaluation or the formatting. A change to a verb, an output
 * format, a stage name or an exit status therefore has to be carried over by hand, often in
 * several sections.
 */
#include "Help.h"

namespace zelexp {

namespace {

// The summary: what zelexp with no arguments prints, and the head of --help.
const char kUsage[] = R"(zelexp: try the quadratic-number predicates, certified or in each arithmetic kind

usage: zelexp [--kinds] [--strict] [--] COMMAND ...
  zelexp compare X Y               the sign of X - Y and the stage that decided
  zelexp compare --conjugate Q1 Q2 the same, with Q1's conjugate link set to Q2
  zelexp sign Q                    the sign of Q and the stage that decided
  zelexp scale Q S SIGN            the number S*Q, given the sign of S as SIGN
  zelexp todouble Q                each kind's double for Q
  zelexp nearest Q                 the double nearest to Q, certified
  zelexp cross C1 C2               where two circles cross, exactly
  zelexp cross --line C L          where a circle and a line cross, exactly
  zelexp batch [FILE]              commands from FILE (or standard input, or -)
  zelexp demo                      a built-in example
  zelexp help | --help | -h        this text
  zelexp --version                 the version: zelexp X.Y.Z
options, before the command:
  --kinds    compare and sign answer in each of the three kinds
  --strict   a literal that no double holds exactly is an error
  --         the end of the options (also after a command's own options)
)";

// The newline right after the opening parenthesis is part of the text and makes the blank line
// between the summary and OPERANDS. In a raw string backslashes are printed as typed, which the
// \xNN and the printf example need, and a closing parenthesis directly followed by a double quote
// would end the literal early. The examples state real results, so a new one should be worked
// through: scaling 1:2:3:lower, the root 1, by -2 gives 1 -4 12 upper, where D = 16 - 12 = 4 and
// (-4 + 2)/1 = -2, as expected.
const char kHelp[] = R"(
OPERANDS
  scalar     a double literal: decimal (3, -1.5, 2.5e-300) or hexadecimal
             (0x1.8p-3), or inf, infinity, nan, each with an optional sign.
             A literal is read as the nearest double. A decimal fraction or a
             literal with an exponent (0.1, 1e23) is rounded silently: 0.1 is
             not 1/10. An integer or hexadecimal literal that no double holds
             exactly (9007199254740993 = 2^53 + 1; a hexadecimal literal of
             more than 53 significant bits) is rounded with a warning on
             standard error. --strict refuses every literal that would be
             rounded, with exit status 2 (batch: an error line). Every double
             can be written exactly in hexadecimal. A finite literal beyond the
             doubles (1e999) or one so small that it would read as 0 (1e-400)
             is refused; subnormal values are accepted.
  rational   N/D with two scalars, e.g. 1/3 or 0x1p-3/-7. D may be negative or 0.
  quadratic  a:b:c:lower or a:b:c:upper: a root of a*x^2 - 2*b*x + c. With
             D = b^2 - a*c, lower is (b - sqrt(D))/a and upper is (b + sqrt(D))/a.
             Mind the factor 2: 1:2:3:lower is the root 1 of x^2 - 4x + 3.
             The library requires a > 0 and D > 0 and checks neither; answers for
             other coefficients are whatever its formulas give.
  circle     x:y:s (cross only): the centre (x, y) and the squared radius s,
             three scalars, e.g. 0:0:25 for x^2 + y^2 = 25.
  line       p:q:t (cross --line only): the line p*x + q*y + t = 0, three
             scalars, e.g. 1:0:-3 for x = 3.

ANSWERS
  compare and sign answer once, certified, with the cascade: one line, the
  sign and the name of the stage that decided, e.g. "0 fixed-width":
    semi-static  the cascade's first stage, a filter in doubles
    fixed-width  exact, in fixed-width integers
    dynamic      the floating-point filter
    exact        exact arithmetic; also every pair that the cascade has no
                 predicate for (a rational on either side, or two scalars),
                 which the tool decides in the exact kind
    not-finite   a nan or an infinity in an operand: the answer is then
                 unknown (no stage may certify a sign from such a record)
  --kinds asks each of the three kinds instead and prints every kind's answer,
  as described under THE THREE KINDS and BATCH (the output before the cascade
  answered by default; scripts that read it keep working with --kinds).
  scale and todouble always print each kind's result; nearest always one double.

THE THREE KINDS
  dynamic    a floating-point filter: fast, answers unknown when rounding
             errors could change the sign
  interval   interval arithmetic: unknown when the enclosure contains 0 and is
             not the point 0
  exact      exact arithmetic: always the true sign. It cannot hold nan or an
             infinity; a command with such an operand shows x for it.

COMMANDS
  compare X Y
    Any two operands. The library compares (left right): rational rational,
    rational scalar, quadratic scalar, quadratic rational, quadratic quadratic;
    the other pairs are compared the other way round and the answer negated,
    and two scalars as the rational X/1 against Y.
    Prints -1 (X < Y), 0, 1 (X > Y) or unknown and the deciding stage; with
    --kinds one line per kind.
    --conjugate (two quadratic numbers only) tells the library that Q2 is the
    other root of Q1's polynomial; it then answers from the root flags alone,
    without looking at the coefficients.
  sign Q
    The sign of Q and the deciding stage; with --kinds per kind.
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
  cross C1 C2, cross --line C L
    The points where two circles, or a circle and a line, cross, computed
    exactly from the doubles as they stand (the cascade's Cross). Prints the
    status: two, tangent (one point), none, concentric (different circles
    about one centre), identical (the same circle), not-finite (a nan or an
    infinity) or bad-input (a negative squared radius, a line with p = q = 0;
    with a warning). Then each point, ordered by x and then by y, with its
    sigma: +1 for the point to the left of the direction from the first
    centre to the second (for a line, of its normal (p, q)), -1 for the one
    to the right; a tangent point has none. For each coordinate:
      exact        its exact record in integers, written as an operand: the
                   root a:b:c:lower|upper of a*x^2 - 2*b*x + c, or the
                   rational b/a in lowest terms where b^2 - a*c is zero (a
                   tangency; x when dy = 0, y when dx = 0, with (dx, dy)
                   from the first centre to the second, or the normal
                   (p, q)) or a square (the root itself, e.g. -4/1 and 4/1
                   for 0:0:25 6:0:25). ", exponent E" (a:b:c form): the
                   common power of two taken out; the coefficients of the
                   crossing formulas (docs/api.md, "Exact crossings") are
                   these times 2^E.
      fits double  yes when the record in doubles is exact (a rational: when
                   the value is a double). For integer centres and radii
                   below 2^k the integers need up to 2k+3, 3k+5 and 4k+7 bits.
      record       (a:b:c form) the record in doubles, each coefficient the
                   nearest double to the exact one; rounded where fits
                   double is no, and then it stands for another number
      enclosure    lo hi, certified: lo <= value <= hi, lo = hi only when
                   the value is that double
      nearest      the double nearest to the value (ties to even)
    Exit status 0 for every status.

BATCH
  zelexp batch [FILE] reads one command a line, written as above without the
  word zelexp; the options before batch (--kinds, --strict) hold for every
  line. The batch-only command compare-linked Q1 Q2 is compare
  --conjugate Q1 Q2. Words are separated by blanks. A word that starts with #
  begins a comment to the end of the line; blank lines and comment lines print
  nothing. Every other line prints exactly one line:
    compare, compare-linked, sign   the sign, -2 for unknown, and the stage:
                                    -1 semi-static
  and, fields in the order dynamic interval exact,
    compare, compare-linked, sign   (--kinds) three integers, -2 for unknown:
                                    -2 -2 0
    todouble                        three doubles (%.17g)
    nearest                         one double (%.17g)
    scale                           three records separated by " | "
    cross                           the status and per point " | " and the
                                    exact x and y and their nearest doubles:
                                    two | 3/1 -4/1 3 -4 | ...
  A line that cannot be read, or that no kind can evaluate (scale with SIGN -2),
  prints "error: line N: " and the reason, N counting every input line from 1,
  and the run goes on. A UTF-8 byte order mark at the start is skipped. A kind that cannot
  evaluate a line that the others can (the exact kind given nan or inf) shows x;
  its reason goes to standard error and the line does not count as failed.
  Control bytes of the input are shown as \xNN in messages.

WARNINGS
  zelexp warns on standard error (batch: with the line number) when an integer
  or hexadecimal literal is rounded (see OPERANDS). The library checks none of
  its preconditions; zelexp warns, deciding each test exactly, when
    - a quadratic operand has a <= 0, or b^2 - a*c < 0 (no real root) or
      b^2 - a*c = 0 (a double root);
    - --conjugate (compare-linked) joins records of different polynomials, or
      two roots with the same flag;
    - scale's SIGN contradicts the sign of S;
    - cross has a circle with a negative squared radius, or a line with
      p = q = 0.
  The answers are still printed as the library gives them.

EXIT STATUS
  0  success (batch: every line evaluated)
  1  the library refused the command (scale with SIGN -2), in batch mode at
     least one line printed error:, or the output could not be written (a
     full disk, /dev/full; with a message on standard error)
  2  bad arguments: unknown command or option, missing or unreadable operand,
     a literal that would be rounded under --strict, a batch file that cannot
     be opened

EXAMPLES
  zelexp compare 1:2:3:lower 1        # the root 1 against 1: 0 fixed-width
  zelexp --kinds compare 1:2:3:lower 1   # the filter cannot decide, the
                                         # exact kind answers 0
  zelexp compare 1 1:2:3:upper        # a scalar on the left: -1 semi-static
  zelexp compare 1:0:-2:upper 0x1.6a09e667f3bcdp0   # sqrt(2) against a double
  zelexp compare 1/3 0.25
  zelexp compare --conjugate 1:2:3:lower 1:2:3:upper
  zelexp sign 1:0:-2:lower
  zelexp scale 1:2:3:lower -2 -1      # the record of -2 * 1: 1 -4 12 upper
  zelexp todouble 1:1.5:2:lower       # the root 1 of x^2 - 3x + 2
  zelexp nearest 1:0:-2:upper         # sqrt(2): 1.4142135623730951
  zelexp cross 0:0:25 6:0:25          # (3, -4) and (3, 4), status two
  zelexp cross --line 0:0:2 1:-1:0    # x^2 + y^2 = 2 and y = x: (-1, -1), (1, 1)
  printf 'compare 1/2 2/4\nsign 1:2:3:upper\n' | zelexp batch
  zelexp --kinds batch script.txt     # three fields a line, as scripts read them
)";

}  // namespace

// The order matters: the second text starts at OPERANDS and has no usage lines or option list of
// its own, so it makes sense only after the summary. The summary ends in a newline and the second
// text begins with one, so no separator is written between them. Both are plain character arrays
// written up to their terminating null. Nothing is flushed here, so a full disk may come to light
// only when the caller flushes or closes the stream.
void WriteHelp(std::ostream& out) { out << kUsage << kHelp; }

// Stops after the option list. The blank line that follows it in the full help belongs to the
// other text, so this output ends directly after the last option. The function picks neither the
// stream nor the exit status, so the same summary can serve as a normal answer or go with an
// error, as the caller decides. A line added to the summary appears here and in the full help
// alike, which is a reason to keep details in the longer text.
void WriteUsage(std::ostream& out) { out << kUsage; }

// Writes a single line with its own newline, so an error message printed before it must have ended
// its line already. It names the option instead of printing the help, which keeps the output after
// a bad argument short. The option's spelling is part of the literal, so renaming --help means
// changing it here as well as in the summary. The text goes to whatever stream is passed, and the
// parameter's name alone does not make that standard error.
void WriteUsageHint(std::ostream& err) { err << "Try 'zelexp --help' for the commands and operands.\n"; }

}  // namespace zelexp
