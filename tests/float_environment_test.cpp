// Certified answers in every floating-point environment.
//
// A caller may run under any rounding mode, with flush-to-zero and
// denormals-are-zero (as an object linked with -ffast-math sets for the whole
// process), or both. Every certified path must then give exactly the answer
// it gives in the default environment (round-to-nearest, gradual underflow),
// and that answer must agree with the GMP oracle: the module's three kinds,
// the exact kind's ToDouble, the cascade per pair and in batches with both
// instruction sets, its sort keys and ToNearestDouble. The default answers
// are computed first, in the default environment; each environment is then
// set as a caller would set it, and restored after each check.
//
// The samples: the property families of every predicate, the pairs of
// tests/data/worst_rounding_pairs.txt (a search for the largest rounding
// error of each first-stage determinant against its bound, under every
// rounding mode), and hand-picked cases at the range gates and in the
// subnormal range that an unguarded path got wrong.

#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ZELExpCascade.h>
#include <ZELExpCrossings.h>
#include <ZELExpFloatEnvironment.h>
#include <ZELExpQuadraticNumber.h>

#include "ExactOracle.h"
#include "PropertyHarness.h"
#include "QuadraticSamples.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#  include <xmmintrin.h>
#  define ZELEXP_TEST_HAVE_MXCSR 1
#endif

namespace {

using namespace zelexp_test;
using namespace zelexp_test::oracle;
using Exact = ZELExpFloatRingExtensionTS;
using ZELExpCascade::Decision;
using ZELExpCascade::InstructionSet;
using ZELExpCascade::Quadratic;

// An environment as a caller sets it: a rounding mode through <cfenv>, and on
// x86 the MXCSR bits flush-to-zero (0x8000) and denormals-are-zero (0x0040).
struct Environment {
    const char* name;
    int rounding;
    unsigned mxcsrBits;
};

const Environment kEnvironments[] = {
    {"nearest", FE_TONEAREST, 0},
    {"upward", FE_UPWARD, 0},
    {"downward", FE_DOWNWARD, 0},
    {"toward-zero", FE_TOWARDZERO, 0},
#if defined(ZELEXP_TEST_HAVE_MXCSR)
    {"flush-to-zero+denormals-are-zero", FE_TONEAREST, 0x8040},
    {"flush-to-zero", FE_TONEAREST, 0x8000},
    {"denormals-are-zero", FE_TONEAREST, 0x0040},
    {"upward+flush-to-zero+denormals-are-zero", FE_UPWARD, 0x8040},
#endif
};

// Sets an environment for its lifetime and restores the default after.
class InEnvironment {
public:
    explicit InEnvironment(const Environment& e) {
        std::fesetround(e.rounding);
#if defined(ZELEXP_TEST_HAVE_MXCSR)
        _mm_setcsr(_mm_getcsr() | e.mxcsrBits);
#endif
    }
    ~InEnvironment() {
#if defined(ZELEXP_TEST_HAVE_MXCSR)
        _mm_setcsr(_mm_getcsr() & ~0x8040u);
#endif
        std::fesetround(FE_TONEAREST);
    }
    InEnvironment(const InEnvironment&) = delete;
    InEnvironment& operator=(const InEnvironment&) = delete;
};

bool IsDefaultEnvironment(const Environment& e) { return e.rounding == FE_TONEAREST && e.mxcsrBits == 0; }

// The same double, bit for bit (== would tie subnormals under
// denormals-are-zero, and +0 with -0).
bool SameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

std::string Hex(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

std::string Text(const QuadraticInput& q) {
    return "(" + Hex(q.a) + ", " + Hex(q.b) + ", " + Hex(q.c) + (q.lowerRoot ? ", lower)" : ", upper)");
}

Quadratic CascadeRecord(const QuadraticInput& q) { return Quadratic{q.a, q.b, q.c, q.lowerRoot}; }

bool Finite(const QuadraticInput& q) { return std::isfinite(q.a) && std::isfinite(q.b) && std::isfinite(q.c); }

// What every path answers for one pair: the module's three kinds on the pair
// and on each operand against zero, the cascade with both instruction sets,
// the sort keys of both operands, and each operand's nearest double and
// exact-kind ToDouble.
struct PairAnswers {
    int dynamic, interval, exact;
    int dynamicSign, intervalSign;
    Decision automatic, generic, scalar, sign;
    ZELExpCascade::SortKey leftKey, rightKey;
    Decision keys;
    bool less;
    double nearest, exactToDouble;
};

bool SameDecision(const Decision& x, const Decision& y) { return x.sign == y.sign && x.kind == y.kind; }

PairAnswers Answer(const QuadraticInput& left, const QuadraticInput& right, const Quadratic& l, const Quadratic& r) {
    PairAnswers a{};
    const bool finite = Finite(left) && Finite(right);
    {
        const auto x = MakeQuadratic<ZELExpDynamic>(left), y = MakeQuadratic<ZELExpDynamic>(right);
        a.dynamic = ZELExpCompareNumbers(x, y);
        a.dynamicSign = SignOf(x);
    }
    {
        const auto x = MakeQuadratic<ZELExpInterval>(left), y = MakeQuadratic<ZELExpInterval>(right);
        a.interval = ZELExpCompareNumbers(x, y);
        a.intervalSign = SignOf(x);
    }
    a.exact = ZELExpSignUnknown;
    a.exactToDouble = 0.0;
    if (finite) {
        const auto x = MakeQuadratic<Exact>(left), y = MakeQuadratic<Exact>(right);
        a.exact = ZELExpCompareNumbers(x, y);
        a.exactToDouble = ToDouble(x);
    }
    a.automatic = ZELExpCascade::Compare(l, r);
    a.generic = ZELExpCascade::Compare(l, r, InstructionSet::Generic);
    a.scalar = ZELExpCascade::Compare(l, right.b);
    a.sign = ZELExpCascade::Sign(l);
    a.leftKey = ZELExpCascade::MakeSortKey(l);
    a.rightKey = ZELExpCascade::MakeSortKey(r);
    a.keys = ZELExpCascade::Compare(a.leftKey, a.rightKey);
    a.less = ZELExpCascade::Less(a.leftKey, a.rightKey);
    a.nearest = ZELExpCascade::ToNearestDouble(l);
    return a;
}

// Every difference between the answers in an environment and the default ones.
std::string Differences(const PairAnswers& got, const PairAnswers& want) {
    std::string d;
    auto note = [&d](bool same, const char* what) {
        if (!same) d += std::string(" ") + what;
    };
    note(got.dynamic == want.dynamic, "dynamic");
    note(got.interval == want.interval, "interval");
    note(got.exact == want.exact, "exact");
    note(got.dynamicSign == want.dynamicSign, "dynamic-sign");
    note(got.intervalSign == want.intervalSign, "interval-sign");
    note(SameDecision(got.automatic, want.automatic), "cascade");
    note(SameDecision(got.generic, want.generic), "cascade-generic");
    note(SameDecision(got.scalar, want.scalar), "cascade-scalar");
    note(SameDecision(got.sign, want.sign), "cascade-sign");
    note(SameBits(got.leftKey.lo, want.leftKey.lo) && SameBits(got.leftKey.hi, want.leftKey.hi) &&
             SameBits(got.rightKey.lo, want.rightKey.lo) && SameBits(got.rightKey.hi, want.rightKey.hi),
         "sort-key");
    note(got.keys.sign == want.keys.sign, "sort-key-compare");
    note(got.less == want.less, "sort-key-less");
    note(SameBits(got.nearest, want.nearest), "nearest");
    note(SameBits(got.exactToDouble, want.exactToDouble), "exact-to-double");
    return d;
}

// The default answers against the oracle: a certain sign of any path is the
// true sign of left - right.
void CheckAgainstOracle(const QuadraticInput& left, const QuadraticInput& right, const PairAnswers& a,
                        FailureLog& log) {
    if (!SatisfiesPreconditions(left) || !SatisfiesPreconditions(right)) return;
    const int truth = SignOfQuadraticDifference(left, right);
    const int leftSign = SignOfQuadraticMinusScalar(left, 0.0);
    const int scalarTruth = SignOfQuadraticMinusScalar(left, right.b);
    const bool ok = AgreesOrUnknown(a.dynamic, truth) && AgreesOrUnknown(a.interval, truth) && a.exact == truth &&
                    AgreesOrUnknown(a.dynamicSign, leftSign) && AgreesOrUnknown(a.intervalSign, leftSign) &&
                    a.automatic.sign == truth && a.generic.sign == truth && a.scalar.sign == scalarTruth &&
                    a.sign.sign == leftSign && a.keys.sign == truth && a.less == (truth < 0);
    if (!ok) log.Fail(Text(left) + " vs " + Text(right) + ": a certified answer differs from the oracle's " +
                      SignText(truth));
}

struct Pair {
    QuadraticInput left;
    QuadraticInput right;
};

// Every sample pair through every environment: the same answers as in the
// default environment, which agree with the oracle; the batches too.
void CheckEveryEnvironment(const std::vector<Pair>& pairs, const char* what) {
    std::vector<Quadratic> lefts, rights;
    std::vector<double> scalars;
    for (const Pair& p : pairs) {
        lefts.push_back(CascadeRecord(p.left));
        rights.push_back(CascadeRecord(p.right));
        scalars.push_back(p.right.b);
    }
    FailureLog log;
    std::vector<PairAnswers> want;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        want.push_back(Answer(pairs[i].left, pairs[i].right, lefts[i], rights[i]));
        CheckAgainstOracle(pairs[i].left, pairs[i].right, want.back(), log);
    }
    const std::size_t n = pairs.size();
    std::vector<std::int8_t> wantBatch(n), wantScalarBatch(n);
    ZELExpCascade::CompareBatch(lefts.data(), rights.data(), n, wantBatch.data());
    ZELExpCascade::CompareBatch(lefts.data(), scalars.data(), n, wantScalarBatch.data());
    for (std::size_t i = 0; i < n; ++i) {
        if (wantBatch[i] != want[i].automatic.sign || wantScalarBatch[i] != want[i].scalar.sign)
            log.Fail(std::string(what) + ": a batch answer differs from the per-pair one at " + std::to_string(i));
    }
    std::vector<ZELExpCascade::SortKey> wantSorted;
    for (const Quadratic& q : lefts) wantSorted.push_back(ZELExpCascade::MakeSortKey(q));
    ZELExpCascade::SortKeys(wantSorted.begin(), wantSorted.end());

    for (const Environment& e : kEnvironments) {
        if (IsDefaultEnvironment(e)) continue;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < n && !log.Exhausted(); ++i) {
            PairAnswers got;
            {
                const InEnvironment in(e);
                got = Answer(pairs[i].left, pairs[i].right, lefts[i], rights[i]);
            }
            const std::string d = Differences(got, want[i]);
            if (!d.empty()) {
                ++wrong;
                log.Fail(std::string(what) + ", " + e.name + ": " + Text(pairs[i].left) + " vs " +
                         Text(pairs[i].right) + " differs in" + d);
            }
        }
        std::vector<std::int8_t> batch(n), scalarBatch(n);
        std::vector<ZELExpCascade::SortKey> sorted;
        for (const Quadratic& q : lefts) sorted.push_back(ZELExpCascade::MakeSortKey(q));
        {
            const InEnvironment in(e);
            ZELExpCascade::CompareBatch(lefts.data(), rights.data(), n, batch.data());
            ZELExpCascade::CompareBatch(lefts.data(), scalars.data(), n, scalarBatch.data(),
                                        InstructionSet::Generic);
            ZELExpCascade::SortKeys(sorted.begin(), sorted.end());
        }
        if (batch != wantBatch) log.Fail(std::string(what) + ", " + e.name + ": CompareBatch differs");
        if (scalarBatch != wantScalarBatch) log.Fail(std::string(what) + ", " + e.name + ": scalar CompareBatch differs");
        for (std::size_t i = 0; i < n; ++i) {
            // Equal numbers may sit in either order; their records' numbers must not.
            if (sorted[i].record != wantSorted[i].record &&
                ZELExpCascade::Compare(*sorted[i].record, *wantSorted[i].record).sign != 0) {
                log.Fail(std::string(what) + ", " + e.name + ": SortKeys gives another order at " + std::to_string(i));
                break;
            }
        }
        std::printf("%s, %s: %zu of %zu pairs answered differently\n", what, e.name, wrong, n);
    }
}

TEST(FloatEnvironment, ProbeTellsEveryOtherEnvironmentFromTheDefault) {
    ASSERT_TRUE(ZELExpFloatEnvironment::IsDefault());
    for (const Environment& e : kEnvironments) {
        bool isDefault;
        {
            const InEnvironment in(e);
            isDefault = ZELExpFloatEnvironment::IsDefault();
        }
        EXPECT_EQ(isDefault, IsDefaultEnvironment(e)) << e.name;
    }
}

TEST(FloatEnvironment, ScopeRestoresTheCallersEnvironmentAndKeepsRaisedFlags) {
    for (const Environment& e : kEnvironments) {
        const InEnvironment in(e);
        std::feclearexcept(FE_ALL_EXCEPT);
        {
            const ZELExpFloatEnvironment::DefaultScope scope;
            EXPECT_TRUE(ZELExpFloatEnvironment::IsDefault()) << e.name;
            volatile double third = 1.0;
            third = third / 3.0;  // inexact
        }
        EXPECT_EQ(std::fegetround(), e.rounding) << e.name;
#if defined(ZELEXP_TEST_HAVE_MXCSR)
        EXPECT_EQ(_mm_getcsr() & 0x8040u, e.mxcsrBits) << e.name;
#endif
        EXPECT_NE(std::fetestexcept(FE_INEXACT), 0) << e.name;
    }
}

// An exception leaving a predicate run in the default environment still gives
// the caller's environment back.
TEST(FloatEnvironment, ExceptionsLeaveTheCallersEnvironment) {
    const Environment& e = kEnvironments[1];  // upward
    const InEnvironment in(e);
    const ZELExpQuadraticNumber<ZELExpDynamic> q(1.0, 0.0, -2.0, false);
    EXPECT_THROW(MultiplyByScalar(q, ZELExpDynamic(2.0), ZELExpSignUnknown), const char*);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    EXPECT_THROW(ZELExpCascade::CompareBatch(static_cast<const Quadratic*>(nullptr), static_cast<const Quadratic*>(nullptr), 1, nullptr), std::invalid_argument);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
}

TEST(FloatEnvironment, PropertyPairsAnswerAsInTheDefaultEnvironment) {
    SampleGenerator generator(0xE17u);
    std::vector<Pair> pairs;
    const std::size_t count = PropertyCaseCount(3000, 100000);
    for (std::size_t i = 0; i < count; ++i) {
        const QuadraticPairCase c = generator.NextQuadraticPair(/*finiteOnly=*/true);
        pairs.push_back(Pair{c.left, c.right});
    }
    CheckEveryEnvironment(pairs, "property pairs");
}

// Records near the range gates and in the subnormal range, with partners that
// make the determinants' error terms subnormal.
TEST(FloatEnvironment, TinyAndSubnormalCoefficientsAnswerAsInTheDefaultEnvironment) {
    SampleGenerator generator(0x5AB);
    std::vector<Pair> pairs;
    const double gateEdges[] = {0x1p-200, 0x1.fffffffffffffp-201, 0x1p200, 0x1.0000000000001p200,
                                0x1p-1022, 0x1p-1074, 0x0.8p-1022, 0x1p-969};
    for (int i = 0; i < 400; ++i) {
        QuadraticInput q = generator.ExtremeQuadratic();
        QuadraticInput r = generator.ExtremeQuadratic();
        if (i % 2 == 0) q.c = gateEdges[generator.Below(8)] * (generator.Coin() ? 1 : -1);
        if (i % 3 == 0) r.b = gateEdges[generator.Below(8)];
        pairs.push_back(Pair{q, r});
        const QuadraticScalarCase s = generator.QuadraticScalar(QuadraticScalarFamily::kExtreme);
        pairs.push_back(Pair{s.q, QuadraticInput{1.0, s.scalar, s.scalar * s.scalar - 1.0, true}});
    }
    CheckEveryEnvironment(pairs, "tiny and subnormal");
}

// Pairs found earlier where an unguarded path certified a wrong sign: exact
// ties the first stage decided under directed rounding, a subnormal scalar
// that flush-to-zero read as zero, a subnormal coefficient of a sort key.
TEST(FloatEnvironment, KnownFailuresOfUnguardedPathsAnswerCorrectly) {
    struct Case {
        const char* name;
        QuadraticInput left;
        QuadraticInput right;
    };
    const Case cases[] = {
        {"tie decided upward",
         {0x1.1211f5822fb4p+0, -0x1.12126ce35a396p-2, 0x1.dd84aa158p-20, true},
         {0x1.fb9b199cp-9, -0x1.de4f0edcb9929p+8, 0x1.de4ecf69565f1p+8, false}},
        {"tie decided downward",
         {0x1.d1516f31f8b76p-2, -0x1.cd9573d98366ep-3, -0x1.ddfdac3aa84p-9, true},
         {0x1.daabb1p+20, -0x1.19d0a660b80fbp+38, 0x1.19d06b0b41efbp+39, false}},
        {"subnormal coefficient of a sort key",
         {0x1.247c1c25dfep+6, 0x1.d2bc08c311fp-6, 0, true},
         {0x1.247c1c25dfep+8, 0x1.d2bc08c311fp-4, -0x0.0000000000001p-1022, true}},
    };
    std::vector<Pair> pairs;
    for (const Case& c : cases) {
        pairs.push_back(Pair{c.left, c.right});
        pairs.push_back(Pair{c.right, c.left});
    }
    CheckEveryEnvironment(pairs, "known failures");

    // 0 against 4e-323: the lower root of 7x^2 - 16x is 0.
    const Quadratic zeroRoot{7.0, 8.0, 0.0, true};
    const double subnormal = 0x0.0000000000002p-1022;
    const auto dynamic = MakeQuadratic<ZELExpDynamic>(QuadraticInput{7.0, 8.0, 0.0, true});
    const auto interval = MakeQuadratic<ZELExpInterval>(QuadraticInput{7.0, 8.0, 0.0, true});
    for (const Environment& e : kEnvironments) {
        const InEnvironment in(e);
        EXPECT_EQ(ZELExpCascade::Compare(zeroRoot, subnormal).sign, ZELExpSignNegative) << e.name;
        EXPECT_TRUE(AgreesOrUnknown(ZELExpCompareNumbers(dynamic, ZELExpDynamic(subnormal)), -1)) << e.name;
        EXPECT_TRUE(AgreesOrUnknown(ZELExpCompareNumbers(interval, ZELExpInterval(subnormal)), -1)) << e.name;
    }
}

// Crossings are built from the inputs' bits, and their statuses and
// coordinates are the default environment's in every other one: subnormal
// inputs included, which comparisons of doubles read as zero under
// denormals-are-zero (a squared radius of -2^-1074 is negative, a line with
// p = 2^-1074 has a normal).
std::string CrossingText(const ZELExpCascade::Crossings& c) {
    std::string text = ZELExpCascade::CrossingStatusName(c.status);
    for (int i = 0; i < ZELExpCascade::PointCount(c.status); ++i)
        for (const ZELExpCascade::Coordinate* x : {&c.points[i].x, &c.points[i].y})
            text += " " + ZELExpCascade::ToDecimal(x->a) + ":" + ZELExpCascade::ToDecimal(x->b) + ":" +
                    ZELExpCascade::ToDecimal(x->c) + (x->lowerRoot ? "L" : "U") + " " + Hex(x->lo) + " " +
                    Hex(x->hi) + " " + Hex(x->nearest) + (x->fitsDouble ? " fits" : "");
    return text;
}

TEST(FloatEnvironment, CrossingsAreBuiltAsInTheDefaultEnvironment) {
    using ZELExpCascade::Circle;
    using ZELExpCascade::Line;
    const double t = 0x0.0000000000001p-1022, sub = 0x0.8p-1022;
    const std::pair<Circle, Circle> circles[] = {
        {{0, 0, -t}, {1, 0, 1}},     {{0, 0, 1}, {t, 0, 1}},          {{sub, -sub, 4 * sub}, {0, 0, 2 * sub}},
        {{0, 0, 25}, {6, 8, 25}},    {{0.1, 0.2, 0.3}, {0.7, -0.2, 1.1}}, {{1e300, 0, 1e300}, {1e300, 1e150, 1e300}},
    };
    const std::pair<Circle, Line> lines[] = {
        {{0, 0, 1}, {t, 0, 0}}, {{0, 0, 1}, {0, -t, t}}, {{sub, 0, sub}, {1, 1, -sub}}, {{0, 0, 25}, {3, 4, -25}},
    };
    std::vector<std::string> want;
    for (const auto& c : circles) want.push_back(CrossingText(ZELExpCascade::Cross(c.first, c.second)));
    for (const auto& c : lines) want.push_back(CrossingText(ZELExpCascade::Cross(c.first, c.second)));
    EXPECT_EQ(want[0].rfind("bad-input", 0), 0u) << want[0];
    EXPECT_EQ(want[6].rfind("two", 0), 0u) << want[6];
    for (const Environment& e : kEnvironments) {
        const InEnvironment in(e);
        std::size_t k = 0;
        for (const auto& c : circles)
            EXPECT_EQ(CrossingText(ZELExpCascade::Cross(c.first, c.second)), want[k++]) << e.name;
        for (const auto& c : lines)
            EXPECT_EQ(CrossingText(ZELExpCascade::Cross(c.first, c.second)), want[k++]) << e.name;
        EXPECT_THROW(ZELExpCascade::ExtremeX(Circle{0, 0, -t}, true), std::invalid_argument) << e.name;
    }
}

// The exact kind's ToDouble ends in every environment: under downward and
// toward-zero rounding its bisection once stalled on a midpoint that rounded
// onto an end of the bracket. A hang fails the test by its time limit.
TEST(FloatEnvironment, ExactToDoubleEndsWithinItsGuarantee) {
    const QuadraticInput records[] = {
        {0x0.0000000000017p-1022, 0x1p+100, 0x1p+199, false},
        {1.0, 0.0, -2.0, false},
        {1.0, 1e8, 1.0, true},
        {1e-27, 1e-5, 1.0, true},
        {0x1p-1074, 0x1p-1074, -1.0, false},
    };
    for (const QuadraticInput& q : records) {
        const auto exact = MakeQuadratic<Exact>(q);
        const double want = ToDouble(exact);
        for (const Environment& e : kEnvironments) {
            double got;
            {
                const InEnvironment in(e);
                got = ToDouble(exact);
            }
            EXPECT_TRUE(SameBits(got, want)) << Text(q) << " " << e.name << ": " << Hex(got) << " want " << Hex(want);
        }
    }
}

// The pairs of the rounding-error search, regenerated by
// tools/worst_rounding (see the file's header).
std::vector<Pair> ReadPairs(const std::string& path) {
    std::vector<Pair> pairs;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string t[8];
        int n = 0;
        while (n < 8 && fields >> t[n]) ++n;
        if (n == 0) continue;
        EXPECT_EQ(n, 8) << "malformed line: " << line;
        if (n != 8) continue;
        auto record = [&t](int i) {
            return QuadraticInput{std::strtod(t[i].c_str(), nullptr), std::strtod(t[i + 1].c_str(), nullptr),
                                  std::strtod(t[i + 2].c_str(), nullptr), t[i + 3] == "lower"};
        };
        pairs.push_back(Pair{record(0), record(4)});
    }
    return pairs;
}

TEST(FloatEnvironment, WorstRoundingPairsAnswerAsInTheDefaultEnvironment) {
    const std::vector<Pair> pairs = ReadPairs(std::string(ZELEXP_SOURCE_DIR) + "/tests/data/worst_rounding_pairs.txt");
    ASSERT_FALSE(pairs.empty()) << "tests/data/worst_rounding_pairs.txt holds no pair";
    std::vector<Pair> both = pairs;
    for (const Pair& p : pairs) both.push_back(Pair{p.right, p.left});
    CheckEveryEnvironment(both, "worst rounding pairs");
}

}  // namespace
