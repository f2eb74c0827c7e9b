// The zelexp command-line tool, run as a subprocess: exit statuses, error
// messages, the one certified answer of compare and sign, the per-kind output
// of --kinds (labelled lines, and a batch script that covers every command),
// the global options, rounded literals, the crossing points of cross, escaped
// input and write errors.
//
// Expected signs are the true signs worked out by hand for the exact kind. The
// filtered and interval kinds are pinned only where their answer follows from
// the operations they perform on these small, exactly representable inputs;
// elsewhere a field may be either the true sign or -2 (unknown), never another
// certain sign. A field written "a|b" accepts either.

#include <gtest/gtest.h>

#include "WindowsApi.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <ZELExpVersion.h>

#if !defined(_WIN32)
extern char** environ;
#endif

namespace {

const char* const kToolPath = ZELEXP_TOOL_PATH;

struct ToolRun {
    int status = -1;  // the exit status; -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

// A temporary file that is removed when it goes out of scope.
class TempFile {
public:
    explicit TempFile(const std::string& contents = "") {
#if defined(_WIN32)
        // Named from the process id and a counter; the test runs one thread.
        static unsigned counter = 0;
        const std::string path = testing::TempDir() + "zelexp_tool_" + std::to_string(_getpid()) + "_" +
                                 std::to_string(++counter) + ".txt";
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file) {
            ADD_FAILURE() << "cannot create " << path;
            return;
        }
        path_ = path;
        file << contents;
#else
        std::string pattern = testing::TempDir() + "zelexp_tool_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const int fd = mkstemp(buffer.data());
        if (fd < 0) {
            ADD_FAILURE() << "mkstemp: " << std::strerror(errno);
            return;
        }
        path_ = buffer.data();
        std::size_t written = 0;
        while (written < contents.size()) {
            const ssize_t n = write(fd, contents.data() + written, contents.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        close(fd);
#endif
    }
    ~TempFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return path_; }

    // The tool writes its output in text mode; on Windows its lines end in
    // "\r\n", which reading in text mode turns back into "\n".
    std::string Contents() const {
#if defined(_WIN32)
        std::ifstream file(path_);
#else
        std::ifstream file(path_, std::ios::binary);
#endif
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    std::string path_;
};

#if defined(_WIN32)
// One argument as the child's C runtime splits its command line back into
// argv: quoted when empty or holding blanks or quotes, a quote escaped with a
// backslash, and backslashes doubled only where they precede a quote.
std::string QuoteArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

// A handle the child inherits, on the file at `path`.
HANDLE OpenInherited(const std::string& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.bInheritHandle = TRUE;
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &attributes,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

// Runs the tool with the given arguments, its standard input read from a file
// that holds `input`.
// `stdoutPath`, when given, is opened for standard output instead (the
// output is then not collected).
ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& input = "",
                const char* stdoutPath = nullptr) {
    TempFile in(input), out, err;
    ToolRun run;
#if defined(_WIN32)
    std::string commandLine = QuoteArgument(kToolPath);
    for (const std::string& argument : arguments) commandLine += " " + QuoteArgument(argument);
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');

    const HANDLE handles[3] = {OpenInherited(in.Path(), GENERIC_READ, OPEN_EXISTING),
                               OpenInherited(stdoutPath ? stdoutPath : out.Path(), GENERIC_WRITE,
                                             stdoutPath ? OPEN_EXISTING : TRUNCATE_EXISTING),
                               OpenInherited(err.Path(), GENERIC_WRITE, TRUNCATE_EXISTING)};
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handles[0];
    startup.hStdOutput = handles[1];
    startup.hStdError = handles[2];
    PROCESS_INFORMATION process{};
    const bool opened = handles[0] != INVALID_HANDLE_VALUE && handles[1] != INVALID_HANDLE_VALUE &&
                        handles[2] != INVALID_HANDLE_VALUE;
    const bool created = opened && CreateProcessA(kToolPath, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                                  nullptr, &startup, &process);
    const DWORD error = GetLastError();
    for (const HANDLE handle : handles)
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!created) {
        ADD_FAILURE() << (opened ? "CreateProcess " : "opening the redirections for ") << kToolPath
                      << ": error " << error;
        return run;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) run.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.Path().c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath ? stdoutPath : out.Path().c_str(), O_WRONLY | O_TRUNC,
                                     0);
    posix_spawn_file_actions_addopen(&actions, 2, err.Path().c_str(), O_WRONLY | O_TRUNC, 0);

    std::vector<std::string> words;
    words.push_back(kToolPath);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, kToolPath, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "posix_spawn " << kToolPath << ": " << std::strerror(spawned);
        return run;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
#endif
    run.out = out.Contents();
    run.err = err.Contents();
    return run;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream stream(text);
    while (std::getline(stream, piece, separator)) pieces.push_back(piece);
    return pieces;
}

// True when `actual` matches `expected` word for word, where an expected word
// "a|b" accepts a or b (a lone "|" is the record separator and matches itself).
// An expected line ending in "..." matches any line that starts with the rest.
bool LineMatches(const std::string& expected, const std::string& actual) {
    const std::string ellipsis = "...";
    if (expected.size() >= ellipsis.size() &&
        expected.compare(expected.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
        return actual.compare(0, expected.size() - ellipsis.size(), expected, 0,
                              expected.size() - ellipsis.size()) == 0;
    const std::vector<std::string> want = Split(expected, ' ');
    const std::vector<std::string> got = Split(actual, ' ');
    if (want.size() != got.size()) return false;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i] == "|" || want[i].find('|') == std::string::npos) {
            if (want[i] != got[i]) return false;
            continue;
        }
        bool any = false;
        for (const std::string& alternative : Split(want[i], '|')) any = any || alternative == got[i];
        if (!any) return false;
    }
    return true;
}

// The command as typed, for traces: zelexp and the arguments.
std::string CommandLine(const std::vector<std::string>& arguments) {
    std::string command = "zelexp";
    for (const std::string& a : arguments) command += " " + a;
    return command;
}

class ZelexpTool : public testing::Test {
protected:
    void SetUp() override {
        if (std::strlen(kToolPath) == 0) GTEST_SKIP() << "the zelexp tool is not part of this build";
    }
};

// ---------------------------------------------------------------------------
// Exit statuses and messages of single commands.

struct StatusCase {
    std::vector<std::string> arguments;
    int status;
    const char* outContains;  // "" for anything
    const char* errContains;  // "" for anything
};

TEST_F(ZelexpTool, ExitStatusAndMessages) {
    const StatusCase cases[] = {
        {{}, 2, "", "no command"},
        {{}, 2, "", "zelexp compare X Y"},
        {{"--help"}, 0, "compare-linked", ""},
        {{"help"}, 0, "a:b:c:lower", ""},
        {{"compare", "-h"}, 0, "EXIT STATUS", ""},
        {{"frobnicate"}, 2, "", "unknown command 'frobnicate'"},
        {{"compare", "1:2:3:lower"}, 2, "", "too few arguments"},
        {{"compare", "1:2:3:lower", "1", "2"}, 2, "", "too many arguments"},
        // Every pair compares: a scalar or a rational on the left is turned round.
        {{"compare", "1", "2"}, 0, "-1 exact", ""},
        {{"compare", "1", "1/2"}, 0, "1 exact", ""},
        {{"compare", "1/2", "1:2:3:lower"}, 0, "-1 exact", ""},
        {{"compare", "1:2:3:middle", "1"}, 2, "", "root flag 'middle' must be lower or upper"},
        {{"compare", "1:2:3", "1"}, 2, "", "4 fields, got 3"},
        {{"compare", "1:2:3:lower", "1/2/3"}, 2, "", "single '/'"},
        {{"compare", "1:2:3:lower", "1e999"}, 2, "", "'1e999' is out of range"},
        {{"compare", "1:2:3:lower", "-1e999"}, 2, "", "out of range"},
        {{"compare", "1:2:3:lower", "1e-400"}, 2, "", "'1e-400' is too small"},
        {{"compare", "1:2:3:lower", "2x"}, 2, "", "unexpected 'x' after '2'"},
        {{"compare", "1:2:3:lower", ""}, 2, "", "empty number"},
        {{"compare", "1:2:3:lower", " 2"}, 2, "", "starts with a blank"},
        {{"compare", "1:2:3:lower", "1/"}, 2, "", "the denominator: empty number"},
        {{"compare", "1:x:3:lower", "1"}, 2, "", "the coefficient b: 'x' is not a number"},
        {{"compare", "--conjugate", "1:2:3:lower", "1"}, 2, "", "--conjugate needs two quadratic numbers"},
        {{"compare", "--bogus", "1:2:3:lower", "1"}, 2, "", "unknown option '--bogus'"},
        {{"compare-linked", "1:2:3:lower", "1:2:3:upper"}, 2, "", "compare --conjugate"},
        {{"sign", "1/2"}, 2, "", "must be a quadratic number"},
        {{"todouble"}, 2, "", "too few arguments"},
        {{"nearest"}, 2, "", "nearest: too few arguments"},
        {{"nearest", "1/2"}, 2, "", "must be a quadratic number"},
        {{"nearest", "1:0:-2:upper", "1"}, 2, "", "too many arguments"},
        {{"scale", "1:2:3:lower", "1", "1.5"}, 2, "", "'1.5' is not an integer"},
        {{"scale", "1:2:3:lower", "1", "99999999999"}, 2, "", "out of the range of int"},
        {{"scale", "1:2:3:lower", "1/2", "1"}, 2, "", "S must be a scalar"},
        {{"scale", "1:2:3:lower", "1", "-2"}, 1, "", "Product of a quadratic number by a scalar of unknown sign!"},
        {{"batch", "/nonexistent-dir/zelexp-input"}, 2, "", "cannot open"},
        {{"batch", "a", "b"}, 2, "", "too many arguments"},
        {{"demo", "now"}, 2, "", "takes no arguments"},
        {{"demo"}, 0, "exact", ""},
        // Accepted literals: signed infinities, nan, hexadecimal and subnormal.
        {{"--kinds", "compare", "1:2:3:lower", "-inf"}, 0, "exact    x", "exact kind cannot evaluate"},
        {{"--kinds", "compare", "1:2:3:lower", "+INFINITY"}, 0, "exact    x", ""},
        {{"--kinds", "compare", "1:2:3:lower", "-nan"}, 0, "exact    x", ""},
        {{"--kinds", "compare", "1:2:3:lower", "0x1p-1074"}, 0, "exact    1", ""},
        {{"--kinds", "compare", "1:2:3:lower", "4.9e-324"}, 0, "exact    1", ""},
        {{"--kinds", "compare", "0/1", "0e-400"}, 0, "exact    0", ""},
        // The same literals answered once.
        {{"compare", "1:2:3:lower", "-inf"}, 0, "unknown not-finite", ""},
        {{"compare", "1:2:3:lower", "0x1p-1074"}, 0, "1 ", ""},
        {{"compare", "0/1", "0e-400"}, 0, "0 exact", ""},
        // The global options and --.
        {{"--kinds"}, 2, "", "no command given"},
        {{"--strict", "--kinds"}, 2, "", "no command given"},
        {{"--bogus", "compare", "1", "2"}, 2, "", "unknown option '--bogus'"},
        {{"-x", "compare", "1", "2"}, 2, "", "unknown option '-x'"},
        {{"compare", "--kinds", "1", "2"}, 2, "", "write it before the command, as in zelexp --kinds compare"},
        {{"sign", "--strict", "1:2:3:lower"}, 2, "", "write it before the command"},
        {{"batch", "--kinds"}, 2, "", "write it before the command"},
        {{"--kinds", "--version"}, 0, "zelexp ", ""},
        {{"--", "--help"}, 2, "", "unknown command '--help'"},
        {{"compare", "--", "--conjugate", "1"}, 2, "", "'--conjugate' is not a number"},
        {{"compare", "--", "1:2:3:upper", "2"}, 0, "1 ", ""},
        {{"--", "compare", "1", "2"}, 0, "-1 exact", ""},
        {{"--kinds", "--", "compare", "1", "2"}, 0, "exact    -1", ""},
    };
    for (const StatusCase& c : cases) {
        std::string command;
        for (const std::string& a : c.arguments) command += " '" + a + "'";
        SCOPED_TRACE("zelexp" + command);
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, c.status) << "stdout:\n" << run.out << "stderr:\n" << run.err;
        EXPECT_NE(run.out.find(c.outContains), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
        if (c.status == 2) {
            EXPECT_EQ(run.out, "") << "a usage error prints nothing on stdout";
        }
    }
}

// ---------------------------------------------------------------------------
// The labelled lines of single commands.

struct LabelledCase {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;  // as LineMatches reads them
};

TEST_F(ZelexpTool, LabelledOutput) {
    const LabelledCase cases[] = {
        // The root 1 of x^2 - 4x + 3 against 1: V(1) = -1 is certain, P(1) = 0
        // has a non-zero bound in the filter, so it cannot decide.
        {{"--kinds", "compare", "1:2:3:lower", "1"}, {"dynamic  unknown", "interval unknown|0", "exact    0"}},
        // Against 2, its vertex: P(2) = -1 decides in every kind.
        {{"--kinds", "compare", "1:2:3:lower", "2"}, {"dynamic  -1", "interval -1", "exact    -1"}},
        {{"--kinds", "compare", "1/3", "0.25"}, {"dynamic  1", "interval 1", "exact    1"}},
        {{"--kinds", "compare", "--conjugate", "1:2:3:upper", "1:2:3:lower"}, {"dynamic  1", "interval 1", "exact    1"}},
        {{"--kinds", "compare", "1:2:3:upper", "1:2:3:lower", "--conjugate"}, {"dynamic  1", "interval 1", "exact    1"}},
        {{"--kinds", "sign", "1:0:-2:lower"}, {"dynamic  -1", "interval -1", "exact    -1"}},
        {{"todouble", "1:1.5:2:lower"}, {"dynamic  1", "interval 1", "exact    1"}},
        // The correctly rounded sqrt(2), one line; the exact kind's ToDouble
        // is within 5e-13 only.
        {{"nearest", "1:0:-2:upper"}, {"1.4142135623730951"}},
        {{"todouble", "1:0:-2:upper"}, {"dynamic  1.4142135623730951", "interval 1.4142135623730951",
                                        "exact    1.4142135623725429"}},
        {{"scale", "1:2:3:lower", "-2", "-1"},
         {"dynamic  1 -4 12 upper", "interval 1 -4 12 upper", "exact    1 -4 12 upper"}},
        {{"--kinds", "compare", "1:2:3:lower", "nan"}, {"dynamic  unknown", "interval unknown", "exact    x"}},
    };
    for (const LabelledCase& c : cases) {
        SCOPED_TRACE(CommandLine(c.arguments));
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), c.lines.size()) << run.out;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(LineMatches(c.lines[i], lines[i])) << "expected '" << c.lines[i] << "', got '" << lines[i] << "'";
    }
}

// ---------------------------------------------------------------------------
// A batch script under --kinds: one output line per command line, comments and
// blank lines skipped, errors reported in place.

struct BatchLine {
    const char* input;
    const char* output;  // nullptr: the line prints nothing
};

// Quadratic numbers used below (a:b:c is a*x^2 - 2*b*x + c):
//   1:2:3      roots 1 and 3        2:4:6    the same roots
//   1:0:-1     roots -1 and 1       1:10:99  roots 9 and 11
//   1:0:-2     roots -sqrt(2), sqrt(2); 0x1.6a09e667f3bcdp0 is the double
//              nearest sqrt(2), just above it, and ...bccp0 the one below
//   1:1.5:2    roots 1 and 2
const BatchLine kScript[] = {
    {"# zelexp batch script", nullptr},
    {"", nullptr},
    {"   ", nullptr},
    // Rational against rational: 1/3 < 1/2; 1/2 = 2/4, where the filter's
    // cross difference 4 - 4 has a non-zero bound.
    {"compare 1/3 1/2", "-1 -1 -1"},
    {"compare 1/2 2/4", "-2 -2|0 0"},
    {"compare 2/4 -1/-2", "-2 -2|0 0"},
    // Rational against scalar, including a negative and a zero denominator.
    {"compare 1/3 0.25", "1 1 1"},
    {"compare 1/-2 0", "-1 -1 -1"},
    {"compare 0x1p-1/1 0.5", "-2 -2|0 0"},
    {"compare 1/3 0x1.5555555555555p-2", "-2 -2|1 1"},
    // Quadratic against scalar.
    {"compare 1:2:3:lower 1", "-2 -2|0 0"},
    {"compare 1:2:3:lower 2", "-1 -1 -1"},
    {"compare 1:2:3:upper 2", "1 1 1"},
    {"compare 1:2:3:upper 4\t# a trailing comment", "-1 -1 -1"},
    {"compare 1:0:-2:upper 0x1.6a09e667f3bcdp0", "-2|-1 -2|-1 -1"},
    {"compare 1:0:-2:upper 0x1.6a09e667f3bccp0", "-2|1 -2|1 1"},
    {"compare 1:0:-2:upper 1.4142135623730951", "-2|-1 -2|-1 -1"},
    // Quadratic against rational: 3 against 6/2 (the filter's P(6) = 0 has a
    // non-zero bound), 1 against 1/-2.
    {"compare 1:2:3:upper 6/2", "-2 -2|0 0"},
    {"compare 1:2:3:lower 1/-2", "1 1 1"},
    // Quadratic against quadratic.
    {"compare 1:2:3:lower 1:2:3:upper", "-2|-1 -2|-1 -1"},
    {"compare 1:2:3:lower 2:4:6:lower", "-2|0 -2|0 0"},
    {"compare 1:0:-1:upper 1:10:99:lower", "-2|-1 -2|-1 -1"},
    // Linked: the flags alone answer, so a link that is not true shows (1 < 9
    // in truth, but an upper root linked to a lower one is the greater).
    {"compare-linked 1:0:-1:upper 1:10:99:lower", "1 1 1"},
    {"compare-linked 1:2:3:lower 1:2:3:lower", "0 0 0"},
    {"compare --conjugate 1:2:3:lower 1:2:3:upper", "-1 -1 -1"},
    // Signs.
    {"sign 1:2:3:lower", "1 1 1"},
    {"sign 1:0:-1:lower", "-1 -1 -1"},
    // Scaling: the record s*q with the caller's sign; 0 and any other integer
    // give the number 0; -2 makes the library refuse.
    {"scale 1:2:3:lower 2 1", "1 4 12 lower | 1 4 12 lower | 1 4 12 lower"},
    {"scale 1:2:3:lower -2 -1", "1 -4 12 upper | 1 -4 12 upper | 1 -4 12 upper"},
    {"scale 1:2:3:lower 2 0", "1 0 0 lower | 1 0 0 lower | 1 0 0 lower"},
    {"scale 1:2:3:lower 2 7", "1 0 0 lower | 1 0 0 lower | 1 0 0 lower"},
    {"scale 1:2:3:lower 1 -2", "error: Product of a quadratic number by a scalar of unknown sign!"},
    // Conversion to double.
    {"todouble 1:1.5:2:lower", "1 1 1"},
    {"todouble 1:1.5:2:upper", "2 2 2"},
    // The nearest double, certified: sqrt(2); the lower root of
    // x^2 - 2*10^6*x + 1, 5e-7*(1 + 2.5e-13); a root beyond the doubles; the
    // negative root -sqrt(2); nan for a non-finite coefficient.
    {"nearest 1:0:-2:upper", "1.4142135623730951"},
    {"nearest 1:1e6:1:lower", "5.0000000000012502e-07"},
    {"nearest 1:0:-2:lower", "-1.4142135623730951"},
    {"nearest 0x1p-1000:0x1p200:0:upper", "inf"},
    {"nearest 1:0:nan:upper", "nan"},
    {"nearest 1:2:3", "error: nearest: '1:2:3' is not a quadratic number..."},
    // NaN and infinities: the exact kind cannot hold them, and neither inexact
    // kind may certify a sign from them (an infinite operand gives the interval
    // kind no certain sign, as NaN does not either).
    {"compare 1:2:3:lower nan", "-2 -2 x"},
    {"compare 1:2:3:upper -inf", "-2 -2 x"},
    {"todouble 1:0:nan:upper", "nan nan x"},
    {"scale 1:2:3:lower nan 1", "1 nan nan lower | 1 nan nan lower | x"},
    {"scale 1:2:3:lower nan -2", "error: dynamic: Product of a quadratic number..."},
    // Lines that cannot be read or that the library has no comparison for.
    // Pairs turned round: a scalar or a rational on the left, two scalars.
    {"compare 1 2", "-1 -1 -1"},
    {"compare 2 1:2:3:lower", "1 1 1"},
    {"compare 3 1:2:3:upper", "-2 -2|0 0"},
    {"compare 1/2 1:2:3:lower", "-1 -1 -1"},
    {"compare 1/4 1/3", "-1 -1 -1"},
    {"compare 0.5 1/3", "1 1 1"},
    {"compare 1:2:3:lower 1x", "error: compare: '1x' is not a number..."},
    {"compare 1:2:3:lower 1e999", "error: compare: '1e999' is out of range..."},
    {"compare-linked 1:2:3:lower 2", "error: compare-linked: linking needs two quadratic numbers..."},
    {"frobnicate 1", "error: unknown command 'frobnicate'..."},
    {"batch", "error: 'batch' cannot be used inside a batch"},
    {"sign", "error: sign: too few arguments..."},
    {"compare 1/2 1/3\r", "1 1 1"},
};

std::string ScriptText() {
    std::string text;
    for (const BatchLine& line : kScript) text += std::string(line.input) + "\n";
    return text;
}

// An error line names its input line, counted from 1 over the whole script:
// the script's "error: reason" is expected as "error: line N: reason".
void CheckBatchOutput(const ToolRun& run) {
    std::vector<const BatchLine*> printing;
    std::vector<std::size_t> numbers;
    for (std::size_t i = 0; i < sizeof kScript / sizeof kScript[0]; ++i) {
        if (!kScript[i].output) continue;
        printing.push_back(&kScript[i]);
        numbers.push_back(i + 1);
    }
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), printing.size()) << run.out;
    const std::string error = "error: ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string expected = printing[i]->output;
        if (expected.compare(0, error.size(), error) == 0)
            expected.insert(error.size(), "line " + std::to_string(numbers[i]) + ": ");
        EXPECT_TRUE(LineMatches(expected, lines[i]))
            << "input '" << printing[i]->input << "': expected '" << expected << "', got '" << lines[i] << "'";
    }
}

TEST_F(ZelexpTool, BatchFromStandardInput) {
    const ToolRun run = RunTool({"--kinds", "batch"}, ScriptText());
    EXPECT_EQ(run.status, 1) << "the script holds failing lines";
    CheckBatchOutput(run);
    // The exact kind's reasons, with line numbers counted over all input lines.
    for (std::size_t i = 0; i < sizeof kScript / sizeof kScript[0]; ++i) {
        const std::string output = kScript[i].output ? kScript[i].output : "";
        if (output.empty() || output.back() != 'x') continue;
        const std::string reason = "zelexp: line " + std::to_string(i + 1) + ": exact kind cannot evaluate";
        EXPECT_NE(run.err.find(reason), std::string::npos) << reason << "\n" << run.err;
    }
}

TEST_F(ZelexpTool, BatchFromFileAndDash) {
    const TempFile script(ScriptText());
    CheckBatchOutput(RunTool({"--kinds", "batch", script.Path()}));
    CheckBatchOutput(RunTool({"--kinds", "batch", "-"}, ScriptText()));
    CheckBatchOutput(RunTool({"--kinds", "batch", "--", script.Path()}));
}

TEST_F(ZelexpTool, BatchExitStatusCountsOnlyFailedLines) {
    // A line where only the exact kind cannot evaluate does not fail the run.
    const ToolRun good = RunTool({"--kinds", "batch"}, "compare 1/3 1/2\ncompare 1:2:3:lower nan\n# done\n");
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, "-1 -1 -1\n-2 -2 x\n");
    EXPECT_NE(good.err.find("line 2: exact kind cannot evaluate"), std::string::npos) << good.err;

    const ToolRun empty = RunTool({"batch"}, "");
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "");

    // The run goes on after a failed line.
    const ToolRun bad = RunTool({"--kinds", "batch"}, "compare 1 2x\nsign 1:2:3:upper\n");
    EXPECT_EQ(bad.status, 1);
    const std::vector<std::string> lines = Lines(bad.out);
    ASSERT_EQ(lines.size(), 2u) << bad.out;
    EXPECT_EQ(lines[0].rfind("error: line 1: compare: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "1 1 1");

    // The last line needs no newline.
    const ToolRun unterminated = RunTool({"--kinds", "batch"}, "sign 1:2:3:upper");
    EXPECT_EQ(unterminated.status, 0);
    EXPECT_EQ(unterminated.out, "1 1 1\n");
}

TEST_F(ZelexpTool, VersionIsTheLibraryVersion) {
    const ToolRun run = RunTool({"--version"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::string("zelexp ") + ZELEXP_VERSION_STRING + "\n");
    const std::string parts = std::to_string(ZELEXP_VERSION_MAJOR) + "." + std::to_string(ZELEXP_VERSION_MINOR) +
                              "." + std::to_string(ZELEXP_VERSION_PATCH);
    EXPECT_EQ(parts, ZELEXP_VERSION_STRING);
    EXPECT_EQ(RunTool({"--version", "now"}).status, 2);
}

// Warnings on standard error for operands outside the library's preconditions,
// decided exactly; the answers are printed all the same.
struct WarningCase {
    std::vector<std::string> arguments;
    const char* warning;  // nullptr: no warning
};

TEST_F(ZelexpTool, WarnsAboutBrokenPreconditions) {
    const WarningCase cases[] = {
        {{"compare", "1:2:3:lower", "2"}, nullptr},
        {{"compare", "1:0:1:lower", "0"}, "'1:0:1:lower' has b^2 - a*c < 0: its polynomial has no real root"},
        {{"todouble", "1:0:1:upper"}, "no real root"},
        {{"compare", "-1:2:3:lower", "0"}, "'-1:2:3:lower' has a <= 0"},
        {{"sign", "0:2:3:lower"}, "has a <= 0"},
        {{"nearest", "1:2:4:lower"}, "'1:2:4:lower' has b^2 - a*c = 0: a double root"},
        {{"compare", "1/3", "0.25"}, nullptr},
        {{"compare", "1:2:3:lower", "1:2:4:upper"}, "'1:2:4:upper' has b^2 - a*c = 0"},
        // b = 1 + 2^-52: b^2 = 1 + 2^-51 + 2^-104, which rounds to c = 1 + 2^-51,
        // so b^2 - a*c = 2^-104 > 0 is 0 in doubles; with c one ulp higher it
        // is negative, and 0 in doubles again.
        {{"compare", "1:0x1.0000000000001p0:0x1.0000000000002p0:lower", "0"}, nullptr},
        {{"compare", "1:0x1.0000000000001p0:0x1.0000000000003p0:lower", "0"}, "no real root"},
        // Links: the other root of the same polynomial, up to a factor, is fine.
        {{"compare", "--conjugate", "1:2:3:lower", "1:2:3:upper"}, nullptr},
        {{"compare", "--conjugate", "1:2:3:lower", "2:4:6:upper"}, nullptr},
        {{"compare", "--conjugate", "1:2:3:lower", "1:10:99:upper"},
         "the conjugate link from '1:2:3:lower' to '1:10:99:upper' joins records of different polynomials"},
        {{"compare", "--conjugate", "1:2:3:lower", "1:2:3:lower"}, "joins two lower roots"},
        {{"compare", "1:2:3:lower", "1:10:99:upper"}, nullptr},
        // scale: SIGN against the sign of S.
        {{"scale", "1:2:3:lower", "2", "1"}, nullptr},
        {{"scale", "1:2:3:lower", "-2", "-1"}, nullptr},
        {{"scale", "1:2:3:lower", "-0", "0"}, nullptr},
        {{"scale", "1:2:3:lower", "-2", "1"}, "SIGN 1 contradicts S: S = '-2' is negative"},
        {{"scale", "1:2:3:lower", "0", "-1"}, "SIGN -1 contradicts S: S = '0' is zero"},
        {{"scale", "1:2:3:lower", "2", "7"}, "SIGN 7 is not -2, -1, 0 or 1, so the library reads it as zero"},
        {{"scale", "1:2:3:lower", "0", "7"}, nullptr},
        {{"scale", "1:2:3:lower", "nan", "1"}, nullptr},
        // Non-finite coefficients are left to the kinds' own reasons.
        {{"compare", "1:inf:3:lower", "0"}, nullptr},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(CommandLine(c.arguments));
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(run.out.empty()) << "the answers are printed all the same";
        if (c.warning) {
            EXPECT_EQ(run.err.rfind("zelexp: warning: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
        }
    }
    // In a batch the warning names its line, and stdout is unchanged.
    const ToolRun batch = RunTool({"--kinds", "batch"}, "sign 1:2:3:upper\ncompare 1:0:1:lower 0\n");
    EXPECT_EQ(batch.status, 0);
    EXPECT_EQ(batch.out, "1 1 1\n-1 -1 -1\n");
    EXPECT_NE(batch.err.find("zelexp: line 2: warning: '1:0:1:lower' has b^2 - a*c < 0"), std::string::npos)
        << batch.err;
}

// Error lines name the input line, counted over comments and blank lines too,
// so that the output can be matched with the input once lines are skipped. A
// UTF-8 byte order mark before the first command is not part of it; one
// anywhere else is an error like any other stray bytes.
struct NumberedBatchCase {
    const char* input;
    int status;
    std::vector<std::string> linePrefixes;  // each output line starts with its prefix
};

TEST_F(ZelexpTool, BatchErrorsNameTheirLineAndALeadingByteOrderMarkIsSkipped) {
    const NumberedBatchCase cases[] = {
        {"sign 1:2:3:upper\n# a comment\ncompare 1:2:3:lower 1x\n\nsign 1:2\n", 1,
         {"1 1 1", "error: line 3: compare: '1x' is not a number", "error: line 5: sign: '1:2' is not a quadratic number"}},
        {"\xEF\xBB\xBFsign 1:2:3:upper\r\n\xEF\xBB\xBFsign 1:2:3:upper\r\n", 1,
         {"1 1 1", "error: line 2: unknown command"}},
        {"\xEF\xBB\xBF\n# nothing\n", 0, {}},
    };
    for (const NumberedBatchCase& c : cases) {
        SCOPED_TRACE(c.input);
        const ToolRun run = RunTool({"--kinds", "batch"}, c.input);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), c.linePrefixes.size()) << run.out;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].rfind(c.linePrefixes[i], 0), 0u) << lines[i];
    }
}

// A huge operand is quoted cut short, with its length, not in full. On the
// command line it stays within what every system passes to a program (Windows
// takes 32767 characters); a batch line has no such limit.
TEST_F(ZelexpTool, MessagesCutLongOperands) {
    const std::string digits(2000, '7');
    const std::string operand = "1:" + digits + "x:3:lower";
    const ToolRun single = RunTool({"compare", operand, "1"});
    EXPECT_EQ(single.status, 2);
    EXPECT_LT(single.err.size(), 600u) << single.err.substr(0, 600);
    EXPECT_NE(single.err.find("(" + std::to_string(operand.size()) + " characters)"), std::string::npos)
        << single.err.substr(0, 600);
    EXPECT_NE(single.err.find("(" + std::to_string(digits.size() + 1) + " characters) is not a number"),
              std::string::npos)
        << single.err.substr(0, 600);

    const std::string many(100000, '7');
    const ToolRun batch = RunTool({"batch"}, "compare 1:" + many + "x:3:lower 1\nfrobnicate" + many + "\n");
    const std::vector<std::string> lines = Lines(batch.out);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) EXPECT_LT(line.size(), 600u) << line.substr(0, 600);
    // A short operand is quoted whole.
    EXPECT_NE(RunTool({"compare", "1:2:3:lower", "12345678901234567890x"}).err.find("'12345678901234567890x'"),
              std::string::npos);
}

// Every scalar literal reads as the double it denotes: each of these pairs of
// spellings names one double, so the comparison of a rational x/1 with the
// other spelling is 0 in the exact kind.
TEST_F(ZelexpTool, ScalarSpellingsReadTheSameDouble) {
    const char* const pairs[][2] = {
        {"0.5", "0x1p-1"},
        {"-3", "-0x1.8p1"},
        {"0.1", "0x1.999999999999ap-4"},
        {"1.7976931348623157e308", "0x1.fffffffffffffp1023"},
        {"2.2250738585072014e-308", "0x1p-1022"},
        {"4.9406564584124654e-324", "0x0.0000000000001p-1022"},
        {"1e-310", "0x0.012688b70e62bp-1022"},
        {"+7", "7.000"},
    };
    std::string script;
    for (const auto& pair : pairs) script += std::string("compare ") + pair[0] + "/1 " + pair[1] + "\n";
    const ToolRun run = RunTool({"--kinds", "batch"}, script);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), sizeof pairs / sizeof pairs[0]) << run.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> fields = Split(lines[i], ' ');
        ASSERT_EQ(fields.size(), 3u) << lines[i];
        EXPECT_EQ(fields[2], "0") << pairs[i][0] << " against " << pairs[i][1];
    }
    // Answered once, the exact kind decides the pair: 0 exact, every time.
    const ToolRun once = RunTool({"batch"}, script);
    EXPECT_EQ(once.status, 0) << once.out << once.err;
    for (const std::string& line : Lines(once.out)) EXPECT_EQ(line, "0 exact");
}

// ---------------------------------------------------------------------------
// compare and sign answered once: one line, the sign and the deciding stage.

// A stage the cascade certifies with: any of its names but interval, which it
// gives only to non-finite input. The cascade's internals decide which one;
// the tool's own pairs (a rational, two scalars) always name exact.
const char* const kCascade = "semi-static|fixed-width|dynamic|exact";

struct CertifiedCase {
    std::vector<std::string> arguments;
    const char* sign;   // as the command line spells it
    const char* stage;  // as LineMatches reads a word
};

const CertifiedCase kCertifiedCases[] = {
    // The root 1 of x^2 - 4x + 3 against 1: a tie that no filter decides.
    {{"compare", "1:2:3:lower", "1"}, "0", kCascade},
    {{"compare", "1:2:3:lower", "2"}, "-1", kCascade},
    {{"compare", "1:2:3:upper", "2"}, "1", kCascade},
    {{"compare", "1:0:-2:upper", "0x1.6a09e667f3bcdp0"}, "-1", kCascade},
    {{"compare", "1:0:-2:upper", "0x1.6a09e667f3bccp0"}, "1", kCascade},
    {{"compare", "1:2:3:lower", "2:4:6:lower"}, "0", kCascade},
    {{"compare", "1:0:-1:upper", "1:10:99:lower"}, "-1", kCascade},
    // Linked, the flags answer (1 < 9 in truth, but upper > lower).
    {{"compare", "--conjugate", "1:0:-1:upper", "1:10:99:lower"}, "1", kCascade},
    {{"compare", "--conjugate", "1:2:3:lower", "1:2:3:upper"}, "-1", kCascade},
    {{"sign", "1:2:3:lower"}, "1", kCascade},
    {{"sign", "1:0:-2:lower"}, "-1", kCascade},
    {{"sign", "1:1:0:lower"}, "0", kCascade},
    // A scalar on the left against a quadratic number: the cascade, negated.
    {{"compare", "2", "1:2:3:lower"}, "1", kCascade},
    {{"compare", "3", "1:2:3:upper"}, "0", kCascade},
    {{"compare", "0x1.6a09e667f3bcdp0", "1:0:-2:upper"}, "1", kCascade},
    // Pairs the cascade has no predicate for: the exact kind.
    {{"compare", "1/3", "1/2"}, "-1", "exact"},
    {{"compare", "1/2", "2/4"}, "0", "exact"},
    {{"compare", "1/3", "0.25"}, "1", "exact"},
    {{"compare", "1/3", "0x1.5555555555555p-2"}, "1", "exact"},
    {{"compare", "1:2:3:upper", "6/2"}, "0", "exact"},
    {{"compare", "1:2:3:lower", "1/-2"}, "1", "exact"},
    {{"compare", "1/2", "1:2:3:lower"}, "-1", "exact"},
    {{"compare", "6/2", "1:2:3:upper"}, "0", "exact"},
    {{"compare", "0.25", "1/3"}, "-1", "exact"},
    {{"compare", "1", "2"}, "-1", "exact"},
    {{"compare", "-0", "0"}, "0", "exact"},
    {{"compare", "0x1p-1074", "0"}, "1", "exact"},
    // Non-finite input, the cascade's rule for every pair.
    {{"compare", "1:2:3:lower", "nan"}, "unknown", "not-finite"},
    {{"compare", "-inf", "1:2:3:lower"}, "unknown", "not-finite"},
    {{"compare", "1/2", "inf"}, "unknown", "not-finite"},
    {{"compare", "nan/1", "1:2:3:lower"}, "unknown", "not-finite"},
    {{"compare", "1", "nan"}, "unknown", "not-finite"},
    {{"sign", "1:0:nan:upper"}, "unknown", "not-finite"},
};

TEST_F(ZelexpTool, CompareAndSignAnswerOnceWithTheDecidingStage) {
    for (const CertifiedCase& c : kCertifiedCases) {
        SCOPED_TRACE(CommandLine(c.arguments));
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 1u) << run.out;
        const std::string expected = std::string(c.sign) + " " + c.stage;
        EXPECT_TRUE(LineMatches(expected, lines[0])) << "expected '" << expected << "', got '" << lines[0] << "'";
        EXPECT_EQ(run.err.find("cannot evaluate"), std::string::npos) << run.err;
    }
}

// The same commands in a batch: -2 for unknown, one line each, and the sign
// agrees with the exact kind's field of --kinds wherever that kind decides.
TEST_F(ZelexpTool, BatchAnswersOnceAndAgreesWithTheExactKind) {
    std::string script;
    for (const CertifiedCase& c : kCertifiedCases) {
        std::string line;
        for (const std::string& word : c.arguments) line += (line.empty() ? "" : " ") + word;
        if (line.compare(0, 19, "compare --conjugate") == 0) line = "compare-linked" + line.substr(19);
        script += line + "\n";
    }
    const ToolRun once = RunTool({"batch"}, script);
    const ToolRun kinds = RunTool({"--kinds", "batch"}, script);
    EXPECT_EQ(once.status, 0) << once.out << once.err;
    const std::vector<std::string> lines = Lines(once.out);
    const std::vector<std::string> kindLines = Lines(kinds.out);
    const std::size_t count = sizeof kCertifiedCases / sizeof kCertifiedCases[0];
    ASSERT_EQ(lines.size(), count) << once.out;
    ASSERT_EQ(kindLines.size(), count) << kinds.out;
    for (std::size_t i = 0; i < count; ++i) {
        const CertifiedCase& c = kCertifiedCases[i];
        const std::string sign = std::string(c.sign) == "unknown" ? "-2" : c.sign;
        const std::string expected = sign + " " + c.stage;
        EXPECT_TRUE(LineMatches(expected, lines[i])) << "line " << i + 1 << ": expected '" << expected << "', got '"
                                                     << lines[i] << "'";
        const std::vector<std::string> fields = Split(kindLines[i], ' ');
        ASSERT_EQ(fields.size(), 3u) << kindLines[i];
        if (fields[2] != "x") {
            EXPECT_EQ(fields[2], sign) << "line " << i + 1 << ": " << kindLines[i];
        }
    }
}

// --kinds prints what the tool printed before compare and sign answered once,
// byte for byte, on stdout and stderr alike: scripts read it.
TEST_F(ZelexpTool, KindsOutputIsUnchangedByteForByte) {
    const char script[] =
        "# three kinds, as scripts read them\n"
        "compare 1/3 1/2\n"
        "compare 1/2 2/4\n"
        "compare 1:2:3:lower 1\n"
        "compare 1:2:3:upper 6/2\n"
        "compare 1:0:-2:upper 0x1.6a09e667f3bcdp0\n"
        "compare 1:2:3:lower 2:4:6:lower\n"
        "compare-linked 1:0:-1:upper 1:10:99:lower\n"
        "compare 1:2:3:lower nan\n"
        "sign 1:2:3:lower\n"
        "sign 1:0:-2:lower\n"
        "scale 1:2:3:lower -2 -1\n"
        "todouble 1:0:-2:upper\n"
        "nearest 1:0:-2:upper\n"
        "scale 1:2:3:lower 1 -2\n"
        "compare 1:2:3:lower 1x\n";
    const ToolRun batch = RunTool({"--kinds", "batch"}, script);
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.out,
              "-1 -1 -1\n"
              "-2 0 0\n"
              "-2 0 0\n"
              "-2 0 0\n"
              "-2 -2 -1\n"
              "-2 0 0\n"
              "1 1 1\n"
              "-2 -2 x\n"
              "1 1 1\n"
              "-1 -1 -1\n"
              "1 -4 12 upper | 1 -4 12 upper | 1 -4 12 upper\n"
              "1.4142135623730951 1.4142135623730951 1.4142135623725429\n"
              "1.4142135623730951\n"
              "error: line 15: Product of a quadratic number by a scalar of unknown sign!\n"
              "error: line 16: compare: '1x' is not a number: unexpected 'x' after '1'\n");
    EXPECT_EQ(batch.err,
              "zelexp: line 8: warning: the conjugate link from '1:0:-1:upper' to '1:10:99:lower' joins records "
              "of different polynomials; the answer comes from the root flags alone\n"
              "zelexp: line 9: exact kind cannot evaluate: cannot build an exact number from NaN\n");

    const ToolRun single = RunTool({"--kinds", "compare", "1:2:3:lower", "-inf"});
    EXPECT_EQ(single.status, 0);
    EXPECT_EQ(single.out, "dynamic  unknown\ninterval unknown\nexact    x\n");
    EXPECT_EQ(single.err, "zelexp: exact kind cannot evaluate: cannot build an exact number from an infinity\n");
    const ToolRun sign = RunTool({"--kinds", "sign", "1:0:-2:lower"});
    EXPECT_EQ(sign.out, "dynamic  -1\ninterval -1\nexact    -1\n");
    EXPECT_EQ(sign.err, "");
}

// A scalar or a rational on the left gives the negated answer of the pair
// turned round, in every kind and answered once.
TEST_F(ZelexpTool, LeftScalarOrRationalIsTheNegatedTurnedPair) {
    const char* const pairs[][2] = {
        {"2", "1:2:3:lower"},   {"0.5", "1:0:-2:upper"}, {"3", "1:2:3:upper"},  {"1/2", "1:2:3:lower"},
        {"7/2", "1:2:3:upper"}, {"-1/1", "1:0:-1:lower"}, {"0.25", "1/3"},       {"1", "2/2"},
        {"-3", "1/-2"},
    };
    const auto negated = [](const std::string& field) {
        return field == "1" ? std::string("-1") : field == "-1" ? std::string("1") : field;
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::string(pair[0]) + " against " + pair[1]);
        for (const bool kinds : {false, true}) {
            std::vector<std::string> left{"compare", pair[0], pair[1]};
            std::vector<std::string> right{"compare", pair[1], pair[0]};
            if (kinds) {
                left.insert(left.begin(), "--kinds");
                right.insert(right.begin(), "--kinds");
            }
            const ToolRun l = RunTool(left);
            const ToolRun r = RunTool(right);
            ASSERT_EQ(l.status, 0) << l.err;
            ASSERT_EQ(r.status, 0) << r.err;
            const std::vector<std::string> ll = Lines(l.out);
            const std::vector<std::string> rl = Lines(r.out);
            ASSERT_EQ(ll.size(), rl.size());
            ASSERT_EQ(ll.size(), kinds ? 3u : 1u) << l.out;
            for (std::size_t i = 0; i < ll.size(); ++i) {
                const std::vector<std::string> lw = Split(ll[i], ' ');
                const std::vector<std::string> rw = Split(rl[i], ' ');
                ASSERT_FALSE(lw.empty());
                ASSERT_FALSE(rw.empty());
                // The sign is the first word answered once, the last per kind;
                // the stage is the same either way round.
                EXPECT_EQ(kinds ? lw.back() : lw.front(), negated(kinds ? rw.back() : rw.front()))
                    << ll[i] << " / " << rl[i];
                if (!kinds) {
                    EXPECT_EQ(lw.back(), rw.back());
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Literals that no double holds exactly.

struct RoundingCase {
    std::vector<std::string> arguments;
    int status;
    const char* out;      // the start of stdout ("" for anything)
    const char* message;  // on stderr; nullptr: no warning at all
};

TEST_F(ZelexpTool, RoundedLiteralsWarnOrFailUnderStrict) {
    const RoundingCase cases[] = {
        // 2^53 + 1 reads as 2^53: an integer looks exact, so it warns.
        {{"compare", "9007199254740993/1", "9007199254740992"}, 0, "0 exact",
         "warning: in '9007199254740993/1', the numerator: '9007199254740993' is not exactly a double: it is read "
         "as the nearest double, 9007199254740992 (0x1p+53)"},
        {{"compare", "9007199254740992", "1:2:3:lower"}, 0, "1 ", nullptr},
        {{"compare", "-9007199254740993", "0"}, 0, "-1 exact", "'-9007199254740993' is not exactly a double"},
        {{"sign", "1:9007199254740993:3:lower"}, 0, "",
         "in '1:9007199254740993:3:lower', the coefficient b: '9007199254740993' is not exactly"},
        {{"compare", "1:2:3:lower", "100000000000000000000000"}, 0, "-1 ", "is not exactly a double"},
        // Hexadecimal: 54 significant bits round; 53 do not; nor below the
        // normal range when every bit is kept; 1.5 * 2^-1074 is not a double.
        {{"compare", "1:2:3:lower", "0x1.00000000000008p0"}, 0, "0 ",
         "'0x1.00000000000008p0' is not exactly a double: it is read as the nearest double, 1 (0x1p+0)"},
        {{"compare", "1:2:3:lower", "0x1.0000000000001p0"}, 0, "-1 ", nullptr},
        {{"compare", "1:2:3:lower", "0x20000000000001"}, 0, "-1 ", "is not exactly a double"},
        {{"compare", "1:2:3:lower", "0x1p-1074"}, 0, "1 ", nullptr},
        {{"compare", "1:2:3:lower", "0x1.8p-1074"}, 0, "1 ", "'0x1.8p-1074' is not exactly a double"},
        // Decimal fractions and exponents keep their nearest-double reading.
        {{"compare", "1:2:3:lower", "0.1"}, 0, "1 ", nullptr},
        {{"compare", "1:2:3:lower", "1e23"}, 0, "-1 ", nullptr},
        {{"compare", "1:2:3:lower", "9007199254740993.0"}, 0, "-1 ", nullptr},
        // --strict: any rounding is an error, exact literals of every form pass.
        {{"--strict", "compare", "1:2:3:lower", "0.1"}, 2, "",
         "compare: '0.1' is not exactly a double (the nearest is 0.10000000000000001 (0x1.999999999999ap-4)); "
         "--strict refuses rounded literals"},
        {{"--strict", "compare", "1:2:3:lower", "1e23"}, 2, "", "'1e23' is not exactly a double"},
        {{"--strict", "compare", "1:2:3:lower", "4.9e-324"}, 2, "", "'4.9e-324' is not exactly a double"},
        {{"--strict", "compare", "9007199254740993", "0"}, 2, "", "--strict refuses rounded literals"},
        {{"--strict", "compare", "1:2:3:lower", "0x1.00000000000008p0"}, 2, "", "--strict refuses"},
        {{"--strict", "sign", "1:0.1:-2:lower"}, 2, "", "the coefficient b: '0.1' is not exactly a double"},
        {{"--strict", "scale", "1:2:3:lower", "0.1", "1"}, 2, "", "'0.1' is not exactly a double"},
        {{"--strict", "compare", "1:2:3:lower", "0.5"}, 0, "1 ", nullptr},
        {{"--strict", "compare", "1:2:3:lower", "00002.50000e0"}, 0, "-1 ", nullptr},
        {{"--strict", "compare", "1:2:3:lower", "1e22"}, 0, "-1 ", nullptr},
        {{"--strict", "compare", "1:2:3:lower", "0x.8p1"}, 0, "0 ", nullptr},
        {{"--strict", "compare", "1:2:3:lower", "4.940656458412465441765687928682213723651e-324"}, 2, "",
         "--strict refuses"},
        {{"--strict", "compare", "1:2:3:lower",
          "0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "0049406564584124654417656879286822137236505980"
          "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "e10000000000"},
         2, "", "out of range"},
        {{"--strict", "compare", "1:2:3:lower", "-0"}, 0, "1 ", nullptr},
        {{"--strict", "compare", "1:2:3:lower", "nan"}, 0, "unknown not-finite", nullptr},
        {{"--strict", "--kinds", "compare", "1:2:3:lower", "-inf"}, 0, "dynamic  unknown", nullptr},
    };
    for (const RoundingCase& c : cases) {
        SCOPED_TRACE(CommandLine(c.arguments));
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
        if (c.message) {
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err.find("not exactly"), std::string::npos) << run.err;
        }
        if (c.status == 2) {
            EXPECT_EQ(run.out, "");
        }
    }
}

// The decimal digits of start * factor^n, by schoolbook multiplication.
std::string DecimalProduct(const std::string& start, int factor, int n) {
    std::string digits = start;  // most significant first
    for (int i = 0; i < n; ++i) {
        int carry = 0;
        for (auto d = digits.rbegin(); d != digits.rend(); ++d) {
            const int v = (*d - '0') * factor + carry;
            *d = static_cast<char>('0' + v % 10);
            carry = v / 10;
        }
        for (; carry != 0; carry /= 10) digits.insert(digits.begin(), static_cast<char>('0' + carry % 10));
    }
    return digits;
}

// The exact decimal expansions of the largest double, (2^53 - 1) * 2^971
// (309 digits), and of the smallest subnormal, 2^-1074 = 5^1074 / 10^1074
// (1074 fraction digits): --strict accepts both, and refuses them with one
// more non-zero digit.
TEST_F(ZelexpTool, StrictAcceptsLongExactExpansions) {
    const std::string largest = DecimalProduct("9007199254740991", 2, 971);
    ASSERT_EQ(largest.size(), 309u);
    const std::string fives = DecimalProduct("1", 5, 1074);
    const std::string smallest = "0." + std::string(1074 - fives.size(), '0') + fives;
    const ToolRun big = RunTool({"--strict", "compare", largest, "0x1.fffffffffffffp1023"});
    EXPECT_EQ(big.status, 0) << big.err;
    EXPECT_EQ(big.out, "0 exact\n");
    const ToolRun bigger = RunTool({"--strict", "compare", largest + ".5", "0"});
    EXPECT_EQ(bigger.status, 2);
    EXPECT_NE(bigger.err.find("--strict refuses rounded literals"), std::string::npos) << bigger.err;
    const ToolRun tiny = RunTool({"--strict", "compare", smallest + "000", "0x1p-1074"});
    EXPECT_EQ(tiny.status, 0) << tiny.err;
    EXPECT_EQ(tiny.out, "0 exact\n");
    const ToolRun off = RunTool({"--strict", "compare", smallest + "1", "0x1p-1074"});
    EXPECT_EQ(off.status, 2);
    EXPECT_NE(off.err.find("--strict refuses rounded literals"), std::string::npos) << off.err;
    // Without --strict a decimal fraction is read silently, however long.
    const ToolRun quiet = RunTool({"compare", smallest + "1", "0x1p-1074"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "0 exact\n");
    EXPECT_EQ(quiet.err, "");
}

// In a batch a rounding warning names its line; under --strict the line is an
// error line and the run goes on.
TEST_F(ZelexpTool, RoundingInABatch) {
    const char script[] = "compare 1:2:3:lower 2\ncompare 9007199254740993 0\ncompare 0.1 0\n";
    const ToolRun warned = RunTool({"batch"}, script);
    EXPECT_EQ(warned.status, 0) << warned.err;
    EXPECT_EQ(warned.out.substr(warned.out.find('\n') + 1), "1 exact\n1 exact\n");
    EXPECT_NE(warned.err.find("zelexp: line 2: warning: '9007199254740993' is not exactly a double"),
              std::string::npos)
        << warned.err;
    EXPECT_EQ(warned.err.find("line 3"), std::string::npos) << warned.err;

    const ToolRun strict = RunTool({"--strict", "batch"}, script);
    EXPECT_EQ(strict.status, 1);
    const std::vector<std::string> lines = Lines(strict.out);
    ASSERT_EQ(lines.size(), 3u) << strict.out;
    EXPECT_TRUE(LineMatches(std::string("-1 ") + kCascade, lines[0])) << lines[0];
    EXPECT_EQ(lines[1].rfind("error: line 2: compare: '9007199254740993' is not exactly a double", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("error: line 3: compare: '0.1' is not exactly a double", 0), 0u) << lines[2];
}

// ---------------------------------------------------------------------------
// cross: the exact crossing points of two circles, or of a circle and a line.

// One coordinate as cross prints it. The exact record (a:b:c:lower|upper,
// ", exponent E" where the formulas' coefficients are these times 2^E; or the
// rational B/A in lowest terms, where b^2 - a*c is zero or a square) and
// whether its record in doubles is exact (for a rational, (2A, B, 0), so 3/5
// fits though no double is 3/5) are what the formulas in ZELExpCrossings.h give
// for the doubles as they stand, worked out in rationals; nearest is the
// correctly rounded double. The record in doubles and the enclosure are not
// spelled out: CheckCoordinate checks them against the exact record.
struct CrossCoordinate {
    const char* exact;
    bool fits;
    const char* nearest;
    bool isDouble;  // the value is that double: the enclosure is it, twice
};

struct CrossPoint {
    const char* head;  // "(sigma 1)", "(sigma -1)" or "(tangent)"
    CrossCoordinate x, y;
};

struct CrossCase {
    std::vector<std::string> arguments;
    const char* status;
    std::vector<CrossPoint> points;
    const char* warning;  // on stderr; nullptr: stderr is empty
};

// "  x exact       ": the label of a coordinate's line, padded as printed.
std::string CoordinateLabel(const char* axis, const char* label) {
    std::string head = std::string("  ") + axis + " " + label;
    head.resize(16, ' ');
    return head;
}

// The value of the line `label` of the coordinate, "" (with a failure) when
// the line is another.
std::string CoordinateField(const std::vector<std::string>& lines, std::size_t i, const char* axis,
                            const char* label) {
    const std::string head = CoordinateLabel(axis, label);
    if (i >= lines.size() || lines[i].compare(0, head.size(), head) != 0) {
        ADD_FAILURE() << "line " << i + 1 << ": expected '" << head << "...', got '"
                      << (i < lines.size() ? lines[i] : std::string("(no line)")) << "'";
        return "";
    }
    return lines[i].substr(head.size());
}

double ReadDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

bool IsPowerOfTwo(double r) {
    int exponent = 0;
    return r > 0 && std::frexp(r, &exponent) == 0.5;
}

// The lines of one coordinate from lines[i] on; i is moved past them.
void CheckCoordinate(const std::vector<std::string>& lines, std::size_t& i, const char* axis,
                     const CrossCoordinate& c) {
    SCOPED_TRACE(std::string("coordinate ") + axis);
    EXPECT_EQ(CoordinateField(lines, i++, axis, "exact"), c.exact);
    EXPECT_EQ(CoordinateField(lines, i++, axis, "fits double"), c.fits ? "yes" : "no");
    const std::string exact = c.exact;
    if (exact.find(':') != std::string::npos) {
        // The record in doubles: the nearest doubles to the exact integers,
        // all times one power of two, and the same flag; exact where it fits.
        const std::vector<std::string> integers = Split(exact.substr(0, exact.find(',')), ':');
        const std::vector<std::string> record = Split(CoordinateField(lines, i++, axis, "record"), ' ');
        if (integers.size() == 4 && record.size() == 4) {
            EXPECT_EQ(record[3], integers[3]);
            const double scale = ReadDouble(record[0]) / ReadDouble(integers[0]);
            EXPECT_TRUE(IsPowerOfTwo(scale)) << record[0] << " against " << integers[0];
            for (std::size_t k = 1; k < 3; ++k)
                EXPECT_EQ(ReadDouble(record[k]), ReadDouble(integers[k]) * scale) << record[k] << " against "
                                                                                  << integers[k];
        } else {
            ADD_FAILURE() << "a record of four words expected";
        }
    }
    const std::vector<std::string> enclosure = Split(CoordinateField(lines, i++, axis, "enclosure"), ' ');
    const double nearest = ReadDouble(c.nearest);
    if (enclosure.size() == 2) {
        const double lo = ReadDouble(enclosure[0]), hi = ReadDouble(enclosure[1]);
        if (c.isDouble) {
            EXPECT_EQ(lo, nearest);
            EXPECT_EQ(hi, nearest);
        } else {
            EXPECT_LT(lo, hi);
            EXPECT_LE(lo, nearest);
            EXPECT_LE(nearest, hi);
        }
    } else {
        ADD_FAILURE() << "an enclosure of two words expected";
    }
    EXPECT_EQ(CoordinateField(lines, i++, axis, "nearest"), c.nearest);
}

// Circles (x, y, s) are written x:y:s, lines p*x + q*y + t = 0 as p:q:t.
const CrossCase kCrossCases[] = {
    // (3, -4) and (3, 4): x is the rational 108/36 (dy = 0), 3/1 in lowest
    // terms; y the roots of 36*y^2 - 576, whose b^2 - a*c = 144^2 is a square:
    // the rationals -144/36 and 144/36, -4/1 and 4/1.
    {{"cross", "0:0:25", "6:0:25"},
     "two",
     {{"(sigma -1)", {"3/1", true, "3", true}, {"-4/1", true, "-4", true}},
      {"(sigma 1)", {"3/1", true, "3", true}, {"4/1", true, "4", true}}},
     nullptr},
    // (3/5, 4/5) and (1, 0): dx = 2, dy = 1, d2 = 5, rho = 2, Delta = 1. x the
    // roots of 5*x^2 - 8*x + 3 (b^2 - a*c = 1), (4 - 1)/5 and (4 + 1)/5 = 1/1;
    // y those of 5*y^2 - 4*y, (2 + 2)/5 and (2 - 2)/5 = 0/1. Neither 3/5 nor
    // 4/5 is a double.
    {{"cross", "0:0:1", "2:1:2"},
     "two",
     {{"(sigma 1)", {"3/5", true, "0.59999999999999998", false}, {"4/5", true, "0.80000000000000004", false}},
      {"(sigma -1)", {"1/1", true, "1", true}, {"0/1", true, "0", true}}},
     nullptr},
    // The same scaled by 1/8: the rationals in lowest terms, with no
    // exponent, the powers of two in their denominators.
    {{"cross", "0:0:0.015625", "0.25:0.125:0.03125"},
     "two",
     {{"(sigma 1)", {"3/40", true, "0.074999999999999997", false}, {"1/10", true, "0.10000000000000001", false}},
      {"(sigma -1)", {"1/8", true, "0.125", true}, {"0/1", true, "0", true}}},
     nullptr},
    // ((1 - sqrt(3))/2, (1 + sqrt(3))/2), left of the way from (0, 0) to
    // (1, 1), and its conjugate: each coordinate a root of 2*t^2 - 2*t - 1.
    {{"cross", "0:0:2", "1:1:2"},
     "two",
     {{"(sigma 1)", {"2:1:-1:lower", true, "-0.36602540378443865", false},
       {"2:1:-1:upper", true, "1.3660254037844386", false}},
      {"(sigma -1)", {"2:1:-1:upper", true, "1.3660254037844386", false},
       {"2:1:-1:lower", true, "-0.36602540378443865", false}}},
     nullptr},
    // Tangent from outside and from inside, and a circle of radius 0 on the
    // other circle: one point, rational coordinates.
    {{"cross", "0:0:1", "2:0:1"},
     "tangent",
     {{"(tangent)", {"1/1", true, "1", true}, {"0/1", true, "0", true}}},
     nullptr},
    {{"cross", "0:0:4", "1:0:1"}, "tangent", {{"(tangent)", {"2/1", true, "2", true}, {"0/1", true, "0", true}}}, nullptr},
    {{"cross", "0:0:0", "1:0:1"}, "tangent", {{"(tangent)", {"0/1", true, "0", true}, {"0/1", true, "0", true}}}, nullptr},
    // No common point: apart, one inside the other; one centre.
    {{"cross", "0:0:1", "5:0:1"}, "none", {}, nullptr},
    {{"cross", "0:0:25", "1:0:1"}, "none", {}, nullptr},
    {{"cross", "1:2:4", "1:2:9"}, "concentric", {}, nullptr},
    {{"cross", "1:2:4", "1:2:4"}, "identical", {}, nullptr},
    // Not finite, bad input (with the warning that names the figure).
    {{"cross", "nan:0:1", "0:0:1"}, "not-finite", {}, nullptr},
    {{"cross", "0:0:inf", "1:0:1"}, "not-finite", {}, nullptr},
    {{"cross", "--line", "0:0:1", "1:-inf:0"}, "not-finite", {}, nullptr},
    {{"cross", "0:0:-1", "1:0:1"}, "bad-input", {}, "'0:0:-1' has a negative squared radius"},
    {{"cross", "--line", "0:0:1", "0:0:5"}, "bad-input", {}, "'0:0:5' has p = q = 0"},
    // Lines: x = 3, y = x, the tangent y = 5, x = 2 missing the unit circle,
    // the x-axis through a circle about (3, 4); --line anywhere before --.
    // The Deltas that cross, 16, 4, 0 and 9, are squares: rationals all.
    {{"cross", "--line", "0:0:25", "1:0:-3"},
     "two",
     {{"(sigma -1)", {"3/1", true, "3", true}, {"-4/1", true, "-4", true}},
      {"(sigma 1)", {"3/1", true, "3", true}, {"4/1", true, "4", true}}},
     nullptr},
    {{"cross", "0:0:25", "1:0:-3", "--line"},
     "two",
     {{"(sigma -1)", {"3/1", true, "3", true}, {"-4/1", true, "-4", true}},
      {"(sigma 1)", {"3/1", true, "3", true}, {"4/1", true, "4", true}}},
     nullptr},
    {{"cross", "--line", "0:0:2", "1:-1:0"},
     "two",
     {{"(sigma -1)", {"-1/1", true, "-1", true}, {"-1/1", true, "-1", true}},
      {"(sigma 1)", {"1/1", true, "1", true}, {"1/1", true, "1", true}}},
     nullptr},
    {{"cross", "--line", "0:0:25", "0:1:-5"}, "tangent", {{"(tangent)", {"0/1", true, "0", true}, {"5/1", true, "5", true}}},
     nullptr},
    {{"cross", "--line", "0:0:1", "1:0:-2"}, "none", {}, nullptr},
    {{"cross", "--line", "3:4:25", "0:1:0"},
     "two",
     {{"(sigma 1)", {"0/1", true, "0", true}, {"0/1", true, "0", true}},
      {"(sigma -1)", {"6/1", true, "6", true}, {"0/1", true, "0", true}}},
     nullptr},
    // Fractions of powers of two, in decimal and in hexadecimal: negative
    // exponents of the records; x = 16/64 is 1/4 in lowest terms.
    {{"cross", "0:0:0.25", "0.5:0:0.25"},
     "two",
     {{"(sigma -1)", {"1/4", true, "0.25", true},
       {"16:0:-3:lower, exponent -6", true, "-0.4330127018922193", false}},
      {"(sigma 1)", {"1/4", true, "0.25", true},
       {"16:0:-3:upper, exponent -6", true, "0.4330127018922193", false}}},
     nullptr},
    {{"cross", "0x1p-1:0x1.8p1:2", "0:3:2"},
     "two",
     {{"(sigma 1)", {"1/4", true, "0.25", true},
       {"16:48:113:lower, exponent -6", true, "1.6080589092924946", false}},
      {"(sigma -1)", {"1/4", true, "0.25", true},
       {"16:48:113:upper, exponent -6", true, "4.3919410907075056", false}}},
     nullptr},
    // 0.1 is read as its nearest double, silently, and crossed as it stands:
    // x = 0.1/2 is a double, y = sqrt(1 - x^2) needs 222 bits and more.
    {{"cross", "0.1:0:1", "0:0:1"},
     "two",
     {{"(sigma 1)",
       {"3602879701896397/72057594037927936", true, "0.050000000000000003", true},
       {"67399866667876606969555920851772225578833545956825633060986814464:0:"
        "-67231367001206915433424810091807235065730866965751216769339785583:lower, exponent -222",
        false, "-0.99874921777190895", false}},
      {"(sigma -1)",
       {"3602879701896397/72057594037927936", true, "0.050000000000000003", true},
       {"67399866667876606969555920851772225578833545956825633060986814464:0:"
        "-67231367001206915433424810091807235065730866965751216769339785583:upper, exponent -222",
        false, "0.99874921777190895", false}}},
     nullptr},
    // Integer centres and radii of 31 bits: coefficients of up to 91 bits,
    // which no double holds; the record in doubles is rounded.
    {{"cross", "0:0:1073741824", "1073741825:1:1152921504606846976"},
     "two",
     {{"(sigma 1)", {"1152921506754330626:1729382259594625025:2594073387512889345:lower", false, "1.4999694819562741", false},
       {"1152921506754330626:1610612737:-1237940038997149896599928831:upper", false, "32767.999965669122", false}},
      {"(sigma -1)",
       {"1152921506754330626:1729382259594625025:2594073387512889345:upper", false, "1.5000305171124033", false},
       {"1152921506754330626:1610612737:-1237940038997149896599928831:lower", false, "-32767.999965666328", false}}},
     nullptr},
    // The global options: --kinds changes nothing here (cross answers once),
    // --strict takes exact literals; a rounded integer literal warns.
    {{"--kinds", "cross", "0:0:4", "1:0:1"}, "tangent", {{"(tangent)", {"2/1", true, "2", true}, {"0/1", true, "0", true}}},
     nullptr},
    {{"--strict", "cross", "0:0:0.25", "0x1p-1:0:0x1p-2"},
     "two",
     {{"(sigma -1)", {"1/4", true, "0.25", true},
       {"16:0:-3:lower, exponent -6", true, "-0.4330127018922193", false}},
      {"(sigma 1)", {"1/4", true, "0.25", true},
       {"16:0:-3:upper, exponent -6", true, "0.4330127018922193", false}}},
     nullptr},
    {{"cross", "0:0:9007199254740993", "1:0:1"},
     "none",
     {},
     "in '0:0:9007199254740993', the squared radius: '9007199254740993' is not exactly a double"},
};

TEST_F(ZelexpTool, CrossPrintsTheExactPoints) {
    for (const CrossCase& c : kCrossCases) {
        SCOPED_TRACE(CommandLine(c.arguments));
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        if (c.warning) {
            EXPECT_EQ(run.err.rfind("zelexp: warning: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err, "");
        }
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], std::string("status ") + c.status);
        std::size_t i = 1;
        for (std::size_t p = 0; p < c.points.size(); ++p) {
            SCOPED_TRACE("point " + std::to_string(p + 1));
            ASSERT_LT(i, lines.size()) << run.out;
            EXPECT_EQ(lines[i++], "point " + std::to_string(p + 1) + " " + c.points[p].head);
            CheckCoordinate(lines, i, "x", c.points[p].x);
            CheckCoordinate(lines, i, "y", c.points[p].y);
        }
        EXPECT_EQ(i, lines.size()) << run.out;
    }
}

// Mistakes in what is written: usage errors, exit status 2, nothing on stdout.
TEST_F(ZelexpTool, CrossRefusesMalformedArguments) {
    const StatusCase cases[] = {
        {{"cross"}, 2, "",
         "zelexp: cross: too few arguments (got 0, expected 2); usage: zelexp cross X1:Y1:S1 X2:Y2:S2, or zelexp "
         "cross --line X:Y:S P:Q:T\n"},
        {{"cross", "0:0:1"}, 2, "", "too few arguments (got 1, expected 2)"},
        {{"cross", "0:0:1", "1:0:1", "2:0:1"}, 2, "", "too many arguments (got 3, expected 2)"},
        {{"cross", "0:0", "1:0:1"}, 2, "",
         "cross: '0:0' is not a circle: write x:y:s, the centre and the squared radius (3 fields, got 2)"},
        {{"cross", "0:0:1", "1:0:1:lower"}, 2, "", "'1:0:1:lower' is not a circle: write x:y:s"},
        {{"cross", "0:0:1", "1"}, 2, "", "'1' is not a circle: write x:y:s, the centre and the squared radius (3 fields, got 1)"},
        {{"cross", "--line", "0:0:1", "1:0"}, 2, "",
         "cross: '1:0' is not a line: write p:q:t for p*x + q*y + t = 0 (3 fields, got 2)"},
        {{"cross", "--line", "0:0", "1:0:0"}, 2, "", "'0:0' is not a circle"},
        {{"cross", "0:x:1", "1:0:1"}, 2, "", "cross: in '0:x:1', the centre y: 'x' is not a number"},
        {{"cross", "0:0:1", "1:0:"}, 2, "", "in '1:0:', the squared radius: empty number"},
        {{"cross", "1e999:0:1", "1:0:1"}, 2, "", "the centre x: '1e999' is out of range"},
        {{"cross", "--line", "0:0:1", "1:0:2x"}, 2, "", "the coefficient t: '2x' is not a number"},
        {{"cross", "--line", "0:0:1", "1:y:2"}, 2, "", "the coefficient q: 'y' is not a number"},
        {{"cross", "--bogus", "0:0:1", "1:0:1"}, 2, "", "cross: unknown option '--bogus' (the only option is --line)"},
        {{"cross", "--kinds", "0:0:1", "1:0:1"}, 2, "", "write it before the command, as in zelexp --kinds cross"},
        {{"cross", "--", "--line", "0:0:1"}, 2, "", "'--line' is not a circle"},
        {{"--strict", "cross", "0.1:0:1", "0:0:1"}, 2, "",
         "cross: in '0.1:0:1', the centre x: '0.1' is not exactly a double"},
        {{"frobnicate"}, 2, "", "nearest, cross, batch"},
        {{"--help"}, 0, "zelexp cross --line C L", ""},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(CommandLine(c.arguments));
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, c.status) << "stdout:\n" << run.out << "stderr:\n" << run.err;
        EXPECT_NE(run.out.find(c.outContains), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
        if (c.status == 2) {
            EXPECT_EQ(run.out, "");
        }
    }
}

// In a batch, cross prints one line: the status and per point " | x y
// nearest-x nearest-y"; the same with --kinds. Errors and warnings as for
// every command.
TEST_F(ZelexpTool, CrossInABatch) {
    const char script[] =
        "cross 0:0:25 6:0:25\n"
        "cross --line 0:0:25 0:1:-5   # tangent at (0, 5)\n"
        "cross 0:0:2 1:1:2\n"
        "cross 1:2:4 1:2:4\n"
        "cross 0:0:1 nan:0:1\n"
        "cross 0:0:1\n"
        "cross 0:0:-1 1:0:1\n"
        "cross 0:0:1 2:1:2   # (3/5, 4/5) and (1, 0)\n";
    const std::string expected =
        "two | 3/1 -4/1 3 -4 | 3/1 4/1 3 4\n"
        "tangent | 0/1 5/1 0 5\n"
        "two | 2:1:-1:lower 2:1:-1:upper -0.36602540378443865 1.3660254037844386 | "
        "2:1:-1:upper 2:1:-1:lower 1.3660254037844386 -0.36602540378443865\n"
        "identical\n"
        "not-finite\n"
        "error: line 6: cross: too few arguments (got 1, expected 2); usage: cross X1:Y1:S1 X2:Y2:S2, or cross "
        "--line X:Y:S P:Q:T\n"
        "bad-input\n"
        "two | 3/5 4/5 0.59999999999999998 0.80000000000000004 | 1/1 0/1 1 0\n";
    for (const bool kinds : {false, true}) {
        SCOPED_TRACE(kinds ? "--kinds" : "answered once");
        const ToolRun run = RunTool(kinds ? std::vector<std::string>{"--kinds", "batch"} : std::vector<std::string>{"batch"},
                                    script);
        EXPECT_EQ(run.status, 1) << "the script holds a failing line";
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, "zelexp: line 7: warning: '0:0:-1' has a negative squared radius: no circle\n");
    }
}

// ---------------------------------------------------------------------------
// Echoed input and the output stream.

// Control bytes are written \xNN wherever the input is echoed; a NUL inside a
// batch word is part of the word, and the message goes on past it.
TEST_F(ZelexpTool, ControlBytesInEchoedInputAreEscaped) {
    const std::string nul("\0", 1);
    const ToolRun batch = RunTool({"batch"}, "compa" + nul + "re 1 2\n"
                                             "compare 1:2:3:lower 1" + nul + "x\n"
                                             "sign 1:2:3:lo\x1bwer\n"
                                             "compare 1:2:3:lower 2" + nul + "\n");
    EXPECT_EQ(batch.status, 1);
    const std::vector<std::string> lines = Lines(batch.out);
    ASSERT_EQ(lines.size(), 4u) << batch.out;
    EXPECT_EQ(lines[0].rfind("error: line 1: unknown command 'compa\\x00re' (commands: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "error: line 2: compare: '1\\x00x' is not a number: unexpected '\\x00x' after '1'");
    EXPECT_EQ(lines[2], "error: line 3: sign: in '1:2:3:lo\\x1bwer', the root flag 'lo\\x1bwer' must be lower or upper");
    EXPECT_EQ(lines[3], "error: line 4: compare: '2\\x00' is not a number: unexpected '\\x00' after '2'");
    EXPECT_EQ(batch.out.find('\0'), std::string::npos);
    EXPECT_EQ(batch.out.find('\x1b'), std::string::npos);

    const ToolRun single = RunTool({"compare", "1:2:3:lower", "1\x01\x7f"});
    EXPECT_EQ(single.status, 2);
    EXPECT_NE(single.err.find("'1\\x01\\x7f' is not a number: unexpected '\\x01\\x7f' after '1'"), std::string::npos)
        << single.err;
    const ToolRun verb = RunTool({"frob\tnicate\r"});
    EXPECT_NE(verb.err.find("unknown command 'frob\\x09nicate\\x0d'"), std::string::npos) << verb.err;
    // Bytes of UTF-8 text are not control bytes and are shown as they are.
    const ToolRun text = RunTool({"compare", "1:2:3:lower", "2\xC3\xA9"});
    EXPECT_NE(text.err.find("'2\xC3\xA9'"), std::string::npos) << text.err;
}

// A full device takes no output: the tool says so and fails, whatever the
// command, instead of exiting 0 with the answers lost.
TEST_F(ZelexpTool, WriteErrorsFail) {
#if defined(_WIN32)
    GTEST_SKIP() << "no /dev/full";
#else
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full";
    const std::vector<std::vector<std::string>> commands = {
        {"compare", "1:2:3:lower", "2"}, {"--kinds", "sign", "1:2:3:lower"}, {"nearest", "1:0:-2:upper"},
        {"--version"}, {"--help"}, {"demo"}, {"batch"},
    };
    for (const auto& arguments : commands) {
        SCOPED_TRACE(CommandLine(arguments));
        const ToolRun run = RunTool(arguments, "sign 1:2:3:upper\ncompare 1/2 1/3\n", "/dev/full");
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("zelexp: cannot write to standard output"), std::string::npos) << run.err;
    }
    // A long batch stops at the failed write and still reports it.
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "sign 1:2:3:upper\n";
    const ToolRun batch = RunTool({"batch"}, many, "/dev/full");
    EXPECT_EQ(batch.status, 1);
    EXPECT_NE(batch.err.find("cannot write to standard output"), std::string::npos) << batch.err;
    // A usage error keeps its own status.
    EXPECT_EQ(RunTool({"frobnicate"}, "", "/dev/full").status, 2);
#endif
}

}  // namespace
