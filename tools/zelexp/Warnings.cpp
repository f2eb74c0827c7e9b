/*
 * Collects advice about a command that was read correctly but may not mean what its writer
 * expects. Warnings already attached to the operands and figures come first, followed by checks of
 * the figures, the quadratic records, the conjugate link and the scale sign. Polynomial tests use
 * exact arithmetic, so a rounded product cannot turn a zero into a small non-zero value or the
 * reverse. Nothing here changes the command or stops it.
 */
#include "Warnings.h"

#include <cmath>
#include <variant>

#include <ZELExpQuadraticNumber.h>

namespace zelexp {

namespace {

using Exact = ZELExpFloatRingExtensionTS;

bool IsFinite(const QuadraticOperand& q) { return std::isfinite(q.a) && std::isfinite(q.b) && std::isfinite(q.c); }

// The exact sign of x*y - z*w.
ZELExpSign_t CrossSign(double x, double y, double z, double w) {
    // The inputs are doubles but the products and their difference are exact. Callers pass finite
    // values.
    return (Exact(x) * Exact(y) - Exact(z) * Exact(w)).Sign();
}

void CheckRecord(const Operand& operand, std::vector<std::string>& warnings) {
    const QuadraticOperand& q = std::get<QuadraticOperand>(operand.value);
    // Infinities and NaN have no exact products to compare, so such a record gets no warning here.
    if (!IsFinite(q)) return;
    const std::string name = Quoted(operand.text);
    if (!(q.a > 0))
        warnings.push_back(name + " has a <= 0: the comparisons assume a > 0, so that the lower flag names the "
                                  "lesser root");
    // For 1:2:3 this is 4 - 3 = 1, two real roots and no warning; for 1:1:1 it is 0, a double
    // root.
    const ZELExpSign_t discriminant = CrossSign(q.b, q.b, q.a, q.c);
    if (discriminant == ZELExpSignNegative)
        warnings.push_back(name + " has b^2 - a*c < 0: its polynomial has no real root");
    else if (discriminant == ZELExpSignZero)
        warnings.push_back(name + " has b^2 - a*c = 0: a double root, outside the comparisons' contract");
}

// The link says that the right record holds the other root of the left
// record's polynomial: the same coefficients up to a factor, the other flag.
void CheckLink(const Operand& left, const Operand& right, std::vector<std::string>& warnings) {
    const QuadraticOperand& l = std::get<QuadraticOperand>(left.value);
    const QuadraticOperand& r = std::get<QuadraticOperand>(right.value);
    if (!IsFinite(l) || !IsFinite(r)) return;
    // All three pairs are tested, without dividing, so zero coefficients need no special case.
    // 1:2:3 and 2:4:6 pass; if both a are 0, the first two tests give 0 and the third decides.
    const bool proportional = CrossSign(l.a, r.b, r.a, l.b) == ZELExpSignZero &&
                              CrossSign(l.a, r.c, r.a, l.c) == ZELExpSignZero &&
                              CrossSign(l.b, r.c, r.b, l.c) == ZELExpSignZero;
    const std::string link = "the conjugate link from " + Quoted(left.text) + " to " + Quoted(right.text);
    if (!proportional)
        warnings.push_back(link + " joins records of different polynomials; the answer comes from the root flags "
                                  "alone");
    else if (l.lowerRoot == r.lowerRoot)
        warnings.push_back(link + " joins two " + (l.lowerRoot ? "lower" : "upper") +
                           " roots; a conjugate is the other root, and the answer comes from the flags alone");
}

const char* SignWord(int sign) { return sign > 0 ? "positive" : sign < 0 ? "negative" : "zero"; }

// The library trusts SIGN and never compares S with zero.
void CheckScaleSign(const Operand& scalar, int signArgument, std::vector<std::string>& warnings) {
    const double s = std::get<double>(scalar.value);
    // A NaN has no sign to contradict, and an unknown sign makes no claim.
    if (std::isnan(s) || signArgument == ZELExpSignUnknown) return;
    // Negative zero counts as zero, since both comparisons fail for it.
    const int actual = s > 0 ? 1 : s < 0 ? -1 : 0;
    const bool isSign = signArgument >= -1 && signArgument <= 1;
    const int read = isSign ? signArgument : 0;  // the library reads any other value as zero
    // An invalid SIGN passes silently when its reading is right: SIGN 5 with S = 0 gives no
    // warning, while SIGN 5 with S = 2 does.
    if (read == actual) return;
    const std::string sign = "SIGN " + std::to_string(signArgument);
    const std::string s_is = "S = " + Quoted(scalar.text) + " is " + SignWord(actual);
    const char* consequence = ": the library trusts SIGN, and the record printed is not that of S*Q";
    if (isSign)
        warnings.push_back(sign + " contradicts S: " + s_is + consequence);
    else
        warnings.push_back(sign + " is not -2, -1, 0 or 1, so the library reads it as zero, but " + s_is +
                           consequence);
}

// cross answers bad-input for these; the warning says which figure is meant.
void CheckFigure(const FigureOperand& figure, std::vector<std::string>& warnings) {
    const double* v = figure.values;
    // A squared radius of 0 gets no warning, and neither does NaN, because the comparison is
    // false.
    if (!figure.line && v[2] < 0)
        warnings.push_back(Quoted(figure.text) + " has a negative squared radius: no circle");
    if (figure.line && v[0] == 0 && v[1] == 0)
        warnings.push_back(Quoted(figure.text) + " has p = q = 0: no line");
}

}  // namespace

std::vector<std::string> Warnings(const Command& command) {
    std::vector<std::string> warnings;
    for (const Operand& operand : command.operands)
        warnings.insert(warnings.end(), operand.warnings.begin(), operand.warnings.end());
    for (const FigureOperand& figure : command.figures)
        warnings.insert(warnings.end(), figure.warnings.begin(), figure.warnings.end());
    for (const FigureOperand& figure : command.figures) CheckFigure(figure, warnings);
    // The kind is tested first because CheckRecord's std::get throws on another alternative.
    for (const Operand& operand : command.operands)
        if (KindOf(operand) == OperandKind::Quadratic) CheckRecord(operand, warnings);
    // Relies on a linked comparison having two quadratic operands; CheckLink reads both as such
    // without testing their kind.
    if (command.verb == Verb::Compare && command.linked)
        CheckLink(command.operands[0], command.operands[1], warnings);
    // The second operand of a scale command must be the scalar S, since CheckScaleSign takes a
    // double from it.
    if (command.verb == Verb::Scale) CheckScaleSign(command.operands[1], command.signArgument, warnings);
    return warnings;
}

}  // namespace zelexp
