// The exact kind's rational comparisons, scaling, comparisons of a quadratic
// number with a scalar and with a rational number, and SignOf under failing
// allocations: every allocation that a call makes is failed in turn (see
// GmpFaultInjection.h). Each run either completes with the right answer or
// lets std::bad_alloc out, and no run leaves a GMP block behind, whatever path
// the decision took and wherever the failure struck.
//
// Only the public header is included, so every call reaches the exported
// instantiation inside the module.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ExactOracle.h"
#include "GmpFaultInjection.h"
#include "InputRecords.h"
#include "PropertyHarness.h"
#include "QuadraticSamples.h"
#include "ZELExpQuadraticNumber.h"

namespace {

using Exact = ZELExpFloatRingExtensionTS;
using zelexp_test::CountAllocationsUnderFaults;
using zelexp_test::GmpFaultInjection;
using zelexp_test::QuadraticInput;
using zelexp_test::RationalInput;
namespace oracle = zelexp_test::oracle;

struct FaultCase {
    std::string name;
    std::function<int()> operation;  // builds nothing that outlives it
    int expected;
};

// Runs each case with every allocation failed in turn, under one guard.
void RunUnderFaults(const std::vector<FaultCase>& cases) {
    GmpFaultInjection guard;
    std::size_t injected = 0;
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        int result = 99;
        injected += CountAllocationsUnderFaults(guard, [&] { result = c.operation(); });
        EXPECT_EQ(zelexp_test::SignText(result), zelexp_test::SignText(c.expected));
    }
    // Some calls need no storage at all (products of zero); the set as a whole
    // must have met failures, or it tested nothing.
    EXPECT_GT(injected, cases.size()) << "too few allocations failed";
    EXPECT_EQ(guard.SizeMismatches(), 0u);
    EXPECT_EQ(guard.LiveBlocks(), 0u);
}

ZELExpQuadraticNumber<Exact> MakeQ(const QuadraticInput& q) {
    return ZELExpQuadraticNumber<Exact>(Exact(q.a), Exact(q.b), Exact(q.c), q.lowerRoot);
}
ZELExpRationalNumber<Exact> MakeR(const RationalInput& r) {
    return ZELExpRationalNumber<Exact>(Exact(r.numerator), Exact(r.denominator));
}

// Values with long mantissas and far-apart exponents, so that sums and
// differences need many limbs and GMP reallocates on the way.
const double kLongA = 0x1.fffffffffffffp900;
const double kLongB = 0x1.0000000000001p-900;
const double kLongC = 0x1.5555555555555p-1000;
const double kLongD = 3 * 0x1p-1074;

TEST(ExactFaults, RationalAgainstRational) {
    struct Input {
        const char* name;
        RationalInput left, right;
        int expected;
    };
    const Input inputs[] = {
        {"1/2 vs 2/4", {1, 2}, {2, 4}, 0},
        {"1/(-2) vs 1/2", {1, -2}, {1, 2}, -1},
        {"(-1)/(-2) vs 1/3", {-1, -2}, {1, 3}, +1},
        {"1/0 vs 1/2", {1, 0}, {1, 2}, 0},
        {"long mantissas", {kLongA, kLongB}, {kLongC, kLongD},
         oracle::SignOfRationalDifference({kLongA, kLongB}, {kLongC, kLongD})},
        {"long mantissas, nearly equal", {kLongA, kLongB}, {kLongA, 0x1.0000000000002p-900},
         oracle::SignOfRationalDifference({kLongA, kLongB}, {kLongA, 0x1.0000000000002p-900})},
    };
    std::vector<ZELExpRationalNumber<Exact>> lefts, rights;
    for (const Input& in : inputs) {
        lefts.push_back(MakeR(in.left));
        rights.push_back(MakeR(in.right));
    }
    std::vector<FaultCase> cases;
    for (std::size_t i = 0; i < lefts.size(); ++i)
        cases.push_back({inputs[i].name, [&, i] { return int(ZELExpCompareNumbers(lefts[i], rights[i])); },
                         inputs[i].expected});
    RunUnderFaults(cases);
}

TEST(ExactFaults, RationalAgainstScalar) {
    struct Input {
        const char* name;
        RationalInput r;
        double s;
        int expected;
    };
    const Input inputs[] = {
        {"1/(-2) vs 0", {1, -2}, 0, -1},
        {"3/1 vs 3", {3, 1}, 3, 0},
        {"1/0 vs 5", {1, 0}, 5, -1},
        {"long mantissas, positive denominator", {kLongA, kLongB}, kLongC,
         oracle::SignOfRationalMinusScalar({kLongA, kLongB}, kLongC)},
        {"long mantissas, negative denominator", {kLongC, -kLongD}, -kLongA,
         oracle::SignOfRationalMinusScalar({kLongC, -kLongD}, -kLongA)},
    };
    std::vector<ZELExpRationalNumber<Exact>> rationals;
    std::vector<Exact> scalars;
    for (const Input& in : inputs) {
        rationals.push_back(MakeR(in.r));
        scalars.emplace_back(in.s);
    }
    std::vector<FaultCase> cases;
    for (std::size_t i = 0; i < rationals.size(); ++i)
        cases.push_back({inputs[i].name, [&, i] { return int(ZELExpCompareNumbers(rationals[i], scalars[i])); },
                         inputs[i].expected});
    RunUnderFaults(cases);
}

TEST(ExactFaults, MultiplyByScalar) {
    const QuadraticInput input{0x1.0000000000003p0, 0x1.123456789abcdp200, -0x1.fedcba9876543p-300, true};
    const ZELExpQuadraticNumber<Exact> q = MakeQ(input);
    const Exact s(-0x1.0000000000001p-600);
    // The expected coefficients, formed before any failure is injected.
    const Exact b2 = s * q.b;
    const Exact c2 = (s * s) * q.c;
    const Exact one(1.0), zero(0.0);
    // 1 when the result holds the expected record, else 0.
    auto scaled = [&](ZELExpSign_t sign) {
        const ZELExpQuadraticNumber<Exact> r = MultiplyByScalar(q, s, sign);
        if (sign == ZELExpSignPositive || sign == ZELExpSignNegative) {
            const bool flag = sign == ZELExpSignPositive ? q.lowerRoot : !q.lowerRoot;
            return int((r.a - q.a).Sign() == 0 && (r.b - b2).Sign() == 0 && (r.c - c2).Sign() == 0 &&
                       r.lowerRoot == flag && r.conjugate == nullptr);
        }
        return int((r.a - one).Sign() == 0 && r.b.Sign() == 0 && r.c.Sign() == 0 && r.lowerRoot &&
                   r.conjugate == nullptr);
    };
    RunUnderFaults({
        {"sign +1", [&] { return scaled(ZELExpSignPositive); }, 1},
        {"sign -1", [&] { return scaled(ZELExpSignNegative); }, 1},
        {"sign 0", [&] { return scaled(ZELExpSignZero); }, 1},
        {"sign 7", [&] { return scaled(static_cast<ZELExpSign_t>(7)); }, 1},
    });
}

// x^2 - 4x + 3 against the scalars of the worked table (every path of the
// decision: P(s) formed or not, each result), then coefficients scaled by
// 2^+-500 (the same numbers, long exponents) and scalars next to a root.
struct ScalarInput {
    std::string name;
    QuadraticInput q;
    double s;
};

std::vector<ScalarInput> ScalarInputs() {
    std::vector<ScalarInput> inputs;
    for (bool lower : {true, false})
        for (double s : {0.0, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0})
            inputs.push_back({std::string(lower ? "lower" : "upper") + " root vs " + std::to_string(s),
                              {1, 2, 3, lower}, s});
    for (int e : {500, -500})
        for (bool lower : {true, false})
            for (double s : {1.0, 1.5, 3.0, 4.0})
                inputs.push_back({"scaled by 2^" + std::to_string(e) + (lower ? ", lower" : ", upper") +
                                      " vs " + std::to_string(s),
                                  zelexp_test::SampleGenerator::ScaleCoefficients({1, 2, 3, lower}, e), s});
    // x^2 - 2 (irrational roots) against the doubles next to sqrt(2)
    for (bool lower : {true, false}) {
        const double r = lower ? -0x1.6a09e667f3bcdp0 : 0x1.6a09e667f3bcdp0;
        for (double s : {r, std::nextafter(r, 0.0), std::nextafter(r, 2 * r)})
            inputs.push_back({std::string("x^2 - 2 ") + (lower ? "lower" : "upper") + " vs " + zelexp_test::Hex(s),
                              {1, 0, -2, lower}, s});
    }
    return inputs;
}

TEST(ExactFaults, QuadraticAgainstScalar) {
    const std::vector<ScalarInput> inputs = ScalarInputs();
    std::vector<ZELExpQuadraticNumber<Exact>> qs;
    std::vector<Exact> ss;
    std::vector<FaultCase> cases;
    for (const ScalarInput& in : inputs) {
        qs.push_back(MakeQ(in.q));
        ss.emplace_back(in.s);
    }
    for (std::size_t i = 0; i < inputs.size(); ++i)
        cases.push_back({inputs[i].name, [&, i] { return int(ZELExpCompareNumbers(qs[i], ss[i])); },
                         oracle::SignOfQuadraticMinusScalar(inputs[i].q, inputs[i].s)});
    RunUnderFaults(cases);
}

TEST(ExactFaults, QuadraticAgainstRational) {
    struct Input {
        std::string name;
        QuadraticInput q;
        RationalInput r;
        int expected;
    };
    std::vector<Input> inputs = {
        {"lower root vs 3/2", {1, 2, 3, true}, {3, 2}, -1},
        {"lower root vs (-3)/(-2)", {1, 2, 3, true}, {-3, -2}, -1},
        {"upper root vs 6/2", {1, 2, 3, false}, {6, 2}, 0},
        {"upper root vs 5/(-2)", {1, 2, 3, false}, {5, -2}, +1},
        {"lower root vs 1/0", {1, 2, 3, true}, {1, 0}, +1},
    };
    for (bool lower : {true, false}) {
        const QuadraticInput q = zelexp_test::SampleGenerator::ScaleCoefficients({3, 5, 2, lower}, 400);
        for (const RationalInput r : {RationalInput{kLongA, kLongB}, RationalInput{-2, 3}, RationalInput{1, -1},
                                      RationalInput{0x1.5555555555555p-1, -0x1p-600}})
            inputs.push_back({std::string(lower ? "lower" : "upper") + " root of 3x^2 - 10x + 2 vs " +
                                  zelexp_test::Describe(r),
                              q, r, oracle::SignOfQuadraticMinusRational(q, r)});
    }
    std::vector<ZELExpQuadraticNumber<Exact>> qs;
    std::vector<ZELExpRationalNumber<Exact>> rs;
    for (const Input& in : inputs) {
        qs.push_back(MakeQ(in.q));
        rs.push_back(MakeR(in.r));
    }
    std::vector<FaultCase> cases;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        cases.push_back({inputs[i].name, [&, i] { return int(ZELExpCompareNumbers(qs[i], rs[i])); },
                         inputs[i].expected});
    RunUnderFaults(cases);
}

TEST(ExactFaults, SignOf) {
    struct Input {
        const char* name;
        QuadraticInput q;
        int expected;
    };
    const Input inputs[] = {
        {"x^2 - 4x + 3, lower", {1, 2, 3, true}, +1},
        {"x^2 - 1, lower", {1, 0, -1, true}, -1},
        {"x^2 - 1, upper", {1, 0, -1, false}, +1},
        {"x^2 - 2x, lower", {1, 1, 0, true}, 0},
        {"x^2 + 4x + 3, upper", {1, -2, 3, false}, -1},
        {"long coefficients", {kLongB, kLongA, -kLongC, true},
         oracle::SignOfQuadraticMinusScalar({kLongB, kLongA, -kLongC, true}, 0.0)},
    };
    std::vector<ZELExpQuadraticNumber<Exact>> qs;
    for (const Input& in : inputs) qs.push_back(MakeQ(in.q));
    std::vector<FaultCase> cases;
    for (std::size_t i = 0; i < qs.size(); ++i)
        cases.push_back({inputs[i].name, [&, i] { return int(SignOf(qs[i])); }, inputs[i].expected});
    // The zero number of scaling, a double root: -1 by the vertex rule.
    const ZELExpQuadraticNumber<Exact> zero = MultiplyByScalar(qs[0], Exact(3.0), ZELExpSignZero);
    cases.push_back({"zero number of scaling", [&] { return int(SignOf(zero)); }, -1});
    RunUnderFaults(cases);
}

}  // namespace
