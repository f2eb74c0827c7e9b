// Two quadratic numbers, in the three kinds.
//
// The right record is decoded after the left one, so its record operation
// often relates it to the left: proportional, the same polynomial, equal
// vertices, a shared root, a coefficient a few ulps off. A control byte links
// the records (left to right, right to left, both), compares the left one with
// itself, and replaces either operand by its product with a decoded scalar
// (MultiplyByScalar with the scalar's true sign), whose coefficients are then
// computed values in each kind rather than doubles.
//
// Checks: the kinds agree (FuzzChecks.h), in both orders and against itself;
// where both records are plain and meet the preconditions, the exact kind
// agrees with the oracle; a linked pair answers from its flags alone.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ExactOracle.h"
#include "FuzzChecks.h"
#include "FuzzInput.h"

namespace {

using namespace zelexp_fuzz;
namespace oracle = zelexp_test::oracle;

struct Control {
    bool linkLeft;    // left.conjugate = &right
    bool linkRight;   // right.conjugate = &left
    bool self;        // also compare left with itself
    bool scaleLeft;   // left = s1 * left
    bool scaleRight;  // right = s2 * right
};

int FlagAnswer(bool leftLower, bool rightLower) {
    if (leftLower == rightLower) return ZELExpSignZero;
    return leftLower ? ZELExpSignNegative : ZELExpSignPositive;
}

ZELExpSign_t TrueSign(double s) {
    if (std::isnan(s)) return ZELExpSignUnknown;
    return static_cast<ZELExpSign_t>((s > 0) - (s < 0));
}

// The flag of an operand after its optional scaling: a negative scalar
// inverts it, a zero one gives the number 0, held as a lower root.
bool OperandFlag(bool lowerRoot, bool scale, double s) {
    const ZELExpSign_t sign = TrueSign(s);
    if (!scale || sign == ZELExpSignUnknown || sign == ZELExpSignPositive) return lowerRoot;
    return sign == ZELExpSignNegative ? !lowerRoot : true;
}

template <class T>
ZELExpQuadraticNumber<T> Operand(const std::vector<double>& v, int first, bool lowerRoot, bool scale, double s,
                                 double scalar) {
    auto x = MakeQuadratic<T>(v[first], v[first + 1], v[first + 2], lowerRoot);
    const ZELExpSign_t sign = TrueSign(s);
    if (!scale || sign == ZELExpSignUnknown) return x;
    return MultiplyByScalar(x, T(scalar), sign);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Decoder in(data, size, false);
    const QuadraticInput left = in.Record();
    const QuadraticInput right = in.Record();
    const std::uint8_t bits = in.Byte();
    const Control control{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
    const double s1 = control.scaleLeft ? in.Value() : 1.0;
    const double s2 = control.scaleRight ? in.Value() : 1.0;
    const std::vector<double> values = {left.a, left.b, left.c, right.a, right.b, right.c, s1, s2};

    // The scaling signs come from the decoded scalars, so that every kind (and
    // the exact kind on finite replacements) scales with the same sign.
    const auto compare = [&](auto kind, const std::vector<double>& v, int order) -> int {
        using T = typename decltype(kind)::Type;
        auto x = Operand<T>(v, 0, left.lowerRoot, control.scaleLeft, s1, v[6]);
        auto y = Operand<T>(v, 3, right.lowerRoot, control.scaleRight, s2, v[7]);
        if (control.linkLeft) x.conjugate = &y;
        if (control.linkRight) y.conjugate = &x;
        if (order == 0) return ZELExpCompareNumbers(x, y);
        if (order == 1) return ZELExpCompareNumbers(y, x);
        return ZELExpCompareNumbers(x, x);
    };
    const Answers forward = RunInEveryKind("quadratic pair", values,
                                           [&](auto kind, const std::vector<double>& v) { return compare(kind, v, 0); });
    const Answers backward = RunInEveryKind("quadratic pair, exchanged", values,
                                            [&](auto kind, const std::vector<double>& v) { return compare(kind, v, 1); });
    if (control.self) {
        const Answers self = RunInEveryKind("quadratic against itself", values,
                                            [&](auto kind, const std::vector<double>& v) { return compare(kind, v, 2); });
        // A number within the preconditions equals itself; so does its product
        // with a non-zero scalar of the right sign (a kept, D times s^2).
        const bool scaledValid = !control.scaleLeft || (s1 != 0 && std::isfinite(s1));
        if (self.exactRan && scaledValid && oracle::SatisfiesPreconditions(left))
            CheckOracle("quadratic against itself", self.exact, 0, zelexp_test::Describe(left));
    }

    const std::string operands = zelexp_test::Describe(left) + " " + zelexp_test::Describe(right) + " scalars " +
                                 DescribeValues({s1, s2}) + " control " + std::to_string(bits & 31);
    // A link answers from the flags of the linked operands, whatever their
    // coefficients.
    const bool leftFlag = OperandFlag(left.lowerRoot, control.scaleLeft, s1);
    const bool rightFlag = OperandFlag(right.lowerRoot, control.scaleRight, s2);
    if (control.linkLeft && forward.exactRan)
        CheckOracle("linked pair", forward.exact, FlagAnswer(leftFlag, rightFlag), operands);
    if (control.linkRight && backward.exactRan)
        CheckOracle("linked pair, exchanged", backward.exact, FlagAnswer(rightFlag, leftFlag), operands);

    if (!forward.exactRan || control.scaleLeft || control.scaleRight) return 0;
    if (!oracle::SatisfiesPreconditions(left) || !oracle::SatisfiesPreconditions(right)) return 0;
    // Plain records within the preconditions; a link between them is a true
    // one only when both hold the same polynomial.
    const bool samePolynomial = left.a == right.a && left.b == right.b && left.c == right.c;
    if (!control.linkLeft || samePolynomial)
        CheckOracle("quadratic pair", forward.exact, oracle::SignOfQuadraticDifference(left, right), operands);
    if (!control.linkRight || samePolynomial)
        CheckOracle("quadratic pair, exchanged", backward.exact, oracle::SignOfQuadraticDifference(right, left),
                    operands);
    return 0;
}
