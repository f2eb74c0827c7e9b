// Rational numbers against rational numbers and against scalars, in the three
// arithmetic kinds: one table of cases with the answer each kind must give,
// the filtered kind's figures for the cross differences, and the steps of the
// comparisons (which signs they ask, which products they form, which branch
// a denominator's sign selects) seen through the instrumented kind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoggedKind.h"
#include "PropertyHarness.h"
#include "RecordingDynamic.h"
#include "ZELExpQuadraticNumber.h"
#include "compare/CompareRational.h"

// The calls over the three real kinds go to the module's exported
// instantiations, not to copies made here from the template definitions that
// this file includes for the instrumented kinds.
extern template const ZELExpSign_t ZELExpCompareNumbers<ZELExpDynamic>(const ZELExpRationalNumber<ZELExpDynamic>&,
                                                                        const ZELExpRationalNumber<ZELExpDynamic>&);
extern template const ZELExpSign_t ZELExpCompareNumbers<ZELExpDynamic>(const ZELExpRationalNumber<ZELExpDynamic>&,
                                                                        const ZELExpDynamic&);
extern template const ZELExpSign_t ZELExpCompareNumbers<ZELExpInterval>(
    const ZELExpRationalNumber<ZELExpInterval>&, const ZELExpRationalNumber<ZELExpInterval>&);
extern template const ZELExpSign_t ZELExpCompareNumbers<ZELExpInterval>(const ZELExpRationalNumber<ZELExpInterval>&,
                                                                         const ZELExpInterval&);
extern template const ZELExpSign_t ZELExpCompareNumbers<ZELExpFloatRingExtensionTS>(
    const ZELExpRationalNumber<ZELExpFloatRingExtensionTS>&, const ZELExpRationalNumber<ZELExpFloatRingExtensionTS>&);
extern template const ZELExpSign_t ZELExpCompareNumbers<ZELExpFloatRingExtensionTS>(
    const ZELExpRationalNumber<ZELExpFloatRingExtensionTS>&, const ZELExpFloatRingExtensionTS&);

namespace {

using Exact = ZELExpFloatRingExtensionTS;
using zelexp_test::DynamicFigures;
using zelexp_test::LoggedKind;
using zelexp_test::RecordingDynamic;
using zelexp_test::SignText;

constexpr int U = ZELExpSignUnknown;
constexpr int kNoExactCase = 99;  // the exact kind has no undecided values

// A field of an operand: a double, or a value whose sign the kind cannot
// decide (only the inexact kinds have such values).
struct Field {
    double v;
    bool undecided = false;
};
constexpr Field Undecided() { return Field{0.0, true}; }

// A value of value 0 and magnitude 1 (bound 2^-52), and an interval around 0.
ZELExpDynamic MakeDynamic(const Field& f) { return f.undecided ? ZELExpDynamic(0.0, 1.0, 0) : ZELExpDynamic(f.v); }
ZELExpInterval MakeInterval(const Field& f) { return f.undecided ? ZELExpInterval(-0.5, 2.0) : ZELExpInterval(f.v); }

template <class T>
T Make(const Field& f);
template <>
ZELExpDynamic Make<ZELExpDynamic>(const Field& f) { return MakeDynamic(f); }
template <>
ZELExpInterval Make<ZELExpInterval>(const Field& f) { return MakeInterval(f); }
template <>
Exact Make<Exact>(const Field& f) { return Exact(f.v); }

struct RationalCase {
    const char* name;
    Field n1, d1;
    bool againstScalar;
    Field n2, d2;  // n2 is the scalar when againstScalar
    int dynamic, interval, exact;
};

// Expected answers for the interval kind follow from its semantics: the
// operands are point intervals, and a product or difference of two points
// whose exact result is a double stays that point (the ends are only moved
// outward when the rounded result is inexact). So every case below whose
// cross products and differences are small integers is decided exactly as in
// the exact kind, 0 included, where the filtered kind's bound stays above 0.
// Only the 0.1 and 0.3 case rounds: its cross difference becomes an interval
// with one end exactly 0, and is undecided. A denominator straddling 0 is
// undecided, and then so is the comparison.
const RationalCase kCases[] = {
    {"1/2 vs 2/4", {1}, {2}, false, {2}, {4}, U, 0, 0},
    {"1/(-2) vs 1/2", {1}, {-2}, false, {1}, {2}, -1, -1, -1},
    {"(-1)/(-2) vs 1/3", {-1}, {-2}, false, {1}, {3}, +1, +1, +1},
    {"2/(-3) vs (-2)/3", {2}, {-3}, false, {-2}, {3}, U, 0, 0},
    {"1/3 vs 0.1/0.3", {1}, {3}, false, {0.1}, {0.3}, U, U, -1},
    {"5/3 vs 1/2", {5}, {3}, false, {1}, {2}, +1, +1, +1},
    {"1/(-2) vs scalar 0", {1}, {-2}, true, {0}, {}, -1, -1, -1},
    {"1/(-2) vs scalar -1", {1}, {-2}, true, {-1}, {}, +1, +1, +1},
    {"3/1 vs scalar 3", {3}, {1}, true, {3}, {}, U, 0, 0},
    {"(-7)/2 vs scalar -3", {-7}, {2}, true, {-3}, {}, -1, -1, -1},
    {"0/1 vs scalar 0", {0}, {1}, true, {0}, {}, 0, 0, 0},
    {"undecided left denominator", {1}, Undecided(), false, {1}, {2}, U, U, kNoExactCase},
    {"undecided right denominator", {1}, {2}, false, {1}, Undecided(), U, U, kNoExactCase},
    {"both denominators undecided", {1}, Undecided(), false, {1}, Undecided(), U, U, kNoExactCase},
    {"undecided denominator vs scalar", {1}, Undecided(), true, {5}, {}, U, U, kNoExactCase},
    // Zero denominators: the product of signs makes a decided cross
    // difference 0; against a scalar the second branch gives den*s - num.
    {"1/0 vs 1/2", {1}, {0}, false, {1}, {2}, 0, 0, 0},
    {"1/2 vs 1/0", {1}, {2}, false, {1}, {0}, 0, 0, 0},
    {"0/0 vs 1/2", {0}, {0}, false, {1}, {2}, 0, 0, 0},
    {"1/0 vs 1/3", {1}, {0}, false, {1}, {3}, 0, 0, 0},
    {"1/0 vs scalar 5", {1}, {0}, true, {5}, {}, -1, -1, -1},
    {"(-1)/0 vs scalar 5", {-1}, {0}, true, {5}, {}, +1, +1, +1},
    {"1/0 vs scalar 0", {1}, {0}, true, {0}, {}, -1, -1, -1},
};

template <class T>
int Compare(const RationalCase& c) {
    const ZELExpRationalNumber<T> left(Make<T>(c.n1), Make<T>(c.d1));
    if (c.againstScalar) return ZELExpCompareNumbers(left, Make<T>(c.n2));
    const ZELExpRationalNumber<T> right(Make<T>(c.n2), Make<T>(c.d2));
    return ZELExpCompareNumbers(left, right);
}

TEST(RationalComparison, TableInEveryKind) {
    for (const RationalCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SignText(Compare<ZELExpDynamic>(c)), SignText(c.dynamic)) << "filtered kind";
        EXPECT_EQ(SignText(Compare<ZELExpInterval>(c)), SignText(c.interval)) << "interval kind";
        if (c.exact != kNoExactCase) {
            EXPECT_EQ(SignText(Compare<Exact>(c)), SignText(c.exact)) << "exact kind";
        }
    }
}

// The same comparisons instantiated over the recording filtered kind give the
// same answers and show the figures of every quantity whose sign they asked.
struct FiguresCase {
    const char* name;
    double n1, d1;
    bool againstScalar;
    double n2, d2;
    std::vector<DynamicFigures> signed_;  // in the order asked
    int result;
};

TEST(RationalComparison, FilteredKindFigures) {
    const FiguresCase cases[] = {
        // den1, den2, then the cross difference 1*4 - 2*2
        {"1/2 vs 2/4", 1, 2, false, 2, 4, {{2, 2, 0}, {4, 4, 0}, {0, 8, 2}}, U},
        {"1/(-2) vs 1/2", 1, -2, false, 1, 2, {{-2, 2, 0}, {2, 2, 0}, {4, 4, 2}}, -1},
        {"(-1)/(-2) vs 1/3", -1, -2, false, 1, 3, {{-2, 2, 0}, {3, 3, 0}, {-1, 5, 2}}, +1},
        {"1/0 vs 1/2", 1, 0, false, 1, 2, {{0, 0, 0}, {2, 2, 0}, {2, 2, 2}}, 0},
        // den, then num - den*s (den > 0) or den*s - num (otherwise)
        {"3/1 vs 3", 3, 1, true, 3, 0, {{1, 1, 0}, {0, 6, 2}}, U},
        {"1/(-2) vs 0", 1, -2, true, 0, 0, {{-2, 2, 0}, {-1, 1, 2}}, -1},
        {"1/0 vs 5", 1, 0, true, 5, 0, {{0, 0, 0}, {-1, 1, 2}}, -1},
        {"(-7)/2 vs -3", -7, 2, true, -3, 0, {{2, 2, 0}, {-1, 13, 2}}, -1},
    };
    for (const FiguresCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDynamic::Reset();
        const ZELExpRationalNumber<RecordingDynamic> left(c.n1, c.d1);
        int result;
        if (c.againstScalar) {
            result = ZELExpCompareNumbers(left, RecordingDynamic(c.n2));
            EXPECT_EQ(result, ZELExpCompareNumbers(ZELExpRationalNumber<ZELExpDynamic>(c.n1, c.d1),
                                                   ZELExpDynamic(c.n2)));
        } else {
            result = ZELExpCompareNumbers(left, ZELExpRationalNumber<RecordingDynamic>(c.n2, c.d2));
            EXPECT_EQ(result, ZELExpCompareNumbers(ZELExpRationalNumber<ZELExpDynamic>(c.n1, c.d1),
                                                   ZELExpRationalNumber<ZELExpDynamic>(c.n2, c.d2)));
        }
        EXPECT_EQ(SignText(result), SignText(c.result));
        const std::vector<ZELExpDynamic>& seen = RecordingDynamic::Signed();
        ASSERT_EQ(seen.size(), c.signed_.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].value, c.signed_[i].value) << "sign test " << i;
            EXPECT_EQ(seen[i].magnitude, c.signed_[i].magnitude) << "sign test " << i;
            EXPECT_EQ(seen[i].index, c.signed_[i].index) << "sign test " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// The steps, through the instrumented kind: its labels spell the grouping and
// operand order of every quantity, and its log shows what is formed, asked and
// destroyed.

using zelexp_test::LoggedEvents;

ZELExpRationalNumber<LoggedKind> LoggedRational(double n, double d, const std::string& index) {
    return ZELExpRationalNumber<LoggedKind>(LoggedKind(n, "num" + index), LoggedKind(d, "den" + index));
}

TEST(RationalComparisonSteps, RationalAgainstRational) {
    const auto left = LoggedRational(1, -2, "1");
    const auto right = LoggedRational(1, 3, "2");
    LoggedKind::Reset();
    const long live = LoggedKind::TheLog().live;
    EXPECT_EQ(ZELExpCompareNumbers(left, right), ZELExpSignNegative);
    EXPECT_EQ(LoggedEvents("sign "),
              (std::vector<std::string>{"den1", "den2", "((num1*den2)-(num2*den1))"}));
    // The difference is destroyed first, then the products in reverse order.
    const std::vector<std::string> destroyed = LoggedEvents("del ");
    ASSERT_EQ(destroyed.size(), 3u);
    EXPECT_EQ(destroyed[0], "((num1*den2)-(num2*den1))");
    const std::vector<std::string> created = LoggedEvents("new ");
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(destroyed[1], created[1]);
    EXPECT_EQ(destroyed[2], created[0]);
    EXPECT_EQ(LoggedKind::TheLog().live, live);
}

TEST(RationalComparisonSteps, UndecidedDenominatorFormsNoProduct) {
    for (const char* undecided : {"den1", "den2"}) {
        SCOPED_TRACE(undecided);
        const auto left = LoggedRational(1, 2, "1");
        const auto right = LoggedRational(1, 3, "2");
        LoggedKind::Reset();
        LoggedKind::TheLog().unknownLabels.insert(undecided);
        EXPECT_EQ(ZELExpCompareNumbers(left, right), ZELExpSignUnknown);
        // Both denominators' signs are asked, whichever is undecided.
        EXPECT_EQ(LoggedEvents("sign "), (std::vector<std::string>{"den1", "den2"}));
        EXPECT_TRUE(LoggedEvents("new ").empty());
    }
    const auto left = LoggedRational(1, 2, "1");
    const LoggedKind s(5, "s");
    LoggedKind::Reset();
    LoggedKind::TheLog().unknownLabels.insert("den1");
    EXPECT_EQ(ZELExpCompareNumbers(left, s), ZELExpSignUnknown);
    EXPECT_EQ(LoggedEvents("sign "), (std::vector<std::string>{"den1"}));
    EXPECT_TRUE(LoggedEvents("new ").empty());
}

TEST(RationalComparisonSteps, UndecidedCrossDifferenceIsUnknown) {
    const auto left = LoggedRational(1, 2, "1");
    const auto right = LoggedRational(1, 3, "2");
    LoggedKind::Reset();
    LoggedKind::TheLog().unknownLabels.insert("((num1*den2)-(num2*den1))");
    EXPECT_EQ(ZELExpCompareNumbers(left, right), ZELExpSignUnknown);
    const LoggedKind s(5, "s");
    LoggedKind::Reset();
    LoggedKind::TheLog().unknownLabels.insert("(num1-(den1*s))");
    EXPECT_EQ(ZELExpCompareNumbers(left, s), ZELExpSignUnknown);
}

TEST(RationalComparisonSteps, OnlyAPositiveDenominatorTakesTheFirstBranch) {
    struct Case {
        double n, d, s;
        const char* difference;  // the label whose sign is the answer
        int result;
    };
    const Case cases[] = {
        {1, 2, 0, "(num1-(den1*s))", +1},
        {1, -2, 0, "((den1*s)-num1)", -1},
        {1, 0, 5, "((den1*s)-num1)", -1},
        {-1, 0, 5, "((den1*s)-num1)", +1},
        {3, 1, 3, "(num1-(den1*s))", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difference + std::string(" for den ") + std::to_string(c.d));
        const auto left = LoggedRational(c.n, c.d, "1");
        const LoggedKind s(c.s, "s");
        LoggedKind::Reset();
        EXPECT_EQ(ZELExpCompareNumbers(left, s), c.result);
        EXPECT_EQ(LoggedEvents("sign "), (std::vector<std::string>{"den1", c.difference}));
        EXPECT_EQ(LoggedEvents("new "), (std::vector<std::string>{"(den1*s)", c.difference}));
    }
}

}  // namespace
