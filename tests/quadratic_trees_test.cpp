// Two quadratic numbers against each other: the four decision trees, the
// conjugate shortcut and the dispatch on the root flags.
//
// The trees are instantiated over the instrumented kind (LoggedKind.h), whose
// log shows which determinants each tree forms and whose signs it asks, in
// order, so that every case checks the step at which a tree stops and not only
// its answer. The exported comparison is checked for the three real kinds.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ExactOracle.h"
#include "InputRecords.h"
#include "LoggedKind.h"
#include "QuadraticTreeCases.h"
#include "ExportedPairComparisons.h"
#include "ZELExpQuadraticNumber.h"
#include "compare/CompareQuadratics.h"

namespace {

using Exact = ZELExpFloatRingExtensionTS;
using zelexp_test::LoggedKind;
using zelexp_test::LoggedQuadratic;
namespace labels = zelexp_test::logged_labels;
using namespace zelexp_test::tree_cases;

template <class T>
ZELExpQuadraticNumber<T> Make(const Coefficients& q, bool lowerRoot) {
    return ZELExpQuadraticNumber<T>(T(q.a), T(q.b), T(q.c), lowerRoot);
}

ZELExpQuadraticNumber<LoggedKind> MakeLogged(const Coefficients& q, const char* index, bool lowerRoot) {
    return LoggedQuadratic(q.a, q.b, q.c, index, lowerRoot);
}

std::string Describe(const Coefficients& q) {
    return ::testing::PrintToString(q.a) + ", " + ::testing::PrintToString(q.b) + ", " +
           ::testing::PrintToString(q.c);
}

// The answer of the exported comparison for one pair and one pair of flags.
template <class T>
int Exported(const Coefficients& left, bool leftLower, const Coefficients& right, bool rightLower) {
    const auto l = Make<T>(left, leftLower);
    const auto r = Make<T>(right, rightLower);
    return ZELExpCompareNumbers(l, r);
}

template <class T>
ZELExpSign_t RunTree(Tree t, const ZELExpQuadraticNumber<T>& q1, const ZELExpQuadraticNumber<T>& q2) {
    switch (t) {
        case Tree::kLowerLower: return CompareLowerWithLower(q1, q2);
        case Tree::kLowerUpper: return CompareLowerWithUpper(q1, q2);
        case Tree::kUpperLower: return CompareUpperWithLower(q1, q2);
        default: return CompareUpperWithUpper(q1, q2);
    }
}

// What one run of a tree over the instrumented kind showed.
struct Observed {
    int result;
    bool threw;             // the injected std::bad_alloc came out
    std::string asked;      // determinants whose sign was asked, in order
    std::string created;    // determinants formed, in order
    std::string destroyed;  // determinants destroyed, in order
    std::vector<double> signedValues;
    std::vector<std::string> allCreated;  // every value formed, in order
    bool copied;            // some value was copied or assigned during the call
    long liveAfter;         // values alive after the call minus before it
};

// Runs one tree over the instrumented kind; the determinants named in
// `unknownDeterminants` answer unknown, and with `throwAtCreation` >= 0 the
// creation of that index throws std::bad_alloc.
Observed Observe(Tree t, const Coefficients& c1, const Coefficients& c2,
                 const std::vector<char>& unknownDeterminants = {}, long throwAtCreation = -1) {
    const auto q1 = MakeLogged(c1, "1", LeftFlag(t));
    const auto q2 = MakeLogged(c2, "2", RightFlag(t));
    LoggedKind::Reset();
    for (char name : unknownDeterminants) LoggedKind::TheLog().unknownLabels.insert(labels::LabelOf(name));
    const long liveBefore = LoggedKind::TheLog().live;
    LoggedKind::TheLog().creationsBeforeThrow = throwAtCreation;
    Observed o;
    o.result = ZELExpSignUnknown;
    o.threw = false;
    try {
        o.result = RunTree(t, q1, q2);
    } catch (const std::bad_alloc&) {
        o.threw = true;
    }
    o.asked = zelexp_test::SignsAsked();
    o.created = zelexp_test::DeterminantsCreated();
    o.allCreated = zelexp_test::LoggedEvents("new ");
    o.destroyed = zelexp_test::DeterminantsDestroyed();
    o.signedValues = LoggedKind::TheLog().signedValues;
    o.copied = !zelexp_test::LoggedEvents("copy ").empty() || !zelexp_test::LoggedEvents("assign ").empty();
    o.liveAfter = LoggedKind::TheLog().live - liveBefore;
    LoggedKind::Reset();
    return o;
}

std::string Reversed(std::string s) { return std::string(s.rbegin(), s.rend()); }

// ---------------------------------------------------------------------------
// Same-kind roots: the worked table of both trees, each with the step at which
// it stops and the value of the determinant that decides.

// The determinants that a same-kind tree asks about and forms when it stops
// at a step (L is formed in step 4 for M without its sign being asked).
std::string SameAsked(int step) {
    switch (step) {
        case 2: return "JL";
        case 3: return "JK";
        case 4: return "JKM";
        case 5: return "JKMN";
        default: return "JKMNR";
    }
}

std::string SameCreated(int step) {
    switch (step) {
        case 2: return "JL";
        case 3: return "JK";
        case 4: return "JKLM";
        case 5: return "JKLMN";
        default: return "JKLMNR";
    }
}

class SameRootTable : public ::testing::TestWithParam<SameRootRow> {};

void ExpectStopsAt(Tree t, const Coefficients& q1, const Coefficients& q2, const TreeOutcome& want,
                   const std::string& asked, const std::string& created) {
    SCOPED_TRACE(TreeName(t));
    const Observed o = Observe(t, q1, q2);
    EXPECT_EQ(o.result, want.result);
    EXPECT_EQ(o.asked, asked) << "stops at step " << want.step;
    EXPECT_EQ(o.created, created) << "each determinant formed once, only as far as the step";
    std::vector<std::string> values;
    for (char d : created)
        for (const std::string& label : labels::CreatedBy(d)) values.push_back(label);
    EXPECT_EQ(o.allCreated, values) << "nothing formed besides the determinants and their intermediates";
    ASSERT_FALSE(o.signedValues.empty());
    EXPECT_EQ(o.signedValues.back(), want.decidingValue);
    EXPECT_FALSE(o.copied);
    EXPECT_EQ(o.liveAfter, 0) << "every value formed is destroyed";
}

TEST_P(SameRootTable, EachTreeStopsAtItsStep) {
    const SameRootRow& row = GetParam();
    ExpectStopsAt(Tree::kLowerLower, row.q1, row.q2, row.lower, SameAsked(row.lower.step),
                  SameCreated(row.lower.step));
    ExpectStopsAt(Tree::kUpperUpper, row.q1, row.q2, row.upper, SameAsked(row.upper.step),
                  SameCreated(row.upper.step));
}

TEST_P(SameRootTable, DeterminantsAreDestroyedInReverseOrderOfCreation) {
    const SameRootRow& row = GetParam();
    for (Tree t : {Tree::kLowerLower, Tree::kUpperUpper}) {
        SCOPED_TRACE(TreeName(t));
        const Observed o = Observe(t, row.q1, row.q2);
        EXPECT_EQ(o.destroyed, Reversed(o.created));
    }
}

TEST_P(SameRootTable, AFailingCreationUnwindsEverything) {
    // Whichever value's creation throws, the exception leaves the tree and
    // the determinants formed so far are destroyed, newest first.
    const SameRootRow& row = GetParam();
    for (Tree t : {Tree::kLowerLower, Tree::kUpperUpper}) {
        for (long k = 0;; ++k) {
            SCOPED_TRACE(::testing::Message() << TreeName(t) << ", creation " << k << " throws");
            const Observed o = Observe(t, row.q1, row.q2, {}, k);
            EXPECT_EQ(o.liveAfter, 0);
            EXPECT_EQ(o.destroyed, Reversed(o.created));
            if (!o.threw) {
                EXPECT_EQ(o.result, (t == Tree::kLowerLower ? row.lower : row.upper).result);
                EXPECT_EQ(static_cast<std::size_t>(k), o.allCreated.size());
                break;
            }
            EXPECT_EQ(static_cast<std::size_t>(k), o.allCreated.size()) << "the k-th creation threw";
        }
    }
}

TEST_P(SameRootTable, AnUnknownSignStopsTheTreeThere) {
    // Whichever determinant's sign comes back unknown, the tree answers
    // unknown at once and forms nothing after it.
    const SameRootRow& row = GetParam();
    for (Tree t : {Tree::kLowerLower, Tree::kUpperUpper}) {
        const int step = t == Tree::kLowerLower ? row.lower.step : row.upper.step;
        const std::string asked = SameAsked(step), created = SameCreated(step);
        for (std::size_t i = 0; i < asked.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << TreeName(t) << ", unknown " << asked[i]);
            const Observed o = Observe(t, row.q1, row.q2, {asked[i]});
            EXPECT_EQ(o.result, ZELExpSignUnknown);
            EXPECT_EQ(o.asked, asked.substr(0, i + 1));
            EXPECT_EQ(o.created, created.substr(0, created.find(asked[i]) + 1));
            EXPECT_EQ(o.liveAfter, 0);
        }
    }
}

TEST_P(SameRootTable, ExportedComparisonGivesTheTableInEveryKind) {
    // The exact kind gives the table's answer through the dispatch; the two
    // inexact kinds give it or leave it undecided, never another sign.
    const SameRootRow& row = GetParam();
    EXPECT_EQ(Exported<Exact>(row.q1, true, row.q2, true), row.lower.result);
    EXPECT_EQ(Exported<Exact>(row.q1, false, row.q2, false), row.upper.result);
    for (bool lower : {true, false}) {
        SCOPED_TRACE(lower ? "both lower" : "both upper");
        const int want = lower ? row.lower.result : row.upper.result;
        const int dynamic = Exported<ZELExpDynamic>(row.q1, lower, row.q2, lower);
        const int interval = Exported<ZELExpInterval>(row.q1, lower, row.q2, lower);
        EXPECT_TRUE(dynamic == want || dynamic == ZELExpSignUnknown) << dynamic;
        EXPECT_TRUE(interval == want || interval == ZELExpSignUnknown) << interval;
    }
}

TEST_P(SameRootTable, TableAgreesWithTheOracle) {
    // The table's answers are the true order of the roots.
    const SameRootRow& row = GetParam();
    namespace oracle = zelexp_test::oracle;
    EXPECT_EQ(oracle::SignOfQuadraticDifference({row.q1.a, row.q1.b, row.q1.c, true},
                                                {row.q2.a, row.q2.b, row.q2.c, true}),
              row.lower.result);
    EXPECT_EQ(oracle::SignOfQuadraticDifference({row.q1.a, row.q1.b, row.q1.c, false},
                                                {row.q2.a, row.q2.b, row.q2.c, false}),
              row.upper.result);
}

INSTANTIATE_TEST_SUITE_P(Trees, SameRootTable, ::testing::ValuesIn(kSameRootRows));

// ---------------------------------------------------------------------------
// Same-kind roots in the filtered kind, whose sign test answers 0 only for a
// zero bound.

using zelexp_test::oracle::SignOfQuadraticDifference;

TEST(FilteredSameRoots, EqualVerticesWithZeroMiddleCoefficientsDecideThroughL) {
    // (1, 0, -4), roots -2 and 2, against (1, 0, -1), roots -1 and 1: J has
    // magnitude 0, hence bound 0 and sign 0, and L decides.
    const auto q1 = Make<ZELExpDynamic>({1, 0, -4}, true);
    const auto q2 = Make<ZELExpDynamic>({1, 0, -1}, true);
    const ZELExpDynamic j = ZELExpDeterminants::J(q1, q2);
    EXPECT_EQ(j.magnitude, 0.0);
    EXPECT_EQ(j.Sign(), ZELExpSignZero);
    EXPECT_EQ(CompareLowerWithLower(q1, q2), ZELExpSignNegative);
    EXPECT_EQ(CompareUpperWithUpper(q1, q2), ZELExpSignPositive);
    EXPECT_EQ(Exported<ZELExpDynamic>({1, 0, -4}, true, {1, 0, -1}, true), ZELExpSignNegative);
    EXPECT_EQ(Exported<ZELExpDynamic>({1, 0, -4}, false, {1, 0, -1}, false), ZELExpSignPositive);
}

TEST(FilteredSameRoots, EqualVerticesFromNonZeroProductsAreUnknown) {
    // (1, -1, -3) against (1, -1, 0): J is 0 in value with a positive bound.
    const auto q1 = Make<ZELExpDynamic>({1, -1, -3}, true);
    const auto q2 = Make<ZELExpDynamic>({1, -1, 0}, true);
    const ZELExpDynamic j = ZELExpDeterminants::J(q1, q2);
    EXPECT_EQ(j.value, 0.0);
    EXPECT_GT(j.magnitude, 0.0);
    EXPECT_EQ(CompareLowerWithLower(q1, q2), ZELExpSignUnknown);
    EXPECT_EQ(CompareUpperWithUpper(q1, q2), ZELExpSignUnknown);
    EXPECT_EQ(Exported<ZELExpDynamic>({1, -1, -3}, true, {1, -1, 0}, true), ZELExpSignUnknown);
    EXPECT_EQ(Exported<ZELExpDynamic>({1, -1, -3}, false, {1, -1, 0}, false), ZELExpSignUnknown);
}

TEST(FilteredSameRoots, TwoEqualRecordsAreUnknownWhereExactSaysEqual) {
    for (bool lower : {true, false}) {
        SCOPED_TRACE(lower ? "both lower" : "both upper");
        EXPECT_EQ(Exported<ZELExpDynamic>({1, 1, -3}, lower, {1, 1, -3}, lower), ZELExpSignUnknown);
        EXPECT_EQ(Exported<Exact>({1, 1, -3}, lower, {1, 1, -3}, lower), ZELExpSignZero);
    }
}

TEST(FilteredSameRoots, ZeroNWithPositiveBoundStopsOnlyTheLowerTree) {
    // (2, 1, -24), roots -3 and 4, against (1, 1, -24), roots -4 and 6: J > 0,
    // K < 0 and M > 0 are decided by both kinds. The lower tree then meets
    // N = 0 with a positive bound in the filtered kind; the exact kind goes on
    // to R < 0. The upper tree stops at M in both.
    const Coefficients c1 = {2, 1, -24}, c2 = {1, 1, -24};
    const auto q1 = Make<ZELExpDynamic>(c1, true);
    const auto q2 = Make<ZELExpDynamic>(c2, true);
    namespace D = ZELExpDeterminants;
    const ZELExpDynamic j = D::J(q1, q2), k = D::K(q1, q2), l = D::L(q1, q2), n = D::N(q1, q2);
    EXPECT_EQ(j.Sign(), ZELExpSignPositive);
    EXPECT_EQ(k.Sign(), ZELExpSignNegative);
    EXPECT_EQ(D::M(q1, l, j).Sign(), ZELExpSignPositive);
    EXPECT_EQ(n.value, 0.0);
    EXPECT_EQ(n.Sign(), ZELExpSignUnknown);

    EXPECT_EQ(Exported<ZELExpDynamic>(c1, true, c2, true), ZELExpSignUnknown);
    EXPECT_EQ(Exported<Exact>(c1, true, c2, true), ZELExpSignPositive);
    EXPECT_EQ(Exported<ZELExpDynamic>(c1, false, c2, false), ZELExpSignNegative);
    EXPECT_EQ(Exported<Exact>(c1, false, c2, false), ZELExpSignNegative);

    const Observed lower = Observe(Tree::kLowerLower, c1, c2);
    EXPECT_EQ(lower.asked, "JKMNR");
    EXPECT_EQ(lower.result, ZELExpSignPositive);
    const Observed upper = Observe(Tree::kUpperUpper, c1, c2);
    EXPECT_EQ(upper.asked, "JKM");
    EXPECT_EQ(upper.result, ZELExpSignNegative);
}

// ---------------------------------------------------------------------------
// Opposite roots: every exit of both trees, with its step.

// The determinants asked and formed when an opposite-root tree stops at a
// step. M is never formed; L only in step 4, for R, without its own sign.
std::string OppositeAsked(int step) {
    switch (step) {
        case 1: return "J";
        case 2: return "JK";
        case 3: return "JKN";
        default: return "JKNR";
    }
}

std::string OppositeCreated(int step) {
    switch (step) {
        case 1: return "J";
        case 2: return "JK";
        case 3: return "JKN";
        default: return "JKNLR";
    }
}

class OppositeRootTable : public ::testing::TestWithParam<OppositeRow> {};

TEST_P(OppositeRootTable, EachTreeStopsAtItsStep) {
    const OppositeRow& row = GetParam();
    ExpectStopsAt(row.tree, row.q1, row.q2, row.outcome, OppositeAsked(row.outcome.step),
                  OppositeCreated(row.outcome.step));
}

TEST_P(OppositeRootTable, AFailingCreationUnwindsEverything) {
    const OppositeRow& row = GetParam();
    for (long k = 0;; ++k) {
        SCOPED_TRACE(::testing::Message() << "creation " << k << " throws");
        const Observed o = Observe(row.tree, row.q1, row.q2, {}, k);
        EXPECT_EQ(o.liveAfter, 0);
        EXPECT_EQ(static_cast<std::size_t>(k), o.allCreated.size());
        if (!o.threw) {
            EXPECT_EQ(o.result, row.outcome.result);
            break;
        }
    }
}

TEST_P(OppositeRootTable, AnUnknownSignStopsTheTreeThere) {
    const OppositeRow& row = GetParam();
    const std::string asked = OppositeAsked(row.outcome.step), created = OppositeCreated(row.outcome.step);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "unknown " << asked[i]);
        const Observed o = Observe(row.tree, row.q1, row.q2, {asked[i]});
        EXPECT_EQ(o.result, ZELExpSignUnknown);
        EXPECT_EQ(o.asked, asked.substr(0, i + 1));
        EXPECT_EQ(o.created, created.substr(0, created.find(asked[i]) + 1));
        EXPECT_EQ(o.liveAfter, 0);
    }
}

TEST_P(OppositeRootTable, ExportedComparisonGivesTheTableInEveryKind) {
    const OppositeRow& row = GetParam();
    const bool l = LeftFlag(row.tree), r = RightFlag(row.tree);
    EXPECT_EQ(Exported<Exact>(row.q1, l, row.q2, r), row.outcome.result);
    const int dynamic = Exported<ZELExpDynamic>(row.q1, l, row.q2, r);
    const int interval = Exported<ZELExpInterval>(row.q1, l, row.q2, r);
    EXPECT_TRUE(dynamic == row.outcome.result || dynamic == ZELExpSignUnknown) << dynamic;
    EXPECT_TRUE(interval == row.outcome.result || interval == ZELExpSignUnknown) << interval;
    EXPECT_EQ(SignOfQuadraticDifference({row.q1.a, row.q1.b, row.q1.c, l}, {row.q2.a, row.q2.b, row.q2.c, r}),
              row.outcome.result)
        << "the table itself";
}

INSTANTIATE_TEST_SUITE_P(Trees, OppositeRootTable, ::testing::ValuesIn(kOppositeRows),
                         [](const ::testing::TestParamInfo<OppositeRow>& info) {
                             std::string name = std::string(info.param.tree == Tree::kLowerUpper ? "LowerUpper_"
                                                                                                  : "UpperLower_") +
                                                info.param.what;
                             std::string id;
                             for (char ch : name) {
                                 if (ch == '<') id += "lt";
                                 else if (ch == '>') id += "gt";
                                 else if (ch == '=') id += "eq";
                                 else if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') id += ch;
                             }
                             return id;
                         });

// ---------------------------------------------------------------------------
// The dispatch: for every pair of flags, the exported template runs exactly
// the tree that the flags name, on the operands in the caller's order.

TEST(Dispatch, TheFlagsSelectTheTreeAndTheOrderIsKept) {
    std::vector<std::pair<Coefficients, Coefficients>> pairs;
    for (const SameRootRow& row : kSameRootRows) pairs.push_back({row.q1, row.q2});
    for (const OppositeRow& row : kOppositeRows) pairs.push_back({row.q1, row.q2});
    for (const auto& p : pairs) {
        for (Tree t : {Tree::kLowerLower, Tree::kLowerUpper, Tree::kUpperLower, Tree::kUpperUpper}) {
            SCOPED_TRACE(::testing::Message() << TreeName(t) << " on (" << Describe(p.first) << ") and ("
                                              << Describe(p.second) << ")");
            const Observed direct = Observe(t, p.first, p.second);
            const auto q1 = MakeLogged(p.first, "1", LeftFlag(t));
            const auto q2 = MakeLogged(p.second, "2", RightFlag(t));
            LoggedKind::Reset();
            const int result = ZELExpCompareNumbers(q1, q2);
            EXPECT_EQ(result, direct.result);
            EXPECT_EQ(zelexp_test::SignsAsked(), direct.asked);
            EXPECT_EQ(zelexp_test::DeterminantsCreated(), direct.created);
            LoggedKind::Reset();
        }
    }
}

// ---------------------------------------------------------------------------
// The conjugate shortcut.

struct FlagRow {
    bool leftLower, rightLower;
    int result;
};

const FlagRow kConjugateTable[] = {
    {true, true, 0},
    {true, false, -1},
    {false, true, +1},
    {false, false, 0},
};

TEST(ConjugateShortcut, TheFlagsAloneAnswerInEveryKind) {
    // Coefficients that are no pair of roots of one polynomial at all (a
    // negative leading coefficient, a zero polynomial, NaN where the kind
    // allows it): a linked pair gets the table's answer regardless, because no
    // coefficient is read.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const FlagRow& f : kConjugateTable) {
        SCOPED_TRACE(::testing::Message() << "flags " << f.leftLower << ", " << f.rightLower);
        {
            auto left = Make<ZELExpDynamic>({nan, nan, nan}, f.leftLower);
            const auto right = Make<ZELExpDynamic>({-1, 0, 0}, f.rightLower);
            left.conjugate = &right;
            EXPECT_EQ(ZELExpCompareNumbers(left, right), f.result) << "filtered";
        }
        {
            auto left = Make<ZELExpInterval>({nan, 2, nan}, f.leftLower);
            const auto right = Make<ZELExpInterval>({0, 0, 0}, f.rightLower);
            left.conjugate = &right;
            EXPECT_EQ(ZELExpCompareNumbers(left, right), f.result) << "interval";
        }
        {
            auto left = Make<Exact>({-3, 7, 100}, f.leftLower);
            const auto right = Make<Exact>({0, 0, 0}, f.rightLower);
            left.conjugate = &right;
            EXPECT_EQ(ZELExpCompareNumbers(left, right), f.result) << "exact";
        }
        {
            auto left = MakeLogged({-3, 7, 100}, "1", f.leftLower);
            const auto right = MakeLogged({5, 1, 2}, "2", f.rightLower);
            left.conjugate = &right;
            LoggedKind::Reset();
            EXPECT_EQ(ZELExpCompareNumbers(left, right), f.result) << "instrumented";
            EXPECT_TRUE(LoggedKind::TheLog().events.empty()) << "nothing formed, no sign asked";
            LoggedKind::Reset();
        }
    }
}

TEST(ConjugateShortcut, SameCoefficientsOppositeFlagsUnlinkedAndLinked) {
    // Two separate records (1, 2, 3), roots 1 and 3, left lower, right upper.
    // Unlinked, the tree runs: J = 0 exactly decides at step 1 in the exact
    // kind; the filtered kind's J is 0 in value but formed from non-zero
    // products, so it cannot decide. Linked, every kind answers by the flags.
    const Coefficients q = {1, 2, 3};
    EXPECT_EQ(Exported<Exact>(q, true, q, false), ZELExpSignNegative);
    EXPECT_EQ(Exported<ZELExpDynamic>(q, true, q, false), ZELExpSignUnknown);
    const Observed o = Observe(Tree::kLowerUpper, q, q);
    EXPECT_EQ(o.asked, "J");
    EXPECT_EQ(o.signedValues, std::vector<double>{0.0});
    EXPECT_EQ(o.result, ZELExpSignNegative);

    auto dl = Make<ZELExpDynamic>(q, true);
    const auto dr = Make<ZELExpDynamic>(q, false);
    dl.conjugate = &dr;
    EXPECT_EQ(ZELExpCompareNumbers(dl, dr), ZELExpSignNegative);
    auto il = Make<ZELExpInterval>(q, true);
    const auto ir = Make<ZELExpInterval>(q, false);
    il.conjugate = &ir;
    EXPECT_EQ(ZELExpCompareNumbers(il, ir), ZELExpSignNegative);
    auto el = Make<Exact>(q, true);
    const auto er = Make<Exact>(q, false);
    el.conjugate = &er;
    EXPECT_EQ(ZELExpCompareNumbers(el, er), ZELExpSignNegative);
}

TEST(ConjugateShortcut, OnlyTheLeftOperandsLinkCounts) {
    // The right operand names the left one, the left names nothing: the call
    // (left, right) goes through the tree, the call (right, left) takes the
    // shortcut. The filtered kind shows the difference for the roots of one
    // polynomial with b != 0: the tree cannot decide J, the shortcut answers.
    const Coefficients q = {1, 2, 3};
    for (const FlagRow& f : kConjugateTable) {
        SCOPED_TRACE(::testing::Message() << "flags " << f.leftLower << ", " << f.rightLower);
        const auto left = Make<ZELExpDynamic>(q, f.leftLower);
        auto right = Make<ZELExpDynamic>(q, f.rightLower);
        right.conjugate = &left;
        EXPECT_EQ(ZELExpCompareNumbers(left, right), ZELExpSignUnknown) << "no shortcut";
        EXPECT_EQ(ZELExpCompareNumbers(right, left), -f.result) << "shortcut on the reversed call";

        const auto exactLeft = Make<Exact>(q, f.leftLower);
        auto exactRight = Make<Exact>(q, f.rightLower);
        exactRight.conjugate = &exactLeft;
        EXPECT_EQ(ZELExpCompareNumbers(exactLeft, exactRight), f.result) << "the tree's exact answer";

        const auto loggedLeft = MakeLogged(q, "1", f.leftLower);
        auto loggedRight = MakeLogged(q, "2", f.rightLower);
        loggedRight.conjugate = &loggedLeft;
        LoggedKind::Reset();
        EXPECT_EQ(ZELExpCompareNumbers(loggedLeft, loggedRight), f.result);
        EXPECT_EQ(zelexp_test::SignsAsked().substr(0, 1), "J") << "the tree ran";
        LoggedKind::Reset();
        EXPECT_EQ(ZELExpCompareNumbers(loggedRight, loggedLeft), -f.result);
        EXPECT_TRUE(LoggedKind::TheLog().events.empty());
        LoggedKind::Reset();
    }
}

TEST(ConjugateShortcut, ALinkToAnEqualCopyIsNoLink) {
    // The left operand names a record with the same contents as the right
    // operand, at another address: the link is compared by address only.
    const Coefficients q = {1, 2, 3};
    for (const FlagRow& f : kConjugateTable) {
        SCOPED_TRACE(::testing::Message() << "flags " << f.leftLower << ", " << f.rightLower);
        auto left = Make<ZELExpDynamic>(q, f.leftLower);
        const auto right = Make<ZELExpDynamic>(q, f.rightLower);
        const auto twin = Make<ZELExpDynamic>(q, f.rightLower);
        left.conjugate = &twin;
        EXPECT_EQ(ZELExpCompareNumbers(left, right), ZELExpSignUnknown);
        EXPECT_EQ(ZELExpCompareNumbers(left, twin), f.result);

        auto exactLeft = Make<Exact>(q, f.leftLower);
        const auto exactRight = Make<Exact>(q, f.rightLower);
        const auto exactTwin = Make<Exact>(q, f.rightLower);
        exactLeft.conjugate = &exactTwin;
        EXPECT_EQ(ZELExpCompareNumbers(exactLeft, exactRight), f.result);

        auto loggedLeft = MakeLogged(q, "1", f.leftLower);
        const auto loggedRight = MakeLogged(q, "2", f.rightLower);
        const auto loggedTwin = MakeLogged(q, "2", f.rightLower);
        loggedLeft.conjugate = &loggedTwin;
        LoggedKind::Reset();
        EXPECT_EQ(ZELExpCompareNumbers(loggedLeft, loggedRight), f.result);
        EXPECT_FALSE(LoggedKind::TheLog().events.empty()) << "the tree ran";
        LoggedKind::Reset();
    }
}

// ---------------------------------------------------------------------------
// Opposite roots: the particular cases.

TEST(OppositeRoots, EqualVerticesFromInexactProductsSplitTheKinds) {
    // Lower root of (0.1, 0.1, 0) against the upper root of (0.3, 0.3, 0),
    // both polynomials with roots 0 and 2: J = 0.1*0.3 - 0.3*0.1 is exactly 0,
    // so the exact kind answers at step 1; the filtered kind's J is 0 in value
    // with a non-zero bound.
    const Coefficients q1 = {0.1, 0.1, 0}, q2 = {0.3, 0.3, 0};
    EXPECT_EQ(Exported<Exact>(q1, true, q2, false), ZELExpSignNegative);
    EXPECT_EQ(Exported<ZELExpDynamic>(q1, true, q2, false), ZELExpSignUnknown);
    const int interval = Exported<ZELExpInterval>(q1, true, q2, false);
    EXPECT_TRUE(interval == ZELExpSignNegative || interval == ZELExpSignUnknown) << interval;
    const Observed o = Observe(Tree::kLowerUpper, q1, q2);
    EXPECT_EQ(o.asked, "J");
    EXPECT_EQ(o.result, ZELExpSignNegative);
}

TEST(OppositeRoots, SharedRootIsZeroExactlyAndUnknownFiltered) {
    // Lower root of (1, 1.5, 2), roots 1 and 2, against the upper root of
    // (1, 0, -1), roots -1 and 1: J = -1.5, K = 1, N = -1.5, L = -3, R = 0.
    const Coefficients c1 = {1, 1.5, 2}, c2 = {1, 0, -1};
    const Observed o = Observe(Tree::kLowerUpper, c1, c2);
    EXPECT_EQ(o.result, ZELExpSignZero);
    EXPECT_EQ(o.asked, "JKNR");
    EXPECT_EQ(o.created, "JKNLR");
    EXPECT_EQ(o.signedValues, (std::vector<double>{-1.5, 1, -1.5, 0}));
    EXPECT_EQ(Exported<Exact>(c1, true, c2, false), ZELExpSignZero);

    // The filtered kind decides the first three signs and not R, which is 0 in
    // value but formed from non-zero terms.
    const auto q1 = Make<ZELExpDynamic>(c1, true);
    const auto q2 = Make<ZELExpDynamic>(c2, false);
    namespace D = ZELExpDeterminants;
    const ZELExpDynamic j = D::J(q1, q2), k = D::K(q1, q2), n = D::N(q1, q2), l = D::L(q1, q2);
    EXPECT_EQ(j.Sign(), ZELExpSignNegative);
    EXPECT_EQ(k.Sign(), ZELExpSignPositive);
    EXPECT_EQ(n.Sign(), ZELExpSignNegative);
    EXPECT_EQ(l.value, -3.0);
    const ZELExpDynamic r = D::R(l, j, n);
    EXPECT_EQ(r.value, 0.0);
    EXPECT_EQ(r.Sign(), ZELExpSignUnknown);
    EXPECT_EQ(CompareLowerWithUpper(q1, q2), ZELExpSignUnknown);
    EXPECT_EQ(Exported<ZELExpDynamic>(c1, true, c2, false), ZELExpSignUnknown);
}

TEST(OppositeRoots, ZeroKAnswersWithoutN) {
    // Vertices 5 and 0 with half-widths 3 and 4: (w2 - w1)^2 = h1^2 + h2^2, so
    // K = 0. In CompareLowerWithUpper (J < 0) that answers -1, in
    // CompareUpperWithLower (J > 0) +1, and N is never formed.
    const Coefficients far = {1, 5, 16}, near = {1, 0, -16};  // roots 2, 8 and -4, 4
    const Observed lu = Observe(Tree::kLowerUpper, far, near);
    EXPECT_EQ(lu.result, ZELExpSignNegative);
    EXPECT_EQ(lu.signedValues, (std::vector<double>{-5, 0}));
    EXPECT_EQ(lu.created, "JK");
    const Observed ul = Observe(Tree::kUpperLower, near, far);
    EXPECT_EQ(ul.result, ZELExpSignPositive);
    EXPECT_EQ(ul.signedValues, (std::vector<double>{5, 0}));
    EXPECT_EQ(ul.created, "JK");
    EXPECT_EQ(Exported<Exact>(far, true, near, false), ZELExpSignNegative);
    EXPECT_EQ(Exported<Exact>(near, false, far, true), ZELExpSignPositive);
}

TEST(OppositeRoots, ZeroNGoesOnToR) {
    // N = b1*c2 - b2*c1 = 0 with J and K decided: both trees go on to step 4.
    const Coefficients p = {1, 4, 4}, q = {1, -1, -1};  // roots 4 -+ sqrt(12) and -1 -+ sqrt(2)
    const Observed lu = Observe(Tree::kLowerUpper, p, q);
    EXPECT_EQ(lu.signedValues, (std::vector<double>{-5, 11, 0, -25}));
    EXPECT_EQ(lu.result, ZELExpSignPositive);
    const Observed ul = Observe(Tree::kUpperLower, q, p);
    EXPECT_EQ(ul.signedValues, (std::vector<double>{5, 11, 0, -25}));
    EXPECT_EQ(ul.result, ZELExpSignNegative);
}

// ---------------------------------------------------------------------------
// Exchanging unlinked operands with opposite flags negates the answer in the
// filtered and the exact kinds; an unknown answer stays unknown.

int Negated(int s) { return s == ZELExpSignUnknown ? s : -s; }

template <class T>
void ExpectExchangeNegates(const Coefficients& c1, bool lower1, const Coefficients& c2, const char* kind) {
    const int forward = Exported<T>(c1, lower1, c2, !lower1);
    const int backward = Exported<T>(c2, !lower1, c1, lower1);
    EXPECT_EQ(backward, Negated(forward)) << kind;
}

TEST(OppositeRoots, ExchangingTheOperandsNegatesTheAnswer) {
    std::vector<std::pair<Coefficients, Coefficients>> pairs = {
        {{1, 2, 3}, {1, 2, 3}},           // the same polynomial: unknown when filtered
        {{0.1, 0.1, 0}, {0.3, 0.3, 0}},   // equal vertices from inexact products
        {{1, 1.5, 2}, {1, 0, -1}},        // a shared root
        {{1, 5, 16}, {1, 0, -16}},        // K = 0
        {{1, 4, 4}, {1, -1, -1}},         // N = 0
        {{1, -1, 0}, {1, 1, 0}},          // touching root intervals
        {{3, 1, -7}, {0.5, -2, 1}},
        {{1e-200, 1e-200, -1e-200}, {1e200, 2e200, 1e200 * 0.5}},
    };
    for (const OppositeRow& row : kOppositeRows) pairs.push_back({row.q1, row.q2});
    for (const auto& p : pairs) {
        for (bool lower1 : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "(" << Describe(p.first) << ") " << (lower1 ? "lower" : "upper")
                                              << " against (" << Describe(p.second) << ")");
            ExpectExchangeNegates<ZELExpDynamic>(p.first, lower1, p.second, "filtered");
            ExpectExchangeNegates<Exact>(p.first, lower1, p.second, "exact");
        }
    }
}

// Random pairs with opposite flags: roots drawn as small dyadic numbers (so
// ties, shared roots and touching intervals occur) or as random doubles,
// turned into coefficients; the oracle decides whether the result satisfies
// the preconditions and what the true order is.
Coefficients RandomRecord(std::mt19937_64& rng) {
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<int> small(-8, 8);
    std::uniform_real_distribution<double> wide(-10, 10);
    const double scale = std::ldexp(1.0, std::uniform_int_distribution<int>(-3, 3)(rng));
    double r1, r2;
    if (pick(rng) < 2) {
        r1 = small(rng) * 0.5;
        r2 = small(rng) * 0.5;
    } else {
        r1 = wide(rng);
        r2 = wide(rng);
    }
    return {scale, scale * (r1 + r2) / 2, scale * r1 * r2};
}

TEST(OppositeRoots, RandomPairsAgainstTheOracle) {
    std::mt19937_64 rng(0x5eed0004);
    namespace oracle = zelexp_test::oracle;
    int checked = 0;
    for (int i = 0; i < 4000 && checked < 2000; ++i) {
        const Coefficients c1 = RandomRecord(rng);
        const Coefficients c2 = i % 5 == 0 ? Coefficients{c1.a * 2, c1.b * 2, c1.c * 2} : RandomRecord(rng);
        const zelexp_test::QuadraticInput in1 = {c1.a, c1.b, c1.c, true}, in2 = {c2.a, c2.b, c2.c, false};
        if (!oracle::SatisfiesPreconditions(in1) || !oracle::SatisfiesPreconditions(in2)) continue;
        ++checked;
        for (bool lower1 : {true, false}) {
            zelexp_test::QuadraticInput l = in1, r = in2;
            l.lowerRoot = lower1;
            r.lowerRoot = !lower1;
            SCOPED_TRACE(zelexp_test::Describe(l) + " against " + zelexp_test::Describe(r));
            const int truth = oracle::SignOfQuadraticDifference(l, r);
            EXPECT_EQ(Exported<Exact>(c1, lower1, c2, !lower1), truth);
            const int dynamic = Exported<ZELExpDynamic>(c1, lower1, c2, !lower1);
            const int interval = Exported<ZELExpInterval>(c1, lower1, c2, !lower1);
            EXPECT_TRUE(dynamic == truth || dynamic == ZELExpSignUnknown) << dynamic << " vs " << truth;
            EXPECT_TRUE(interval == truth || interval == ZELExpSignUnknown) << interval << " vs " << truth;
            ExpectExchangeNegates<ZELExpDynamic>(c1, lower1, c2, "filtered");
            ExpectExchangeNegates<Exact>(c1, lower1, c2, "exact");
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(checked, 1000);
}

}  // namespace
