// The certified cascade (extras/ZELExpCascade.h).
//
// Compare and Sign, over the property sets of the comparisons (random and
// adversarial pairs, quadratic numbers against scalars, every family):
//   - within the preconditions the answer is the true sign, computed by the
//     GMP oracle, and never unknown;
//   - for every finite record, in the preconditions or not, the answer is the
//     exact kind's, and the stage reported is the first of the semi-static
//     first stage (pairs only), the fixed-width stage, dynamic, exact whose
//     own answer is certain (the interval kind is not asked for finite
//     input); pairs on both instruction-set paths of the first stage;
//   - NaN and infinities give unknown with kind NotFinite, without throwing;
//   - well-separated pairs are decided by the first stage, scalars by the
//     fixed-width stage and the filter;
//   - conjugate links pass through as the module defines them.
//
// ToNearestDouble, against two oracles that use nothing of the library:
//   - a correctly rounded value computed with GMP integers: the root scaled by
//     a power of two, its square root taken with mpz_sqrt, then rounded to
//     nearest, ties to even, with the remainder and a sticky bit;
//   - the defining property, decided by the rational oracle: the root lies
//     between the midpoints that separate the result from its neighbours, and
//     on a midpoint only when the result is the even neighbour.
// Sets: the comparisons' property records, x-coordinates of intersection
// points of random circles, exact ties, the overflow threshold, subnormal
// roots, and arbitrary starting estimates (NaN, infinities, far off).

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include <gmp.h>
#include <gtest/gtest.h>

// The cascade is header-only and outside the module; the test support library
// links the module only, so the header is found through its path here.
#include <ZELExpCascade.h>
#include <ZELExpCascade/detail/CertifiedRounding.h>
#include <ZELExpCascade/detail/Cascade.h>

#include "ExactOracle.h"
#include "FirstStageForTests.h"
#include "PropertyHarness.h"
#include "QuadraticSamples.h"

namespace {

using namespace zelexp_test;
using ZELExpCascade::Decision;
using ZELExpCascade::Kind;
using ZELExpCascade::Quadratic;
using Exact = ZELExpFloatRingExtensionTS;

Quadratic FromInput(const QuadraticInput& q) { return Quadratic{q.a, q.b, q.c, q.lowerRoot, nullptr}; }

std::string KindText(Kind kind) { return ZELExpCascade::KindName(kind); }

std::string DecisionText(const Decision& d) { return SignText(d.sign) + " by " + KindText(d.kind); }

std::uint64_t BitsOf(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

bool SameDouble(double x, double y) { return BitsOf(x) == BitsOf(y) || (std::isnan(x) && std::isnan(y)); }

// The instruction sets the first stage is checked on: both paths, in one
// binary (Avx2Fma runs the generic code on a processor without it).
const ZELExpCascade::InstructionSet kInstructionSets[] = {ZELExpCascade::InstructionSet::Generic,
                                                          ZELExpCascade::InstructionSet::Avx2Fma};

const char* SetName(ZELExpCascade::InstructionSet set) {
    return set == ZELExpCascade::InstructionSet::Generic ? "generic" : "avx2-fma";
}

constexpr int kKinds = 6;

// The kind that must decide: the first whose own answer is certain.
Kind FirstDecidingKind(int firstStage, int fixed, int dynamic) {
    if (firstStage != ZELExpSignUnknown) return Kind::SemiStatic;
    if (fixed != ZELExpSignUnknown) return Kind::FixedWidth;
    if (dynamic != ZELExpSignUnknown) return Kind::Dynamic;
    return Kind::Exact;
}

// Counts per kind and per family of the cascade's decisions.
class KindTally {
public:
    explicit KindTally(std::vector<std::string> names) : names_(std::move(names)), counts_(names_.size()) {}

    void Count(std::size_t family, Kind kind) { ++counts_[family][static_cast<int>(kind)]; }

    std::uint64_t Total(std::size_t family) const {
        const auto& c = counts_[family];
        return c[0] + c[1] + c[2] + c[3] + c[4];
    }
    double Share(std::size_t family, Kind kind) const {
        const std::uint64_t total = Total(family);
        return total == 0 ? 0.0 : static_cast<double>(counts_[family][static_cast<int>(kind)]) / total;
    }

    void Report(const std::string& title, std::ostream& out) const {
        out << title << ": share of comparisons decided by semi-static / fixed-width / dynamic / interval / exact / not finite\n";
        std::uint64_t all[kKinds] = {};
        for (std::size_t f = 0; f < names_.size(); ++f) {
            if (Total(f) == 0) continue;
            char line[200];
            std::snprintf(line, sizeof line, "  %-28s %8llu  %6.2f%% %6.2f%% %6.2f%% %6.2f%% %6.2f%% %6.2f%%\n",
                          names_[f].c_str(), static_cast<unsigned long long>(Total(f)),
                          100 * Share(f, Kind::SemiStatic), 100 * Share(f, Kind::FixedWidth),
                          100 * Share(f, Kind::Dynamic), 100 * Share(f, Kind::Interval), 100 * Share(f, Kind::Exact),
                          100 * Share(f, Kind::NotFinite));
            out << line;
            for (int k = 0; k < kKinds; ++k) all[k] += counts_[f][k];
        }
        const double total = static_cast<double>(all[0] + all[1] + all[2] + all[3] + all[4] + all[5]);
        auto share = [&](Kind kind) { return total ? 100 * all[static_cast<int>(kind)] / total : 0.0; };
        char line[200];
        std::snprintf(line, sizeof line, "  %-28s %8.0f  %6.2f%% %6.2f%% %6.2f%% %6.2f%% %6.2f%% %6.2f%%\n", "all", total,
                      share(Kind::SemiStatic), share(Kind::FixedWidth), share(Kind::Dynamic), share(Kind::Interval),
                      share(Kind::Exact), share(Kind::NotFinite));
        out << line;
    }

private:
    std::vector<std::string> names_;
    std::vector<std::array<std::uint64_t, kKinds>> counts_;
};

// ---------------------------------------------------------------------------
// Compare and Sign against the oracle and the kinds.

template <class T>
int PairIn(const QuadraticInput& left, const QuadraticInput& right) {
    return ZELExpCompareNumbers(MakeQuadratic<T>(left), MakeQuadratic<T>(right));
}

template <class T>
int ScalarIn(const QuadraticInput& q, double s) {
    return ZELExpCompareNumbers(MakeQuadratic<T>(q), T(s));
}

// Checks one decision: never unknown for finite input, the true sign within
// the preconditions, the exact kind's answer otherwise, decided by the first
// stage that is certain. `truth` is the oracle's sign, or 2 when there is none;
// `firstStage` and `fixed` the own answers of the first stage and of the
// fixed-width stage (unknown where they have none).
void CheckDecision(const Decision& d, int firstStage, int fixed, int dynamic, int interval, bool finite, int exact,
                   int truth, const std::string& input, FailureLog& log) {
    if (!finite) {
        if (firstStage != ZELExpSignUnknown)
            log.Fail(input + "non-finite input decided by the first stage: " + SignText(firstStage));
        if (fixed != ZELExpSignUnknown)
            log.Fail(input + "non-finite input: the fixed-width stage answered " + SignText(fixed));
        // Whatever the inexact kinds would say: such a record holds no number.
        if (d.sign != ZELExpSignUnknown || d.kind != Kind::NotFinite)
            log.Fail(input + "non-finite input: expected unknown by not-finite, got " + DecisionText(d));
        return;
    }
    if (d.sign == ZELExpSignUnknown) {
        log.Fail(input + "unknown for finite input");
        return;
    }
    if (truth != 2 && d.sign != truth) {
        log.Fail(input + "expected the true sign " + SignText(truth) + ", got " + DecisionText(d));
        return;
    }
    if (d.sign != exact) {
        log.Fail(input + "differs from the exact kind's " + SignText(exact) + ": " + DecisionText(d));
        return;
    }
    if (fixed != ZELExpSignUnknown && fixed != exact)
        log.Fail(input + "the fixed-width stage's " + SignText(fixed) + " differs from the exact kind's " + SignText(exact));
    const Kind expected = FirstDecidingKind(firstStage, fixed, dynamic);
    if (d.kind != expected)
        log.Fail(input + "decided by " + KindText(d.kind) + ", expected " + KindText(expected) + " (fixed-width " +
                 SignText(fixed) + ", dynamic " + SignText(dynamic) + ", interval " + SignText(interval) + ")");
}

void CheckPair(const QuadraticPairCase& c, KindTally& tally, FailureLog& log) {
    const Quadratic left = FromInput(c.left), right = FromInput(c.right);
    const bool finite = IsFinite(c.left) && IsFinite(c.right);
    const int dynamic = PairIn<ZELExpDynamic>(c.left, c.right);
    const int interval = PairIn<ZELExpInterval>(c.left, c.right);
    const int exact = finite ? PairIn<Exact>(c.left, c.right) : ZELExpSignUnknown;
    const int fixed = ZELExpCascade::detail::FixedWidthCompare(left, right);
    int truth = 2;
    if (finite && oracle::SatisfiesPreconditions(c.left) && oracle::SatisfiesPreconditions(c.right))
        truth = oracle::SignOfQuadraticDifference(c.left, c.right);
    for (const ZELExpCascade::InstructionSet set : kInstructionSets) {
        const Decision d = ZELExpCascade::Compare(left, right, set);
        const int firstStage = zelexp_test::FirstStageCompare(left, right, set);
        const std::string input = "zelexp compare " + Describe(c.left) + " " + Describe(c.right) + "  [" +
                                  Name(c.family) + ", " + SetName(set) + "]: ";
        CheckDecision(d, firstStage, fixed, dynamic, interval, finite, exact, truth, input, log);
        if (set == ZELExpCascade::InstructionSet::Generic) tally.Count(static_cast<std::size_t>(c.family), d.kind);
    }
}

void CheckScalar(const QuadraticScalarCase& c, KindTally& compareTally, KindTally& signTally, FailureLog& log) {
    const Quadratic q = FromInput(c.q);
    const bool finiteQ = IsFinite(c.q);
    const bool finite = finiteQ && std::isfinite(c.scalar);
    const bool pre = finiteQ && oracle::SatisfiesPreconditions(c.q);
    const std::size_t family = static_cast<std::size_t>(c.family);
    {
        const Decision d = ZELExpCascade::Compare(q, c.scalar);
        const std::string input =
            "zelexp compare " + Describe(c.q) + " " + Hex(c.scalar) + "  [" + Name(c.family) + "]: ";
        const int dynamic = ScalarIn<ZELExpDynamic>(c.q, c.scalar);
        const int interval = ScalarIn<ZELExpInterval>(c.q, c.scalar);
        const int exact = finite ? ScalarIn<Exact>(c.q, c.scalar) : ZELExpSignUnknown;
        const int truth = finite && pre ? oracle::SignOfQuadraticMinusScalar(c.q, c.scalar) : 2;
        const int fixed = ZELExpCascade::detail::FixedWidthCompare(q, c.scalar);
        CheckDecision(d, zelexp_test::FirstStageCompareScalar(q, c.scalar), fixed, dynamic, interval,
                      finite, exact, truth, input, log);
        compareTally.Count(family, d.kind);
    }
    {
        const Decision d = ZELExpCascade::Sign(q);
        const std::string input = "zelexp sign " + Describe(c.q) + "  [" + Name(c.family) + "]: ";
        const int dynamic = SignOf(MakeQuadratic<ZELExpDynamic>(c.q));
        const int interval = SignOf(MakeQuadratic<ZELExpInterval>(c.q));
        const int exact = finiteQ ? static_cast<int>(SignOf(MakeQuadratic<Exact>(c.q))) : ZELExpSignUnknown;
        const int truth = pre ? oracle::SignOfQuadraticMinusScalar(c.q, 0.0) : 2;
        const int fixed = ZELExpCascade::detail::FixedWidthSign(q);
        CheckDecision(d, zelexp_test::FirstStageCompareScalar(q, 0.0), fixed, dynamic, interval, finiteQ,
                      exact, truth, input, log);
        signTally.Count(family, d.kind);
    }
}

TEST(CascadeCompare, PairsAgreeWithTheOracleAndTheExactKind) {
    SampleGenerator generator(0xca5cade1);
    const std::size_t cases = PropertyCaseCount(60000, 2000000);
    KindTally tally(FamilyNames<QuadraticPairFamily>());
    FailureLog log;
    for (std::size_t i = 0; i < cases && !log.Exhausted(); ++i) {
        const QuadraticPairCase c = generator.NextQuadraticPair(true);
        CheckPair(c, tally, log);
        // The exchanged pair too: the cascade must not depend on the order.
        CheckPair(QuadraticPairCase{c.family, c.right, c.left}, tally, log);
    }
    tally.Report("cascade, quadratic vs quadratic", std::cout);
}

TEST(CascadeCompare, ScalarsAndSignsAgreeWithTheOracleAndTheExactKind) {
    SampleGenerator generator(0xca5cade2);
    const std::size_t cases = PropertyCaseCount(60000, 2000000);
    KindTally compareTally(FamilyNames<QuadraticScalarFamily>());
    KindTally signTally(FamilyNames<QuadraticScalarFamily>());
    FailureLog log;
    for (std::size_t i = 0; i < cases && !log.Exhausted(); ++i)
        CheckScalar(generator.NextQuadraticScalar(true), compareTally, signTally, log);
    compareTally.Report("cascade, quadratic vs scalar", std::cout);
    signTally.Report("cascade, sign of a quadratic", std::cout);
}

// NaN and infinities: never a throw, always unknown with kind NotFinite.
TEST(CascadeCompare, NonFiniteInputGivesUnknownWithoutThrowing) {
    SampleGenerator generator(0xca5cade3);
    KindTally pairTally(FamilyNames<QuadraticPairFamily>());
    KindTally compareTally(FamilyNames<QuadraticScalarFamily>());
    KindTally signTally(FamilyNames<QuadraticScalarFamily>());
    FailureLog log;
    for (int i = 0; i < 3000 && !log.Exhausted(); ++i) {
        const QuadraticPairCase p = generator.QuadraticPair(QuadraticPairFamily::kNonFinite);
        EXPECT_NO_THROW(CheckPair(p, pairTally, log));
        const QuadraticScalarCase s = generator.QuadraticScalar(QuadraticScalarFamily::kNonFinite);
        EXPECT_NO_THROW(CheckScalar(s, compareTally, signTally, log));
    }
    // A finite record against a non-finite scalar.
    const Quadratic q{1, 0, -2, false};
    for (const double s : {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL}) {
        Decision d{ZELExpSignZero, Kind::Exact};
        EXPECT_NO_THROW(d = ZELExpCascade::Compare(q, s));
        EXPECT_EQ(d.sign, ZELExpSignUnknown) << Hex(s);
        EXPECT_EQ(d.kind, Kind::NotFinite) << Hex(s);
    }
}

// Every cascade function on a NaN or an infinity in each coefficient of
// records whose other coefficients let the filter decide on some path without
// reading the bad one (a > 0, b > 0: the upper root is positive whatever c is),
// and on a non-finite scalar: unknown with kind NotFinite for the sign
// predicates, NaN from ToNearestDouble, keys without an enclosure.
TEST(CascadeCompare, EveryFunctionAnswersNonFiniteInputAsDocumented) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double bad[] = {nan, -nan, HUGE_VAL, -HUGE_VAL};
    const Quadratic bases[] = {
        {1, 2, 3, true},     // 1
        {1, 2, 3, false},    // 3
        {1, -2, 3, true},    // -3
        {1, 0, -2, false},   // sqrt(2)
        {4, 1, -1e300, true},
    };
    const Quadratic partner{1, 0, -9, false};  // 3
    const ZELExpCascade::SortKey partnerKey = ZELExpCascade::MakeSortKey(partner);
    const double scalars[] = {0.0, 5.0, -5.0, 3.0, 1e300, -1e-300};
    auto expectUnknown = [](const Decision& d, const std::string& what) {
        EXPECT_EQ(d.sign, ZELExpSignUnknown) << what;
        EXPECT_EQ(d.kind, Kind::NotFinite) << what;
    };
    for (const Quadratic& base : bases) {
        for (int field = 0; field < 3; ++field) {
            for (const double v : bad) {
                Quadratic q = base;
                (field == 0 ? q.a : field == 1 ? q.b : q.c) = v;
                const std::string what = Hex(q.a) + ":" + Hex(q.b) + ":" + Hex(q.c) + (q.lowerRoot ? ":lower" : ":upper");
                expectUnknown(ZELExpCascade::Sign(q), "sign " + what);
                for (const double s : scalars) expectUnknown(ZELExpCascade::Compare(q, s), what + " vs " + Hex(s));
                for (const ZELExpCascade::InstructionSet set : kInstructionSets) {
                    const std::string path = std::string(" [") + SetName(set) + "]";
                    expectUnknown(ZELExpCascade::Compare(q, partner, set), what + " vs partner" + path);
                    expectUnknown(ZELExpCascade::Compare(partner, q, set), "partner vs " + what + path);
                    expectUnknown(ZELExpCascade::Compare(q, q, set), what + " vs itself" + path);
                }
                int probes = -1;
                EXPECT_TRUE(std::isnan(ZELExpCascade::ToNearestDouble(q, &probes))) << what;
                EXPECT_EQ(probes, 0) << what;
                Kind kind = Kind::Dynamic;
                const ZELExpCascade::SortKey key = ZELExpCascade::MakeSortKey(q, &kind);
                EXPECT_EQ(key.lo, -HUGE_VAL) << what;
                EXPECT_EQ(key.hi, HUGE_VAL) << what;
                EXPECT_EQ(kind, Kind::NotFinite) << what;
                expectUnknown(ZELExpCascade::Compare(key, partnerKey), "key " + what + " vs partner");
                expectUnknown(ZELExpCascade::Compare(partnerKey, key), "partner vs key " + what);
                EXPECT_FALSE(ZELExpCascade::Less(key, partnerKey)) << what;
                EXPECT_FALSE(ZELExpCascade::Less(partnerKey, key)) << what;
            }
        }
        // A finite record against a non-finite scalar.
        for (const double s : bad)
            expectUnknown(ZELExpCascade::Compare(base, s), "base vs " + Hex(s));
    }
    // The two cases as reported: the filter never reads c on these paths.
    expectUnknown(ZELExpCascade::Sign(Quadratic{1, 2, nan, false}), "sign 1:2:nan:upper");
    expectUnknown(ZELExpCascade::Compare(Quadratic{1, 2, nan, true}, 5.0), "1:2:nan:lower vs 5");
}

// Random well-separated pairs are the first stage's work, on both paths, and
// scalars far from the roots too: the fixed-width stage, the interval and the
// exact kinds are the exception there.
TEST(CascadeCompare, WellSeparatedInputIsDecidedByTheFilter) {
    SampleGenerator generator(0xca5cade4);
    KindTally pairs(FamilyNames<QuadraticPairFamily>());
    KindTally pairsGeneric(FamilyNames<QuadraticPairFamily>());
    KindTally scalars(FamilyNames<QuadraticScalarFamily>());
    const auto pairFamily = static_cast<std::size_t>(QuadraticPairFamily::kRandomCoefficients);
    const auto scalarFamily = static_cast<std::size_t>(QuadraticScalarFamily::kRandomCoefficients);
    for (int i = 0; i < 20000; ++i) {
        const QuadraticPairCase p = generator.QuadraticPair(QuadraticPairFamily::kRandomCoefficients);
        pairs.Count(pairFamily, ZELExpCascade::Compare(FromInput(p.left), FromInput(p.right)).kind);
        pairsGeneric.Count(pairFamily, ZELExpCascade::Compare(FromInput(p.left), FromInput(p.right),
                                                               ZELExpCascade::InstructionSet::Generic)
                                           .kind);
        const QuadraticScalarCase s = generator.QuadraticScalar(QuadraticScalarFamily::kRandomCoefficients);
        scalars.Count(scalarFamily, ZELExpCascade::Compare(FromInput(s.q), s.scalar).kind);
    }
    pairs.Report("well-separated pairs", std::cout);
    scalars.Report("random scalars", std::cout);
    EXPECT_GE(pairs.Share(pairFamily, Kind::SemiStatic), 0.99);
    EXPECT_GE(pairsGeneric.Share(pairFamily, Kind::SemiStatic), 0.99);
    EXPECT_GE(scalars.Share(scalarFamily, Kind::SemiStatic), 0.9);
}

// ---------------------------------------------------------------------------
// Conjugate links.

// The link is what the module reads: with left.conjugate == &right the flags
// alone answer, whatever the coefficients say; only the left operand's link
// counts, and a link to a copy is no link (links are compared by address).
// Two cases: the two roots of one polynomial 2^-51 apart, 1 and 1 + 2^-51
// (x^2 - 2*(1 + 2^-52)*x + (1 + 2^-51)), which the filter cannot order
// unlinked; and a link that names a record of another polynomial, whose
// answer shows that the flags decide.
TEST(CascadeConjugates, LinksPassThroughAsTheModuleDefinesThem) {
    struct Case {
        const char* name;
        QuadraticInput lower, upper;
        int unlinked;          // lower - upper without the link
        bool filterUndecided;  // whether the filter alone cannot order them unlinked
    };
    const Case cases[] = {
        {"close roots of one polynomial", {1.0, 1.0 + 0x1p-52, 1.0 + 0x1p-51, true},
         {1.0, 1.0 + 0x1p-52, 1.0 + 0x1p-51, false}, -1, true},
        {"a link to another polynomial: 4 and 2", {1.0, 5.0, 24.0, true}, {1.0, 1.5, 2.0, false}, +1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quadratic lower = FromInput(c.lower);
        Quadratic upper = FromInput(c.upper);

        const Decision plain = ZELExpCascade::Compare(lower, upper);
        EXPECT_EQ(plain.sign, c.unlinked) << DecisionText(plain);
        if (c.filterUndecided) {
            EXPECT_NE(plain.kind, Kind::Dynamic) << DecisionText(plain);
        }

        // Linked both ways: the flags alone, in the fixed-width stage (the
        // first stage leaves linked pairs to it).
        lower.conjugate = &upper;
        upper.conjugate = &lower;
        const Decision lu = ZELExpCascade::Compare(lower, upper);
        const Decision ul = ZELExpCascade::Compare(upper, lower);
        EXPECT_EQ(lu.sign, ZELExpSignNegative) << DecisionText(lu);
        EXPECT_EQ(lu.kind, Kind::FixedWidth);
        EXPECT_EQ(ul.sign, ZELExpSignPositive) << DecisionText(ul);
        EXPECT_EQ(ul.kind, Kind::FixedWidth);

        // Only the left operand's link counts.
        upper.conjugate = nullptr;
        const Decision rightOnly = ZELExpCascade::Compare(upper, lower);
        EXPECT_EQ(rightOnly.sign, -c.unlinked) << DecisionText(rightOnly);
        if (c.filterUndecided) {
            EXPECT_NE(rightOnly.kind, Kind::Dynamic) << DecisionText(rightOnly);
        }

        // A link to a copy is no link.
        const Quadratic copy = upper;
        const Decision toCopy = ZELExpCascade::Compare(lower, copy);
        EXPECT_EQ(toCopy.sign, c.unlinked) << DecisionText(toCopy);
        if (c.filterUndecided) {
            EXPECT_NE(toCopy.kind, Kind::Dynamic) << DecisionText(toCopy);
        }
    }
}

// ---------------------------------------------------------------------------
// Circles.

// A circle with centre (p, q) and squared radius r2.
struct Circle {
    double p, q, r2;
};

// The x-coordinates of the intersection points of two circles, as the lower
// and upper roots of one quadratic. Subtracting the two circle equations gives
// the line dp*x + dq*y = K (dp = 2*(p2 - p1), dq = 2*(q2 - q1)); substituting
// y into the first equation, multiplied by dq^2, gives
//   (dq^2 + dp^2)*x^2 - 2*(dq^2*p1 + dp*W)*x + dq^2*p1^2 + W^2 - dq^2*r1 = 0
// with W = K - dq*q1. For integer data of moderate size every step is exact in
// doubles. False when q1 = q2 (the line is vertical) or the circles do not
// cross in two points.
bool CrossingsX(const Circle& c1, const Circle& c2, QuadraticInput& lower, QuadraticInput& upper) {
    if (c1.q == c2.q) return false;
    const double dp = 2 * (c2.p - c1.p), dq = 2 * (c2.q - c1.q);
    const double k = c1.r2 - c2.r2 - c1.p * c1.p + c2.p * c2.p - c1.q * c1.q + c2.q * c2.q;
    const double w = k - dq * c1.q;
    const double a = dq * dq + dp * dp;
    const double b = dq * dq * c1.p + dp * w;
    const double c = dq * dq * c1.p * c1.p + w * w - dq * dq * c1.r2;
    lower = QuadraticInput{a, b, c, true};
    upper = QuadraticInput{a, b, c, false};
    return oracle::SatisfiesPreconditions(lower);
}

// Random circles with integer centres in [-range, range] and integer squared
// radii in [1, range^2].
Circle RandomCircle(SampleGenerator& g, int range) {
    const double r2 = static_cast<double>(1 + g.Below(static_cast<std::uint64_t>(range) * range));
    return Circle{static_cast<double>(g.Between(-range, range)), static_cast<double>(g.Between(-range, range)), r2};
}

// The x-coordinates of crossing points of random circle pairs; with scaled,
// the roots are also multiplied by 2^m for a random m (coefficients stay
// exact).
std::vector<QuadraticInput> CircleCrossings(std::uint64_t seed, std::size_t count, int range, bool scaled) {
    SampleGenerator g(seed);
    std::vector<QuadraticInput> out;
    while (out.size() < count) {
        QuadraticInput lower, upper;
        if (!CrossingsX(RandomCircle(g, range), RandomCircle(g, range), lower, upper)) continue;
        if (scaled) {
            const int m = g.Between(-200, 200);
            lower = SampleGenerator::ScaleRoots(lower, m);
            upper = SampleGenerator::ScaleRoots(upper, m);
            if (!oracle::SatisfiesPreconditions(lower)) continue;
        }
        out.push_back(lower);
        out.push_back(upper);
    }
    return out;
}

// Sorting crossings with the cascade: the order is the true one, and linked
// conjugates are ordered by their flags in the fixed-width stage. The records stay in
// place (their addresses are the links); std::sort moves pointers.
TEST(CascadeCompare, SortsCircleCrossingsInTheTrueOrder) {
    const std::vector<QuadraticInput> inputs = CircleCrossings(0xc14c1e, 600, 20, false);
    std::vector<Quadratic> records;
    records.reserve(inputs.size());
    for (const QuadraticInput& in : inputs) records.push_back(FromInput(in));
    for (std::size_t i = 0; i + 1 < records.size(); i += 2) {
        records[i].conjugate = &records[i + 1];
        records[i + 1].conjugate = &records[i];
    }
    KindTally tally({"circle crossings, sort"});
    std::vector<const Quadratic*> order;
    for (const Quadratic& r : records) order.push_back(&r);
    std::sort(order.begin(), order.end(), [&tally](const Quadratic* l, const Quadratic* r) {
        const Decision d = ZELExpCascade::Compare(*l, *r);
        EXPECT_NE(d.sign, ZELExpSignUnknown);
        tally.Count(0, d.kind);
        return d.sign < 0;
    });
    tally.Report("cascade", std::cout);
    FailureLog log;
    for (std::size_t i = 0; i + 1 < order.size() && !log.Exhausted(); ++i) {
        const Quadratic& l = *order[i];
        const Quadratic& r = *order[i + 1];
        const QuadraticInput li{l.a, l.b, l.c, l.lowerRoot}, ri{r.a, r.b, r.c, r.lowerRoot};
        if (oracle::SignOfQuadraticDifference(li, ri) > 0)
            log.Fail("out of order at " + std::to_string(i) + ": " + Describe(li) + " before " + Describe(ri));
    }
    for (const Quadratic& r : records) {
        const Decision d = ZELExpCascade::Compare(r, *r.conjugate);
        EXPECT_EQ(d.sign, r.lowerRoot ? ZELExpSignNegative : ZELExpSignPositive);
        EXPECT_EQ(d.kind, Kind::FixedWidth);
    }
}

// ---------------------------------------------------------------------------
// ToNearestDouble: the oracles.

class Integer {
public:
    Integer() { mpz_init(v_); }
    Integer(const Integer&) = delete;
    Integer& operator=(const Integer&) = delete;
    ~Integer() { mpz_clear(v_); }
    mpz_ptr get() { return v_; }
    mpz_srcptr get() const { return v_; }

private:
    mpz_t v_;
};

class Fraction {
public:
    Fraction() { mpq_init(v_); }
    Fraction(const Fraction&) = delete;
    Fraction& operator=(const Fraction&) = delete;
    ~Fraction() { mpq_clear(v_); }
    mpq_ptr get() { return v_; }
    mpq_srcptr get() const { return v_; }

private:
    mpq_t v_;
};

// v = m * 2^e with m an integer; e is meaningless for v = 0.
long SplitDouble(double v, mpz_ptr m) {
    if (v == 0) {
        mpz_set_ui(m, 0);
        return 0;
    }
    int e = 0;
    const double f = std::frexp(v, &e);     // 0.5 <= |f| < 1, at most 53 bits
    mpz_set_d(m, std::ldexp(f, 53));        // an integer, exactly
    return static_cast<long>(e) - 53;
}

// The correctly rounded double of the positive root x of a record with a > 0
// and D > 0. The coefficients become integers A, B, C over one power of two
// (which cancels in the root), N = B^2 - A*C, and for a precision p
//   x * 2^p = (B*2^p -+ sqrt(N*2^(2p))) / A.
// With S = floor(sqrt(N*2^(2p))) and I = B*2^p, floor(x * 2^p) is
// floor((I + S)/A) for the upper root and floor((I - S - 1)/A) for the lower
// one when the square root is not exact (floor((I - S)/A) when it is): no
// multiple of A lies strictly between consecutive integers. A sticky bit
// records whether x * 2^p is an integer. p grows until the floor has 61 bits
// (or the root lies below the subnormals' precision), then the floor is split
// at the last bit of the double's significand and rounded to nearest, ties to
// even; ldexp of the rounded significand overflows to inf exactly when round
// to nearest does.
double RoundPositiveRoot(const QuadraticInput& q) {
    Integer ma, mb, mc;
    const long ea = SplitDouble(q.a, ma.get());
    const long eb = SplitDouble(q.b, mb.get());
    const long ec = SplitDouble(q.c, mc.get());
    long e = ea;
    if (q.b != 0) e = std::min(e, eb);
    if (q.c != 0) e = std::min(e, ec);
    Integer A, B, C, N, t;
    mpz_mul_2exp(A.get(), ma.get(), static_cast<mp_bitcnt_t>(ea - e));
    if (q.b != 0) mpz_mul_2exp(B.get(), mb.get(), static_cast<mp_bitcnt_t>(eb - e));
    if (q.c != 0) mpz_mul_2exp(C.get(), mc.get(), static_cast<mp_bitcnt_t>(ec - e));
    mpz_mul(N.get(), B.get(), B.get());
    mpz_mul(t.get(), A.get(), C.get());
    mpz_sub(N.get(), N.get(), t.get());

    Integer F, I, T, S, num, rem;
    bool sticky = false;
    long p = 64;
    for (;; p += 64) {
        mpz_mul_2exp(I.get(), B.get(), static_cast<mp_bitcnt_t>(p));
        mpz_mul_2exp(T.get(), N.get(), static_cast<mp_bitcnt_t>(2 * p));
        mpz_sqrt(S.get(), T.get());
        mpz_mul(t.get(), S.get(), S.get());
        const bool exactRoot = mpz_cmp(t.get(), T.get()) == 0;
        if (q.lowerRoot) {
            mpz_sub(num.get(), I.get(), S.get());
            if (!exactRoot) mpz_sub_ui(num.get(), num.get(), 1);
        } else {
            mpz_add(num.get(), I.get(), S.get());
        }
        mpz_fdiv_qr(F.get(), rem.get(), num.get(), A.get());
        sticky = !exactRoot || mpz_sgn(rem.get()) != 0;
        if (mpz_sgn(F.get()) > 0 && mpz_sizeinbase(F.get(), 2) >= 61) break;
        if (p >= 1140) break;
    }
    long lsb = -1074;  // the exponent of the last significand bit of the result
    if (mpz_sgn(F.get()) > 0 && mpz_sizeinbase(F.get(), 2) >= 61) {
        const long exponent = static_cast<long>(mpz_sizeinbase(F.get(), 2)) - 1 - p;  // floor(log2(x))
        lsb = std::max(exponent - 52, -1074L);
    }
    const long shift = lsb + p;  // >= 8
    Integer G, R, half;
    mpz_fdiv_q_2exp(G.get(), F.get(), static_cast<mp_bitcnt_t>(shift));
    mpz_fdiv_r_2exp(R.get(), F.get(), static_cast<mp_bitcnt_t>(shift));
    mpz_set_ui(half.get(), 1);
    mpz_mul_2exp(half.get(), half.get(), static_cast<mp_bitcnt_t>(shift - 1));
    const int c = mpz_cmp(R.get(), half.get());
    const bool up = c > 0 || (c == 0 && (sticky || mpz_odd_p(G.get())));
    if (up) mpz_add_ui(G.get(), G.get(), 1);
    return std::ldexp(mpz_get_d(G.get()), static_cast<int>(lsb));
}

// The correctly rounded double of the root of a record within the
// preconditions; -0.0 for a negative root that rounds to zero.
double RoundRoot(const QuadraticInput& q) {
    const int sign = oracle::SignOfQuadraticMinusScalar(q, 0.0);
    if (sign == 0) return 0.0;
    if (sign > 0) return RoundPositiveRoot(q);
    // -x is the other-flagged root of a*x^2 + 2*b*x + c.
    return -RoundPositiveRoot(QuadraticInput{q.a, -q.b, q.c, !q.lowerRoot});
}

// +-(DBL_MAX + 2^970), the midpoint between +-DBL_MAX and +-2^1024.
void OverflowThreshold(mpq_ptr out, int sign) {
    Fraction half;
    mpq_set_d(out, DBL_MAX);
    mpq_set_d(half.get(), 0x1p970);
    mpq_add(out, out, half.get());
    if (sign < 0) mpq_neg(out, out);
}

// (x + y)/2 for doubles, exactly.
void Midpoint(mpq_ptr out, double x, double y) {
    Fraction fy;
    mpq_set_d(out, x);
    mpq_set_d(fy.get(), y);
    mpq_add(out, out, fy.get());
    mpq_div_2exp(out, out, 1);
}

bool IsEvenDouble(double r) { return std::isinf(r) || (BitsOf(r) & 1u) == 0; }

// The defining property of the nearest double r of the root x, decided by the
// rational oracle; empty when it holds, else what fails.
std::string NearestProperty(const QuadraticInput& q, double r) {
    if (std::isnan(r)) return "NaN";
    Fraction below, above;
    bool haveBelow = true, haveAbove = true;
    if (r == HUGE_VAL) {
        OverflowThreshold(below.get(), +1);
        haveAbove = false;
    } else if (r == -HUGE_VAL) {
        OverflowThreshold(above.get(), -1);
        haveBelow = false;
    } else {
        const double m = r == 0 ? 0.0 : r;  // -0 and +0 have the same neighbours
        if (m == -DBL_MAX) OverflowThreshold(below.get(), -1);
        else Midpoint(below.get(), std::nextafter(m, -HUGE_VAL), m);
        if (m == DBL_MAX) OverflowThreshold(above.get(), +1);
        else Midpoint(above.get(), m, std::nextafter(m, HUGE_VAL));
    }
    if (haveBelow) {
        const int s = oracle::SignOfQuadraticMinusRational(q, below.get());
        if (s < 0) return "the root lies below the midpoint under the result";
        if (s == 0 && !IsEvenDouble(r)) return "a tie below went to the odd neighbour";
    }
    if (haveAbove) {
        const int s = oracle::SignOfQuadraticMinusRational(q, above.get());
        if (s > 0) return "the root lies above the midpoint over the result";
        if (s == 0 && !IsEvenDouble(r)) return "a tie above went to the odd neighbour";
    }
    if (r == 0) {
        const int s = oracle::SignOfQuadraticMinusScalar(q, 0.0);
        if ((s < 0) != std::signbit(r)) return "a zero of the wrong sign";
    }
    return "";
}

// Probe counts of ToNearestDouble, for the report.
struct ProbeStats {
    std::uint64_t calls = 0, probes = 0;
    int most = 0;
    void Count(int p) {
        ++calls;
        probes += static_cast<std::uint64_t>(p);
        most = std::max(most, p);
    }
    void Report(const std::string& title, std::ostream& out) const {
        out << title << ": " << calls << " conversions, " << (calls ? static_cast<double>(probes) / calls : 0.0)
            << " exact probes on average, at most " << most << "\n";
    }
};

// Checks ToNearestDouble of one record against both oracles.
void CheckNearest(const QuadraticInput& in, const std::string& label, ProbeStats& stats, FailureLog& log) {
    int probes = 0;
    const double r = ZELExpCascade::ToNearestDouble(FromInput(in), &probes);
    stats.Count(probes);
    const std::string input = "zelexp todouble " + Describe(in) + "  [" + label + "]: ";
    if (probes > ZELExpCascade::kMaxNearestDoubleProbes)
        log.Fail(input + std::to_string(probes) + " probes, above the bound");
    const double expected = RoundRoot(in);
    if (!SameDouble(r, expected)) {
        log.Fail(input + "got " + Hex(r) + ", the correctly rounded root is " + Hex(expected));
        return;
    }
    const std::string property = NearestProperty(in, r);
    if (!property.empty()) log.Fail(input + Hex(r) + ": " + property);
}

// ---------------------------------------------------------------------------
// ToNearestDouble: the tests.

// The records of the comparisons' property sets, within the preconditions.
TEST(CascadeNearestDouble, PropertyRecordsRoundToNearest) {
    SampleGenerator generator(0xca5cade5);
    const std::size_t cases = PropertyCaseCount(8000, 200000);
    ProbeStats stats;
    FailureLog log;
    for (std::size_t i = 0; i < cases && !log.Exhausted(); ++i) {
        const QuadraticScalarCase s = generator.NextQuadraticScalar(true);
        if (oracle::SatisfiesPreconditions(s.q)) CheckNearest(s.q, Name(s.family), stats, log);
        const QuadraticPairCase p = generator.NextQuadraticPair(true);
        for (const QuadraticInput& q : {p.left, p.right})
            if (oracle::SatisfiesPreconditions(q)) CheckNearest(q, Name(p.family), stats, log);
    }
    stats.Report("property records", std::cout);
}

// Where plane sweeps need them: x-coordinates of crossing points of circles
// with integer data, and the same with the roots scaled by powers of two. The
// closed form loses many bits on these (cancellation in b - sqrt(D)); the
// result must still be the nearest double.
TEST(CascadeNearestDouble, CircleCrossingsRoundToNearest) {
    struct Set {
        const char* name;
        std::uint64_t seed;
        int range;
        bool scaled;
    };
    const Set sets[] = {{"circles, range 20", 11, 20, false},
                        {"circles, range 1000", 12, 1000, false},
                        {"circles, range 1000, scaled", 13, 1000, true}};
    for (const Set& set : sets) {
        ProbeStats stats;
        FailureLog log;
        std::uint64_t closedFormOff = 0;
        double worstUlps = 0;
        const std::vector<QuadraticInput> crossings = CircleCrossings(set.seed, 3000, set.range, set.scaled);
        for (const QuadraticInput& q : crossings) {
            if (log.Exhausted()) break;
            CheckNearest(q, set.name, stats, log);
            // How far the filtered kind's closed form lands, for the report.
            const double nearest = RoundRoot(q);
            const double closed = ToDouble(MakeQuadratic<ZELExpDynamic>(q));
            if (closed != nearest) {
                ++closedFormOff;
                const double ulp = std::fabs(std::nextafter(nearest, HUGE_VAL) - nearest);
                worstUlps = std::max(worstUlps, std::fabs(closed - nearest) / ulp);
            }
        }
        stats.Report(set.name, std::cout);
        // The starting estimate avoids the cancellation, so a few probes
        // suffice on average (a count, not a time).
        EXPECT_LE(static_cast<double>(stats.probes) / stats.calls, 4.0) << set.name;
        std::cout << "  the closed form (ToDouble, filtered kind) is not the nearest double for " << closedFormOff
                  << " of " << crossings.size() << ", off by up to " << worstUlps << " ulps\n";
    }
}

// Exact ties. A midpoint between two doubles is a root of a polynomial with
// double coefficients only below the normal range: a midpoint in the normal
// range is an odd integer of 54 bits over a power of two, and a rational root
// M/2^k of an integer polynomial has M dividing the constant term, whose odd
// part has at most 53 bits. So the ties are subnormal midpoints
// m = (2j + 1)*2^-1075:
//   - roots 0 and m: a = u*2^(s + 1075), b = u*(2j + 1)*2^(s - 1), c = 0;
//   - roots -2^-1022 and m: a = 2^1023, b = (2j + 1 - 2^53)*2^-53,
//     c = -(2j + 1)*2^-1074;
// and the mirrored records (b -> -b, flags exchanged) for -m. Round to nearest
// takes the even one of j*2^-1074 and (j + 1)*2^-1074.
TEST(CascadeNearestDouble, ExactTiesGoToTheEvenNeighbour) {
    struct Tie {
        double odd;  // 2j + 1
        double u;
        int s;
    };
    const Tie ties[] = {{1, 1, -100},       {3, 1, -100},        {5, 3, -60},         {7, 1, -200},
                        {0x1p20 + 1, 5, -80}, {0x1p52 - 1, 1, -60}, {0x1p52 + 1, 1, -60}, {0x1p53 - 1, 1, -60},
                        {12345679, 7, -300}};
    ProbeStats stats;
    FailureLog log;
    for (const Tie& t : ties) {
        const double j = (t.odd - 1) / 2;
        const double low = j * 0x1p-1074, high = (j + 1) * 0x1p-1074;
        const double even = std::fmod(j, 2) == 0 ? low : high;
        const QuadraticInput withZero{t.u * std::ldexp(1.0, t.s + 1075), t.u * t.odd * std::ldexp(1.0, t.s - 1), 0.0,
                                      false};
        const QuadraticInput withNegative{0x1p1023, (t.odd - 0x1p53) * 0x1p-53, -t.odd * 0x1p-1074, false};
        for (const QuadraticInput& q : {withZero, withNegative}) {
            ASSERT_TRUE(oracle::SatisfiesPreconditions(q)) << Describe(q);
            Fraction m;
            mpq_set_d(m.get(), t.odd);
            mpq_div_2exp(m.get(), m.get(), 1075);
            ASSERT_EQ(oracle::SignOfQuadraticMinusRational(q, m.get()), 0) << Describe(q) << " is no tie";
            const QuadraticInput mirrored{q.a, -q.b, q.c, !q.lowerRoot};
            EXPECT_TRUE(SameDouble(ZELExpCascade::ToNearestDouble(FromInput(q)), even))
                << Describe(q) << " expected " << Hex(even);
            EXPECT_TRUE(SameDouble(ZELExpCascade::ToNearestDouble(FromInput(mirrored)), -even))
                << Describe(mirrored) << " expected " << Hex(-even);
            CheckNearest(q, "tie", stats, log);
            CheckNearest(mirrored, "tie", stats, log);
        }
    }
    stats.Report("ties", std::cout);
}

// Roots at the ends of the doubles. With a = 2^-1000, b = 2^23*(1 - 2^-53) and
// c = -t*2^994 the upper root is 2b/a + a|c|/(2ab) - (a|c|)^2/(8ab^3) + ...
// = DBL_MAX + t*2^970*(1 + 2^-53) - t^2*2^916 + ...: below the overflow
// threshold DBL_MAX + 2^970 for t = 1/2 and t = 1 - 2^-40, beyond it by about
// 2^916 for t = 1, and by about 2^930 for t = 1 + 2^-40. The mirrored records
// give the negative side. Subnormal and tiny roots: c/(2b) for tiny c, among
// them near-ties at half the smallest subnormal.
TEST(CascadeNearestDouble, ExtremeRootsRoundLikeTheHardware) {
    struct Case {
        const char* name;
        QuadraticInput q;
        double expected;  // NaN: left to the oracles
    };
    const double bTop = 0x1p23 * (1 - 0x1p-53);
    const double byOracle = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"above DBL_MAX by 2^969", {0x1p-1000, bTop, -0x1p993, false}, DBL_MAX},
        {"below the threshold by 2^930", {0x1p-1000, bTop, -(1 - 0x1p-40) * 0x1p994, false}, DBL_MAX},
        {"beyond the threshold by 2^916", {0x1p-1000, bTop, -0x1p994, false}, HUGE_VAL},
        {"beyond the threshold by 2^930", {0x1p-1000, bTop, -(1 + 0x1p-40) * 0x1p994, false}, HUGE_VAL},
        {"far beyond DBL_MAX", {0x1p-1000, 0x1p30, 1.0, false}, HUGE_VAL},
        {"2^1024 exactly, c = 0", {1 - 0x1p-53, 0x1p1023 * (1 - 0x1p-53), 0.0, false}, HUGE_VAL},
        {"DBL_MAX exactly, c = 0", {1.0, DBL_MAX / 2, 0.0, false}, DBL_MAX},
        {"the smallest subnormal", {1.0, 1.0, 0x1p-1073, true}, 0x1p-1074},
        {"just above half the smallest subnormal", {1.0, 1.0, 0x1p-1074, true}, 0x1p-1074},
        {"just below half the smallest subnormal", {1.0, 1.0 + 0x1p-52, 0x1p-1074, true}, 0.0},
        {"a subnormal", {1.0, 0.5, 0x1p-1040 * 3, true}, 0x1p-1040 * 3},
        {"far below the subnormals", {1.0, 0x1p600, 0x1p-500, true}, 0.0},
        {"huge b, tiny root", {1.0, 0x1p600, 0x1p1000, true}, 0x1p399},
        {"tiny a, huge root", {0x1p-1074, 1.0, -1.0, false}, HUGE_VAL},
        {"huge coefficients: 1 + sqrt(2)", {DBL_MAX, DBL_MAX, -DBL_MAX, false}, byOracle},
        {"tiny coefficients", {0x1p-1074, 0x1p-1074 * 3, 0x1p-1074, false}, byOracle},
    };
    ProbeStats stats;
    FailureLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(oracle::SatisfiesPreconditions(c.q)) << Describe(c.q);
        const QuadraticInput mirrored{c.q.a, -c.q.b, c.q.c, !c.q.lowerRoot};
        if (!std::isnan(c.expected)) {
            const double upper = ZELExpCascade::ToNearestDouble(FromInput(c.q));
            const double lower = ZELExpCascade::ToNearestDouble(FromInput(mirrored));
            EXPECT_TRUE(SameDouble(upper, c.expected)) << Hex(upper) << " expected " << Hex(c.expected);
            EXPECT_TRUE(SameDouble(lower, -c.expected)) << Hex(lower) << " expected " << Hex(-c.expected);
        }
        CheckNearest(c.q, c.name, stats, log);
        CheckNearest(mirrored, c.name, stats, log);
    }
    stats.Report("extreme roots", std::cout);
}

// An exact zero root (c = 0) is +0.0 for both signs of b.
TEST(CascadeNearestDouble, ZeroRootIsPositiveZero) {
    for (const Quadratic q : {Quadratic{1, 1, 0, true}, Quadratic{1, -1, 0, false}, Quadratic{3, 0x1p-1070, 0, true}}) {
        const double r = ZELExpCascade::ToNearestDouble(q);
        EXPECT_EQ(r, 0.0);
        EXPECT_FALSE(std::signbit(r)) << Hex(q.a) << " " << Hex(q.b);
    }
}

TEST(CascadeNearestDouble, NonFiniteCoefficientsGiveNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Quadratic q : {Quadratic{nan, 1, 0, true}, Quadratic{1, HUGE_VAL, 0, true},
                              Quadratic{1, 0, -HUGE_VAL, false}}) {
        int probes = -1;
        double r = 0;
        EXPECT_NO_THROW(r = ZELExpCascade::ToNearestDouble(q, &probes));
        EXPECT_TRUE(std::isnan(r));
        EXPECT_EQ(probes, 0);
    }
}

// The search does not depend on a good estimate: from NaN, the infinities,
// zeros, the ends of the doubles, estimates off by powers of two or by a few
// ulps, and random bit patterns it finds the same double, within the bound.
TEST(CascadeNearestDouble, AnyStartingEstimateGivesTheSameResult) {
    SampleGenerator generator(0xca5cade6);
    FailureLog log;
    ProbeStats fromNaN;
    for (int i = 0; i < 300 && !log.Exhausted(); ++i) {
        const QuadraticScalarCase s = generator.NextQuadraticScalar(true);
        if (!oracle::SatisfiesPreconditions(s.q)) continue;
        const double expected = RoundRoot(s.q);
        const Quadratic q = FromInput(s.q);
        const double estimates[] = {std::numeric_limits<double>::quiet_NaN(),
                                    HUGE_VAL,
                                    -HUGE_VAL,
                                    0.0,
                                    -0.0,
                                    DBL_MAX,
                                    -DBL_MAX,
                                    0x1p-1074,
                                    std::ldexp(expected, 500),
                                    std::ldexp(expected, -500),
                                    -expected,
                                    StepUlps(expected, 1),
                                    StepUlps(expected, -1),
                                    StepUlps(expected, 3),
                                    StepUlps(expected, -1000000),
                                    generator.AnyFinite()};
        for (const double e : estimates) {
            int probes = 0;
            const double r = ZELExpCascade::detail::NearestDoubleFrom(q, e, &probes);
            if (std::isnan(e)) fromNaN.Count(probes);
            if (!SameDouble(r, expected))
                log.Fail("zelexp todouble " + Describe(s.q) + " from estimate " + Hex(e) + ": got " + Hex(r) +
                         ", expected " + Hex(expected));
            else if (probes > ZELExpCascade::kMaxNearestDoubleProbes)
                log.Fail("zelexp todouble " + Describe(s.q) + " from estimate " + Hex(e) + ": " +
                         std::to_string(probes) + " probes");
        }
    }
    fromNaN.Report("bisection without an estimate", std::cout);
}

// The common case: where the starting estimate is the nearest double or one of
// its neighbours below, two exact probes settle the result.
TEST(CascadeNearestDouble, AGoodEstimateCostsTwoProbes) {
    SampleGenerator generator(0xca5cade7);
    int checked = 0;
    for (int i = 0; i < 2000; ++i) {
        const QuadraticInput in = generator.RandomQuadratic(-20, 20);
        const double expected = RoundRoot(in);
        const Quadratic q = FromInput(in);
        for (const double e : {expected, StepUlps(expected, -1)}) {
            if (!std::isfinite(e)) continue;
            int probes = 0;
            EXPECT_TRUE(SameDouble(ZELExpCascade::detail::NearestDoubleFrom(q, e, &probes), expected));
            EXPECT_LE(probes, expected == 0 ? 3 : 2) << Describe(in) << " from " << Hex(e);
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

}  // namespace
