// zelexp: a command-line tool to try the quadratic-number predicates in the
// three arithmetic kinds. See Help.cpp for what it offers and how it answers.

#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <ZELExpVersion.h>

#include "Batch.h"
#include "Command.h"
#include "Demo.h"
#include "Evaluate.h"
#include "Format.h"
#include "Help.h"
#include "Warnings.h"

namespace {

// Exit statuses. A single command ends with kSuccess even if some kind could not evaluate it;
// kFailed means that the whole outcome failed or an exception reached main.
constexpr int kSuccess = 0;
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

// Returns the status so that a caller can report and leave in one statement.
int UsageFailure(const std::string& message) {
    std::cerr << "zelexp: " << message << '\n';
    zelexp::WriteUsageHint(std::cerr);
    return kBadArguments;
}

int RunBatchCommand(const std::vector<std::string>& arguments) {
    if (arguments.size() > 1) return UsageFailure("batch: too many arguments; usage: zelexp batch [FILE]");
    // A file really named "-" can still be read as "./-".
    if (arguments.empty() || arguments[0] == "-") return zelexp::RunBatch(std::cin, std::cout, std::cerr);
    std::ifstream file(arguments[0]);
    // A file that cannot be opened counts as a bad argument, so the status is 2 and not 1.
    if (!file) return UsageFailure("batch: cannot open " + zelexp::Quoted(arguments[0]));
    return zelexp::RunBatch(file, std::cout, std::cerr);
}

// One command from the command line: labelled lines on stdout, the reason of
// any kind that could not evaluate it on stderr.
int RunSingleCommand(const std::vector<std::string>& words) {
    zelexp::Command command;
    try {
        // Only UsageError is turned into a usage message here; any other exception goes on to main
        // and ends with status 1.
        command = zelexp::ParseCommand(words, zelexp::Source::CommandLine);
    } catch (const zelexp::UsageError& e) {
        return UsageFailure(e.what());
    }
    // Printed before the evaluation, so the warnings appear even when the command then fails.
    for (const std::string& warning : zelexp::Warnings(command)) std::cerr << "zelexp: warning: " << warning << '\n';
    const zelexp::Outcome outcome = zelexp::Evaluate(command);
    if (outcome.Failed()) {
        std::cerr << "zelexp: " << words[0] << ": " << outcome.FailureMessage() << '\n';
        return kFailed;
    }
    zelexp::WriteLabelled(outcome, std::cout);
    // Flushed before the reasons go to stderr, so that the answers come first when both streams
    // share a terminal.
    std::cout.flush();
    // PerKind sits in the loop condition, so an outcome without separate kinds skips the loop.
    for (std::size_t i = 0; i < zelexp::kKindCount && outcome.PerKind(); ++i)
        if (!outcome.kinds[i].evaluated)
            std::cerr << "zelexp: " << zelexp::KindLabel(i)
                      << " kind cannot evaluate: " << outcome.kinds[i].failure << '\n';
    return kSuccess;
}

int Run(const std::vector<std::string>& words) {
    if (words.empty()) {
        std::cerr << "zelexp: no command given\n\n";
        zelexp::WriteUsage(std::cerr);
        std::cerr << '\n';
        zelexp::WriteUsageHint(std::cerr);
        return kBadArguments;
    }
    // The scan covers every word and comes before the choice of verb, so "batch --help" prints the
    // help instead of opening a file with that name.
    for (const std::string& word : words) {
        if (word == "--help" || word == "-h") {
            zelexp::WriteHelp(std::cout);
            return kSuccess;
        }
    }
    const std::string& verb = words[0];
    const std::vector<std::string> arguments(words.begin() + 1, words.end());
    if (verb == "--version") {
        if (!arguments.empty()) return UsageFailure("--version: takes no arguments");
        std::cout << "zelexp " << ZELEXP_VERSION_STRING << '\n';
        return kSuccess;
    }
    // Further words after help are ignored, whereas --version and demo refuse them.
    if (verb == "help") {
        zelexp::WriteHelp(std::cout);
        return kSuccess;
    }
    if (verb == "demo") {
        if (!arguments.empty()) return UsageFailure("demo: takes no arguments");
        return zelexp::RunDemo(std::cout);
    }
    if (verb == "batch") return RunBatchCommand(arguments);
    // Any other first word, known or not, goes on with the verb still in place, and ParseCommand
    // decides whether it is valid.
    return RunSingleCommand(words);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "zelexp: unexpected error: " << e.what() << '\n';
    } catch (const char* message) {
        // A thrown string literal does not derive from std::exception, so it needs its own handler
        // to have its text printed. The three handlers all fall through to kFailed.
        std::cerr << "zelexp: unexpected error: " << message << '\n';
    } catch (...) {
        std::cerr << "zelexp: unexpected error\n";
    }
    return kFailed;
}
