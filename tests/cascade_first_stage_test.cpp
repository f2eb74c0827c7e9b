// The cascade's first stage: the semi-static filter on the six determinants
// (extras/src/SemiStaticFilter.h, compiled into the cascade's library) and the
// batch comparisons.
//
//   - the decision table against the module's own trees: on small integer
//     pairs (exact in doubles), for each choice of certain determinants, a
//     decided entry is the tree's answer on the true signs, and every answer
//     the module's lazy tree gives with only those signs known is decided;
//   - the range gate at its edges: coefficients at 2^200 and 2^-200 and one
//     ulp beyond, zero, subnormal, huge and non-finite, on both paths;
//   - the bounds of J, L, N and K a few ulps inside and outside: values built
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

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ExactOracle.h"
#include "InputRecords.h"
#include "LoggedKind.h"
#include "PropertyHarness.h"
#include "QuadraticSamples.h"
#include "ZELExpQuadraticNumber.h"
#include "compare/CompareQuadratics.h"

// The exported instantiations live in the module; these declarations keep this
// file from instantiating its own copies from the template definitions that it
// includes for the instrumented kind.
extern template const ZELExpSign_t ZELExpCompareNumbers<ZELExpDynamic>(
    const ZELExpQuadraticNumber<ZELExpDynamic>&, const ZELExpQuadraticNumber<ZELExpDynamic>&);
extern template const ZELExpSign_t ZELExpCompareNumbers<ZELExpInterval>(
    const ZELExpQuadraticNumber<ZELExpInterval>&, const ZELExpQuadraticNumber<ZELExpInterval>&);
extern template const ZELExpSign_t ZELExpCompareNumbers<ZELExpFloatRingExtensionTS>(
    const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS>&,
    const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS>&);

// The kernel itself, for its table and its bits (internal linkage: this
// file's own copy, built with the project's flags).
#include "../extras/src/SemiStaticFilter.h"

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
                if (entry != fs::kOpen && entry != exact)
                    log.Fail(what + ": table " + std::to_string(entry) + ", tree on the true signs " +
                             std::to_string(exact));
                if (strict != ZELExpSignUnknown && entry != strict)
                    log.Fail(what + ": the lazy tree decides " + std::to_string(strict) + ", the table " +
                             std::to_string(entry));
                decided += entry != fs::kOpen;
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
                EXPECT_EQ(ZELExpCascade::detail::SemiStaticCompare(l, r, set), expected)
                    << c.name << (onLeft ? " left" : " right") << " " << SetName(set);
                const ZELExpCascade::Decision d = ZELExpCascade::Compare(l, r, set);
                if (std::isfinite(c.m)) {
                    EXPECT_EQ(d.sign, onLeft ? -1 : +1) << c.name << " " << SetName(set);
                } else {
                    EXPECT_EQ(d.sign, ZELExpSignUnknown) << c.name << " " << SetName(set);
                    EXPECT_EQ(d.kind, Kind::Interval) << c.name << " " << SetName(set);
                }
                EXPECT_EQ(d.kind == Kind::SemiStatic, c.decided) << c.name << " " << SetName(set);
            }
            EXPECT_EQ(fs::ComparePair(l, r), expected) << c.name;
        }
    }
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
            EXPECT_EQ(fs::IndexOfPair(l, r) & 63, 0) << field << " " << v;
            EXPECT_EQ(fs::IndexOfPairPlain(l, r) & 63, 0) << field << " " << v;
            for (const InstructionSet set : kSets)
                EXPECT_EQ(ZELExpCascade::detail::SemiStaticCompare(l, r, set), ZELExpSignUnknown) << SetName(set);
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
        const int packed = fs::IndexOfPair(c.left, c.right), plain = fs::IndexOfPairPlain(c.left, c.right);
        EXPECT_EQ((packed & bit) != 0, c.certain) << c.name;
        EXPECT_EQ((plain & bit) != 0, c.certain) << c.name;
        EXPECT_TRUE(SameDecisionBits(packed, plain)) << c.name << ": " << packed << " " << plain;
    }
}

// ---------------------------------------------------------------------------
// The codes agree.

std::vector<QuadraticPairCase> PropertyPairs(std::uint64_t seed, std::size_t count) {
    SampleGenerator generator(seed);
    std::vector<QuadraticPairCase> cases;
    for (std::size_t i = 0; i < count; ++i) cases.push_back(generator.NextQuadraticPair(false));
    return cases;
}

TEST(FirstStageCodes, PackedPlainAndBlocksGiveTheSameBitsAndAnswers) {
    const std::vector<QuadraticPairCase> cases = PropertyPairs(0xf1257a9e, PropertyCaseCount(40000, 1000000));
    std::vector<Quadratic> left, right;
    for (const QuadraticPairCase& c : cases) {
        left.push_back(FromInput(c.left));
        right.push_back(FromInput(c.right));
    }
    const std::size_t n = left.size();
    std::vector<std::int8_t> two(n), pairwise(n);
    fs::CompareBlocks<fs::Lanes2, fs::Mask2, 2>(left.data(), right.data(), n, two.data());
    FailureLog log;
    for (std::size_t i = 0; i < n && !log.Exhausted(); ++i) {
        const int packed = fs::IndexOfPair(left[i], right[i]), plain = fs::IndexOfPairPlain(left[i], right[i]);
        pairwise[i] = static_cast<std::int8_t>(fs::ComparePair(left[i], right[i]));
        if (!SameDecisionBits(packed, plain))
            log.Fail(Text(left[i]) + " " + Text(right[i]) + ": packed index " + std::to_string(packed) +
                     ", plain " + std::to_string(plain));
        if (two[i] != pairwise[i])
            log.Fail(Text(left[i]) + " " + Text(right[i]) + ": two lanes " + std::to_string(two[i]) +
                     ", one pair " + std::to_string(pairwise[i]));
    }
    // The library's codes, each on its own.
    for (const InstructionSet set : kSets) {
        for (std::size_t i = 0; i < n && !log.Exhausted(); ++i) {
            const int s = ZELExpCascade::detail::SemiStaticCompare(left[i], right[i], set);
            if (s != pairwise[i])
                log.Fail(std::string(SetName(set)) + " " + Text(left[i]) + " " + Text(right[i]) + ": " +
                         std::to_string(s) + ", this file's code " + std::to_string(pairwise[i]));
        }
    }
}

// ---------------------------------------------------------------------------
// The batch comparisons.

TEST(FirstStageBatch, EqualsThePerPairAnswersOnEveryFamilyPathAndTail) {
    const std::vector<QuadraticPairCase> cases = PropertyPairs(0xba7c4, PropertyCaseCount(20000, 400000));
    std::vector<Quadratic> left, right;
    for (const QuadraticPairCase& c : cases) {
        left.push_back(FromInput(c.left));
        right.push_back(FromInput(c.right));
    }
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
        // Every length from 0 to 9, at every offset modulo 4: the blocks and
        // their tails; nothing is written past n.
        for (std::size_t offset = 0; offset < 4; ++offset) {
            for (std::size_t length = 0; length <= 9; ++length) {
                std::vector<std::int8_t> out(length + 1, 7);
                ZELExpCascade::CompareBatch(left.data() + offset, right.data() + offset, length, out.data(), set);
                for (std::size_t i = 0; i < length; ++i) EXPECT_EQ(out[i], expected[offset + i]) << offset << " " << i;
                EXPECT_EQ(out[length], 7) << "written past the end: " << length;
            }
        }
    }
    ZELExpCascade::CompareBatch(left.data(), right.data(), 0, nullptr);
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
    }
}

TEST(FirstStageBatch, AutomaticResolvesToAConcreteInstructionSet) {
    const InstructionSet selected = ZELExpCascade::SelectedInstructionSet();
    EXPECT_NE(selected, InstructionSet::Automatic);
    std::cout << "Automatic selects " << SetName(selected) << " on this processor\n";
}

}  // namespace
