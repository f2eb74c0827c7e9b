/*
 * Answers one parsed command, either once through the cascade or three times, in the dynamic,
 * interval and exact kinds. Evaluate picks the route from the verb and its Answers argument and
 * hands a filling function to Guarded, which gives it a fresh KindOutcome and turns whatever it
 * throws into a failure text. The filling functions unpack the operand variants, build library
 * numbers from them and store the result in the field that the verb uses, setting `evaluated`
 * last. Crossings and the stage name have no place in KindOutcome, so lambdas carry them out by
 * reference. Failed and FailureMessage then read the finished Outcome and rely on `single`
 * matching the part that was filled.
 */
#include "Evaluate.h"

#include <cmath>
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

template <class T>
ZELExpRationalNumber<T> Build(const RationalOperand& r) {
    // The two parts are converted separately and not divided here, so 1/3 reaches the library as
    // the pair 1 and 3 instead of a rounded quotient.
    return ZELExpRationalNumber<T>(T(r.numerator), T(r.denominator));
}

template <class T>
ZELExpQuadraticNumber<T> Build(const QuadraticOperand& q) {
    // The conjugate link is left alone here, because it needs the address of the other operand's
    // number; the quadratic-quadratic ComparePair sets it afterwards.
    return ZELExpQuadraticNumber<T>(T(q.a), T(q.b), T(q.c), q.lowerRoot);
}

// std::get throws std::bad_variant_access when the operand is not quadratic. The callers run under
// Guarded, so that ends as a failure text and not as a crash.
const QuadraticOperand& AsQuadratic(const Operand& operand) { return std::get<QuadraticOperand>(operand.value); }

double ImageOf(const ZELExpDynamic& x) { return x.value; }
double ImageOf(const ZELExpInterval& x) { return x.Estimate(); }
double ImageOf(const ZELExpFloatRingExtensionTS& x) { return x.NearestDouble(); }

template <class T>
RecordImage ImageOf(const ZELExpQuadraticNumber<T>& q) {
    return RecordImage{ImageOf(q.a), ImageOf(q.b), ImageOf(q.c), q.lowerRoot};
}

// Unknown has to stay unknown: it is the integer -2, and a plain negation would make it 2, which
// is no sign at all. -1 and 1 change places and 0 stays 0.
ZELExpSign_t Negated(ZELExpSign_t sign) {
    return ZELExpIsCertain(sign) ? static_cast<ZELExpSign_t>(-static_cast<int>(sign)) : sign;
}

// The pairs the library compares, then the others: turned round (the answer
// negated), and two scalars as the rational x/1 against y.

template <class T>
ZELExpSign_t ComparePair(const RationalOperand& left, const RationalOperand& right, bool) {
    // The unnamed bool is the link flag, which means something only between two quadratic numbers.
    // It stays in the signature so that the visitor in EvaluateIn can call every overload with the
    // same arguments.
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
    // The link is a pointer to the local r, so r must be a named object that lives until the
    // comparison returns. Only l is linked; r gets no pointer back.
    if (linked) l.conjugate = &r;
    return ZELExpCompareNumbers(l, r);
}

template <class T>
ZELExpSign_t ComparePair(const double& left, const QuadraticOperand& right, bool linked) {
    // Swapping the operands lands in the quadratic-scalar overload above. The forwarding overloads
    // must come after the ones they call, since a template finds functions of this unnamed
    // namespace only when they are declared before it.
    return Negated(ComparePair<T>(right, left, linked));
}

template <class T>
ZELExpSign_t ComparePair(const RationalOperand& left, const QuadraticOperand& right, bool linked) {
    return Negated(ComparePair<T>(right, left, linked));
}

template <class T>
ZELExpSign_t ComparePair(const double& left, const RationalOperand& right, bool linked) {
    return Negated(ComparePair<T>(right, left, linked));
}

template <class T>
ZELExpSign_t ComparePair(const double& left, const double& right, bool linked) {
    // One forwarding step with no negation, as the operands keep their sides: 2 against 3 becomes
    // 2/1 against 3 and gives -1.
    return ComparePair<T>(RationalOperand{left, 1.0}, right, linked);
}

template <class T>
void EvaluateIn(const Command& command, KindOutcome& outcome) {
    switch (command.verb) {
        case Verb::Compare: {
            const bool linked = command.linked;
            // std::visit must compile for every pairing of the operand types, which is why
            // ComparePair also has overloads for the pairs the library does not compare directly.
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
            // The sign comes from the command and is not worked out from s, so the two can
            // disagree and the library acts on the stated one. An unknown sign makes it throw,
            // which Guarded turns into the failure text.
            outcome.record = ImageOf(MultiplyByScalar(q, s, static_cast<ZELExpSign_t>(command.signArgument)));
            break;
        }
        case Verb::ToDouble:
            outcome.value = ToDouble(Build<T>(AsQuadratic(command.operands[0])));
            break;
        case Verb::Nearest:
        case Verb::Cross:
            // Evaluate sends these two verbs elsewhere before it asks the kinds, so this is
            // reached only if that routing changes.
            throw std::logic_error("nearest and cross are not asked per kind");
    }
    // Reached only when nothing above threw, so a kind that fails halfway still counts as not
    // evaluated.
    outcome.evaluated = true;
}

bool IsFinite(double x) { return std::isfinite(x); }
// Tests the two parts and not their quotient: 1/0 passes, because 1 and 0 are both finite.
bool IsFinite(const RationalOperand& r) { return std::isfinite(r.numerator) && std::isfinite(r.denominator); }
bool IsFinite(const QuadraticOperand& q) { return std::isfinite(q.a) && std::isfinite(q.b) && std::isfinite(q.c); }

ZELExpCascade::Quadratic ToCascade(const QuadraticOperand& q) {
    return ZELExpCascade::Quadratic{q.a, q.b, q.c, q.lowerRoot};
}

// The stage is kept, since turning the answer round does not change which stage decided it.
ZELExpCascade::Decision Negated(ZELExpCascade::Decision d) { return {Negated(d.sign), d.kind}; }

using ExactKind = ZELExpFloatRingExtensionTS;

// The pairs the cascade has no predicate for: the exact kind, after the
// cascade's rule for non-finite input.
template <class L, class R>
ZELExpCascade::Decision CertifiedPair(const L& left, const R& right, bool linked) {
    // This test has to come before the exact kind is used: its constructor throws for NaN and
    // infinities, and 1/3 against inf would then fail instead of answering unknown with stage
    // not-finite.
    if (!IsFinite(left) || !IsFinite(right)) return {ZELExpSignUnknown, ZELExpCascade::Kind::NotFinite};
    return {ComparePair<ExactKind>(left, right, linked), ZELExpCascade::Kind::Exact};
}

// Overload resolution prefers a plain function to an equally good template, so this and the next
// two overloads take the pairs the cascade can compare. Other pairs, such as quadratic against
// rational, fall to the template above.
ZELExpCascade::Decision CertifiedPair(const QuadraticOperand& left, const QuadraticOperand& right, bool linked) {
    ZELExpCascade::Quadratic l = ToCascade(left);
    const ZELExpCascade::Quadratic r = ToCascade(right);
    if (linked) l.conjugate = &r;
    return ZELExpCascade::Compare(l, r);
}

ZELExpCascade::Decision CertifiedPair(const QuadraticOperand& left, const double& right, bool) {
    return ZELExpCascade::Compare(ToCascade(left), right);
}

ZELExpCascade::Decision CertifiedPair(const double& left, const QuadraticOperand& right, bool) {
    return Negated(ZELExpCascade::Compare(ToCascade(right), left));
}

// compare and sign, answered once.
void EvaluateCertified(const Command& command, KindOutcome& outcome, const char*& stage) {
    ZELExpCascade::Decision d{ZELExpSignUnknown, ZELExpCascade::Kind::NotFinite};
    if (command.verb == Verb::Compare) {
        const bool linked = command.linked;
        d = std::visit([linked](const auto& left, const auto& right) { return CertifiedPair(left, right, linked); },
                       command.operands[0].value, command.operands[1].value);
    } else if (command.verb == Verb::Sign) {
        d = ZELExpCascade::Sign(ToCascade(AsQuadratic(command.operands[0])));
    } else {
        throw std::logic_error("only compare and sign are answered once");
    }
    outcome.sign = d.sign;
    // Set only after the decision is made, so the caller's stage keeps its initial empty text when
    // something throws.
    stage = ZELExpCascade::KindName(d.kind);
    outcome.evaluated = true;
}

// The cascade's correctly rounded double; NaN for a non-finite coefficient.
void EvaluateNearest(const Command& command, KindOutcome& outcome) {
    const QuadraticOperand& q = AsQuadratic(command.operands[0]);
    outcome.value = ZELExpCascade::ToNearestDouble(ZELExpCascade::Quadratic{q.a, q.b, q.c, q.lowerRoot});
    outcome.evaluated = true;
}

// The crossings of the two figures; NotFinite and BadInput are answers too.
void EvaluateCross(const Command& command, KindOutcome& outcome, ZELExpCascade::Crossings& crossings) {
    // The first figure is read as a circle without looking at its `line` flag. The flag of the
    // second decides whether its three numbers mean x, y and squared radius or the p, q and t of a
    // line.
    const double* first = command.figures[0].values;
    const double* second = command.figures[1].values;
    const ZELExpCascade::Circle circle{first[0], first[1], first[2]};
    if (command.figures[1].line)
        crossings = ZELExpCascade::Cross(circle, ZELExpCascade::Line{second[0], second[1], second[2]});
    else
        crossings = ZELExpCascade::Cross(circle, ZELExpCascade::Circle{second[0], second[1], second[2]});
    outcome.evaluated = true;
}

// Runs `evaluate` on a fresh outcome; whatever it throws becomes the failure.
template <class Evaluation>
KindOutcome Guarded(const Command& command, Evaluation evaluate) {
    KindOutcome outcome;
    try {
        evaluate(command, outcome);
    } catch (const char* message) {  // the library's own messages are thrown as char*
        // Starting afresh drops whatever `evaluate` had stored before it threw, so a failed
        // outcome holds only default values and its message.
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

// The index is cast straight to the cascade's Kind, so the values 0 to 2 there must name the same
// kinds as ArithmeticKind does. An index of 3 or more gives "?".
const char* KindLabel(std::size_t kind) {
    // The output order is the cascade's order of kinds.
    return kind < kKindCount ? ZELExpCascade::KindName(static_cast<ZELExpCascade::Kind>(kind)) : "?";
}

bool Outcome::Failed() const {
    if (!PerKind()) return !cascade.evaluated;
    for (const KindOutcome& k : kinds)
        if (k.evaluated) return false;
    return true;
}

std::string Outcome::FailureMessage() const {
    if (!PerKind()) return cascade.failure;
    bool same = true;
    // Each text is compared with the first one, so a refusal that all three kinds word alike is
    // reported once, without labels.
    for (const KindOutcome& k : kinds) same = same && k.failure == kinds[0].failure;
    if (same) return kinds[0].failure;
    std::string message;
    for (std::size_t i = 0; i < kKindCount; ++i) {
        // When only some kinds failed, the ones that answered are left out, so the message can be
        // a single entry that starts with "exact: ".
        if (kinds[i].evaluated) continue;
        if (!message.empty()) message += "; ";
        message += std::string(KindLabel(i)) + ": " + kinds[i].failure;
    }
    return message;
}

Outcome Evaluate(const Command& command, Answers answers) {
    Outcome outcome;
    outcome.verb = command.verb;
    if (command.verb == Verb::Nearest) {
        // Set before the evaluation, so that Failed and FailureMessage look at `cascade` even when
        // the evaluation throws.
        outcome.single = true;
        outcome.cascade = Guarded(command, EvaluateNearest);
        return outcome;
    }
    if (command.verb == Verb::Cross) {
        outcome.single = true;
        ZELExpCascade::Crossings& crossings = outcome.crossings;
        outcome.cascade = Guarded(
            command, [&crossings](const Command& c, KindOutcome& k) { EvaluateCross(c, k, crossings); });
        return outcome;
    }
    if (answers == Answers::Certified && (command.verb == Verb::Compare || command.verb == Verb::Sign)) {
        outcome.single = true;
        const char* stage = "";
        outcome.cascade = Guarded(command, [&stage](const Command& c, KindOutcome& k) { EvaluateCertified(c, k, stage); });
        outcome.stage = stage;
        return outcome;
    }
    // Each kind runs under its own Guarded call, so an exception in one leaves the answers of the
    // other two in place.
    outcome.kinds[static_cast<std::size_t>(ArithmeticKind::Dynamic)] = Guarded(command, EvaluateIn<ZELExpDynamic>);
    outcome.kinds[static_cast<std::size_t>(ArithmeticKind::Interval)] = Guarded(command, EvaluateIn<ZELExpInterval>);
    outcome.kinds[static_cast<std::size_t>(ArithmeticKind::Exact)] =
        Guarded(command, EvaluateIn<ZELExpFloatRingExtensionTS>);
    return outcome;
}

}  // namespace zelexp
