// Rational numbers against rational numbers and against scalars, in the three
// kinds, on decoded doubles of any bit pattern.
//
// Each input holds up to four actions; the selector byte of an action picks
// the predicate. Checks: the kinds agree (FuzzChecks.h); the exact kind
// agrees with the oracle for non-zero denominators, and follows the stated
// conventions for a zero one (a rational pair with a zero denominator
// compares as 0; n/0 against s is compared as 0*s against n).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ExactOracle.h"
#include "FuzzChecks.h"
#include "FuzzInput.h"

namespace {

using namespace zelexp_fuzz;
namespace oracle = zelexp_test::oracle;

int SignOf(double v) { return (v > 0) - (v < 0); }

void RationalPair(Decoder& in) {
    const RationalInput left = in.Rational();
    const RationalInput right = in.Rational();
    const std::vector<double> values = {left.numerator, left.denominator, right.numerator, right.denominator};
    for (const double v : values) CheckExactConstruction(v);
    const std::string operands = zelexp_test::Describe(left) + " " + zelexp_test::Describe(right);

    const auto compare = [](auto kind, const std::vector<double>& v, bool swap) -> int {
        using T = typename decltype(kind)::Type;
        const auto x = MakeRational<T>(v[0], v[1]);
        const auto y = MakeRational<T>(v[2], v[3]);
        return swap ? ZELExpCompareNumbers(y, x) : ZELExpCompareNumbers(x, y);
    };
    const Answers forward = RunInEveryKind("rational against rational", values,
                                           [&](auto kind, const std::vector<double>& v) { return compare(kind, v, false); });
    const Answers backward = RunInEveryKind("rational against rational, exchanged", values,
                                            [&](auto kind, const std::vector<double>& v) { return compare(kind, v, true); });
    // The same object on both sides.
    RunInEveryKind("rational against itself", values, [](auto kind, const std::vector<double>& v) -> int {
        using T = typename decltype(kind)::Type;
        const auto x = MakeRational<T>(v[0], v[1]);
        return ZELExpCompareNumbers(x, x);
    });
    if (!forward.exactRan) return;
    if (left.denominator == 0 || right.denominator == 0) {
        CheckOracle("rational pair with a zero denominator", forward.exact, 0, operands);
        CheckOracle("rational pair with a zero denominator, exchanged", backward.exact, 0, operands);
        return;
    }
    CheckOracle("rational against rational", forward.exact, oracle::SignOfRationalDifference(left, right), operands);
    CheckOracle("rational against rational, exchanged", backward.exact, oracle::SignOfRationalDifference(right, left),
                operands);
}

void RationalScalar(Decoder& in) {
    const RationalInput r = in.Rational();
    const double s = in.Value();
    const std::vector<double> values = {r.numerator, r.denominator, s};
    for (const double v : values) CheckExactConstruction(v);
    const std::string operands = zelexp_test::Describe(r) + " " + zelexp_test::Hex(s);

    const Answers answers =
        RunInEveryKind("rational against scalar", values, [](auto kind, const std::vector<double>& v) -> int {
            using T = typename decltype(kind)::Type;
            const auto x = MakeRational<T>(v[0], v[1]);
            return ZELExpCompareNumbers(x, T(v[2]));
        });
    if (!answers.exactRan) return;
    if (r.denominator == 0) {
        CheckOracle("rational with a zero denominator against scalar", answers.exact, -SignOf(r.numerator), operands);
        return;
    }
    CheckOracle("rational against scalar", answers.exact, oracle::SignOfRationalMinusScalar(r, s), operands);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The module marker is exported too: 1, nothing else.
    if (VORTANE_PLIM2_INTERNAL_ZELExpQuadraticNumber() != 1) Fail("the module marker did not return 1", "");
    Decoder in(data, size, false);
    for (int action = 0; action < 4 && !in.Exhausted(); ++action) {
        if ((in.Byte() & 1) == 0) {
            RationalPair(in);
        } else {
            RationalScalar(in);
        }
    }
    return 0;
}
