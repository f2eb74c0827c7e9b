#ifndef ZELEXP_TOOL_EVALUATE_H
#define ZELEXP_TOOL_EVALUATE_H

// Runs one command in the three arithmetic kinds, each on its own copies of the
// operands, and collects what each kind answered or why it could not.

#include <array>
#include <cstddef>
#include <string>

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

struct Outcome {
    Verb verb = Verb::Compare;
    std::array<KindOutcome, kKindCount> kinds;  // every verb but nearest
    KindOutcome cascade;                        // nearest: the one certified value

    // Whether the command has an answer per kind (all verbs but nearest).
    bool PerKind() const { return verb != Verb::Nearest; }

    // No kind could evaluate: the command as a whole failed.
    bool Failed() const;
    // The reasons of a failed command: one text when all kinds gave the same,
    // else each kind's reason after its label.
    std::string FailureMessage() const;
};

// nearest asks the cascade (ZELExpCascade::ToNearestDouble) once, not each
// kind. Never throws for a command that ParseCommand accepted: whatever a kind throws
// (a std::exception, the library's char* message, anything else) becomes that
// kind's failure.
Outcome Evaluate(const Command& command);

}  // namespace zelexp

#endif
