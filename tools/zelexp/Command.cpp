/*
 * Turns the words of one command into a checked Command, or throws a UsageError whose text is
 * meant for the user. ParseCommand picks a branch by the first word; the branch separates options
 * from arguments, checks the argument count, and only then indexes and reads the arguments, an
 * order that keeps the indexing within bounds. Batch and command line share this path and differ
 * in some usage texts and in whether compare-linked is accepted.
 */
#include "Command.h"

namespace zelexp {

namespace {

const char kEndOfOptions[] = "--";

// Must run before arguments are indexed. One argument to compare gives "compare: too few arguments
// (got 1, expected 2)" and the usage.
void ExpectCount(const std::string& verb, const std::vector<std::string>& arguments, std::size_t count,
                 const char* usage) {
    if (arguments.size() == count) return;
    const char* what = arguments.size() < count ? "too few" : "too many";
    throw UsageError(verb + ": " + what + " arguments (got " + std::to_string(arguments.size()) + ", expected " +
                     std::to_string(count) + "); usage: " + usage);
}

// Puts the verb in front of the parser's message, so callers pass these errors on without adding
// it again.
Operand ReadOperand(const std::string& text, const std::string& verb, const Options& options) {
    try {
        return ParseOperand(text, options.strict ? Rounding::Refuse : Rounding::Warn);
    } catch (const UsageError& e) {
        throw UsageError(verb + ": " + e.what());
    }
}

// The kind is checked after the text has been read, so malformed text gets the parser's message
// and only a well-formed operand of another kind gets the one about its role.
Operand ReadQuadratic(const std::string& text, const std::string& verb, const char* role, const Options& options) {
    Operand operand = ReadOperand(text, verb, options);
    if (KindOf(operand) != OperandKind::Quadratic)
        throw UsageError(verb + ": " + role + " must be a quadratic number a:b:c:lower or a:b:c:upper, got the " +
                         KindName(KindOf(operand)) + " " + Quoted(text));
    return operand;
}

// The words after the verb, without the options that `accept` takes (it
// returns false for an option it does not know) and without the first --,
// after which no word is an option.
template <class Accept>
std::vector<std::string> Arguments(const std::vector<std::string>& words, const std::string& verb, Accept accept) {
    std::vector<std::string> arguments;
    bool options = true;
    // Starts at 1 because word 0 is the verb.
    for (std::size_t i = 1; i < words.size(); ++i) {
        // Only the first -- is dropped. In "compare -- 1 -- 2" the second one is kept, giving the
        // arguments 1, -- and 2, which the count check then refuses.
        if (options && words[i] == kEndOfOptions) {
            options = false;
        } else if (options && IsOption(words[i])) {
            if (!accept(words[i])) throw UsageError(UnknownOption(verb, words[i]));
        } else {
            arguments.push_back(words[i]);
        }
    }
    return arguments;
}

// Serves both compare and compare-linked: the caller sets linked for the latter, and the verb's
// text selects the usage and the wording of errors.
Command ParseCompare(const std::string& verb, const std::vector<std::string>& words, bool linked, Source source,
                     const Options& options) {
    Command command;
    command.verb = Verb::Compare;
    command.linked = linked;
    // The lambda writes command.linked while the words are scanned, so the flag is final only
    // after this call. It may therefore stand before, between or after the operands. For
    // compare-linked it refuses --conjugate, since the link is already implied.
    const std::vector<std::string> arguments = Arguments(words, verb, [&](const std::string& word) {
        if (word != "--conjugate" || verb != "compare") return false;
        command.linked = true;
        return true;
    });
    const char* usage = verb == "compare" ? (source == Source::Batch ? "compare [--conjugate] X Y"
                                                                     : "zelexp compare [--conjugate] X Y")
                                          : "compare-linked Q1 Q2";
    ExpectCount(verb, arguments, 2, usage);
    for (const std::string& text : arguments) command.operands.push_back(ReadOperand(text, verb, options));
    const OperandKind left = KindOf(command.operands[0]);
    const OperandKind right = KindOf(command.operands[1]);
    // A conjugate link joins the two roots of one quadratic, so a scalar on either side makes no
    // sense here. Without the link, any mix of kinds passes.
    if (command.linked && (left != OperandKind::Quadratic || right != OperandKind::Quadratic))
        throw UsageError(verb + ": " + (verb == "compare" ? "--conjugate" : "linking") +
                         " needs two quadratic numbers, got a " + KindName(left) + " and a " + KindName(right));
    return command;
}

// cross [--line] C1 C2: two circles x:y:s, or a circle and a line p:q:t.
Command ParseCross(const std::vector<std::string>& words, Source source, const Options& options) {
    Command command;
    command.verb = Verb::Cross;
    bool line = false;
    // All words are scanned before any figure is read, so "cross C L --line" means the same as
    // "cross --line C L".
    const std::vector<std::string> arguments = Arguments(words, "cross", [&line](const std::string& word) {
        if (word != "--line") return false;
        line = true;
        return true;
    });
    ExpectCount("cross", arguments, 2,
                source == Source::Batch ? "cross X1:Y1:S1 X2:Y2:S2, or cross --line X:Y:S P:Q:T"
                                        : "zelexp cross X1:Y1:S1 X2:Y2:S2, or zelexp cross --line X:Y:S P:Q:T");
    const Rounding rounding = options.strict ? Rounding::Refuse : Rounding::Warn;
    for (std::size_t i = 0; i < 2; ++i) {
        try {
            // The option affects the second figure alone; the first is read as a circle in both
            // forms.
            command.figures.push_back(ParseFigure(arguments[i], line && i == 1, rounding));
        } catch (const UsageError& e) {
            throw UsageError(std::string("cross: ") + e.what());
        }
    }
    return command;
}

}  // namespace

// The length test comes first, so both characters exist when read, and it keeps the terminator --
// from counting as an option.
bool IsOption(const std::string& word) { return word.size() > 2 && word[0] == '-' && word[1] == '-'; }

std::string UnknownOption(const std::string& verb, const std::string& word) {
    const bool global = word == "--kinds" || word == "--strict" || word == "--version";
    if (verb.empty())
        return "unknown option " + Quoted(word) + " (the options before the command are --kinds, --strict, "
                                                  "--help, --version and --)";
    // Reached only with a verb present: "sign --kinds Q" is told to write "zelexp --kinds sign
    // ..." instead of being called unknown.
    if (global)
        return Quoted(word) + " is an option of zelexp itself: write it before the command, as in zelexp " + word +
               " " + verb + " ...";
    return verb + ": unknown option " + Quoted(word) +
           (verb == "compare" ? " (the only option is --conjugate)" : verb == "cross" ? " (the only option is --line)" : "");
}

Command ParseCommand(const std::vector<std::string>& words, Source source, const Options& options) {
    if (words.empty()) throw UsageError("no command given");
    // A reference into words, which the caller keeps alive for the whole call.
    const std::string& verb = words[0];
    const bool batch = source == Source::Batch;

    if (verb == "compare") return ParseCompare(verb, words, false, source, options);
    if (verb == "compare-linked") {
        if (!batch)
            throw UsageError("compare-linked is a batch command; on the command line write: "
                             "zelexp compare --conjugate Q1 Q2");
        return ParseCompare(verb, words, true, source, options);
    }

    if (verb == "cross") return ParseCross(words, source, options);

    // None of the remaining verbs has options, so the lambda refuses each one. This runs before
    // the verb itself is recognised: "foo --bar" is reported as an unknown option of foo, not as
    // an unknown command.
    const std::vector<std::string> arguments = Arguments(words, verb, [](const std::string&) { return false; });

    Command command;
    if (verb == "sign" || verb == "todouble" || verb == "nearest") {
        command.verb = verb == "sign" ? Verb::Sign : verb == "todouble" ? Verb::ToDouble : Verb::Nearest;
        ExpectCount(verb, arguments, 1, verb == "sign" ? "sign Q" : verb == "todouble" ? "todouble Q" : "nearest Q");
        command.operands.push_back(ReadQuadratic(arguments[0], verb, "Q", options));
        return command;
    }
    if (verb == "scale") {
        command.verb = Verb::Scale;
        ExpectCount(verb, arguments, 3, "scale Q S SIGN");
        command.operands.push_back(ReadQuadratic(arguments[0], verb, "Q", options));
        Operand s = ReadOperand(arguments[1], verb, options);
        // Q and S are not interchangeable: a quadratic number in second place is refused here,
        // just as a scalar in first place is by ReadQuadratic.
        if (KindOf(s) != OperandKind::Scalar)
            throw UsageError("scale: S must be a scalar, got the " + std::string(KindName(KindOf(s))) + " " +
                             Quoted(arguments[1]));
        command.operands.push_back(s);
        // The sign is not compared with that of S, and its range is not checked here: an integer
        // such as 7 is stored as read. The catch adds the verb and the argument's name, because
        // ParseInteger is given neither.
        try {
            command.signArgument = ParseInteger(arguments[2]);
        } catch (const UsageError& e) {
            throw UsageError(std::string("scale: SIGN ") + e.what() +
                             " (-2 unknown, -1 negative, 1 positive; 0 and any other integer give the number 0)");
        }
        return command;
    }
    // These words name commands in their own right, so they get their own reason rather than the
    // unknown command message below.
    if (verb == "batch" || verb == "demo" || verb == "help")
        throw UsageError(Quoted(verb) + " cannot be used inside a batch");
    // The list follows the source, so a user is offered compare-linked only in a batch, and batch,
    // demo and help only on the command line.
    throw UsageError("unknown command " + Quoted(verb) + " (commands: compare, " +
                     (batch ? "compare-linked, sign, scale, todouble, nearest, cross"
                            : "sign, scale, todouble, nearest, cross, batch, demo, help") +
                     ")");
}

}  // namespace zelexp
