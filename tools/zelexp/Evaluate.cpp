/*
 * Answers a command by running one templated path once per arithmetic kind, with the number type
 * as the template argument. Each pass rebuilds its operands from the doubles held in the command,
 * so no kind sees another's rounding, and then makes the library call that the verb selects.
 * Guarded surrounds a pass and turns a throw into failure text, which lets the remaining kinds
 * still answer. The members of Outcome then read across the three results to decide whether the
 * command failed and why.
 */
#include "Evaluate.h"

#include <exception>
#include <stdexcept>
#include <variant>

#include <ZELExpCascade.h>

namespace zelexp {

namespace {

// The operands in kind T. The kind's constructor from double is the only way
// in; the exact kind throws std::domain_error there for NaN and infinities.
template <class T>
T Build(double value) {
    return T(value);
}

// Numerator and denominator are converted separately and never divided in double, so 1/3 reaches
// the library as the pair 1 and 3 rather than as a rounded quotient.
template <class T>
ZELExpRationalNumber<T> Build(const RationalOperand& r) {
    return ZELExpRationalNumber<T>(T(r.numerator), T(r.denominator));
}

template <class T>
ZELExpQuadraticNumber<T> Build(const QuadraticOperand& q) {
    return ZELExpQuadraticNumber<T>(T(q.a), T(q.b), T(q.c), q.lowerRoot);
}

// The reference points into the command, which must outlive it. An operand of another type makes
// std::get throw, and Guarded records that as a failure.
const QuadraticOperand& AsQuadratic(const Operand& operand) { return std::get<QuadraticOperand>(operand.value); }

// These overloads stand above the record template so that its unqualified calls find them by
// ordinary lookup; one for a further kind belongs here too.
double ImageOf(const ZELExpDynamic& x) { return x.value; }
double ImageOf(const ZELExpInterval& x) { return x.Estimate(); }
double ImageOf(const ZELExpFloatRingExtensionTS& x) { return x.NearestDouble(); }

template <class T>
RecordImage ImageOf(const ZELExpQuadraticNumber<T>& q) {
    return RecordImage{ImageOf(q.a), ImageOf(q.b), ImageOf(q.c), q.lowerRoot};
}

// The pairs the library compares. ParseCommand lets no other pair through; the
// generic overload only completes the visit.
template <class T, class L, class R>
ZELExpSign_t ComparePair(const L&, const R&, bool) {
    throw std::logic_error("no comparison for this pair of operands");
}

template <class T>
ZELExpSign_t ComparePair(const RationalOperand& left, const RationalOperand& right, bool) {
    return ZELExpCompareNumbers(Build<T>(left), Build<T>(right));
}

template <class T>
ZELExpSign_t ComparePair(const RationalOperand& left, const double& right, bool) {
    return ZELExpCompareNumbers(Build<T>(left), Build<T>(right));
}

template <class T>
ZELExpSign_t ComparePair(const QuadraticOperand& left, const double& right, bool) {
    return ZELExpCompareNumbers(Build<T>(left), Build<T>(right));
}

template <class T>
ZELExpSign_t ComparePair(const QuadraticOperand& left, const RationalOperand& right, bool) {
    return ZELExpCompareNumbers(Build<T>(left), Build<T>(right));
}

template <class T>
ZELExpSign_t ComparePair(const QuadraticOperand& left, const QuadraticOperand& right, bool linked) {
    ZELExpQuadraticNumber<T> l = Build<T>(left);
    const ZELExpQuadraticNumber<T> r = Build<T>(right);
    // The link is a bare pointer to a local, so r has to stay alive until the comparison returns.
    // Both records are of the same kind T, and only the left one is linked.
    if (linked) l.conjugate = &r;
    return ZELExpCompareNumbers(l, r);
}

template <class T>
void EvaluateIn(const Command& command, KindOutcome& outcome) {
    switch (command.verb) {
        case Verb::Compare: {
            const bool linked = command.linked;
            // Visiting two variants instantiates the lambda for every pairing of alternatives,
            // including those the library cannot compare, so each needs a viable ComparePair.
            outcome.sign = std::visit(
                [linked](const auto& left, const auto& right) { return ComparePair<T>(left, right, linked); },
                command.operands[0].value, command.operands[1].value);
            break;
        }
        case Verb::Sign:
            outcome.sign = SignOf(Build<T>(AsQuadratic(command.operands[0])));
            break;
        case Verb::Scale: {
            const ZELExpQuadraticNumber<T> q = Build<T>(AsQuadratic(command.operands[0]));
            const T s = Build<T>(std::get<double>(command.operands[1].value));
            // The sign passed on is the one stated in the command, not one computed from s.
            outcome.record = ImageOf(MultiplyByScalar(q, s, static_cast<ZELExpSign_t>(command.signArgument)));
            break;
        }
        case Verb::ToDouble:
            outcome.value = ToDouble(Build<T>(AsQuadratic(command.operands[0])));
            break;
    }
    // Set last, so a throw from any call above leaves it false.
    outcome.evaluated = true;
}

template <class T>
KindOutcome Guarded(const Command& command) {
    KindOutcome outcome;
    try {
        EvaluateIn<T>(command, outcome);
    } catch (const char* message) {  // the library's own messages are thrown as char*
        // Each handler starts from a fresh outcome, so nothing half filled survives beside the
        // failure text.
        outcome = KindOutcome();
        outcome.failure = message;
    } catch (const std::exception& e) {
        outcome = KindOutcome();
        outcome.failure = e.what();
    } catch (...) {
        outcome = KindOutcome();
        outcome.failure = "unknown exception";
    }
    return outcome;
}

}  // namespace

const char* KindLabel(std::size_t kind) {
    // The output order is the cascade's order of kinds.
    return kind < kKindCount ? ZELExpCascade::KindName(static_cast<ZELExpCascade::Kind>(kind)) : "?";
}

bool Outcome::Failed() const {
    for (const KindOutcome& k : kinds)
        if (k.evaluated) return false;
    return true;
}

std::string Outcome::FailureMessage() const {
    bool same = true;
    // A kind that evaluated has an empty failure, so one success among failures makes the texts
    // differ and leads to the labelled form, where that kind is skipped.
    for (const KindOutcome& k : kinds) same = same && k.failure == kinds[0].failure;
    if (same) return kinds[0].failure;
    std::string message;
    for (std::size_t i = 0; i < kKindCount; ++i) {
        if (kinds[i].evaluated) continue;
        if (!message.empty()) message += "; ";
        message += std::string(KindLabel(i)) + ": " + kinds[i].failure;
    }
    return message;
}

Outcome Evaluate(const Command& command) {
    Outcome outcome;
    outcome.verb = command.verb;
    outcome.kinds[static_cast<std::size_t>(ArithmeticKind::Dynamic)] = Guarded<ZELExpDynamic>(command);
    outcome.kinds[static_cast<std::size_t>(ArithmeticKind::Interval)] = Guarded<ZELExpInterval>(command);
    outcome.kinds[static_cast<std::size_t>(ArithmeticKind::Exact)] = Guarded<ZELExpFloatRingExtensionTS>(command);
    return outcome;
}

}  // namespace zelexp
