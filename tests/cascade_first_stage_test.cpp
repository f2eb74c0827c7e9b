// The cascade's first stage: the semi-static filter on the six determinants
// (extras/src/FirstStage.h, compiled into the cascade's library) and the
// batch comparisons.
//
//   - the decision tables (pairs, and a number against a double) against the
//     module's own trees: on small integer
//     pairs (exact in doubles), for each choice of certain determinants, a
//     decided entry is the tree's answer on the true signs, and every answer
//     the module's lazy tree gives with only those signs known is decided;
//   - the range gate at its edges: coefficients at 2^200 and 2^-200 and one
//     ulp beyond, zero, subnormal, huge and non-finite, on both paths;
//   - the bounds of J, L, N, K, V and P a few ulps inside and outside: values built
//     exactly at one to a few ulps of 1 around the bound's edge;
//   - the packed one-pair code, the plain code and the blocks of two and four
//     lanes give the same certain bits, sign bits and answers;
//   - CompareBatch equals the per-pair Compare on every family, non-finite
//     and linked records included, on both instruction sets and every tail
//     length, and for numbers against doubles.
// The answers against the exact oracle on every family and both paths are
// checked in cascade_test.cpp; cascade_first_stage_mutation_test.cpp shows
// that that check catches bounds that are too small.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ExactOracle.h"
#include "ExportedPairComparisons.h"
#include "InputRecords.h"
#include "LoggedKind.h"
#include "PropertyHarness.h"
#include "QuadraticSamples.h"
#include "ZELExpQuadraticNumber.h"
#include "compare/CompareQuadraticScalar.h"
#include "compare/CompareQuadratics.h"

// The scalar comparisons' exported instantiations, likewise (the pairs' in
// ExportedPairComparisons.h).
extern template const ZELExpSign_t ZELExpCompareNumbers<ZELExpDynamic>(const ZELExpQuadraticNumber<ZELExpDynamic>&,
                                                                       const ZELExpDynamic&);
extern template const ZELExpSign_t ZELExpCompareNumbers<ZELExpInterval>(const ZELExpQuadraticNumber<ZELExpInterval>&,
                                                                        const ZELExpInterval&);
extern template const ZELExpSign_t ZELExpCompareNumbers<ZELExpFloatRingExtensionTS>(
    const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS>&, const ZELExpFloatRingExtensionTS&);
extern template ZELExpSign_t SignOf<ZELExpDynamic>(const ZELExpQuadraticNumber<ZELExpDynamic>&);
extern template ZELExpSign_t SignOf<ZELExpInterval>(const ZELExpQuadraticNumber<ZELExpInterval>&);
extern template ZELExpSign_t SignOf<ZELExpFloatRingExtensionTS>(const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS>&);

// The kernel itself, for its table and its bits (internal linkage: this
// file's own copy, built with the project's flags).
#include "FirstStage.h"
#include "FirstStageForTests.h"
#include <ZELExpCascade.h>
#include <ZELExpCascade/detail/Cascade.h>

namespace {

using namespace zelexp_test;
using ZELExpCascade::InstructionSet;
using ZELExpCascade::Kind;
using ZELExpCascade::Quadratic;
namespace fs = ZELExpCascade::semistatic;
namespace labels = zelexp_test::logged_labels;

const InstructionSet kSets[] = {InstructionSet::Generic, InstructionSet::Avx2Fma, InstructionSet::Automatic};

const char* SetName(InstructionSet set) {
    switch (set) {
        case InstructionSet::Generic: return "generic";
        case InstructionSet::Avx2Fma: return "avx2-fma";
        default: return "automatic";
    }
}

Quadratic FromInput(const QuadraticInput& q) { return Quadratic{q.a, q.b, q.c, q.lowerRoot, nullptr}; }

// The table index (without the type bits) that the packed code and the
// plain code give a pair.
int IndexOfPair(const Quadratic& l, const Quadratic& r) { return fs::StateOfPair(l, r).index; }
int IndexOfPairPlain(const Quadratic& l, const Quadratic& r) { return fs::PlainStateOfPair(l, r).index; }

// Whether two table indices agree on what the table reads: the certain bits
// and the signs of certain determinants. The sign bit of an uncertain one may
// differ between codes (movmskpd reads the sign of -0.0 and of NaN).
bool SameDecisionBits(int x, int y) {
    const int certain = x & 63;
    return certain == (y & 63) && ((x >> 6) & certain) == ((y >> 6) & certain);
}

std::string Text(const Quadratic& q) {
    return Describe(QuadraticInput{q.a, q.b, q.c, q.lowerRoot});
}

// ---------------------------------------------------------------------------
// The table against the module's trees.

struct SmallPair {
    std::int64_t a1, b1, c1, a2, b2, c2;
};

// The true determinants of a small integer pair, in the table's order.
void TrueDeterminants(const SmallPair& p, std::int64_t out[fs::kDeterminants]) {
    const std::int64_t j = p.a1 * p.b2 - p.a2 * p.b1;
    const std::int64_t l = p.a1 * p.c2 - p.a2 * p.c1;
    const std::int64_t n = p.b1 * p.c2 - p.b2 * p.c1;
    out[fs::kJ] = j;
    out[fs::kL] = l;
    out[fs::kN] = n;
    out[fs::kK] = (p.a1 * p.c2 + p.a2 * p.c1) - 2 * p.b1 * p.b2;
    out[fs::kM] = 2 * p.b1 * j - p.a1 * l;
    out[fs::kR] = 4 * j * n - l * l;
}

const std::string& LabelOf(int determinant) {
    switch (determinant) {
        case fs::kJ: return labels::J;
        case fs::kL: return labels::L;
        case fs::kN: return labels::N;
        case fs::kK: return labels::K;
        case fs::kM: return labels::M;
        default: return labels::R;
    }
}

// The module's tree over the instrumented kind, which is exact on these
// integers; the determinants outside `certain` answer unknown.
int ModuleAnswer(const SmallPair& p, int type, unsigned certain) {
    LoggedKind::Reset();
    for (int k = 0; k < fs::kDeterminants; ++k) {
        if (!(certain & (1u << k))) LoggedKind::TheLog().unknownLabels.insert(LabelOf(k));
    }
    const auto left = LoggedQuadratic(static_cast<double>(p.a1), static_cast<double>(p.b1),
                                      static_cast<double>(p.c1), "1", (type & 2) == 0);
    const auto right = LoggedQuadratic(static_cast<double>(p.a2), static_cast<double>(p.b2),
                                       static_cast<double>(p.c2), "2", (type & 1) == 0);
    return ZELExpCompareNumbers(left, right);
}

TEST(FirstStageTable, AgreesWithTheModuleTreesForEveryChoiceOfCertainSigns) {
    std::mt19937_64 engine(0xf125);
    auto draw = [&](std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(engine() % static_cast<std::uint64_t>(hi - lo + 1));
    };
    const std::size_t pairs = PropertyCaseCount(400, 4000);
    std::size_t decided = 0, strictlyDecided = 0;
    FailureLog log;
    for (std::size_t i = 0; i < pairs && !log.Exhausted(); ++i) {
        // Small ranges, so that zero determinants (equal vertices, shared
        // roots, equal numbers) are frequent; a <= 0 as well.
        const SmallPair p{draw(-2, 6), draw(-6, 6), draw(-6, 6), draw(-2, 6), draw(-6, 6), draw(-6, 6)};
        std::int64_t truth[fs::kDeterminants];
        TrueDeterminants(p, truth);
        unsigned nonZero = 0, negative = 0;
        for (int k = 0; k < fs::kDeterminants; ++k) {
            nonZero |= static_cast<unsigned>(truth[k] != 0) << k;
            negative |= static_cast<unsigned>(truth[k] < 0) << k;
        }
        for (int type = 0; type < 4; ++type) {
            const int exact = ModuleAnswer(p, type, 63);
            for (unsigned chosen = 0; chosen < 64; ++chosen) {
                // A static bound never certifies a zero.
                const unsigned certain = chosen & nonZero;
                const int entry = fs::kDecisions.answer[(type << fs::kTypeShift) |
                                                        static_cast<int>((negative & certain) << fs::kSignShift) |
                                                        static_cast<int>(certain)];
                const int strict = ModuleAnswer(p, type, certain);
                const std::string what = "pair " + std::to_string(p.a1) + ":" + std::to_string(p.b1) + ":" +
                                         std::to_string(p.c1) + " " + std::to_string(p.a2) + ":" +
                                         std::to_string(p.b2) + ":" + std::to_string(p.c2) + " type " +
                                         std::to_string(type) + " certain " + std::to_string(certain);
                if (!fs::IsOpen(entry) && entry != exact)
                    log.Fail(what + ": table " + std::to_string(entry) + ", tree on the true signs " +
                             std::to_string(exact));
                if (strict != ZELExpSignUnknown && entry != strict)
                    log.Fail(what + ": the lazy tree decides " + std::to_string(strict) + ", the table " +
                             std::to_string(entry));
                decided += !fs::IsOpen(entry);
                strictlyDecided += strict != ZELExpSignUnknown;
            }
        }
    }
    std::cout << "table decided " << decided << " cases, the lazy tree " << strictlyDecided << "\n";
    EXPECT_GT(decided, strictlyDecided);  // completions decide more than the lazy reading
}

TEST(FirstStageTable, UndecidedWithoutACertainSignAndIndependentOfUncertainSignBits) {
    for (int type = 0; type < 4; ++type) {
        for (int negative = 0; negative < 64; ++negative)
            EXPECT_EQ(fs::kDecisions.answer[(type << fs::kTypeShift) | (negative << fs::kSignShift)], fs::kOpen);
        for (int certain = 0; certain < 64; ++certain) {
            for (int negative = 0; negative < 64; ++negative) {
                const int base = (type << fs::kTypeShift) | certain;
                EXPECT_EQ(fs::kDecisions.answer[base | (negative << fs::kSignShift)],
                          fs::kDecisions.answer[base | ((negative & certain) << fs::kSignShift)])
                    << type << " " << certain << " " << negative;
            }
        }
    }
}

// The scalar table against the module's scalar tree, the same way: q and s
// small integers, V(s) and P(s) exact.
TEST(FirstStageTable, ScalarEntriesAgreeWithTheModuleTree) {
    const std::string kV = "((a*s)-b)";
    const std::string kP = "((((a*s)-(2*b))*s)+c)";
    std::size_t decided = 0, strictlyDecided = 0;
    for (int a = -2; a <= 4; ++a) {
        for (int b = -4; b <= 4; ++b) {
            for (int c = -6; c <= 6; ++c) {
                for (int t = -5; t <= 5; ++t) {
                    const std::int64_t v = a * t - b, p = (a * t - 2 * b) * t + c;
                    const unsigned nonZero = static_cast<unsigned>(v != 0) | static_cast<unsigned>(p != 0) << 1;
                    const unsigned negative = static_cast<unsigned>(v < 0) << 2 | static_cast<unsigned>(p < 0) << 3;
                    for (const bool lowerRoot : {true, false}) {
                        const auto q = LoggedQuadratic(a, b, c, "", lowerRoot);
                        const LoggedKind s(t, "s");
                        auto module = [&](unsigned certain) {
                            LoggedKind::Reset();
                            if (!(certain & 1)) LoggedKind::TheLog().unknownLabels.insert(kV);
                            if (!(certain & 2)) LoggedKind::TheLog().unknownLabels.insert(kP);
                            return static_cast<int>(ZELExpCompareNumbers(q, s));
                        };
                        const int exact = module(3);
                        for (unsigned chosen = 0; chosen < 4; ++chosen) {
                            const unsigned certain = chosen & nonZero;
                            const int entry = fs::kScalarDecisions.answer[(lowerRoot ? 0 : 16) |
                                                                          static_cast<int>((negative & (certain << 2)) | certain)];
                            const int strict = module(certain);
                            const std::string what = std::to_string(a) + ":" + std::to_string(b) + ":" +
                                                     std::to_string(c) + (lowerRoot ? ":lower " : ":upper ") +
                                                     std::to_string(t) + " certain " + std::to_string(certain);
                            if (entry != fs::kOpen) {
                                EXPECT_EQ(entry, exact) << what;
                            }
                            if (strict != ZELExpSignUnknown) {
                                EXPECT_EQ(entry, strict) << what;
                            }
                            decided += entry != fs::kOpen;
                            strictlyDecided += strict != ZELExpSignUnknown;
                        }
                    }
                }
            }
        }
    }
    std::cout << "scalar table decided " << decided << " cases, the lazy tree " << strictlyDecided << "\n";
}

// ---------------------------------------------------------------------------
// The rounding counts.

// A lane type that counts roundings instead of computing: the first stage's
// evaluation, instantiated on it, gives each value the rounding count of its
// longest path from the coefficients, counted as the bounds' proof counts
// (FirstStageBounds.h): a product carries the counts of both operands plus
// one, a sum or difference the larger count plus one, and a product with 2 or
// 4 is exact. The bounds' constants assume 2 for J, L, N, 3 for K, 4 for M and
// 6 for R, and each H_X meets the same count; a regrouping that raises one
// must fail here before it can make a bound too small.
struct Counted {
    int roundings;
};
Counted operator*(Counted x, Counted y) { return Counted{x.roundings + y.roundings + 1}; }
Counted operator*(Counted x, double c) {
    int exponent = 0;
    const bool powerOfTwo = std::frexp(std::fabs(c), &exponent) == 0.5;
    return Counted{x.roundings + (powerOfTwo ? 0 : 1)};
}
Counted operator+(Counted x, Counted y) { return Counted{std::max(x.roundings, y.roundings) + 1}; }
Counted operator-(Counted x, Counted y) { return x + y; }
Counted Magnitude(Counted x) { return x; }

TEST(FirstStageBounds, RoundingCountsAreThoseTheBoundsAssume) {
    const Counted exact{0};
    const fs::Determinants<Counted> d = fs::Evaluate(fs::Coefficients<Counted>{exact, exact, exact, exact, exact, exact});
    const struct {
        fs::Determinant x;
        const char* name;
        int roundings;
    } expected[] = {{fs::kJ, "J", 2}, {fs::kL, "L", 2}, {fs::kN, "N", 2}, {fs::kK, "K", 3}, {fs::kM, "M", 4}, {fs::kR, "R", 6}};
    for (const auto& e : expected) {
        EXPECT_EQ(d.value[e.x].roundings, e.roundings) << e.name;
        // E_X = H_X * e_d: H_X meets d roundings, the product with e_d one more.
        EXPECT_EQ(d.bound[e.x].roundings, e.roundings + 1) << e.name;
    }
}

// ---------------------------------------------------------------------------
// The range gate.

// x^2 - 1 scaled by m (root +1 for the upper flag) against the lower root 4
// of (x - 4)(x - 6): -1 for every finite non-zero m, and every coefficient of
// the left record has magnitude |m| or is zero.
struct GateCase {
    const char* name;
    double m;
    bool decided;
};

TEST(FirstStageGate, DecidesExactlyInsideTheRangeOnEveryPath) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const GateCase cases[] = {
        {"one", 1.0, true},
        {"2^200", 0x1p200, true},
        {"one ulp above 2^200", std::nextafter(0x1p200, HUGE_VAL), false},
        {"one ulp below 2^200", std::nextafter(0x1p200, 0.0), true},
        {"2^-200", 0x1p-200, true},
        {"one ulp below 2^-200", std::nextafter(0x1p-200, 0.0), false},
        {"one ulp above 2^-200", std::nextafter(0x1p-200, 1.0), true},
        {"2^201", 0x1p201, false},
        {"2^-201", 0x1p-201, false},
        {"DBL_MAX", DBL_MAX, false},
        {"smallest normal", DBL_MIN, false},
        {"subnormal", 0x1p-1070, false},
        {"infinity", HUGE_VAL, false},
        {"NaN", nan, false},
    };
    const Quadratic right{1, 5, 24, true};  // 4
    for (const GateCase& c : cases) {
        for (const bool onLeft : {true, false}) {
            const Quadratic scaled{c.m, 0.0, -c.m, false};
            const Quadratic& l = onLeft ? scaled : right;
            const Quadratic& r = onLeft ? right : scaled;
            const int expected = c.decided ? (onLeft ? -1 : +1) : ZELExpSignUnknown;
            for (const InstructionSet set : kSets) {
                EXPECT_EQ(zelexp_test::FirstStageCompare(l, r, set), expected)
                    << c.name << (onLeft ? " left" : " right") << " " << SetName(set);
                const ZELExpCascade::Decision d = ZELExpCascade::Compare(l, r, set);
                if (std::isfinite(c.m)) {
                    EXPECT_EQ(d.sign, onLeft ? -1 : +1) << c.name << " " << SetName(set);
                } else {
                    EXPECT_EQ(d.sign, ZELExpSignUnknown) << c.name << " " << SetName(set);
                    EXPECT_EQ(d.kind, Kind::NotFinite) << c.name << " " << SetName(set);
                }
                EXPECT_EQ(d.kind == Kind::SemiStatic, c.decided) << c.name << " " << SetName(set);
            }
            EXPECT_EQ(fs::ComparePair(l, r), expected) << c.name;
        }
    }
}

// The blocks' gate (the largest magnitude tested once, NaN by each
// coefficient) against the one-pair gate above, with each edge value in each
// of the six places and each lane of a block: the same answers.
TEST(FirstStageGate, BlocksGateAsOnePairDoes) {
    const double values[] = {0x1p200, std::nextafter(0x1p200, HUGE_VAL), 0x1p-200, std::nextafter(0x1p-200, 0.0),
                             DBL_MAX, DBL_MIN, 0x1p-1070, HUGE_VAL, -HUGE_VAL,
                             std::numeric_limits<double>::quiet_NaN(), 0.0, -0.0, 3.0};
    std::vector<Quadratic> left, right;
    for (const double v : values) {
        for (int place = 0; place < 6; ++place) {
            double q[6] = {2, 3, 1, 1, 5, 24};  // roots 0.5 and 1; 4 and 6
            q[place] = place % 3 == 0 ? std::fabs(v) : v;
            // Every lane of a block in turn: the case among ordinary pairs.
            for (int lane = 0; lane < 4; ++lane) {
                for (int k = 0; k < 4; ++k) {
                    left.push_back(k == lane ? Quadratic{q[0], q[1], q[2], true} : Quadratic{2, 3, 1, true});
                    right.push_back(k == lane ? Quadratic{q[3], q[4], q[5], true} : Quadratic{1, 5, 24, true});
                }
            }
        }
    }
    std::vector<std::int8_t> blocks(left.size());
    fs::CompareBlocks<fs::Lanes2, fs::Mask2, 2>(left.data(), right.data(), left.size(), blocks.data());
    std::vector<std::int8_t> batch(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(blocks[i], fs::BlockAnswerOfPair(left[i], right[i])) << Text(left[i]) << " " << Text(right[i]);
    }
    for (const InstructionSet set : kSets) {
        ZELExpCascade::CompareBatch(left.data(), right.data(), left.size(), batch.data(), set);
        for (std::size_t i = 0; i < left.size(); ++i)
            EXPECT_EQ(batch[i], ZELExpCascade::Compare(left[i], right[i], set).sign)
                << Text(left[i]) << " " << Text(right[i]) << " " << SetName(set);
    }
}

// The same gate for a number against a double, on the scalar and on every
// coefficient: x^2 - 1 scaled by m against 2 (its upper root 1 is below),
// and 1 scaled as the scalar against x^2 - 4's upper root 2.
TEST(FirstStageGate, ScalarComparisonsDecideExactlyInsideTheRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const GateCase cases[] = {
        {"2^200", 0x1p200, true},
        {"one ulp above 2^200", std::nextafter(0x1p200, HUGE_VAL), false},
        {"2^-200", 0x1p-200, true},
        {"one ulp below 2^-200", std::nextafter(0x1p-200, 0.0), false},
        {"subnormal", 0x1p-1070, false},
        {"DBL_MAX", DBL_MAX, false},
        {"infinity", HUGE_VAL, false},
        {"-infinity", -HUGE_VAL, false},
        {"NaN", nan, false},
    };
    for (const GateCase& c : cases) {
        const Quadratic scaled{c.m, 0.0, -c.m, false};
        const int expected = c.decided ? -1 : ZELExpSignUnknown;
        EXPECT_EQ(zelexp_test::FirstStageCompareScalar(scaled, 2.0), expected) << c.name;
        EXPECT_EQ(fs::CompareScalar(scaled, 2.0), expected) << c.name;
        // The scalar m itself: 2 (x^2 - 4, upper root) against m.
        const Quadratic two{1, 0, -4, false};
        EXPECT_EQ(zelexp_test::FirstStageCompareScalar(two, c.m),
                  c.decided ? (c.m > 2 ? -1 : +1) : ZELExpSignUnknown)
            << c.name;
        const ZELExpCascade::Decision d = ZELExpCascade::Compare(two, c.m);
        EXPECT_EQ(d.kind == Kind::SemiStatic, c.decided) << c.name;
        if (!std::isfinite(c.m)) {
            EXPECT_EQ(d.kind, Kind::NotFinite) << c.name;
        }
    }
    // Sign asks the same stage at s = 0, which passes the gate.
    EXPECT_EQ(ZELExpCascade::Sign(Quadratic{1, 0, -4, false}).kind, Kind::SemiStatic);
    EXPECT_EQ(ZELExpCascade::Sign(Quadratic{1, 0, -4, false}).sign, +1);
    EXPECT_EQ(ZELExpCascade::Sign(Quadratic{1, 0, -4, true}).sign, -1);
    // Outside the gate the fixed-width stage, which decides the sign of every
    // finite record, answers.
    EXPECT_EQ(ZELExpCascade::Sign(Quadratic{1, 0x1p-1070, -4, true}).kind, Kind::FixedWidth);
}

// A zero coefficient passes the gate, and one NaN or infinity anywhere in the
// pair keeps the pair from being decided, even where the determinants that do
// not read it would certify an answer.
TEST(FirstStageGate, ZerosPassAndEveryNonFiniteFieldStopsThePair) {
    const Quadratic left{1, 0, -1, false}, right{1, 5, 24, true};  // 1 against 4; b1 = 0
    ASSERT_EQ(fs::ComparePair(left, right), -1);
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL};
    for (int field = 0; field < 6; ++field) {
        for (const double v : bad) {
            Quadratic l = left, r = right;
            double* target[] = {&l.a, &l.b, &l.c, &r.a, &r.b, &r.c};
            *target[field] = v;
            EXPECT_EQ(fs::ComparePair(l, r), fs::kOpen) << field << " " << v;
            EXPECT_EQ(IndexOfPair(l, r) & 63, 0) << field << " " << v;
            EXPECT_EQ(IndexOfPairPlain(l, r) & 63, 0) << field << " " << v;
            for (const InstructionSet set : kSets)
                EXPECT_EQ(zelexp_test::FirstStageCompare(l, r, set), ZELExpSignUnknown) << SetName(set);
        }
    }
}

// ---------------------------------------------------------------------------
// The bounds at their edges. Each pair puts one determinant at k units of
// 2^-52 with every product exact, so that the computed value is the true one
// and the bound is E = e_d * H with H about 2 (J, L, N) or 4 (K): the value
// must be certain exactly when it exceeds the bound, strictly.

struct EdgeCase {
    const char* name;
    int determinant;
    Quadratic left, right;
    bool certain;
};

constexpr double kUlp = 0x1p-52;

TEST(FirstStageBounds, AFewUlpsInsideAndOutsideEachBound) {
    const EdgeCase cases[] = {
        // J = b2 - b1 = k*2^-52, E_J = 2u(1 + 2^-40)*(2 + k*2^-52): open for k <= 2.
        {"J = 1 ulp", fs::kJ, {1, 1, 0, true}, {1, 1 + 1 * kUlp, 0, true}, false},
        {"J = 2 ulps", fs::kJ, {1, 1, 0, true}, {1, 1 + 2 * kUlp, 0, true}, false},
        {"J = 3 ulps", fs::kJ, {1, 1, 0, true}, {1, 1 + 3 * kUlp, 0, true}, true},
        {"J = -3 ulps", fs::kJ, {1, 1 + 3 * kUlp, 0, true}, {1, 1, 0, true}, true},
        {"J = 4 ulps", fs::kJ, {1, 1, 0, true}, {1, 1 + 4 * kUlp, 0, true}, true},
        // L = c2 - c1.
        {"L = 2 ulps", fs::kL, {1, 0, 1, true}, {1, 0, 1 + 2 * kUlp, true}, false},
        {"L = 3 ulps", fs::kL, {1, 0, 1, true}, {1, 0, 1 + 3 * kUlp, true}, true},
        {"L = -2 ulps", fs::kL, {1, 0, 1 + 2 * kUlp, true}, {1, 0, 1, true}, false},
        // N = b1*c2 - b2*c1 with b1 = b2 = c1 = 1.
        {"N = 2 ulps", fs::kN, {1, 1, 1, true}, {1, 1, 1 + 2 * kUlp, true}, false},
        {"N = 3 ulps", fs::kN, {1, 1, 1, true}, {1, 1, 1 + 3 * kUlp, true}, true},
        // K = 2 - 2*b2 = k*2^-52 with b2 = 1 - k*2^-53; H_K = 4 - k*2^-52,
        // E_K = 3u(1 + 2^-40)*H_K, a little above 6*2^-52: open for k <= 6.
        {"K = 6 ulps", fs::kK, {1, 1, 1, true}, {1, 1 - 6 * 0x1p-53, 1, true}, false},
        {"K = 7 ulps", fs::kK, {1, 1, 1, true}, {1, 1 - 7 * 0x1p-53, 1, true}, true},
        {"K = 5 ulps", fs::kK, {1, 1, 1, true}, {1, 1 - 5 * 0x1p-53, 1, true}, false},
        {"K = 8 ulps", fs::kK, {1, 1, 1, true}, {1, 1 - 8 * 0x1p-53, 1, true}, true},
    };
    for (const EdgeCase& c : cases) {
        const unsigned bit = 1u << c.determinant;
        const int packed = IndexOfPair(c.left, c.right), plain = IndexOfPairPlain(c.left, c.right);
        EXPECT_EQ((packed & bit) != 0, c.certain) << c.name;
        EXPECT_EQ((plain & bit) != 0, c.certain) << c.name;
        EXPECT_TRUE(SameDecisionBits(packed, plain)) << c.name << ": " << packed << " " << plain;
    }
}

// V(s) = s - 1 for x^2 - 2x + c at s = 1 + k*2^-52: H_V = |s| + 1, about 2,
// open for k <= 2 as for J. P(s) = s^2 - 1 for x^2 - 1 at the same s: the
// computed value 2k*2^-52 (the square rounded), H_P about 2 and
// E_P = 4u(1 + 2^-40)*H_P a little above 4*2^-52: open for k <= 2.
TEST(FirstStageBounds, ScalarBoundsAFewUlpsInsideAndOutside) {
    struct ScalarEdge {
        const char* name;
        Quadratic q;
        double s;
        int certainBit;  // 1: V, 2: P
        bool certain;
    };
    const ScalarEdge cases[] = {
        {"V = 2 ulps", {1, 1, -3, true}, 1 + 2 * kUlp, 1, false},
        {"V = 3 ulps", {1, 1, -3, true}, 1 + 3 * kUlp, 1, true},
        {"V = -2 ulps", {1, 1, -3, true}, 1 - 2 * kUlp, 1, false},
        {"P = 4 ulps", {1, 0, -1, false}, 1 + 2 * kUlp, 2, false},
        {"P = 6 ulps", {1, 0, -1, false}, 1 + 3 * kUlp, 2, true},
    };
    for (const ScalarEdge& c : cases) {
        // The bits as the stage computes them, from its own constants.
        const double as = c.q.a * c.s;
        const double v = as - c.q.b, p = (as - c.q.b * 2.0) * c.s + c.q.c;
        const double hV = std::fabs(as) + std::fabs(c.q.b);
        const double hP = (std::fabs(as) + std::fabs(c.q.b * 2.0)) * std::fabs(c.s) + std::fabs(c.q.c);
        const bool certainV = std::fabs(v) > hV * fs::kBound2, certainP = std::fabs(p) > hP * fs::kBound4;
        EXPECT_EQ(c.certainBit == 1 ? certainV : certainP, c.certain) << c.name;
    }
    // And through the stage: x^2 - 1's upper root 1 against s just above it
    // is decided (+1 would be wrong: 1 < s) exactly when P is certain, since
    // V > 0 is certain there and the upper root then needs P.
    EXPECT_EQ(fs::CompareScalar(Quadratic{1, 0, -1, false}, 1 + 2 * kUlp), fs::kOpen);
    EXPECT_EQ(fs::CompareScalar(Quadratic{1, 0, -1, false}, 1 + 3 * kUlp), -1);
}

// ---------------------------------------------------------------------------
// The codes agree.

// Pairs of the property families, non-finite ones included, as cascade
// records in two arrays.
struct PairArrays {
    std::vector<QuadraticPairCase> cases;
    std::vector<Quadratic> left, right;
};

PairArrays PropertyPairs(std::uint64_t seed, std::size_t count) {
    SampleGenerator generator(seed);
    PairArrays pairs;
    for (std::size_t i = 0; i < count; ++i) {
        pairs.cases.push_back(generator.NextQuadraticPair(false));
        pairs.left.push_back(FromInput(pairs.cases.back().left));
        pairs.right.push_back(FromInput(pairs.cases.back().right));
    }
    return pairs;
}

// What a batch answers for one pair from its blocks and the settling after
// them: the table's answer, and where that is open on R alone, the tie
// settled as the per-pair stage settles it.
int BlockAnswer(const Quadratic& left, const Quadratic& right) {
    const int answer = fs::ComparePair(left, right);
    if (answer != fs::kOpen || left.conjugate == &right) return answer;
    const fs::PairState state = fs::StateOfPair(left, right);
    const bool openOnROnly = (state.index & fs::kCertainMask) == fs::kAllButR;
    if (openOnROnly && fs::RFitsItsResidue(state))
        return fs::SettledOnR(left, right, fs::BlockAnswerOfPair(left, right));
    return answer;
}

TEST(FirstStageCodes, PackedPlainAndBlocksGiveTheSameBitsAndAnswers) {
    const PairArrays pairs = PropertyPairs(0xf1257a9e, PropertyCaseCount(40000, 1000000));
    const std::vector<Quadratic>& left = pairs.left;
    const std::vector<Quadratic>& right = pairs.right;
    const std::size_t n = left.size();
    std::vector<std::int8_t> two(n), pairwise(n);
    fs::CompareBlocks<fs::Lanes2, fs::Mask2, 2>(left.data(), right.data(), n, two.data());
    FailureLog log;
    for (std::size_t i = 0; i < n && !log.Exhausted(); ++i) {
        const int packed = IndexOfPair(left[i], right[i]), plain = IndexOfPairPlain(left[i], right[i]);
        pairwise[i] = static_cast<std::int8_t>(fs::ComparePair(left[i], right[i]));
        if (!SameDecisionBits(packed, plain))
            log.Fail(Text(left[i]) + " " + Text(right[i]) + ": packed index " + std::to_string(packed) +
                     ", plain " + std::to_string(plain));
        // The blocks mark the settling's candidates as one pair's stage does;
        // the batch settles them after the blocks, and where both settle,
        // they agree.
        if (two[i] != fs::BlockAnswerOfPair(left[i], right[i]))
            log.Fail(Text(left[i]) + " " + Text(right[i]) + ": two lanes " + std::to_string(two[i]) +
                     ", one pair " + std::to_string(fs::BlockAnswerOfPair(left[i], right[i])));
        if (fs::IsOpen(two[i])) two[i] = static_cast<std::int8_t>(fs::SettledAfterBlocks(left[i], right[i], two[i]));
        const int block = BlockAnswer(left[i], right[i]);
        if (two[i] != block && two[i] != fs::kOpen && block != fs::kOpen)
            log.Fail(Text(left[i]) + " " + Text(right[i]) + ": two lanes " + std::to_string(two[i]) +
                     ", one pair " + std::to_string(block));
    }
    // The library's codes, each on its own.
    for (const InstructionSet set : kSets) {
        for (std::size_t i = 0; i < n && !log.Exhausted(); ++i) {
            const int s = zelexp_test::FirstStageCompare(left[i], right[i], set);
            if (s != pairwise[i])
                log.Fail(std::string(SetName(set)) + " " + Text(left[i]) + " " + Text(right[i]) + ": " +
                         std::to_string(s) + ", this file's code " + std::to_string(pairwise[i]));
        }
    }
}

// ---------------------------------------------------------------------------
// Ties settled in the first stage's call: the exact R of integer records.

int ExactAnswer(const Quadratic& l, const Quadratic& r) {
    using Exact = ZELExpFloatRingExtensionTS;
    const ZELExpQuadraticNumber<Exact> x(Exact(l.a), Exact(l.b), Exact(l.c), l.lowerRoot);
    const ZELExpQuadraticNumber<Exact> y(Exact(r.a), Exact(r.b), Exact(r.c), r.lowerRoot);
    return ZELExpCompareNumbers(x, y);
}

// Circles through one point h with integer centres: every pair of them
// crosses at h, so h.x is a root of each pair's record (integer
// coefficients below 2^53). Returns the records whose chosen root is h.x.
std::vector<Quadratic> PencilAtH(std::mt19937_64& random, int span) {
    std::uniform_int_distribution<std::int64_t> coordinate(0, span - 1);
    const std::int64_t hx = coordinate(random), hy = coordinate(random);
    struct Circle {
        std::int64_t x, y, rr;
    };
    std::vector<Circle> circles;
    for (int k = 0; k < 5; ++k) {
        const std::int64_t cx = coordinate(random), cy = coordinate(random);
        const std::int64_t rr = (hx - cx) * (hx - cx) + (hy - cy) * (hy - cy);
        if (rr > 0) circles.push_back({cx, cy, rr});
    }
    std::vector<Quadratic> atH;
    for (std::size_t i = 0; i < circles.size(); ++i) {
        for (std::size_t j = i + 1; j < circles.size(); ++j) {
            const Circle& p = circles[i];
            const Circle& q = circles[j];
            const std::int64_t dx = q.x - p.x, dy = q.y - p.y;
            if (dy == 0 || (p.x - hx) * (q.y - hy) == (p.y - hy) * (q.x - hx)) continue;  // tangent at h
            const std::int64_t d2 = dx * dx + dy * dy, e = p.rr - q.rr + d2;
            const std::int64_t A = 4 * d2, B = A * p.x + 2 * e * dx;
            const std::int64_t C = A * p.x * p.x + 4 * e * dx * p.x + e * e - 4 * dy * dy * p.rr;
            for (bool lower : {true, false}) {
                const Quadratic record{double(A), double(B), double(C), lower};
                using Exact = ZELExpFloatRingExtensionTS;
                const ZELExpQuadraticNumber<Exact> x(Exact(record.a), Exact(record.b), Exact(record.c), lower);
                if (ZELExpCompareNumbers(x, Exact(double(hx))) == 0) atH.push_back(record);
            }
        }
    }
    return atH;
}

// What the first stage with its tie settling decides: the stage's own answer
// (kind SemiStatic) where the doubles decide; otherwise open, or the exact
// answer with kind FixedWidth.
void CheckSettling(const Quadratic& l, const Quadratic& r, FailureLog* log, std::size_t* settled) {
    const int exact = ExactAnswer(l, r);
    for (const InstructionSet set : kSets) {
        const int first = zelexp_test::FirstStageCompare(l, r, set);
        const ZELExpCascade::Decision t = zelexp_test::FirstStageDecision(l, r, set);
        const std::string where = std::string(SetName(set)) + " " + Text(l) + " " + Text(r);
        if (first != fs::kOpen) {
            if (t.sign != first || t.kind != Kind::SemiStatic)
                log->Fail(where + ": settling " + std::to_string(t.sign) + ", first stage " + std::to_string(first));
            continue;
        }
        if (t.sign == fs::kOpen) continue;
        const int sign = t.sign;
        if (t.kind != Kind::FixedWidth) log->Fail(where + ": settled with kind " + ZELExpCascade::KindName(t.kind));
        if (sign != exact) log->Fail(where + ": settled " + std::to_string(sign) + ", exact " + std::to_string(exact));
        if (set == InstructionSet::Generic) ++*settled;
        const ZELExpCascade::Decision d = ZELExpCascade::Compare(l, r, set);
        if (d.sign != exact || d.kind != ZELExpCascade::Kind::FixedWidth) log->Fail(where + ": Compare disagrees");
    }
}

TEST(FirstStageTies, PencilTiesAreSettledExactly) {
    std::mt19937_64 random(0x7135e771);
    FailureLog log;
    std::size_t ties = 0, settled = 0, hintedButDecided = 0;
    const std::size_t pencils = PropertyCaseCount(300, 20000);
    for (std::size_t k = 0; k < pencils && !log.Exhausted(); ++k) {
        // Spans from tiny to the largest whose coefficients stay below 2^53.
        const int span = k % 3 == 0 ? 16 : k % 3 == 1 ? 2048 : 8192;
        const std::vector<Quadratic> atH = PencilAtH(random, span);
        for (std::size_t i = 0; i < atH.size(); ++i) {
            for (std::size_t j = 0; j < atH.size(); ++j) {
                if (i == j) continue;
                ++ties;
                CheckSettling(atH[i], atH[j], &log, &settled);
                // The other root of the right record: a pair that is no tie.
                const Quadratic other{atH[j].a, atH[j].b, atH[j].c, !atH[j].lowerRoot};
                std::size_t ignored = 0;
                CheckSettling(atH[i], other, &log, &ignored);
                // Near ties, c moved by one: R is tiny next to L^2, so the
                // branch's hint is often set while R is certain, and the call
                // must give the first stage's own answer.
                for (const double step : {-1.0, 1.0}) {
                    const Quadratic near{atH[j].a, atH[j].b, atH[j].c + step, atH[j].lowerRoot};
                    CheckSettling(atH[i], near, &log, &ignored);
                    const fs::PairState packed = fs::StateOfPair(atH[i], near);
                    if (packed.tieLikely && zelexp_test::FirstStageCompare(atH[i], near, InstructionSet::Generic) != fs::kOpen)
                        ++hintedButDecided;
                }
            }
        }
    }
    // The path is taken: most pencil ties get settled in the first call.
    EXPECT_GT(settled * 2, ties) << settled << " of " << ties;
    EXPECT_GT(hintedButDecided, 0u);
}

// The batch settles the same ties after its blocks: every answer exact, on ties,
// the other roots and near ties side by side in one array.
TEST(FirstStageTies, TheBatchSettlesPencilTiesExactly) {
    std::mt19937_64 random(0x5e771ed);
    std::vector<Quadratic> left, right;
    for (std::size_t k = 0; k < PropertyCaseCount(100, 4000); ++k) {
        const std::vector<Quadratic> atH = PencilAtH(random, k % 2 == 0 ? 2048 : 8192);
        for (std::size_t i = 0; i < atH.size(); ++i)
            for (std::size_t j = 0; j < atH.size(); ++j) {
                if (i == j) continue;
                for (const Quadratic& r : {atH[j], Quadratic{atH[j].a, atH[j].b, atH[j].c, !atH[j].lowerRoot},
                                           Quadratic{atH[j].a, atH[j].b, atH[j].c + 1.0, atH[j].lowerRoot}}) {
                    left.push_back(atH[i]);
                    right.push_back(r);
                }
            }
    }
    ASSERT_FALSE(left.empty());
    FailureLog log;
    for (const InstructionSet set : kSets) {
        std::vector<std::int8_t> signs(left.size());
        ZELExpCascade::CompareBatch(left.data(), right.data(), left.size(), signs.data(), set);
        for (std::size_t i = 0; i < left.size() && !log.Exhausted(); ++i) {
            const int exact = ExactAnswer(left[i], right[i]);
            if (signs[i] != exact)
                log.Fail(std::string(SetName(set)) + " " + Text(left[i]) + " " + Text(right[i]) + ": batch " +
                         std::to_string(signs[i]) + ", exact " + std::to_string(exact));
        }
    }
}

TEST(FirstStageTies, SettlingAgreesOnThePropertyFamilies) {
    const PairArrays pairs = PropertyPairs(0x7135e772, PropertyCaseCount(40000, 1000000));
    FailureLog log;
    std::size_t settled = 0;
    for (std::size_t i = 0; i < pairs.left.size() && !log.Exhausted(); ++i) {
        const Quadratic& l = pairs.left[i];
        const Quadratic& r = pairs.right[i];
        // E_R, and with it the test that R fits its residue, is the same in
        // both codes and the plain evaluation's.
        const fs::PairState packed = fs::StateOfPair(l, r), plain = fs::PlainStateOfPair(l, r);
        const fs::Determinants<double> d = fs::Evaluate(fs::CoefficientsOf(l, r));
        const bool small = d.bound[fs::kR] <= fs::kSmallRBound;
        const double alone = fs::BoundOfR(fs::CoefficientsOf(l, r));
        if (!(alone == d.bound[fs::kR]) && !(std::isnan(alone) && std::isnan(d.bound[fs::kR])))
            log.Fail(Text(l) + " " + Text(r) + ": E_R alone " + std::to_string(alone) + ", evaluated " +
                     std::to_string(d.bound[fs::kR]));
        if (fs::RFitsItsResidue(packed) != small || fs::RFitsItsResidue(plain) != small ||
            !SameDecisionBits(packed.index, plain.index))
            log.Fail(Text(l) + " " + Text(r) + ": indices " + std::to_string(packed.index) + " " +
                     std::to_string(plain.index));
        const bool finite = std::isfinite(l.a) && std::isfinite(l.b) && std::isfinite(l.c) && std::isfinite(r.a) &&
                            std::isfinite(r.b) && std::isfinite(r.c);
        if (!finite) {
            for (const InstructionSet set : kSets) {
                if (zelexp_test::FirstStageDecision(l, r, set).sign != fs::kOpen) log.Fail(Text(l) + ": decided non-finite");
            }
            continue;
        }
        CheckSettling(l, r, &log, &settled);
    }
}

TEST(FirstStageTies, WhatIsNotSettled) {
    auto SettledSign = [](const Quadratic& l, const Quadratic& r, InstructionSet set) {
        return zelexp_test::FirstStageDecision(l, r, set).sign;
    };
    // A linked pair: answered from the flags by the later stages.
    Quadratic lower{2, 3, 1, true}, upper{2, 3, 1, false};
    lower.conjugate = &upper;
    for (const InstructionSet set : kSets) {
        EXPECT_EQ(SettledSign(lower, upper, set), fs::kOpen) << SetName(set);
        EXPECT_EQ(ZELExpCascade::Compare(lower, upper, set).sign, -1) << SetName(set);
    }
    // Equal numbers of a record spanning 71 bits, from 2^-30 to 2^40, and
    // its triple: no scale makes its coefficients integers below 2^62.
    const Quadratic span1{0x1p-30, 0x1p10 + 0x1p-30, 0x1p40, true};
    const Quadratic span2{3 * span1.a, 3 * span1.b, 3 * span1.c, true};
    for (const InstructionSet set : kSets) {
        EXPECT_EQ(SettledSign(span1, span2, set), fs::kOpen) << SetName(set);
        EXPECT_EQ(ZELExpCascade::Compare(span1, span2, set).sign, 0) << SetName(set);
    }
    EXPECT_EQ(ExactAnswer(span1, span2), 0);
    // A shared root of records with 46-bit coefficients, u*(x - 1)*(x - 3)
    // against v*(x - 1)*(x - 2) for odd u, v near 2^45: R is left uncertain
    // with a bound (about 2^139 at the records' scales) far beyond what the
    // tie settling's residue carries, but both records are short: settled
    // in the same call, as the fixed-width stage would.
    const double u = 0x1p45 + 3, v = 0x1p45 + 1;
    const Quadratic wide1{u, 2 * u, 3 * u, true}, wide2{v, 1.5 * v, 2 * v, true};
    for (const InstructionSet set : kSets) {
        const ZELExpCascade::Decision d = zelexp_test::FirstStageDecision(wide1, wide2, set);
        EXPECT_EQ(d.sign, 0) << SetName(set);
        EXPECT_EQ(d.kind, Kind::FixedWidth) << SetName(set);
    }
    EXPECT_EQ(ExactAnswer(wide1, wide2), 0);
}

// One tie at scales 2^t: the bound's bit of the integer settling clears as
// E_R grows past 2^125 (at 4^t times the unscaled bound: R has degree four),
// and each answer at each scale is the exact one.
TEST(FirstStageTies, TheBoundsBitAcrossScales) {
    // 4(x - 0.5)(x - 2) and 4(x - 0.5)(x - 1): lower roots 0.5 both.
    const Quadratic base1{4, 5, 4, true}, base2{4, 3, 2, true};
    bool sawSet = false, sawClear = false;
    for (int t = 0; t <= 48; ++t) {
        const double scale = std::ldexp(1.0, t);
        const Quadratic l{base1.a * scale, base1.b * scale, base1.c * scale, true};
        const Quadratic r{base2.a * scale, base2.b * scale, base2.c * scale, true};
        const fs::Determinants<double> d = fs::Evaluate(fs::CoefficientsOf(l, r));
        const bool small = d.bound[fs::kR] <= fs::kSmallRBound;
        EXPECT_EQ(fs::RFitsItsResidue(fs::StateOfPair(l, r)), small) << t;
        (small ? sawSet : sawClear) = true;
        // Past the bit the residues take the tie at each record's own scale:
        // settled at every t.
        for (const InstructionSet set : kSets) {
            const ZELExpCascade::Decision settled = zelexp_test::FirstStageDecision(l, r, set);
            EXPECT_EQ(settled.sign, 0) << t << " " << SetName(set);
            EXPECT_EQ(settled.kind, Kind::FixedWidth) << t << " " << SetName(set);
            EXPECT_EQ(ZELExpCascade::Compare(l, r, set).sign, 0) << t << " " << SetName(set);
        }
    }
    EXPECT_TRUE(sawSet);
    EXPECT_TRUE(sawClear);
}

// The integer test of the settling: a coefficient takes part exactly when it
// is an integer of 64-bit range (-2^63 included, 2^63 not), whatever its
// place in the pair; fractions, subnormals, huge and non-finite values do not.
TEST(FirstStageTies, TheIntegerTestTakesExactlyTheIntegersOf64BitRange) {
    struct Case {
        double value;
        bool integer;
    };
    const Case cases[] = {
        {0.0, true},           {-0.0, true},         {1.0, true},           {-1.0, true},
        {0x1p53 - 1, true},    {0x1p53, true},       {0x1p53 + 2, true},    {-3 * 0x1p61, true},
        {0x1p63 - 1024, true}, {-0x1p63, true},      {0x1p63, false},       {-0x1p63 - 2048, false},
        {0x1p64, false},       {1e300, false},       {0.5, false},          {-1.5, false},
        {0x1p52 - 0.5, false}, {0x1p-1074, false},   {std::nan(""), false}, {HUGE_VAL, false},
        {-HUGE_VAL, false},
    };
    for (const Case& c : cases) {
        for (int place = 0; place < 6; ++place) {
            double v[6] = {3, 5, 7, 11, 13, 17};
            v[place] = c.value;
            const Quadratic l{v[0], v[1], v[2], true}, r{v[3], v[4], v[5], false};
            fs::IntegerPair p{};
            SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(place));
            EXPECT_EQ(fs::IntegersOf(l, r, &p), c.integer);
            if (c.integer) {
                const std::int64_t got[6] = {p.a1, p.b1, p.c1, p.a2, p.b2, p.c2};
                for (int k = 0; k < 6; ++k) EXPECT_EQ(static_cast<double>(got[k]), v[k]);
            }
        }
    }
}

// The residue against the sign of R from the fixed-width stage's 256-bit
// products, on records of integers below 2^20 (|R| < 2^(4*20 + 4), so the
// residue applies), ties of every kind among them: shared integer roots,
// proportional records, the same polynomial. Wherever the first stage's call
// settles such a pair, the answer is the exact kind's.
TEST(FirstStageTies, TheResidueOfRIsTheSignOfRTiesOfEveryKind) {
    SampleGenerator gen(0x5eed0033);
    FailureLog log;
    const std::size_t count = PropertyCaseCount(20000, 1000000);
    std::size_t ties = 0, settled = 0;
    for (std::size_t i = 0; i < count && !log.Exhausted(); ++i) {
        const int bits = gen.Between(1, 20);
        QuadraticInput q[2];
        for (QuadraticInput& r : q) r = {std::fabs(gen.Dyadic(bits, 0)), gen.Dyadic(bits, 0), gen.Dyadic(bits, 0), gen.Coin()};
        switch (gen.Between(0, 3)) {
            case 0: {  // a shared integer root: a*(x - root)*(x - s), a even
                const double root = gen.Dyadic(6, 0), s1 = gen.Dyadic(6, 0), s2 = gen.Dyadic(6, 0);
                const double a1 = 2 * std::fabs(gen.Dyadic(6, 0)), a2 = 2 * std::fabs(gen.Dyadic(6, 0));
                q[0] = {a1, a1 * (root + s1) / 2, a1 * root * s1, root <= s1};
                q[1] = {a2, a2 * (root + s2) / 2, a2 * root * s2, root <= s2};
                break;
            }
            case 1: q[1] = {q[0].a * 3, q[0].b * 3, q[0].c * 3, gen.Coin()}; break;  // proportional
            case 2: q[1] = {q[0].a, q[0].b, q[0].c, !q[0].lowerRoot}; break;         // one polynomial, unlinked
            default: break;
        }
        const Quadratic l = FromInput(q[0]), r = FromInput(q[1]);
        fs::IntegerPair p{};
        ZELExpCascade::detail::FixedPair scaled{};
        if (!fs::IntegersOf(l, r, &p) ||
            ZELExpCascade::detail::ScalePair(l.a, l.b, l.c, r.a, r.b, r.c, &scaled) != ZELExpCascade::detail::PairFit::kFits) {
            log.Fail(Text(l) + " " + Text(r) + ": small integers not taken");
            continue;
        }
        const int residue = fs::SignOfResidueOfR(fs::MinorsOf(p)), wide = ZELExpCascade::detail::SignsOf(scaled).r;
        if (residue != wide) log.Fail(Text(l) + " " + Text(r) + ": residue " + std::to_string(residue) + ", R " + std::to_string(wide));
        if (wide == 0) ++ties;
        CheckSettling(l, r, &log, &settled);
    }
    EXPECT_GT(ties, count / 8);
    EXPECT_GT(settled, count / 8);
}

// Integers of 2^53 and more take part too: 2^60*(x - 1)*(x - 2) and
// 2*(x - 1)*(x - 3) share their lower root 1, with E_R far below 2^125. The
// same pair scaled to 2^63 and beyond is no longer of 64-bit range, and the
// integer test declines it; the residues take it at its own scale, where its
// coefficients are small.
TEST(FirstStageTies, LargeIntegersTakePartWithinTheir64BitRange) {
    const Quadratic small{2, 4, 6, true};
    const Quadratic wide{0x1p60, 3 * 0x1p59, 0x1p61, true};
    const Quadratic beyond{0x1p63, 3 * 0x1p62, 0x1p64, true};
    for (const InstructionSet set : kSets) {
        EXPECT_EQ(zelexp_test::FirstStageDecision(wide, small, set).sign, 0) << SetName(set);
        EXPECT_EQ(zelexp_test::FirstStageDecision(wide, small, set).kind, Kind::FixedWidth) << SetName(set);
        EXPECT_EQ(zelexp_test::FirstStageDecision(small, wide, set).sign, 0) << SetName(set);
        EXPECT_EQ(zelexp_test::FirstStageDecision(small, wide, set).kind, Kind::FixedWidth) << SetName(set);
        fs::IntegerPair p{};
        EXPECT_FALSE(fs::IntegersOf(beyond, small, &p));
        EXPECT_EQ(zelexp_test::FirstStageDecision(beyond, small, set).sign, 0) << SetName(set);
        EXPECT_EQ(zelexp_test::FirstStageDecision(beyond, small, set).kind, Kind::FixedWidth) << SetName(set);
        for (const Quadratic* q : {&wide, &beyond}) {
            const ZELExpCascade::Decision d = ZELExpCascade::Compare(*q, small, set);
            EXPECT_EQ(d.sign, 0) << SetName(set);
            EXPECT_EQ(ExactAnswer(*q, small), 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Open pairs of short records, settled exactly.

// Pairs whose records are short dyadic numbers, each record at a scale of its
// own (2^-60 to 2^60, so the scales run both ways): shared roots, roots a
// small step apart, proportional records, one polynomial unlinked, equal
// vertices with equal or different widths; full 53-bit mantissas with a
// coefficient moved by an ulp (the minors cancel, and M and R are formed in
// 128 bits or as wide products); near ties of records whose coefficients
// reach 50 bits; and independent short records.
std::pair<Quadratic, Quadratic> ShortRecordsPair(SampleGenerator& gen) {
    const int bits = gen.Between(1, 14);
    auto dyadic = [&] { return gen.Dyadic(bits, -gen.Between(0, 8)); };
    QuadraticInput q[2];
    const int family = gen.Between(0, 6);
    switch (family) {
        case 0: {  // a shared root
            const double root = dyadic(), s1 = dyadic(), s2 = dyadic();
            if (root == s1 || root == s2) return ShortRecordsPair(gen);
            q[0] = SampleGenerator::WithRoots(root, s1, gen.LeadingCoefficient(), root < s1);
            q[1] = SampleGenerator::WithRoots(root, s2, gen.LeadingCoefficient(), root < s2);
            break;
        }
        case 1: {  // roots a small step apart, every flag
            const double r = dyadic(), step = std::ldexp(1.0, -gen.Between(8, 30));
            q[0] = SampleGenerator::WithRoots(r, r + 1, gen.LeadingCoefficient(), gen.Coin());
            q[1] = SampleGenerator::WithRoots(r + step, r + 1, gen.LeadingCoefficient(), gen.Coin());
            break;
        }
        case 2:  // proportional records, or one polynomial with either flag
            q[0] = SampleGenerator::WithRoots(dyadic(), dyadic() + 0.5, gen.LeadingCoefficient(), gen.Coin());
            q[1] = q[0];
            if (gen.Coin()) q[1].a *= 3, q[1].b *= 3, q[1].c *= 3;
            q[1].lowerRoot = gen.Coin();
            break;
        case 3: {  // equal vertices b/a, widths equal or not
            const double w = dyadic(), t1 = std::ldexp(gen.Between(1, 1024), -10);
            const double t2 = gen.Coin() ? t1 : std::ldexp(gen.Between(1, 1024), -10);
            const double a1 = gen.LeadingCoefficient(), a2 = gen.LeadingCoefficient();
            q[0] = {a1, a1 * w, a1 * (w * w - t1), gen.Coin()};
            q[1] = {a2, a2 * w, a2 * (w * w - t2), gen.Coin()};
            break;
        }
        case 4:  // full mantissas, a coefficient moved by an ulp
            q[0] = gen.RandomQuadratic(-4, 4);
            q[1] = q[0];
            q[1].c = std::nextafter(q[1].c, gen.Coin() ? HUGE_VAL : -HUGE_VAL);
            break;
        case 5: {  // near ties of wide records: 18-bit roots, c rounded and then moved by an ulp
            const double root = gen.Dyadic(18, -9), s1 = gen.Dyadic(18, -9), s2 = gen.Dyadic(18, -9);
            const double a1 = gen.Dyadic(18, 0), a2 = gen.Dyadic(18, 0);
            q[0] = SampleGenerator::WithRoots(root, s1, std::fabs(a1), root < s1);
            q[1] = SampleGenerator::WithRoots(root, s2, std::fabs(a2), root < s2);
            q[1].c = std::nextafter(q[1].c, gen.Coin() ? HUGE_VAL : -HUGE_VAL);
            break;
        }
        default:  // independent short records
            q[0] = SampleGenerator::WithRoots(dyadic(), dyadic() + 1, gen.LeadingCoefficient(), gen.Coin());
            q[1] = SampleGenerator::WithRoots(dyadic(), dyadic() + 1, gen.LeadingCoefficient(), gen.Coin());
            break;
    }
    for (QuadraticInput& r : q) r = SampleGenerator::ScaleCoefficients(r, gen.Between(-60, 60));
    return {FromInput(q[0]), FromInput(q[1])};
}

// Every pair the short records settle gets the exact answer, one pair at a
// time (the bare function, and the first stage's call on both instruction
// sets) and in a batch; and they settle most of the pairs the doubles leave
// open.
TEST(FirstStageShortRecords, EverySettledAnswerIsExact) {
    SampleGenerator gen(0x7e51d0e5);
    const std::size_t count = PropertyCaseCount(30000, 1000000);
    std::vector<Quadratic> left, right;
    std::vector<int> exact;
    FailureLog log;
    std::size_t open = 0, settled = 0;
    for (std::size_t i = 0; i < count && !log.Exhausted(); ++i) {
        const std::pair<Quadratic, Quadratic> pair = ShortRecordsPair(gen);
        const Quadratic &l = pair.first, &r = pair.second;
        left.push_back(l), right.push_back(r), exact.push_back(ExactAnswer(l, r));
        if (!fs::IsOpen(fs::TableAnswer(l, r, fs::StateOfPair(l, r)))) continue;
        ++open;
        const int answer = fs::SettledAsShortRecords(l, r);
        if (answer == fs::kOpen) continue;
        ++settled;
        if (answer != exact.back())
            log.Fail(Text(l) + " " + Text(r) + ": short records " + std::to_string(answer) + ", exact " +
                     std::to_string(exact.back()));
        for (const InstructionSet set : kSets) {
            const ZELExpCascade::Decision d = zelexp_test::FirstStageDecision(l, r, set);
            if (d.sign != exact.back() || d.kind != Kind::FixedWidth)
                log.Fail(std::string(SetName(set)) + " " + Text(l) + " " + Text(r) + ": first call " +
                         std::to_string(d.sign) + " " + ZELExpCascade::KindName(d.kind));
        }
    }
    for (const InstructionSet set : kSets) {
        std::vector<std::int8_t> signs(left.size());
        ZELExpCascade::CompareBatch(left.data(), right.data(), left.size(), signs.data(), set);
        for (std::size_t i = 0; i < left.size() && !log.Exhausted(); ++i)
            if (signs[i] != exact[i])
                log.Fail(std::string(SetName(set)) + " " + Text(left[i]) + " " + Text(right[i]) + ": batch " +
                         std::to_string(signs[i]) + ", exact " + std::to_string(exact[i]));
    }
    EXPECT_GT(open, count / 4) << open << " of " << count;
    EXPECT_GT(settled * 10, open * 9) << settled << " of " << open;
}

// The scaling at its edges, one record against a fixed short one: a record is
// taken exactly when it spans at most 62 bits from its lowest set bit to the
// top of its largest coefficient, that coefficient is at least 2^-962, and
// every coefficient is finite (subnormal ones included); its integers are
// the coefficients times one power of two, with no common factor of two.
TEST(FirstStageShortRecords, TheScaleAtItsEdges) {
    struct Case {
        double a, b, c;
        bool taken;
    };
    const Case cases[] = {
        {3, 5, 7, true},
        {6, 10, 14, true},                           // the common factor of two goes
        {1, 0, -0.0, true},
        {0, 0, 0, false},                            // no coefficient to scale by
        {0x1p-200, 0, 0x1p-139, true},               // 62 bits from the lowest bit to the top
        {0x1p-200, 0, -0x1p-138, false},             // 63
        {1 + 0x1p-52, 0x1p9, 1, true},                // 53 + 9 = 62 bits
        {1 + 0x1p-52, 0x1p10, 1, false},
        {0x1.fffffffffffffp61, 1, -1, true},         // 2^62 - 2^9 against 2^0
        {0x1p-962, 0, 0x1p-1023, true},              // a subnormal, 62 bits below the top
        {0x1p-962, 0, 0x1p-1024, false},
        {std::nextafter(0x1p-962, 0.0), 0, 0, false},  // below 2^-962
        {DBL_MAX, -DBL_MAX, DBL_MAX, true},
        {DBL_MAX, 1, 1, false},
        {HUGE_VAL, 1, 1, false},
        {1, -HUGE_VAL, 1, false},
        {std::nan(""), 1, 1, false},
        {1, 1, std::nan(""), false},
    };
    const Quadratic partner{1, 0, -1, true};
    for (const Case& c : cases) {
        const Quadratic q{c.a, c.b, c.c, true};
        SCOPED_TRACE(Text(q));
        for (const bool first : {true, false}) {
            ZELExpCascade::detail::FixedPair pair{};
            EXPECT_EQ(fs::ScaledPair(first ? q : partner, first ? partner : q, &pair) != 0, c.taken) << first;
            if (!c.taken) continue;
            const std::int64_t integers[3] = {first ? pair.a1 : pair.a2, first ? pair.b1 : pair.b2,
                                              first ? pair.c1 : pair.c2};
            const double coefficients[3] = {c.a, c.b, c.c};
            // The power of two, from the largest coefficient and its integer.
            int k = 0;
            for (int i = 1; i < 3; ++i)
                if (std::fabs(coefficients[i]) > std::fabs(coefficients[k])) k = i;
            const int shift = std::ilogb(coefficients[k]) - std::ilogb(static_cast<double>(integers[k]));
            for (int i = 0; i < 3; ++i) {
                EXPECT_LT(std::fabs(static_cast<double>(integers[i])), 0x1p62) << i;
                EXPECT_EQ(std::ldexp(static_cast<double>(integers[i]), shift), coefficients[i]) << i;
            }
            EXPECT_NE((integers[0] | integers[1] | integers[2]) & 1, 0);
        }
    }
}

// ---------------------------------------------------------------------------
// The batch comparisons.

// batch(offset, length, out) runs a CompareBatch on the inputs from offset:
// every length from 0 to 9 at every offset modulo 4 (the blocks and their
// tails) gives expected[offset..offset + length), and nothing is written past
// the length.
template <class Batch>
void ExpectTailsAgree(Batch batch, const std::vector<std::int8_t>& expected) {
    for (std::size_t offset = 0; offset < 4; ++offset) {
        for (std::size_t length = 0; length <= 9; ++length) {
            std::vector<std::int8_t> out(length + 1, 7);
            batch(offset, length, out.data());
            for (std::size_t i = 0; i < length; ++i) EXPECT_EQ(out[i], expected[offset + i]) << offset << " " << i;
            EXPECT_EQ(out[length], 7) << "written past the end: " << length;
        }
    }
}

TEST(FirstStageBatch, EqualsThePerPairAnswersOnEveryFamilyPathAndTail) {
    PairArrays pairs = PropertyPairs(0xba7c4, PropertyCaseCount(20000, 400000));
    const std::vector<QuadraticPairCase>& cases = pairs.cases;
    std::vector<Quadratic>& left = pairs.left;
    const std::vector<Quadratic>& right = pairs.right;
    // Linked records among them: every tenth left record names its partner,
    // every thirtieth names some other record.
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (i % 10 == 3) left[i].conjugate = &right[i];
        if (i % 30 == 7) left[i].conjugate = &right[(i + 1) % right.size()];
    }
    const std::size_t n = left.size();
    FailureLog log;
    std::vector<std::int8_t> expected(n);
    for (std::size_t i = 0; i < n; ++i) expected[i] = static_cast<std::int8_t>(ZELExpCascade::Compare(left[i], right[i]).sign);
    for (const InstructionSet set : kSets) {
        std::vector<std::int8_t> signs(n, 7);
        ZELExpCascade::CompareBatch(left.data(), right.data(), n, signs.data(), set);
        for (std::size_t i = 0; i < n && !log.Exhausted(); ++i) {
            if (signs[i] != expected[i])
                log.Fail(std::string(SetName(set)) + " [" + Name(cases[i].family) + "] " + Text(left[i]) + " " +
                         Text(right[i]) + ": batch " + std::to_string(signs[i]) + ", per pair " +
                         std::to_string(expected[i]));
        }
        ExpectTailsAgree(
            [&](std::size_t offset, std::size_t length, std::int8_t* out) {
                ZELExpCascade::CompareBatch(left.data() + offset, right.data() + offset, length, out, set);
            },
            expected);
    }
    ZELExpCascade::CompareBatch(left.data(), right.data(), 0, nullptr);
}

// The batch finds its open pairs sixteen answers at a time and settles them
// two at a time, side by side where neither is a tie candidate: groups with
// 0, 1, 8, 9 and 16 open pairs (ties of integer records, equal numbers and a
// shared root of short records, equal numbers that go on to the later
// stages, so that every two kinds meet in a couple) among decided ones, at
// every start offset modulo 16, give the per-pair answers.
TEST(FirstStageBatch, OpenPairsInEveryCountPerSixteen) {
    const std::pair<Quadratic, Quadratic> decided{{1, 0, -1, true}, {1, 10, 99, true}};
    const std::pair<Quadratic, Quadratic> open[] = {
        {{4, 5, 4, true}, {4, 3, 2, true}},                        // a shared root of integer records
        {{0.5, 0.375, 0.125, true}, {1.5, 1.125, 0.375, true}},    // proportional short records
        {{1, 0.75, 0.5, true}, {2, 2.5, 2, true}},                 // a shared root 0.5 of short records
        {{0x1p-30, 0x1p10 + 0x1p-30, 0x1p40, true}, {0x3p-30, 0x3p10 + 0x3p-30, 0x3p40, true}},  // 71 bits
    };
    EXPECT_FALSE(fs::IsOpen(fs::BlockAnswerOfPair(decided.first, decided.second)));
    for (const auto& p : open) EXPECT_TRUE(fs::IsOpen(fs::BlockAnswerOfPair(p.first, p.second))) << Text(p.first);
    std::vector<Quadratic> left, right;
    int kind = 0;
    for (const int count : {0, 1, 8, 9, 16, 5, 16, 0, 12}) {
        for (int j = 0; j < 16; ++j) {
            const bool isOpen = (j * 7) % 16 < count;
            const std::pair<Quadratic, Quadratic>& p = isOpen ? open[kind++ % 4] : decided;
            left.push_back(p.first), right.push_back(p.second);
        }
    }
    std::vector<std::int8_t> expected(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        expected[i] = static_cast<std::int8_t>(ZELExpCascade::Compare(left[i], right[i]).sign);
        EXPECT_EQ(expected[i], ExactAnswer(left[i], right[i])) << i;
    }
    for (const InstructionSet set : kSets) {
        for (std::size_t offset = 0; offset < 16; ++offset) {
            std::vector<std::int8_t> signs(left.size() - offset, 7);
            ZELExpCascade::CompareBatch(left.data() + offset, right.data() + offset, signs.size(), signs.data(), set);
            for (std::size_t i = 0; i < signs.size(); ++i)
                ASSERT_EQ(signs[i], expected[offset + i]) << SetName(set) << " offset " << offset << " pair " << offset + i;
        }
    }
}

TEST(FirstStageBatch, NumbersAgainstDoublesEqualThePerPairAnswers) {
    SampleGenerator generator(0xba7c5);
    std::vector<Quadratic> q;
    std::vector<double> s;
    for (std::size_t i = 0; i < PropertyCaseCount(20000, 400000); ++i) {
        const QuadraticScalarCase c = generator.NextQuadraticScalar(false);
        q.push_back(FromInput(c.q));
        s.push_back(c.scalar);
    }
    for (const InstructionSet set : kSets) {
        std::vector<std::int8_t> signs(q.size());
        ZELExpCascade::CompareBatch(q.data(), s.data(), q.size(), signs.data(), set);
        for (std::size_t i = 0; i < q.size(); ++i) {
            ASSERT_EQ(signs[i], ZELExpCascade::Compare(q[i], s[i]).sign) << SetName(set) << " " << Text(q[i]) << " "
                                                                          << Hex(s[i]);
        }
        ExpectTailsAgree(
            [&](std::size_t offset, std::size_t length, std::int8_t* out) {
                ZELExpCascade::CompareBatch(q.data() + offset, s.data() + offset, length, out, set);
            },
            signs);
    }
}

TEST(FirstStageBatch, NullArraysAreRefusedUnlessNIsZero) {
    const Quadratic q[1] = {{1, 0, -1, false}};
    const double s[1] = {0.5};
    std::int8_t signs[1] = {7};
    EXPECT_NO_THROW(ZELExpCascade::CompareBatch(nullptr, static_cast<const Quadratic*>(nullptr), 0, nullptr));
    EXPECT_NO_THROW(ZELExpCascade::CompareBatch(nullptr, static_cast<const double*>(nullptr), 0, nullptr));
    EXPECT_THROW(ZELExpCascade::CompareBatch(q, q, 1, nullptr), std::invalid_argument);
    EXPECT_THROW(ZELExpCascade::CompareBatch(nullptr, q, 1, signs), std::invalid_argument);
    EXPECT_THROW(ZELExpCascade::CompareBatch(q, static_cast<const double*>(nullptr), 1, signs), std::invalid_argument);
    EXPECT_EQ(signs[0], 7);
    ZELExpCascade::CompareBatch(q, s, 1, signs);
    EXPECT_EQ(signs[0], 1);
}

TEST(FirstStageBatch, AutomaticResolvesToAConcreteInstructionSet) {
    const InstructionSet selected = ZELExpCascade::SelectedInstructionSet();
    EXPECT_NE(selected, InstructionSet::Automatic);
    std::cout << "Automatic selects " << SetName(selected) << " on this processor\n";
}

}  // namespace
