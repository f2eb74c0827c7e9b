// zelexp: a command-line tool to try the quadratic-number predicates: the
// cascade's certified answers, and the three arithmetic kinds one by one. See
// Help.cpp for what it offers and how it answers.

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// The errno of the first failed write to standard output; -1 while none failed.
int outputError = -1;

// Records a failure of standard output, with errno as the failed write left
// it: called right after the writes, before anything else can set errno. (A
// batch may go on reading lines, which sets errno, after a failed write that
// the C library buffered away; its message then has no reason.)
void NoteOutputState() {
    if (outputError < 0 && (std::ferror(stdout) || !std::cout)) outputError = errno;
}

// Returns the status so that a caller can report and leave in one statement.
int UsageFailure(const std::string& message) {
    std::cerr << "zelexp: " << message << '\n';
    zelexp::WriteUsageHint(std::cerr);
    return kBadArguments;
}

// batch [--] [FILE]: standard input for none or -.
int RunBatchCommand(const std::vector<std::string>& words, const zelexp::Options& options) {
    std::vector<std::string> arguments;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (!optionsEnded && words[i] == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && zelexp::IsOption(words[i])) {
            return UsageFailure(zelexp::UnknownOption("batch", words[i]));
        } else {
            arguments.push_back(words[i]);
        }
    }
    if (arguments.size() > 1) return UsageFailure("batch: too many arguments; usage: zelexp batch [FILE]");
    std::ifstream file;
    if (!arguments.empty() && arguments[0] != "-") {
        file.open(arguments[0]);
        if (!file) return UsageFailure("batch: cannot open " + zelexp::Quoted(arguments[0]));
    }
    const int status = zelexp::RunBatch(file.is_open() ? file : std::cin, std::cout, std::cerr, options);
    NoteOutputState();
    return status;
}

// One command from the command line: its answer on stdout, the reason of any
// kind that could not evaluate it on stderr.
int RunSingleCommand(const std::vector<std::string>& words, const zelexp::Options& options) {
    zelexp::Command command;
    try {
        command = zelexp::ParseCommand(words, zelexp::Source::CommandLine, options);
    } catch (const zelexp::UsageError& e) {
        return UsageFailure(e.what());
    }
    for (const std::string& warning : zelexp::Warnings(command)) std::cerr << "zelexp: warning: " << warning << '\n';
    const zelexp::Outcome outcome =
        zelexp::Evaluate(command, options.kinds ? zelexp::Answers::PerKind : zelexp::Answers::Certified);
    if (outcome.Failed()) {
        std::cerr << "zelexp: " << words[0] << ": " << outcome.FailureMessage() << '\n';
        return kFailed;
    }
    zelexp::WriteLabelled(outcome, std::cout);
    std::cout.flush();  // the answer before any reason on stderr
    NoteOutputState();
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
    // --help or -h anywhere before a -- asks for the help, whatever else is there.
    for (const std::string& word : words) {
        if (word == "--") break;
        if (word == "--help" || word == "-h") {
            zelexp::WriteHelp(std::cout);
            return kSuccess;
        }
    }
    // The global options, up to the command or to --. No command starts
    // with -, so any such word before it is an option.
    zelexp::Options options;
    std::size_t first = 0;
    for (; first < words.size(); ++first) {
        const std::string& word = words[first];
        if (word == "--") {
            ++first;
            break;
        }
        if (word.size() < 2 || word[0] != '-') break;
        if (word == "--kinds") {
            options.kinds = true;
        } else if (word == "--strict") {
            options.strict = true;
        } else if (word == "--version") {
            if (first + 1 != words.size()) return UsageFailure("--version: takes no arguments");
            std::cout << "zelexp " << ZELEXP_VERSION_STRING << '\n';
            return kSuccess;
        } else {
            return UsageFailure(zelexp::UnknownOption("", word));
        }
    }
    if (first == words.size()) return UsageFailure("no command given after the options; usage: zelexp [OPTIONS] COMMAND ...");
    const std::vector<std::string> command(words.begin() + static_cast<std::ptrdiff_t>(first), words.end());
    const std::string& verb = command[0];
    if (verb == "help") {
        zelexp::WriteHelp(std::cout);
        return kSuccess;
    }
    if (verb == "demo") {
        if (command.size() > 1) return UsageFailure("demo: takes no arguments");
        return zelexp::RunDemo(std::cout);
    }
    if (verb == "batch") return RunBatchCommand(command, options);
    return RunSingleCommand(command, options);
}

// What reaches standard output is checked once at the end: a full disk, a
// closed pipe or /dev/full is an error, not a silent loss of the answers.
int CheckedOutput(int status) {
    NoteOutputState();
    errno = 0;
    std::cout.flush();  // through to stdout's buffer and on, where the stream syncs with stdio
    std::fflush(stdout);
    NoteOutputState();
    if (outputError < 0) return status;
    std::cerr << "zelexp: cannot write to standard output";
    if (outputError > 0) std::cerr << ": " << std::strerror(outputError);
    std::cerr << '\n';
    return status == kSuccess ? kFailed : status;
}

}  // namespace

int main(int argc, char** argv) {
    int status = kFailed;
    try {
        status = Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "zelexp: unexpected error: " << e.what() << '\n';
    } catch (const char* message) {
        std::cerr << "zelexp: unexpected error: " << message << '\n';
    } catch (...) {
        std::cerr << "zelexp: unexpected error\n";
    }
    return CheckedOutput(status);
}
