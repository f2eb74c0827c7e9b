// A quadratic number against a scalar, against a rational number, and its
// sign: the table of x^2 - 4x + 3 in the three kinds with the values of V(s)
// and P(s), the filtered kind's figures, every cell of the decision table
// (which quantities are formed, in which order, and when they are released)
// seen through the instrumented kind, SignOf, and the rational comparison.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "LoggedKind.h"
#include "PropertyHarness.h"
#include "RecordingDynamic.h"
#include "ZELExpQuadraticNumber.h"
#include "compare/CompareQuadraticScalar.h"

// The calls over the three real kinds go to the module's exported
// instantiations, not to copies made here from the template definitions that
// this file includes for the instrumented kinds.
#define ZELEXP_EXTERN_SCALAR_PREDICATES(T)                                                                    \
    extern template const ZELExpSign_t ZELExpCompareNumbers<T>(const ZELExpQuadraticNumber<T>&, const T&);   \
    extern template const ZELExpSign_t ZELExpCompareNumbers<T>(const ZELExpQuadraticNumber<T>&,              \
                                                                const ZELExpRationalNumber<T>&);              \
    extern template ZELExpSign_t SignOf<T>(const ZELExpQuadraticNumber<T>&);                                  \
    extern template ZELExpQuadraticNumber<T> MultiplyByScalar<T>(const ZELExpQuadraticNumber<T>&, const T&,  \
                                                                 ZELExpSign_t);
ZELEXP_EXTERN_SCALAR_PREDICATES(ZELExpDynamic)
ZELEXP_EXTERN_SCALAR_PREDICATES(ZELExpInterval)
ZELEXP_EXTERN_SCALAR_PREDICATES(ZELExpFloatRingExtensionTS)
#undef ZELEXP_EXTERN_SCALAR_PREDICATES

namespace {

using Exact = ZELExpFloatRingExtensionTS;
using zelexp_test::LoggedEvents;
using zelexp_test::LoggedKind;
using zelexp_test::RecordingDynamic;
using zelexp_test::SignText;

constexpr int U = ZELExpSignUnknown;
constexpr double kNotFormed = std::numeric_limits<double>::quiet_NaN();

// The labels of the instrumented kind for q = (a, b, c) against s.
const std::string kV = "((a*s)-b)";
const std::string kP = "((((a*s)-(2*b))*s)+c)";

template <class T>
ZELExpQuadraticNumber<T> Q(double a, double b, double c, bool lowerRoot) {
    return ZELExpQuadraticNumber<T>(T(a), T(b), T(c), lowerRoot);
}

// ---------------------------------------------------------------------------
// x^2 - 4x + 3 = (x - 1)(x - 3): a = 1, b = 2, c = 3, vertex 2.

struct TableRow {
    bool lowerRoot;
    double s;
    double v;  // V(s)
    double p;  // P(s), or kNotFormed
    int exact;
    int interval;  // every operation on these small dyadic values is exact, so
                   // the point intervals stay points and decide like the exact kind
    int dynamic;   // the filtered kind: undecided where a value 0 has a bound > 0
};

const TableRow kTable[] = {
    {true, 0, -2, 3, +1, +1, +1},
    {true, 1, -1, 0, 0, 0, U},
    {true, 1.5, -0.5, -0.75, -1, -1, -1},
    {true, 2, 0, kNotFormed, -1, -1, -1},
    {true, 5, 3, kNotFormed, -1, -1, -1},
    {false, 0, -2, kNotFormed, +1, +1, +1},
    {false, 2, 0, kNotFormed, +1, +1, +1},
    {false, 2.5, 0.5, -0.75, +1, +1, +1},
    {false, 3, 1, 0, 0, 0, U},
    {false, 4, 2, 3, -1, -1, -1},
};

std::string RowName(const TableRow& r) {
    return std::string(r.lowerRoot ? "lower" : "upper") + " root against " + std::to_string(r.s);
}

TEST(QuadraticScalarTable, ExactValuesOfVAndP) {
    for (const TableRow& r : kTable) {
        SCOPED_TRACE(RowName(r));
        const auto q = Q<Exact>(1, 2, 3, r.lowerRoot);
        const Exact s(r.s);
        EXPECT_EQ((VertexTest(q, s) - Exact(r.v)).Sign(), ZELExpSignZero) << VertexTest(q, s).NearestDouble();
        if (!std::isnan(r.p)) {
            EXPECT_EQ((PolynomialValue(q, s) - Exact(r.p)).Sign(), ZELExpSignZero)
                << PolynomialValue(q, s).NearestDouble();
        }
    }
}

TEST(QuadraticScalarTable, ResultsInEveryKind) {
    for (const TableRow& r : kTable) {
        SCOPED_TRACE(RowName(r));
        EXPECT_EQ(SignText(ZELExpCompareNumbers(Q<Exact>(1, 2, 3, r.lowerRoot), Exact(r.s))), SignText(r.exact));
        EXPECT_EQ(SignText(ZELExpCompareNumbers(Q<ZELExpInterval>(1, 2, 3, r.lowerRoot), ZELExpInterval(r.s))),
                  SignText(r.interval));
        EXPECT_EQ(SignText(ZELExpCompareNumbers(Q<ZELExpDynamic>(1, 2, 3, r.lowerRoot), ZELExpDynamic(r.s))),
                  SignText(r.dynamic));
    }
}

// P(s) is formed exactly in the rows that name it, after V(s) has been
// released, and everything formed is released by the end.
TEST(QuadraticScalarTable, PolynomialFormedOnlyWhereNeeded) {
    for (const TableRow& r : kTable) {
        SCOPED_TRACE(RowName(r));
        const auto q = zelexp_test::LoggedQuadratic(1, 2, 3, "", r.lowerRoot);
        const LoggedKind s(r.s, "s");
        LoggedKind::Reset();
        const long live = LoggedKind::TheLog().live;
        EXPECT_EQ(SignText(ZELExpCompareNumbers(q, s)), SignText(r.exact));
        const bool formed = !std::isnan(r.p);
        std::vector<std::string> asked = {kV};
        if (formed) asked.push_back(kP);
        EXPECT_EQ(LoggedEvents("sign "), asked);
        const std::vector<std::string> created = LoggedEvents("new ");
        EXPECT_EQ(created.size(), formed ? 8u : 2u);
        EXPECT_EQ(LoggedKind::TheLog().live, live);
    }
}

// One row in full: every value created, asked and released, in order.
TEST(QuadraticScalarTable, OrderOfFormingAndReleasing) {
    const auto q = zelexp_test::LoggedQuadratic(1, 2, 3, "", true);
    const LoggedKind s(1.5, "s");
    LoggedKind::Reset();
    EXPECT_EQ(ZELExpCompareNumbers(q, s), ZELExpSignNegative);
    const std::vector<std::string> expected = {
        // V(s): t = a*s, V = t - b, t released, V's sign, V released
        "new (a*s)", "new ((a*s)-b)", "del (a*s)", "sign ((a*s)-b)", "del ((a*s)-b)",
        // P(s): 2, 2*b, a*s, their difference, times s, plus c
        "new 2", "new (2*b)", "new (a*s)", "new ((a*s)-(2*b))", "new (((a*s)-(2*b))*s)", "new " + kP,
        // the intermediates in reverse order, then P once its sign is known
        "del (((a*s)-(2*b))*s)", "del ((a*s)-(2*b))", "del (a*s)", "del (2*b)", "del 2", "sign " + kP,
        "del " + kP};
    EXPECT_EQ(LoggedKind::TheLog().events, expected);
}

// ---------------------------------------------------------------------------
// Every cell of the decision table, with chosen signs made undecided.

struct CellCase {
    bool lowerRoot;
    double s;
    bool vUnknown;
    bool pUnknown;
    int result;
    bool pFormed;
};

TEST(QuadraticScalarDecision, EveryCell) {
    // With q = (1, 2, 3): sV is the sign of s - 2, sP is -1 for s = 1.5 and 2.5,
    // 0 for s = 1 and 3, +1 for s = 0 and 4.
    const CellCase cases[] = {
        // sV = +1
        {true, 2.5, false, false, -1, false},
        {true, 4, false, false, -1, false},
        {false, 2.5, false, false, +1, true},
        {false, 3, false, false, 0, true},
        {false, 4, false, false, -1, true},
        {false, 2.5, false, true, U, true},
        // sV = -1
        {false, 1.5, false, false, +1, false},
        {false, 0, false, false, +1, false},
        {true, 1.5, false, false, -1, true},
        {true, 1, false, false, 0, true},
        {true, 0, false, false, +1, true},
        {true, 1.5, false, true, U, true},
        // sV = 0
        {true, 2, false, false, -1, false},
        {false, 2, false, false, +1, false},
        // sV undecided: only a certain sP = -1 decides
        {true, 1.5, true, false, -1, true},
        {true, 2.5, true, false, -1, true},
        {true, 1, true, false, U, true},
        {true, 0, true, false, U, true},
        {true, 1.5, true, true, U, true},
        {false, 1.5, true, false, +1, true},
        {false, 2.5, true, false, +1, true},
        {false, 3, true, false, U, true},
        {false, 4, true, false, U, true},
        {false, 2.5, true, true, U, true},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(std::string(c.lowerRoot ? "lower" : "upper") + " against " + std::to_string(c.s) +
                     (c.vUnknown ? ", V undecided" : "") + (c.pUnknown ? ", P undecided" : ""));
        const auto q = zelexp_test::LoggedQuadratic(1, 2, 3, "", c.lowerRoot);
        const LoggedKind s(c.s, "s");
        LoggedKind::Reset();
        if (c.vUnknown) LoggedKind::TheLog().unknownLabels.insert(kV);
        if (c.pUnknown) LoggedKind::TheLog().unknownLabels.insert(kP);
        EXPECT_EQ(SignText(ZELExpCompareNumbers(q, s)), SignText(c.result));
        std::vector<std::string> asked = {kV};
        if (c.pFormed) asked.push_back(kP);
        EXPECT_EQ(LoggedEvents("sign "), asked);
    }
}

// ---------------------------------------------------------------------------
// The filtered kind's figures for V(s) and P(s).

struct FiguresCase {
    bool lowerRoot;
    double s;
    std::vector<zelexp_test::DynamicFigures> signed_;  // V(s), then P(s) if formed
    int result;
};

TEST(QuadraticScalarFiltered, Figures) {
    const FiguresCase cases[] = {
        // P(1) is 0 with magnitude 8 and index 4: undecided
        {true, 1, {{-1, 3, 2}, {0, 8, 4}}, U},
        // V(2) is 0 with magnitude 4 and index 2: undecided; P(2) decides -1
        {true, 2, {{0, 4, 2}, {-1, 15, 4}}, -1},
        {false, 2, {{0, 4, 2}, {-1, 15, 4}}, +1},
        {true, 1.5, {{-0.5, 3.5, 2}, {-0.75, 11.25, 4}}, -1},
        {true, 5, {{3, 7, 2}}, -1},
        {false, 3, {{1, 5, 2}, {0, 24, 4}}, U},
    };
    for (const FiguresCase& c : cases) {
        SCOPED_TRACE(std::string(c.lowerRoot ? "lower" : "upper") + " against " + std::to_string(c.s));
        const auto q = Q<RecordingDynamic>(1, 2, 3, c.lowerRoot);
        RecordingDynamic::Reset();
        const int result = ZELExpCompareNumbers(q, RecordingDynamic(c.s));
        EXPECT_EQ(SignText(result), SignText(c.result));
        EXPECT_EQ(result, ZELExpCompareNumbers(Q<ZELExpDynamic>(1, 2, 3, c.lowerRoot), ZELExpDynamic(c.s)));
        const std::vector<ZELExpDynamic>& seen = RecordingDynamic::Signed();
        ASSERT_EQ(seen.size(), c.signed_.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].value, c.signed_[i].value) << (i == 0 ? "V" : "P");
            EXPECT_EQ(seen[i].magnitude, c.signed_[i].magnitude) << (i == 0 ? "V" : "P");
            EXPECT_EQ(seen[i].index, c.signed_[i].index) << (i == 0 ? "V" : "P");
        }
    }
}

// ---------------------------------------------------------------------------
// SignOf: the comparison with the kind's zero.

struct SignOfCase {
    const char* name;
    double a, b, c;
    bool lowerRoot;
    int sign;  // the same in the three kinds: every value below is exact
};

template <class T>
int SignOfIn(const SignOfCase& c) {
    return SignOf(Q<T>(c.a, c.b, c.c, c.lowerRoot));
}

TEST(QuadraticSignOf, Cases) {
    const SignOfCase cases[] = {
        {"x^2 - 4x + 3, lower root 1", 1, 2, 3, true, +1},
        {"x^2 - 4x + 3, upper root 3", 1, 2, 3, false, +1},
        {"x^2 - 1, lower root -1 (vertex at 0)", 1, 0, -1, true, -1},
        {"x^2 - 1, upper root 1 (vertex at 0)", 1, 0, -1, false, +1},
        {"x^2 - 2x, lower root 0", 1, 1, 0, true, 0},
        {"x^2 - 2x, upper root 2", 1, 1, 0, false, +1},
        {"x^2 + 2x, upper root 0", 1, -1, 0, false, 0},
        {"x^2 + 4x + 3, lower root -3", 1, -2, 3, true, -1},
        {"x^2 + 4x + 3, upper root -1", 1, -2, 3, false, -1},
    };
    for (const SignOfCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SignText(SignOfIn<Exact>(c)), SignText(c.sign)) << "exact kind";
        EXPECT_EQ(SignText(SignOfIn<ZELExpInterval>(c)), SignText(c.sign)) << "interval kind";
        EXPECT_EQ(SignText(SignOfIn<ZELExpDynamic>(c)), SignText(c.sign)) << "filtered kind";
    }
}

// The zero number built for a zero sign is the double root of x^2, outside
// the comparisons' contract: the vertex rule answers by the flag, -1.
template <class T>
int SignOfZeroNumber() {
    const ZELExpQuadraticNumber<T> zero = MultiplyByScalar(Q<T>(1, 2, 3, false), T(7.0), ZELExpSignZero);
    return SignOf(zero);
}

TEST(QuadraticSignOf, ZeroNumberOfScalingIsMinusOne) {
    EXPECT_EQ(SignOfZeroNumber<Exact>(), ZELExpSignNegative);
    EXPECT_EQ(SignOfZeroNumber<ZELExpInterval>(), ZELExpSignNegative);
    EXPECT_EQ(SignOfZeroNumber<ZELExpDynamic>(), ZELExpSignNegative);
}

TEST(QuadraticSignOf, ComparesWithTheConstantZero) {
    const auto q = zelexp_test::LoggedQuadratic(1, 2, 3, "", true);
    LoggedKind::Reset();
    const long live = LoggedKind::TheLog().live;
    EXPECT_EQ(SignOf(q), ZELExpSignPositive);
    EXPECT_EQ(LoggedEvents("sign "), (std::vector<std::string>{"((a*0)-b)", "((((a*0)-(2*b))*0)+c)"}));
    EXPECT_EQ(LoggedKind::TheLog().events.front(), "new 0");
    EXPECT_EQ(LoggedKind::TheLog().events.back(), "del 0");
    EXPECT_EQ(LoggedKind::TheLog().live, live);
}

// ---------------------------------------------------------------------------
// Against a rational number: q scaled by the denominator, compared with the
// numerator.

struct RationalCase {
    const char* name;
    bool lowerRoot;
    double num, den;
    bool undecidedDen;  // only for the inexact kinds
    int exact, interval, dynamic;
};

const RationalCase kRationalCases[] = {
    // q' = (1, 4, 12), same flag, against 3
    {"lower root against 3/2", true, 3, 2, false, -1, -1, -1},
    // q' = (1, -4, 12), inverted flag, against -3: +1, flipped
    {"lower root against (-3)/(-2)", true, -3, -2, false, -1, -1, -1},
    {"upper root against 6/2", false, 6, 2, false, 0, 0, U},
    {"lower root against 1/1", true, 1, 1, false, 0, 0, U},
    {"upper root against (-7)/(-2)", false, -7, -2, false, -1, -1, -1},
    {"upper root against 5/(-2)", false, 5, -2, false, +1, +1, +1},
    // a zero denominator is scaled as negative and the result flipped
    {"lower root against 1/0", true, 1, 0, false, +1, +1, +1},
    {"undecided denominator", true, 3, 2, true, 99, U, U},
};

ZELExpDynamic DynamicDen(const RationalCase& c) {
    return c.undecidedDen ? ZELExpDynamic(0.0, 1.0, 0) : ZELExpDynamic(c.den);
}
ZELExpInterval IntervalDen(const RationalCase& c) {
    return c.undecidedDen ? ZELExpInterval(-0.5, 2.0) : ZELExpInterval(c.den);
}

TEST(QuadraticRational, Cases) {
    for (const RationalCase& c : kRationalCases) {
        SCOPED_TRACE(c.name);
        if (!c.undecidedDen) {
            EXPECT_EQ(SignText(ZELExpCompareNumbers(Q<Exact>(1, 2, 3, c.lowerRoot),
                                                    ZELExpRationalNumber<Exact>(c.num, c.den))),
                      SignText(c.exact))
                << "exact kind";
        }
        EXPECT_EQ(SignText(ZELExpCompareNumbers(Q<ZELExpInterval>(1, 2, 3, c.lowerRoot),
                                                ZELExpRationalNumber<ZELExpInterval>(c.num, IntervalDen(c)))),
                  SignText(c.interval))
            << "interval kind";
        EXPECT_EQ(SignText(ZELExpCompareNumbers(Q<ZELExpDynamic>(1, 2, 3, c.lowerRoot),
                                                ZELExpRationalNumber<ZELExpDynamic>(c.num, DynamicDen(c)))),
                  SignText(c.dynamic))
            << "filtered kind";
    }
}

TEST(QuadraticRational, ComparesTheScaledNumberWithTheNumerator) {
    struct Case {
        double num, den;
        int result;
    };
    for (const Case& c : {Case{3, 2, -1}, Case{-3, -2, -1}, Case{1, 0, +1}}) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den));
        const auto q = zelexp_test::LoggedQuadratic(1, 2, 3, "", true);
        const ZELExpRationalNumber<LoggedKind> r(LoggedKind(c.num, "num"), LoggedKind(c.den, "den"));
        LoggedKind::Reset();
        const long live = LoggedKind::TheLog().live;
        EXPECT_EQ(ZELExpCompareNumbers(q, r), c.result);
        const std::vector<std::string> asked = LoggedEvents("sign ");
        ASSERT_GE(asked.size(), 2u);
        EXPECT_EQ(asked[0], "den");
        // q' = (a, den*b, (den*den)*c) against num
        EXPECT_EQ(asked[1], "((a*num)-(den*b))");
        EXPECT_EQ(LoggedKind::TheLog().live, live);
    }
}

TEST(QuadraticRational, UndecidedDenominatorScalesNothing) {
    const auto q = zelexp_test::LoggedQuadratic(1, 2, 3, "", true);
    const ZELExpRationalNumber<LoggedKind> r(LoggedKind(3, "num"), LoggedKind(2, "den"));
    LoggedKind::Reset();
    LoggedKind::TheLog().unknownLabels.insert("den");
    EXPECT_EQ(ZELExpCompareNumbers(q, r), ZELExpSignUnknown);
    EXPECT_EQ(LoggedKind::TheLog().events, (std::vector<std::string>{"sign den"}));
}

}  // namespace
