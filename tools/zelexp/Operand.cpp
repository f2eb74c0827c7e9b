/*
 * Turns the text of operands, figures and integers into plain values, or throws UsageError. A
 * compound operand is first chosen by its separator, then split into fields, and each numeric
 * field goes through ParsePart to ParseScalar, which is the one place where a double literal is
 * read. ParseScalar rejects bad syntax and range before it asks whether the literal was rounded.
 * Under Rounding::Warn the rounding messages travel back with the operand, prefixed with the part
 * they concern; under Rounding::Refuse the first rounded literal ends the reading.
 */
#include "Operand.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Literal.h"

namespace zelexp {

namespace {

// The text cut at every occurrence of the separator, empty pieces kept.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = text.find(separator, start);
        if (end == std::string::npos) {
            // The last piece is added even when empty, so 1/ gives two fields and the empty one is
            // refused by ParseScalar as an empty number.
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// True when the literal spells an infinity (inf or infinity, any case, signed).
bool SpellsInfinity(const std::string& text) {
    std::string::size_type i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::string rest;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (; i < text.size(); ++i) rest += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    return rest == "inf" || rest == "infinity";
}

// The scalar inside a larger operand (`whole`, as written): its errors and
// warnings name the part and the whole.
double ParsePart(const std::string& part, const char* role, const std::string& whole,
                 std::vector<std::string>& wholeWarnings, Rounding rounding) {
    const std::string context = "in " + Quoted(whole) + ", the " + role + ": ";
    // Warnings are collected apart from the whole's list so that the context can be put before
    // each one.
    std::vector<std::string> warnings;
    double value;
    try {
        value = ParseScalar(part, rounding, &warnings);
    } catch (const UsageError& e) {
        // Rethrown as a new UsageError with the part named first, as in: in '1/x', the
        // denominator: 'x' is not a number.
        throw UsageError(context + e.what());
    }
    for (const std::string& warning : warnings) wholeWarnings.push_back(context + warning);
    return value;
}

// Needs whole.text to be set already, since the messages quote it.
double ParsePart(const std::string& part, const char* role, Operand& whole, Rounding rounding) {
    return ParsePart(part, role, whole.text, whole.warnings, rounding);
}

// The double in decimal (%.17g, which reads back to it) and in hexadecimal.
std::string BothSpellings(double value) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.17g (%a)", value, value);
    return buffer;
}

// Every rounded literal under Refuse; integers and hexadecimal ones under Warn.
void CheckRounding(const std::string& text, double value, Rounding rounding, std::vector<std::string>* warnings) {
    const LiteralForm form = FormOf(text);
    const bool looksExact = form == LiteralForm::Integer || form == LiteralForm::Hexadecimal;
    // Returns before the exact arithmetic when nothing could be reported: a decimal such as 0.1 is
    // accepted silently under Warn, and a caller may pass no warnings list.
    if (rounding == Rounding::Warn && (!looksExact || warnings == nullptr)) return;
    if (NamesItsDoubleExactly(text, value)) return;
    const std::string what = Quoted(text) + " is not exactly a double";
    if (rounding == Rounding::Refuse)
        throw UsageError(what + " (the nearest is " + BothSpellings(value) + "); --strict refuses rounded literals");
    // A null list cannot reach this line: under Warn it returned above, and Refuse has thrown.
    warnings->push_back(what + ": it is read as the nearest double, " + BothSpellings(value));
}

}  // namespace

std::string Quoted(const std::string& text) {
    // The limit applies to the input, before escaping, so the quoted result can be longer than
    // kQuotedLength when control bytes are expanded to four characters.
    const bool cut = text.size() > kQuotedLength;
    std::string quoted = "'";
    for (const char c : cut ? text.substr(0, kQuotedLength) : text) {
        // Compared as unsigned, because where char is signed the bytes from 0x80 up would be
        // negative and count as below 0x20. UTF-8 text therefore passes unescaped.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    if (!cut) return quoted + "'";
    return quoted + "...' (" + std::to_string(text.size()) + " characters)";
}

// The variant's index is the kind, so reordering OperandValue or OperandKind means changing both.
OperandKind KindOf(const Operand& operand) { return static_cast<OperandKind>(operand.value.index()); }

const char* KindName(OperandKind kind) {
    switch (kind) {
        case OperandKind::Scalar: return "scalar";
        case OperandKind::Rational: return "rational";
        case OperandKind::Quadratic: return "quadratic number";
    }
    return "operand";
}

double ParseScalar(const std::string& text, Rounding rounding, std::vector<std::string>* warnings) {
    if (text.empty()) throw UsageError("empty number: expected a double literal such as 1.5, -2e-3, 0x1.8p-3, inf or nan");
    // strtod skips leading blanks, so they have to be refused before the call.
    if (std::isspace(static_cast<unsigned char>(text[0])))
        throw UsageError(Quoted(text) + " is not a number: it starts with a blank");
    const char* begin = text.c_str();
    char* end = nullptr;
    // Cleared first because strtod sets errno on a range error but does not reset it on success.
    errno = 0;
    const double value = std::strtod(begin, &end);
    // Saved at once, before building a message or another library call can change errno.
    const int error = errno;
    if (end == begin)
        throw UsageError(Quoted(text) +
                         " is not a number: expected a double literal such as 1.5, -2e-3, 0x1.8p-3, inf or nan");
    // strtod stops at a NUL byte, which a batch line may hold: the text ends
    // at its size, not at its first NUL.
    const std::string::size_type read = static_cast<std::string::size_type>(end - begin);
    // For 1.5x, read is 3 and the size 4, so the message reports 'x' after '1.5'.
    if (read != text.size())
        throw UsageError(Quoted(text) + " is not a number: unexpected " + Quoted(text.substr(read)) + " after " +
                         Quoted(text.substr(0, read)));
    // An infinite result is accepted from inf but not from 1e999, and the spelling tells them
    // apart.
    if (std::isinf(value) && !SpellsInfinity(text))
        throw UsageError(Quoted(text) +
                         " is out of range: its magnitude is beyond the largest double (about 1.8e308); "
                         "write inf or -inf for an infinity");
    // Both conditions are needed: a plain 0 gives zero without ERANGE, and a subnormal result may
    // set ERANGE while being non-zero.
    if (value == 0 && error == ERANGE)
        throw UsageError(Quoted(text) +
                         " is too small: it would read as 0 (the smallest positive double is about 4.9e-324)");
    // Comes last, when the text is known to be a complete literal in range, as FormOf and the
    // exact comparison require.
    CheckRounding(text, value, rounding, warnings);
    return value;
}

Operand ParseOperand(const std::string& text, Rounding rounding) {
    // The text is stored first because ParsePart takes it from the operand for its messages; the
    // value 0.0 is a placeholder until a form is read.
    Operand operand{text, 0.0, {}};
    // The colon is tested before the slash, so 1/2:3:4:lower is taken as a quadratic number and
    // its first field 1/2 is then refused as a scalar.
    if (text.find(':') != std::string::npos) {
        const std::vector<std::string> fields = Split(text, ':');
        if (fields.size() != 4)
            throw UsageError(Quoted(text) + " is not a quadratic number: write a:b:c:lower or a:b:c:upper (4 fields, got " +
                             std::to_string(fields.size()) + ")");
        // Read one after the other, so the leftmost bad coefficient is the one reported and
        // warnings keep the order of the fields.
        const double a = ParsePart(fields[0], "coefficient a", operand, rounding);
        const double b = ParsePart(fields[1], "coefficient b", operand, rounding);
        const double c = ParsePart(fields[2], "coefficient c", operand, rounding);
        bool lowerRoot;
        // The flag is matched exactly, in lower case and without blanks.
        if (fields[3] == "lower") {
            lowerRoot = true;
        } else if (fields[3] == "upper") {
            lowerRoot = false;
        } else {
            throw UsageError("in " + Quoted(text) + ", the root flag " + Quoted(fields[3]) +
                             " must be lower or upper");
        }
        operand.value = QuadraticOperand{a, b, c, lowerRoot};
        return operand;
    }
    if (text.find('/') != std::string::npos) {
        const std::vector<std::string> fields = Split(text, '/');
        if (fields.size() != 2)
            throw UsageError(Quoted(text) + " is not a rational: write N/D with a single '/'");
        const double numerator = ParsePart(fields[0], "numerator", operand, rounding);
        const double denominator = ParsePart(fields[1], "denominator", operand, rounding);
        // The two parts are kept as written, with no reduction and no test of the denominator's
        // value.
        operand.value = RationalOperand{numerator, denominator};
        return operand;
    }
    operand.value = ParseScalar(text, rounding, &operand.warnings);
    return operand;
}

FigureOperand ParseFigure(const std::string& text, bool line, Rounding rounding) {
    FigureOperand figure;
    figure.text = text;
    figure.line = line;
    const std::vector<std::string> fields = Split(text, ':');
    // The same three-field shape serves both figures, so the text cannot tell them apart; the
    // caller's line flag selects the messages and the role names.
    if (fields.size() != 3)
        throw UsageError(Quoted(text) + (line ? " is not a line: write p:q:t for p*x + q*y + t = 0"
                                              : " is not a circle: write x:y:s, the centre and the squared radius") +
                         " (3 fields, got " + std::to_string(fields.size()) + ")");
    static const char* const kCircleRoles[] = {"centre x", "centre y", "squared radius"};
    static const char* const kLineRoles[] = {"coefficient p", "coefficient q", "coefficient t"};
    for (int i = 0; i < 3; ++i)
        figure.values[i] = ParsePart(fields[i], (line ? kLineRoles : kCircleRoles)[i], text, figure.warnings, rounding);
    return figure;
}

int ParseInteger(const std::string& text) {
    std::string::size_type i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) throw UsageError(Quoted(text) + " is not an integer");
    // Checked by hand because strtol, called without an end pointer, would skip leading blanks and
    // ignore trailing characters.
    for (std::string::size_type j = i; j < text.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(text[j]))) throw UsageError(Quoted(text) + " is not an integer");
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // ERANGE covers values beyond long; the comparisons cover a long wider than int, where
    // 2147483648 fits the long but not a 32-bit int.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw UsageError(Quoted(text) + " is out of the range of int");
    return static_cast<int>(value);
}

}  // namespace zelexp
