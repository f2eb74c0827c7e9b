/*
 * Turns an Outcome into text, either the single line of a batch or the lines of the command line.
 * BatchLine and WriteLabelled branch in the same order: cross first, then the other answers given
 * once, then one field per kind. Cross has to come first because its outcome is also single, and
 * Single would print a sign that cross does not set. BatchLine leaves the newline to its caller,
 * while WriteLabelled ends its own lines.
 */
#include "Format.h"

#include <cmath>
#include <cstdio>

namespace zelexp {

namespace {

// One kind's result as the text of its field.
std::string Field(const Outcome& outcome, std::size_t kind, bool words) {
    const KindOutcome& k = outcome.kinds[kind];
    // Tested before the value fields are read, because a failed kind holds only defaults and its 0
    // would look like an answer.
    if (!k.evaluated) return "x";
    switch (outcome.verb) {
        case Verb::Compare:
        case Verb::Sign:
            return words ? FormatSignWord(k.sign) : std::to_string(static_cast<int>(k.sign));
        case Verb::Scale:
            return FormatRecord(k.record);
        case Verb::ToDouble:
        case Verb::Nearest:
            return FormatDouble(k.value);
        case Verb::Cross:
            break;  // answered once
    }
    return "?";
}

// A coordinate's exact record in the tool's operand syntax: a:b:c:lower, or
// the rational b/a.
std::string ExactRecord(const ZELExpCascade::Coordinate& c) {
    using ZELExpCascade::ToDecimal;
    // The value is b over a, so b is written first: a = 1 and b = 3 give 3/1. The denominator is
    // written even when it is 1, which keeps the text a rational operand.
    if (c.form == ZELExpCascade::CoordinateForm::Rational) return ToDecimal(c.b) + "/" + ToDecimal(c.a);
    return ToDecimal(c.a) + ":" + ToDecimal(c.b) + ":" + ToDecimal(c.c) + (c.lowerRoot ? ":lower" : ":upper");
}

void WriteCoordinate(const char* axis, const ZELExpCascade::Coordinate& c, std::ostream& out) {
    const auto line = [&](const char* label, const std::string& value) {
        char head[32];
        // The padding lines up the values: the longest label, "fits double", has 11 characters, so
        // one blank is left. Two blanks, the axis, a blank and 12 columns make 16 characters, well
        // within the buffer.
        std::snprintf(head, sizeof head, "  %s %-12s", axis, label);
        out << head << value << '\n';
    };
    line("exact", ExactRecord(c) + (c.exponent != 0 ? ", exponent " + std::to_string(c.exponent) : ""));
    line("fits double", c.fitsDouble ? "yes" : "no");
    // The rational form has no a:b:c record in doubles, so this line is left out for it.
    if (c.form == ZELExpCascade::CoordinateForm::Quadratic)
        line("record", FormatRecord(RecordImage{c.record.a, c.record.b, c.record.c, c.record.lowerRoot}));
    line("enclosure", FormatDouble(c.lo) + " " + FormatDouble(c.hi));
    line("nearest", FormatDouble(c.nearest));
}

void WriteCrossings(const ZELExpCascade::Crossings& crossings, std::ostream& out) {
    out << "status " << ZELExpCascade::CrossingStatusName(crossings.status) << '\n';
    // PointCount bounds the loop, so a status without points prints its status line alone.
    for (int i = 0; i < ZELExpCascade::PointCount(crossings.status); ++i) {
        const ZELExpCascade::CrossingPoint& p = crossings.points[i];
        out << "point " << i + 1;
        if (p.sigma == 0)
            out << " (tangent)\n";
        else
            out << " (sigma " << p.sigma << ")\n";
        WriteCoordinate("x", p.x, out);
        WriteCoordinate("y", p.y, out);
    }
}

std::string CrossingsLine(const ZELExpCascade::Crossings& crossings) {
    std::string line = ZELExpCascade::CrossingStatusName(crossings.status);
    for (int i = 0; i < ZELExpCascade::PointCount(crossings.status); ++i) {
        const ZELExpCascade::CrossingPoint& p = crossings.points[i];
        line += " | " + ExactRecord(p.x) + " " + ExactRecord(p.y) + " " + FormatDouble(p.x.nearest) + " " +
                FormatDouble(p.y.nearest);
    }
    return line;
}

}  // namespace

std::string FormatDouble(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";  // the same on every C library
    char buffer[64];
    // 17 significant digits are enough to read any double back unchanged. The longest results,
    // such as -2.2250738585072014e-308, have 24 characters and fit the buffer.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

std::string FormatRecord(const RecordImage& record) {
    return FormatDouble(record.a) + " " + FormatDouble(record.b) + " " + FormatDouble(record.c) +
           (record.lowerRoot ? " lower" : " upper");
}

std::string FormatSignWord(ZELExpSign_t sign) {
    if (sign == ZELExpSignUnknown) return "unknown";
    return std::to_string(static_cast<int>(sign));
}

namespace {

// The one answer of a command answered once, its sign as `sign` spells it.
std::string Single(const Outcome& outcome, std::string (*sign)(ZELExpSign_t)) {
    // nearest has no deciding stage, so its double stands alone. For compare and sign the function
    // passed in decides whether unknown appears as -2 or as a word.
    if (outcome.verb == Verb::Nearest) return FormatDouble(outcome.cascade.value);
    return sign(outcome.cascade.sign) + " " + outcome.stage;
}

std::string SignNumber(ZELExpSign_t sign) { return std::to_string(static_cast<int>(sign)); }

}  // namespace

std::string BatchLine(const Outcome& outcome) {
    if (outcome.verb == Verb::Cross) return CrossingsLine(outcome.crossings);
    if (!outcome.PerKind()) return Single(outcome, SignNumber);
    // A record contains blanks itself, so three of them separated by blanks would run together as
    // twelve words; the bar keeps them apart.
    const char* separator = outcome.verb == Verb::Scale ? " | " : " ";
    std::string line;
    for (std::size_t i = 0; i < kKindCount; ++i) {
        if (i > 0) line += separator;
        line += Field(outcome, i, false);
    }
    return line;
}

void WriteLabelled(const Outcome& outcome, std::ostream& out) {
    if (outcome.verb == Verb::Cross) {
        WriteCrossings(outcome.crossings, out);
        return;
    }
    if (!outcome.PerKind()) {
        out << Single(outcome, FormatSignWord) << '\n';
        return;
    }
    for (std::size_t i = 0; i < kKindCount; ++i) {
        char label[16];
        // Nine columns leave one blank after "interval", the longest label with 8 letters.
        std::snprintf(label, sizeof label, "%-9s", KindLabel(i));
        out << label << Field(outcome, i, true) << '\n';
    }
}

}  // namespace zelexp
