#ifndef ZELEXP_TOOL_EVALUATE_H
#define ZELEXP_TOOL_EVALUATE_H

// Runs one command: compare and sign once, certified, by the cascade (or the
// exact kind where the cascade has no predicate for the pair); cross once, by
// the cascade's exact crossings; or, under
// --kinds, and always for scale and todouble, in the three arithmetic kinds,
// each on its own copies of the operands, collecting what each kind answered or
// why it could not.

#include <array>
#include <cstddef>
#include <string>

#include <ZELExpCrossings.h>
#include <ZELExpQuadraticNumber.h>

#include "Command.h"

namespace zelexp {

constexpr std::size_t kKindCount = 3;

// In output order.
enum class ArithmeticKind { Dynamic = 0, Interval = 1, Exact = 2 };

// "dynamic", "interval", "exact".
const char* KindLabel(std::size_t kind);

// A quadratic record seen as doubles: the filtered kind's value fields, the
// interval kind's estimates, the exact kind's nearest doubles.
struct RecordImage {
    double a = 0;
    double b = 0;
    double c = 0;
    bool lowerRoot = true;
};

struct KindOutcome {
    bool evaluated = false;
    std::string failure;  // why the kind could not evaluate, when !evaluated
    ZELExpSign_t sign = ZELExpSignUnknown;  // compare, sign
    RecordImage record;                     // scale
    double value = 0;                       // todouble
};

// How compare and sign are answered.
enum class Answers {
    Certified,  // once: the cascade's sign and the stage that decided
    PerKind,    // --kinds: in each of the three kinds
};

struct Outcome {
    Verb verb = Verb::Compare;
    bool single = false;                        // one answer, in `cascade`
    std::array<KindOutcome, kKindCount> kinds;  // the answers per kind, when !single
    KindOutcome cascade;                        // nearest: the value; compare, sign: the sign
    const char* stage = "";                     // compare, sign: the stage that decided
    ZELExpCascade::Crossings crossings;         // cross: what ZELExpCascade::Cross gave

    // Whether the command has an answer per kind.
    bool PerKind() const { return !single; }

    // No kind could evaluate: the command as a whole failed.
    bool Failed() const;
    // The reasons of a failed command: one text when all kinds gave the same,
    // else each kind's reason after its label.
    std::string FailureMessage() const;
};

// nearest asks the cascade (ZELExpCascade::ToNearestDouble) once, not each
// kind, and cross asks ZELExpCascade::Cross once, whatever the options. So do compare and sign with Answers::Certified: ZELExpCascade::Sign,
// and ZELExpCascade::Compare for quadratic-quadratic and quadratic-scalar
// pairs; every other pair (with a rational, or two scalars) the cascade has
// no predicate for, and the exact kind decides it (stage "exact"), by the
// module's comparison of the pair. Non-finite input follows the cascade's rule
// for every pair: unknown, stage "not-finite".
//
// A pair whose left operand is a scalar or a rational against a quadratic
// number is compared the other way round and the answer negated; two scalars
// compare as the rational x/1 with y. Every kind does this alike.
//
// Never throws for a command that ParseCommand accepted: whatever a kind
// throws (a std::exception, the library's char* message, anything else)
// becomes that kind's failure.
Outcome Evaluate(const Command& command, Answers answers = Answers::Certified);

}  // namespace zelexp

#endif
