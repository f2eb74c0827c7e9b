// The cascade's fixed-width exact stage (ZELExpCascade/detail/FixedWidthExact.h).
//
// Checked against the exact kind (ZELExpCompareNumbers and SignOf on
// ZELExpFloatRingExtensionTS records) and, within the preconditions, against
// the GMP oracle:
//   - over every property family of pairs and of scalar comparisons, with the
//     operands in both orders: where the stage answers, its answer is the
//     exact kind's, for records outside the preconditions as well; it answers
//     unknown only when the coefficients do not fit (never for non-finite
//     input, where it always declines);
//   - the sign of every finite record, which always fits;
//   - the edge of the fit test: the largest exponent spread within one letter,
//     spreads that taking each record at its own scale absorbs,
//     the largest imbalance between b^2 and a*c, the largest scalar exponent
//     that fit, and one more, which does not;
//   - ties of every kind: shared roots, proportional records, equal vertices,
//     the same polynomial with and without the conjugate link, equal numbers
//     from records scaled by powers of two;
//   - the share of pairs that fit per family, reported (integer and dyadic
//     families fit entirely).

#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <ZELExpCascade.h>
#include <ZELExpCascade/detail/FixedWidthExact.h>

#include "ExactOracle.h"
#include "PropertyHarness.h"
#include "QuadraticSamples.h"

namespace {

using namespace zelexp_test;
using ZELExpCascade::Quadratic;
using ZELExpCascade::detail::FixedWidthCompare;
using ZELExpCascade::detail::FixedWidthSign;
using Exact = ZELExpFloatRingExtensionTS;

Quadratic FromInput(const QuadraticInput& q) { return Quadratic{q.a, q.b, q.c, q.lowerRoot, nullptr}; }

int ExactPair(const QuadraticInput& left, const QuadraticInput& right) {
    const ZELExpQuadraticNumber<Exact> l = MakeQuadratic<Exact>(left);
    const ZELExpQuadraticNumber<Exact> r = MakeQuadratic<Exact>(right);
    return ZELExpCompareNumbers(l, r);
}

int ExactScalar(const QuadraticInput& q, double s) {
    const ZELExpQuadraticNumber<Exact> record = MakeQuadratic<Exact>(q);
    return ZELExpCompareNumbers(record, Exact(s));
}

int FixedPair(const QuadraticInput& left, const QuadraticInput& right) {
    const Quadratic l = FromInput(left), r = FromInput(right);
    return FixedWidthCompare(l, r);
}

int FixedScalar(const QuadraticInput& q, double s) { return FixedWidthCompare(FromInput(q), s); }

std::string Command(const QuadraticInput& left, const QuadraticInput& right) {
    return "zelexp compare " + Describe(left) + " " + Describe(right);
}

#if defined(__SIZEOF_INT128__)

// Counts per family: pairs seen and pairs that fit.
struct FitShare {
    std::vector<std::uint64_t> seen, fit;
    explicit FitShare(std::size_t families) : seen(families), fit(families) {}
    void Count(std::size_t family, bool fits) {
        ++seen[family];
        if (fits) ++fit[family];
    }
    double Share(std::size_t family) const { return seen[family] ? double(fit[family]) / seen[family] : 0.0; }
};

TEST(FixedWidthExact, PairsAgreeWithTheExactKindWhereTheyFit) {
    SampleGenerator gen(0x5eed0014);
    const auto names = FamilyNames<QuadraticPairFamily>();
    FitShare share(names.size());
    FailureLog log;
    const std::size_t count = PropertyCaseCount(30000, 1000000);
    for (std::size_t i = 0; i < count && !log.Exhausted(); ++i) {
        const QuadraticPairCase c = gen.NextQuadraticPair();
        const std::size_t family = static_cast<std::size_t>(c.family);
        const bool finite = IsFinite(c.left) && IsFinite(c.right);
        for (int order = 0; order < 2; ++order) {
            const QuadraticInput& l = order == 0 ? c.left : c.right;
            const QuadraticInput& r = order == 0 ? c.right : c.left;
            const int fixed = FixedPair(l, r);
            share.Count(family, fixed != ZELExpSignUnknown);
            if (!finite) {
                if (fixed != ZELExpSignUnknown) log.Fail(Command(l, r) + ": answered " + SignText(fixed) + " for non-finite input");
                continue;
            }
            if (fixed == ZELExpSignUnknown) continue;
            const int exact = ExactPair(l, r);
            if (fixed != exact)
                log.Fail(Command(l, r) + " [" + names[family] + "]: fixed-width " + SignText(fixed) + ", exact " +
                         SignText(exact));
            if (oracle::SatisfiesPreconditions(l) && oracle::SatisfiesPreconditions(r)) {
                const int truth = oracle::SignOfQuadraticDifference(l, r);
                if (fixed != truth)
                    log.Fail(Command(l, r) + " [" + names[family] + "]: fixed-width " + SignText(fixed) + ", oracle " +
                             SignText(truth));
            }
        }
    }
    for (std::size_t f = 0; f < names.size(); ++f)
        std::cout << "  " << names[f] << ": " << 100 * share.Share(f) << "% fit\n";
    // Exactly representable roots in a narrow range and their ties fit nearly
    // whole (a few draws take leading coefficients of distant exponents).
    EXPECT_GE(share.Share(static_cast<std::size_t>(QuadraticPairFamily::kDyadicRoots)), 0.95);
    EXPECT_EQ(share.Share(static_cast<std::size_t>(QuadraticPairFamily::kNonFinite)), 0.0);
}

TEST(FixedWidthExact, ScalarsAgreeWithTheExactKindWhereTheyFit) {
    SampleGenerator gen(0x5eed0015);
    const auto names = FamilyNames<QuadraticScalarFamily>();
    FitShare share(names.size());
    FailureLog log;
    const std::size_t count = PropertyCaseCount(30000, 1000000);
    for (std::size_t i = 0; i < count && !log.Exhausted(); ++i) {
        const QuadraticScalarCase c = gen.NextQuadraticScalar();
        const std::size_t family = static_cast<std::size_t>(c.family);
        const std::string input = "zelexp compare " + Describe(c.q) + " " + Hex(c.scalar) + " [" + names[family] + "]";
        const int fixed = FixedScalar(c.q, c.scalar);
        share.Count(family, fixed != ZELExpSignUnknown);
        if (!IsFinite(c.q) || !std::isfinite(c.scalar)) {
            if (fixed != ZELExpSignUnknown) log.Fail(input + ": answered " + SignText(fixed) + " for non-finite input");
            continue;
        }
        if (fixed == ZELExpSignUnknown) continue;
        const int exact = ExactScalar(c.q, c.scalar);
        if (fixed != exact) log.Fail(input + ": fixed-width " + SignText(fixed) + ", exact " + SignText(exact));
        if (oracle::SatisfiesPreconditions(c.q)) {
            const int truth = oracle::SignOfQuadraticMinusScalar(c.q, c.scalar);
            if (fixed != truth) log.Fail(input + ": fixed-width " + SignText(fixed) + ", oracle " + SignText(truth));
        }
    }
    for (std::size_t f = 0; f < names.size(); ++f)
        std::cout << "  " << names[f] << ": " << 100 * share.Share(f) << "% fit\n";
    EXPECT_EQ(share.Share(static_cast<std::size_t>(QuadraticScalarFamily::kExactRoot)), 1.0);
    EXPECT_EQ(share.Share(static_cast<std::size_t>(QuadraticScalarFamily::kZeroScalar)), 1.0);
}

TEST(FixedWidthExact, SignOfEveryFiniteRecordIsTheExactKinds) {
    SampleGenerator gen(0x5eed0016);
    FailureLog log;
    const std::size_t count = PropertyCaseCount(20000, 1000000);
    for (std::size_t i = 0; i < count && !log.Exhausted(); ++i) {
        const QuadraticScalarCase c = gen.NextQuadraticScalar();
        const int fixed = FixedWidthSign(FromInput(c.q));
        if (!IsFinite(c.q)) {
            if (fixed != ZELExpSignUnknown) log.Fail(Describe(c.q) + ": a sign for non-finite input");
            continue;
        }
        const int exact = SignOf(MakeQuadratic<Exact>(c.q));
        if (fixed != exact) log.Fail("zelexp sign " + Describe(c.q) + ": fixed-width " + SignText(fixed) + ", exact " + SignText(exact));
    }
    // Zeros of either sign, and the vertex at zero.
    for (const QuadraticInput q : {QuadraticInput{1, 0.0, -1, true}, QuadraticInput{1, -0.0, -1, false},
                                   QuadraticInput{1, 1, 0.0, true}, QuadraticInput{1, -1, -0.0, false},
                                   QuadraticInput{1, 1, 0.0, false}, QuadraticInput{1, -1, 0.0, true}})
        EXPECT_EQ(FixedWidthSign(FromInput(q)), SignOf(MakeQuadratic<Exact>(q))) << Describe(q);
}

// Records with integer coefficients below 2^53 in magnitude (the data of
// circles with integer centres and radii) always fit: each letter's values
// are integers, so E = 0 serves every letter and 53 bits stay within 62.
// A pair of integer records always fits, and its answer is the exact kind's.
void CheckIntegerPair(const QuadraticInput& left, const QuadraticInput& right, FailureLog* log) {
    const int fixed = FixedPair(left, right);
    if (fixed == ZELExpSignUnknown) {
        log->Fail(Command(left, right) + ": integer records that do not fit");
        return;
    }
    const int exact = ExactPair(left, right);
    if (fixed != exact) log->Fail(Command(left, right) + ": fixed-width " + SignText(fixed) + ", exact " + SignText(exact));
}

TEST(FixedWidthExact, IntegerRecordsAlwaysFit) {
    SampleGenerator gen(0x5eed0017);
    FailureLog log;
    const std::size_t count = PropertyCaseCount(20000, 1000000);
    auto integer = [&gen](int bits) { return gen.Dyadic(bits, 0); };
    for (std::size_t i = 0; i < count && !log.Exhausted(); ++i) {
        const int bits = gen.Between(1, 53);
        QuadraticInput q[2];
        for (QuadraticInput& r : q) {
            r = {std::fabs(integer(bits)), integer(gen.Between(1, bits)), integer(gen.Between(1, bits)), gen.Coin()};
            if (gen.OneIn(4)) r.c = -std::fabs(r.c);  // real roots more often
        }
        if (gen.OneIn(8)) q[1] = {q[0].a * 3, q[0].b * 3, q[0].c * 3, gen.Coin()};  // ties, when exact
        CheckIntegerPair(q[0], q[1], &log);
    }
}

// One case at the edge of the fit test: whether it must fit, and then the
// exact kind's answer must come out.
struct EdgeCase {
    const char* what;
    QuadraticInput left;
    QuadraticInput right;
    bool fits;
};

// 53-bit odd mantissa, the widest a double holds.
constexpr double kWide = 9007199254740991.0;  // 2^53 - 1

std::vector<EdgeCase> PairEdges() {
    std::vector<EdgeCase> cases;
    // The spread within one letter: a2 = a1*2^s with 53-bit mantissas needs
    // 53 + s bits; 62 is the budget, so s = 9 fits and s = 10 does not. The
    // other letters hold full mantissas too, so that taking the second record
    // at its own scale moves the spread to them and cannot absorb it.
    for (int s : {8, 9, 10, 11}) {
        for (bool lower : {true, false}) {
            cases.push_back({"spread of a", {kWide, 0, -kWide, lower}, {std::ldexp(kWide, s), 0, -kWide, !lower}, s <= 9});
            cases.push_back({"spread of c", {kWide, 0, -kWide, lower}, {kWide, 0, -std::ldexp(kWide, s), lower}, s <= 9});
            cases.push_back({"spread of b", {kWide, kWide, -kWide, lower}, {kWide, std::ldexp(kWide, -s), -kWide, lower}, s <= 9});
        }
    }
    // One letter's spread absorbed by the record's own scale: a single-bit a
    // and c follow c2 = c1*2^s (the second record taken at 2^-s), up to the
    // budget of the single bits.
    for (int s : {10, 30, 61}) {
        cases.push_back({"spread of c, single-bit a", {1, 0, -kWide, true}, {1, 0, -std::ldexp(kWide, s), true}, true});
    }
    // Records of one shape at scales far apart fit whole.
    for (int s : {-1000, -600, 600, 900}) {
        cases.push_back({"scaled copy", {kWide, kWide - 2, -kWide, true},
                         {std::ldexp(kWide, s), std::ldexp(kWide - 2, s), -std::ldexp(kWide, s), false}, true});
    }
    // The balance 2*E_b = E_a + E_c: with a = c = 1 and b = 2^t, the exponent
    // of b may be lowered by at most 61 bits (b's one bit becomes 2^61), and
    // for b = 2^-t the exponents of a and c by 61 each.
    for (int t : {60, 61, 62, 63}) {
        for (bool lower : {true, false}) {
            cases.push_back({"b much above sqrt(a*c)", {1, std::ldexp(1, t), 1, lower}, {1, std::ldexp(1, t), 1, !lower}, t <= 61});
            cases.push_back({"b much below sqrt(a*c)", {1, std::ldexp(1, -t), -1, lower}, {1, std::ldexp(3, -t), -1, lower}, t <= 61});
        }
    }
    // Full mantissas everywhere at one exponent: always fits.
    cases.push_back({"full mantissas", {kWide, kWide - 2, -kWide, true}, {kWide - 4, kWide, -(kWide - 6), false}, true});
    return cases;
}

TEST(FixedWidthExact, PairsAtTheEdgeOfTheFitTest) {
    for (const EdgeCase& c : PairEdges()) {
        for (int order = 0; order < 2; ++order) {
            const QuadraticInput& l = order == 0 ? c.left : c.right;
            const QuadraticInput& r = order == 0 ? c.right : c.left;
            const int fixed = FixedPair(l, r);
            SCOPED_TRACE(std::string(c.what) + ": " + Command(l, r));
            if (!c.fits) {
                EXPECT_EQ(fixed, ZELExpSignUnknown);
                continue;
            }
            ASSERT_NE(fixed, ZELExpSignUnknown);
            EXPECT_EQ(fixed, ExactPair(l, r));
            if (oracle::SatisfiesPreconditions(l) && oracle::SatisfiesPreconditions(r)) {
                EXPECT_EQ(fixed, oracle::SignOfQuadraticDifference(l, r));
            }
        }
    }
}

TEST(FixedWidthExact, ScalarsAtTheEdgeOfTheFitTest) {
    // q = x^2 - 1 (roots -1 and 1) against s = 2^t: with E_c = E_a + 2*E_s,
    // a and c one bit each and s one bit, the largest t that fits is 91
    // (E_a = -61, E_s = 30, so A = S = 2^61 and C = 2). Against s = 2^-t the
    // product a*s^2 lies 2t bits below c, and C = 2^(-E_c) with E_c =
    // E_a + 2*E_s <= -2t must stay below 2^186: t = 92 is the last that fits.
    struct ScalarEdge {
        int t;
        bool fits;
    };
    for (const ScalarEdge e : {ScalarEdge{90, true}, ScalarEdge{91, true}, ScalarEdge{92, false}, ScalarEdge{93, false},
                               ScalarEdge{-91, true}, ScalarEdge{-92, true}, ScalarEdge{-93, false},
                               ScalarEdge{-94, false}}) {
        for (bool lower : {true, false}) {
            for (double s : {std::ldexp(1, e.t), -std::ldexp(1, e.t)}) {
                const QuadraticInput q{1, 0, -1, lower};
                const int fixed = FixedScalar(q, s);
                SCOPED_TRACE("zelexp compare " + Describe(q) + " " + Hex(s));
                if (!e.fits) {
                    EXPECT_EQ(fixed, ZELExpSignUnknown);
                    continue;
                }
                EXPECT_EQ(fixed, ExactScalar(q, s));
                EXPECT_EQ(fixed, oracle::SignOfQuadraticMinusScalar(q, s));
            }
        }
    }
    // A root and the vertex, with full mantissas: exact ties.
    const QuadraticInput q = SampleGenerator::WithRoots(0.75, 1.5, 3, true);
    EXPECT_EQ(FixedScalar(q, 0.75), 0);
    EXPECT_EQ(FixedScalar(SampleGenerator::WithRoots(0.75, 1.5, 3, false), 1.5), 0);
    EXPECT_EQ(FixedScalar(q, 1.125), -1);
    EXPECT_EQ(FixedScalar(SampleGenerator::WithRoots(0.75, 1.5, 3, false), 1.125), 1);
    EXPECT_EQ(FixedScalar(q, std::nextafter(0.75, 0.0)), 1);
    EXPECT_EQ(FixedScalar(q, std::nextafter(0.75, 1.0)), -1);
}

// Ties of every kind, each with the expected sign, checked in both orders.
struct TieCase {
    const char* what;
    QuadraticInput left;
    QuadraticInput right;
    int expected;
};

std::vector<TieCase> Ties() {
    using G = SampleGenerator;
    return {
        {"shared root, lower of one, upper of the other", G::WithRoots(-1, 2, 1, false), G::WithRoots(2, 5, 3, true), 0},
        {"shared root, both lower", G::WithRoots(0.5, 3, 1, true), G::WithRoots(0.5, 7, 5, true), 0},
        {"shared root, both upper", G::WithRoots(-3, 0.5, 1, false), G::WithRoots(-9, 0.5, 7, false), 0},
        {"shared root, other roots ordered", G::WithRoots(0.5, 3, 1, false), G::WithRoots(0.5, 7, 5, false), -1},
        {"proportional by 3", {1, 2, 1.5, true}, {3, 6, 4.5, true}, 0},
        {"proportional by 2^-8", {1, 2, 1.5, false}, {0x1p-8, 0x1p-7, 0x1.8p-8, false}, 0},
        {"proportional by 2^-600", {1, 2, 1.5, false}, {0x1p-600, 0x1p-599, 0x1.8p-600, false}, 0},
        {"proportional, other root", {1, 2, 1.5, true}, {3, 6, 4.5, false}, -1},
        {"equal vertices, wider roots", G::WithRoots(-1, 3, 1, true), G::WithRoots(0, 2, 1, true), -1},
        {"equal vertices, wider roots, upper", G::WithRoots(-1, 3, 1, false), G::WithRoots(0, 2, 5, false), 1},
        {"equal vertices, equal roots", G::WithRoots(0, 2, 1, false), G::WithRoots(0, 2, 7, false), 0},
        {"same polynomial, same root", {2, 3, 1, true}, {2, 3, 1, true}, 0},
        {"same polynomial unlinked, lower against upper", {2, 3, 1, true}, {2, 3, 1, false}, -1},
        {"irrational equal numbers", {1, 1, -1, false}, {2, 2, -2, false}, 0},
        {"irrational roots one apart in b", {1, 1, -1, false}, {1, 1, -0.9999999999999999, false}, 1},
    };
}

TEST(FixedWidthExact, TiesOfEveryKind) {
    for (const TieCase& c : Ties()) {
        SCOPED_TRACE(std::string(c.what) + ": " + Command(c.left, c.right));
        EXPECT_EQ(FixedPair(c.left, c.right), c.expected);
        EXPECT_EQ(FixedPair(c.right, c.left), -c.expected);
        EXPECT_EQ(ExactPair(c.left, c.right), c.expected);  // the table itself
    }
}

TEST(FixedWidthExact, ConjugateLinkAnswersFromTheFlags) {
    // The link decides whatever the coefficients, as in the module, even where
    // they would not fit; only the left record's link is read.
    for (const double a : {2.0, std::ldexp(3, 700)}) {
        Quadratic lower{a, 3, std::ldexp(1, -700), true, nullptr};
        Quadratic upper{a, 3, std::ldexp(1, -700), false, nullptr};
        lower.conjugate = &upper;
        upper.conjugate = &lower;
        EXPECT_EQ(FixedWidthCompare(lower, upper), -1);
        EXPECT_EQ(FixedWidthCompare(upper, lower), 1);
        Quadratic copy = upper;
        copy.conjugate = &upper;  // linked to a record with the same flag
        EXPECT_EQ(FixedWidthCompare(copy, upper), 0);
    }
    // Without the link the same polynomial's roots compare by their values.
    const Quadratic lower{2, 3, 1, true, nullptr}, upper{2, 3, 1, false, nullptr};
    EXPECT_EQ(FixedWidthCompare(lower, upper), -1);
    EXPECT_EQ(FixedWidthCompare(upper, lower), 1);
    // A linked pair with a coefficient that is not finite holds no number:
    // the stage declines, as for every non-finite input.
    for (const double bad : {std::nan(""), HUGE_VAL}) {
        Quadratic l{1, bad, -1, true, nullptr}, u{1, 0, -1, false, nullptr};
        l.conjugate = &u;
        EXPECT_EQ(FixedWidthCompare(l, u), ZELExpSignUnknown);
        u.conjugate = &l;
        EXPECT_EQ(FixedWidthCompare(u, l), ZELExpSignUnknown);
    }
    // A link to a third record is not the right operand: values decide.
    const Quadratic other{2, 3, 1, false, nullptr};
    const Quadratic linkedElsewhere{2, 3, 1, true, &other};
    EXPECT_EQ(FixedWidthCompare(linkedElsewhere, upper), -1);
}

TEST(FixedWidthExact, NonFiniteInputDeclines) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    const QuadraticInput finite{1, 2, 3, true};
    for (const double bad : {nan, inf, -inf}) {
        for (int field = 0; field < 3; ++field) {
            QuadraticInput q = finite;
            (field == 0 ? q.a : field == 1 ? q.b : q.c) = bad;
            EXPECT_EQ(FixedPair(q, finite), ZELExpSignUnknown);
            EXPECT_EQ(FixedPair(finite, q), ZELExpSignUnknown);
            EXPECT_EQ(FixedScalar(q, 1.0), ZELExpSignUnknown);
            EXPECT_EQ(FixedWidthSign(FromInput(q)), ZELExpSignUnknown);
        }
        EXPECT_EQ(FixedScalar(finite, bad), ZELExpSignUnknown);
    }
}

TEST(FixedWidthExact, SubnormalAndExtremeCoefficientsAtOneScale) {
    // Records of one scale fit wherever the scale lies: the same pair at
    // 2^-1074-based subnormal mantissas, and near the top of the range.
    const QuadraticInput small1{0x1p-1074, 0x3p-1074, 0x1p-1074, true};  // x^2 - 6x + 1
    const QuadraticInput small2{0x2p-1074, 0x5p-1074, 0x2p-1074, false};
    const QuadraticInput big1{0x1p1000, 0x3p1000, 0x1p1000, true};
    const QuadraticInput big2{0x2p1000, 0x5p1000, 0x2p1000, false};
    for (const auto& pair : {std::make_pair(small1, small2), std::make_pair(big1, big2)}) {
        const int fixed = FixedPair(pair.first, pair.second);
        ASSERT_NE(fixed, ZELExpSignUnknown) << Command(pair.first, pair.second);
        EXPECT_EQ(fixed, ExactPair(pair.first, pair.second)) << Command(pair.first, pair.second);
    }
    // Records at the two ends of the range fit together: each is taken at its
    // own scale.
    const QuadraticInput tiny{0x1p-1074, 0x3p-1074, 0x1p-1074, true}, huge{0x1p1000, 0x5p1000, 0x1p1000, true};
    ASSERT_NE(FixedPair(tiny, huge), ZELExpSignUnknown);
    EXPECT_EQ(FixedPair(tiny, huge), ExactPair(tiny, huge));
    EXPECT_EQ(FixedPair(huge, tiny), ExactPair(huge, tiny));
    // A record whose own coefficients lie far apart does not fit with one of
    // full mantissas.
    EXPECT_EQ(FixedPair({0x1p-1000, 0x3p-1000, -0x1.fffffffffffffp1000, true}, {kWide, kWide - 2, -kWide, true}),
              ZELExpSignUnknown);
}

// A value of exactly `bits` bits (2^(bits-1) <= |v| < 2^bits), mostly at the
// top of the range, where the products' bounds are nearly met.
double IntegerOfBits(SampleGenerator& gen, int bits) {
    const double top = std::ldexp(1.0, bits) - 1;
    const double v = gen.OneIn(2) ? top - static_cast<double>(gen.Below(4)) : std::ldexp(1.0, bits - 1) + static_cast<double>(gen.Below(std::uint64_t{1} << (bits - 1)));
    return gen.Coin() ? v : -v;
}

// Integer pairs with the letters' bit lengths where the determinants' products
// cross 2^126 (M: ba + 2*bb + 2 and 2*ba + bc + 1; R: ba + 2*bb + bc + 4 and
// 2*ba + 2*bc + 2, at 126 and one past), with ties among them (equal
// vertices, one polynomial unlinked, the same number): every answer is the
// exact kind's.
TEST(FixedWidthExact, IntegerPairsWhereTheProductsCross2To126) {
    SampleGenerator gen(0x5eed0031);
    FailureLog log;
    // (ba, bb, bc) at 126 and one past: M's two products, then R's.
    const int edges[][3] = {{40, 42, 45}, {40, 43, 45}, {40, 42, 46}, {53, 35, 19}, {53, 36, 19},
                            {20, 30, 42}, {20, 30, 43}, {21, 30, 42}, {31, 1, 31}, {32, 1, 31}};
    const std::size_t rounds = PropertyCaseCount(400, 20000);
    for (const auto& e : edges) {
        for (std::size_t i = 0; i < rounds && !log.Exhausted(); ++i) {
            QuadraticInput q[2];
            for (QuadraticInput& r : q) {
                r = {std::fabs(IntegerOfBits(gen, e[0])), IntegerOfBits(gen, e[1]), IntegerOfBits(gen, e[2]), gen.Coin()};
            }
            switch (gen.Between(0, 3)) {
                case 0: q[1].b = q[0].b; q[1].a = q[0].a; break;                          // equal vertices when b/a agree
                case 1: q[1] = {q[0].a, q[0].b, q[0].c, !q[0].lowerRoot}; break;          // one polynomial, unlinked
                case 2: q[1] = {q[0].a, q[0].b, q[0].c, q[0].lowerRoot}; break;           // the same number
                default: break;
            }
            CheckIntegerPair(q[0], q[1], &log);
        }
    }
}

// Where J, L and N all lie in [-2^62, 2^62), M and R are formed in 128 bits;
// otherwise as wide products. Pairs whose minors straddle that edge: a
// record of 53-bit integers against itself with one or two coefficients
// moved by an integer of 7 to 11 bits (the minors near a*delta, 2^60 to
// 2^64), and records of 30- to 32-bit integers (the products near 2^62),
// with ties among them: every answer is the exact kind's, on both sides.
TEST(FixedWidthExact, PairsWhoseMinorsCross2To62) {
    SampleGenerator gen(0x5eed0033);
    FailureLog log;
    const std::size_t count = PropertyCaseCount(20000, 1000000);
    for (std::size_t i = 0; i < count && !log.Exhausted(); ++i) {
        QuadraticInput q[2];
        if (gen.Coin()) {
            q[0] = {std::fabs(IntegerOfBits(gen, 53)), IntegerOfBits(gen, 53), IntegerOfBits(gen, 53), gen.Coin()};
            q[1] = q[0];
            q[1].lowerRoot = gen.Coin();
            double* fields[3] = {&q[1].a, &q[1].b, &q[1].c};
            for (int moved = gen.Between(1, 2); moved > 0; --moved) {
                double* field = fields[gen.Between(0, 2)];
                const double delta = IntegerOfBits(gen, gen.Between(7, 11));
                // Kept within 53 bits, so that the record stays exact.
                if (std::fabs(*field + delta) < 0x1p53) *field += delta;
            }
            q[1].a = std::fabs(q[1].a);
        } else {
            for (QuadraticInput& r : q) {
                const int bits = gen.Between(30, 32);
                r = {std::fabs(IntegerOfBits(gen, bits)), IntegerOfBits(gen, bits), IntegerOfBits(gen, bits), gen.Coin()};
            }
            if (gen.OneIn(4)) q[1] = {q[0].a, q[0].b, q[0].c, !q[0].lowerRoot};  // one polynomial, unlinked
        }
        if (q[1].a == 0) continue;
        CheckIntegerPair(q[0], q[1], &log);
    }
}

// Shared integer roots: a*(x - r)*(x - s) with a even, so that b = a*(r+s)/2
// is an integer, with the letters' bit lengths from a few to 53. R = 0 on
// every pair; the other root of the right record is no tie.
TEST(FixedWidthExact, SharedIntegerRootsOfEverySize) {
    SampleGenerator gen(0x5eed0032);
    FailureLog log;
    const std::size_t count = PropertyCaseCount(4000, 200000);
    for (std::size_t i = 0; i < count && !log.Exhausted(); ++i) {
        const int rootBits = gen.Between(1, 16);
        const double r = gen.Dyadic(rootBits, 0);
        double s1 = gen.Dyadic(rootBits, 0), s2 = gen.Dyadic(rootBits, 0);
        if (s1 == r) s1 = r + 1;
        if (s2 == r) s2 = r - 1;
        const int leadBits = gen.Between(1, 53 - 2 * (rootBits + 1) - 1);
        const double a1 = 2 * std::fabs(gen.Dyadic(leadBits, 0)), a2 = 2 * std::fabs(gen.Dyadic(leadBits, 0));
        const QuadraticInput q1{a1, a1 * (r + s1) / 2, a1 * r * s1, r < s1};
        const QuadraticInput q2{a2, a2 * (r + s2) / 2, a2 * r * s2, r < s2};
        CheckIntegerPair(q1, q2, &log);
        if (FixedPair(q1, q2) != 0) log.Fail(Command(q1, q2) + ": a shared root, not 0");
        CheckIntegerPair(q1, QuadraticInput{q2.a, q2.b, q2.c, !q2.lowerRoot}, &log);
    }
}

#else

TEST(FixedWidthExact, SkippedWithoutInt128) {
    const QuadraticInput q{1, 2, 3, true};
    EXPECT_EQ(FixedPair(q, q), ZELExpSignUnknown);
    EXPECT_EQ(FixedScalar(q, 1.0), ZELExpSignUnknown);
}

#endif

}  // namespace
