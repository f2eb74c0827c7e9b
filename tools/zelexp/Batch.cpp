/*
 * Runs a stream of commands, one a line: each line is split into words, parsed, evaluated and
 * formatted. An exception from any of these steps is caught inside the loop and becomes that
 * line's error text, so later lines still run and only the return value remembers the failure.
 */
#include "Batch.h"

#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "Command.h"
#include "Evaluate.h"
#include "Format.h"
#include "Warnings.h"

namespace zelexp {

namespace {

// The words of a line up to the first word that starts with #.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word) {
        // Only a leading # counts: "1 #2" gives the word 1, while "1#2" stays one word.
        if (word[0] == '#') break;
        words.push_back(word);
    }
    return words;
}

// A UTF-8 byte order mark, which some editors write at the start of a file.
const char kByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

int RunBatch(std::istream& in, std::ostream& out, std::ostream& err, const Options& options) {
    const Answers answers = options.kinds ? Answers::PerKind : Answers::Certified;
    bool anyFailed = false;
    std::string line;
    // Testing out first means no further line is read once a write has failed. Skipped lines still
    // reach ++number.
    for (unsigned long number = 1; out && std::getline(in, line); ++number) {
        if (number == 1 && line.compare(0, 3, kByteOrderMark) == 0) line.erase(0, 3);
        const std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        try {
            const Command command = ParseCommand(words, Source::Batch, options);
            // Written before evaluation, so the warnings appear even when the line then fails.
            for (const std::string& warning : Warnings(command))
                err << "zelexp: line " << number << ": warning: " << warning << '\n';
            const Outcome outcome = Evaluate(command, answers);
            if (outcome.Failed()) {
                out << "error: line " << number << ": " << outcome.FailureMessage() << '\n';
                anyFailed = true;
                continue;
            }
            out << BatchLine(outcome) << '\n';
            for (std::size_t i = 0; i < kKindCount && outcome.PerKind(); ++i)
                if (!outcome.kinds[i].evaluated)
                    err << "zelexp: line " << number << ": " << KindLabel(i)
                        << " kind cannot evaluate: " << outcome.kinds[i].failure << '\n';
        } catch (const std::exception& e) {  // UsageError, or anything unforeseen
            out << "error: line " << number << ": " << e.what() << '\n';
            anyFailed = true;
        }
    }
    // Flushing first lets a write error still held in the buffer count in the result.
    out.flush();
    return anyFailed || !out ? 1 : 0;
}

}  // namespace zelexp
