/*
 * Turns a list of words into a checked Command, or throws a UsageError whose text is meant for the
 * user. ParseCommand picks the path by the first word: both compare verbs go through ParseCompare,
 * and the others are handled in place. Checks run from the outside in, options first, then the
 * argument count, then each operand, then how the operands fit together, so later steps can index
 * the arguments freely. The Source changes which verbs are accepted and how some messages are
 * worded, not how an operand is read.
 */
#include "Command.h"

namespace zelexp {

namespace {

const char kPairs[] =
    "the comparisons that exist are (left right): rational rational, rational scalar, "
    "quadratic scalar, quadratic rational, quadratic quadratic";

// One dash is not enough, so a negative argument such as -2 stays an argument. A bare -- has size
// 2 and also counts as an argument.
bool IsOption(const std::string& word) { return word.size() > 2 && word[0] == '-' && word[1] == '-'; }

// The count leaves out the verb: scale with two arguments reports "too few arguments (got 2,
// expected 3)".
void ExpectCount(const std::string& verb, const std::vector<std::string>& arguments, std::size_t count,
                 const char* usage) {
    if (arguments.size() == count) return;
    const char* what = arguments.size() < count ? "too few" : "too many";
    throw UsageError(verb + ": " + what + " arguments (got " + std::to_string(arguments.size()) + ", expected " +
                     std::to_string(count) + "); usage: " + usage);
}

// Rethrows the parse error with the verb in front, so the user sees which command refused the
// text.
Operand ReadOperand(const std::string& text, const std::string& verb) {
    try {
        return ParseOperand(text);
    } catch (const UsageError& e) {
        throw UsageError(verb + ": " + e.what());
    }
}

Operand ReadQuadratic(const std::string& text, const std::string& verb, const char* role) {
    Operand operand = ReadOperand(text, verb);
    if (KindOf(operand) != OperandKind::Quadratic)
        throw UsageError(verb + ": " + role + " must be a quadratic number a:b:c:lower or a:b:c:upper, got the " +
                         KindName(KindOf(operand)) + " " + Quoted(text));
    return operand;
}

// The swap hint comes from asking HasComparison about the reversed pair. Rational with quadratic
// gets it, because quadratic with rational exists; scalar with scalar does not, because the
// reverse is the same missing pair.
std::string RefusedPair(OperandKind left, OperandKind right) {
    std::string message = std::string("compare: there is no comparison of a ") + KindName(left) + " with a " +
                          KindName(right) + "; " + kPairs;
    if (HasComparison(right, left)) message += " (swap the operands and negate the answer)";
    return message;
}

Command ParseCompare(const std::string& verb, const std::vector<std::string>& words, bool linked, Source source) {
    Command command;
    command.verb = Verb::Compare;
    command.linked = linked;
    std::vector<std::string> arguments;
    // Options are separated from operands wherever they stand, so --conjugate may come before,
    // between or after X and Y, and repeating it changes nothing. Under compare-linked the link is
    // already set, and --conjugate is refused as an unknown option.
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "--conjugate" && verb == "compare") {
            command.linked = true;
        } else if (IsOption(words[i])) {
            throw UsageError(verb + ": unknown option " + Quoted(words[i]) +
                             (verb == "compare" ? " (the only option is --conjugate)" : ""));
        } else {
            arguments.push_back(words[i]);
        }
    }
    const char* usage = verb == "compare" ? (source == Source::Batch ? "compare [--conjugate] X Y"
                                                                     : "zelexp compare [--conjugate] X Y")
                                          : "compare-linked Q1 Q2";
    ExpectCount(verb, arguments, 2, usage);
    for (const std::string& text : arguments) command.operands.push_back(ReadOperand(text, verb));
    const OperandKind left = KindOf(command.operands[0]);
    const OperandKind right = KindOf(command.operands[1]);
    // This check comes before the one for linking, so a pair with no comparison gets the list of
    // existing pairs even when --conjugate was given. The next check then catches pairs that can
    // be compared but not linked, such as quadratic with scalar.
    if (!HasComparison(left, right)) throw UsageError(RefusedPair(left, right));
    if (command.linked && (left != OperandKind::Quadratic || right != OperandKind::Quadratic))
        throw UsageError(verb + ": " + (verb == "compare" ? "--conjugate" : "linking") +
                         " needs two quadratic numbers, got a " + KindName(left) + " and a " + KindName(right));
    return command;
}

}  // namespace

bool HasComparison(OperandKind left, OperandKind right) {
    switch (left) {
        case OperandKind::Scalar: return false;
        case OperandKind::Rational: return right != OperandKind::Quadratic;
        case OperandKind::Quadratic: return true;
    }
    // Reached only when left holds a value that no case names; such a kind has no comparison.
    return false;
}

Command ParseCommand(const std::vector<std::string>& words, Source source) {
    if (words.empty()) throw UsageError("no command given");
    const std::string& verb = words[0];
    const bool batch = source == Source::Batch;

    if (verb == "compare") return ParseCompare(verb, words, false, source);
    if (verb == "compare-linked") {
        if (!batch)
            throw UsageError("compare-linked is a batch command; on the command line write: "
                             "zelexp compare --conjugate Q1 Q2");
        return ParseCompare(verb, words, true, source);
    }

    // The emptiness check above makes begin() + 1 valid; a verb alone gives an empty list, which
    // ExpectCount later rejects.
    const std::vector<std::string> arguments(words.begin() + 1, words.end());
    // Runs before the verb is recognised, so an unknown verb followed by an option is reported for
    // the option.
    for (const std::string& word : arguments)
        if (IsOption(word)) throw UsageError(verb + ": unknown option " + Quoted(word));

    Command command;
    if (verb == "sign" || verb == "todouble" || verb == "nearest") {
        command.verb = verb == "sign" ? Verb::Sign : verb == "todouble" ? Verb::ToDouble : Verb::Nearest;
        ExpectCount(verb, arguments, 1, verb == "sign" ? "sign Q" : verb == "todouble" ? "todouble Q" : "nearest Q");
        command.operands.push_back(ReadQuadratic(arguments[0], verb, "Q"));
        return command;
    }
    if (verb == "scale") {
        command.verb = Verb::Scale;
        ExpectCount(verb, arguments, 3, "scale Q S SIGN");
        command.operands.push_back(ReadQuadratic(arguments[0], verb, "Q"));
        Operand s = ReadOperand(arguments[1], verb);
        if (KindOf(s) != OperandKind::Scalar)
            throw UsageError("scale: S must be a scalar, got the " + std::string(KindName(KindOf(s))) + " " +
                             Quoted(arguments[1]));
        // Operand order is fixed here: index 0 is the quadratic number and index 1 the scalar.
        command.operands.push_back(s);
        try {
            // Any integer that ParseInteger accepts is stored as it is, without a check against
            // the meanings listed in the message below.
            command.signArgument = ParseInteger(arguments[2]);
        } catch (const UsageError& e) {
            throw UsageError(std::string("scale: SIGN ") + e.what() +
                             " (-2 unknown, -1 negative, 1 positive; 0 and any other integer give the number 0)");
        }
        return command;
    }
    if (verb == "batch" || verb == "demo" || verb == "help")
        throw UsageError(Quoted(verb) + " cannot be used inside a batch");
    throw UsageError("unknown command " + Quoted(verb) + " (commands: compare, " +
                     (batch ? "compare-linked, sign, scale, todouble, nearest"
                            : "sign, scale, todouble, nearest, batch, demo, help") +
                     ")");
}

}  // namespace zelexp
