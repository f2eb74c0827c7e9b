// The exact kind's rational comparisons, scaling, comparisons of a quadratic
// number with a scalar and with a rational number, and SignOf under failing
// allocations: every allocation that a call makes is failed in turn (see
// GmpFaultInjection.h). Each run either completes with the right answer or
// lets std::bad_alloc out, and no run leaves a GMP block behind, whatever path
// the decision took and wherever the failure struck.
//
// Mantissas of a few limbs live in their integers' buffers and need no
// allocation at all, so every table holds two kinds of case: values of
// doubles, whose calls must allocate nothing, and the same questions with
// mantissas of hundreds of bits (LongFactor), or with far-apart exponents,
// whose calls allocate and meet the failures.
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

// Where a call's values live: all in their integers' buffers (the call
// allocates nothing), or some beyond them (it allocates, and each allocation
// is failed in turn).
enum class Storage { kBuffers, kHeap };

struct FaultCase {
    std::string name;
    std::function<int()> operation;  // builds nothing that outlives it
    int expected;
    Storage storage;
};

// Runs each case with every allocation failed in turn, under one guard.
void RunUnderFaults(const std::vector<FaultCase>& cases) {
    GmpFaultInjection guard;
    std::size_t onHeap = 0;
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        int result = 99;
        const std::size_t allocations = CountAllocationsUnderFaults(guard, [&] { result = c.operation(); });
        EXPECT_EQ(zelexp_test::SignText(result), zelexp_test::SignText(c.expected));
        if (c.storage == Storage::kBuffers) {
            EXPECT_EQ(allocations, 0u) << "values of a few limbs stay in their integers' buffers";
        } else {
            EXPECT_GT(allocations, 0u) << "values beyond the buffers are allocated, so failures must have been met";
            ++onHeap;
        }
    }
    EXPECT_GT(onHeap, 0u) << "no case allocated: no failure was injected";
    EXPECT_EQ(guard.SizeMismatches(), 0u);
    EXPECT_EQ(guard.LiveBlocks(), 0u);
}

ZELExpQuadraticNumber<Exact> MakeQ(const QuadraticInput& q) {
    return ZELExpQuadraticNumber<Exact>(Exact(q.a), Exact(q.b), Exact(q.c), q.lowerRoot);
}
ZELExpRationalNumber<Exact> MakeR(const RationalInput& r) {
    return ZELExpRationalNumber<Exact>(Exact(r.numerator), Exact(r.denominator));
}

// k = 1 + 2^-600, a mantissa of 601 bits. Multiplying a number by k keeps its
// sign and every order among numbers multiplied by it, so the expected answers
// stay those of the doubles, while every value the calls form is longer than
// a buffer. A quadratic number's roots are multiplied by k through its
// coefficients (a, k*b, k^2*c), a rational number through its numerator.
Exact LongFactor() { return Exact(1.0) + Exact(0x1p-600); }

ZELExpQuadraticNumber<Exact> Lengthened(const QuadraticInput& q) {
    const Exact k = LongFactor();
    return ZELExpQuadraticNumber<Exact>(Exact(q.a), k * Exact(q.b), k * k * Exact(q.c), q.lowerRoot);
}
ZELExpRationalNumber<Exact> Lengthened(const RationalInput& r) {
    return ZELExpRationalNumber<Exact>(LongFactor() * Exact(r.numerator), Exact(r.denominator));
}
Exact Lengthened(double s) { return LongFactor() * Exact(s); }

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
        Storage storage;  // of the doubles' values; lengthened, always the heap
    };
    const Input inputs[] = {
        {"1/2 vs 2/4", {1, 2}, {2, 4}, 0, Storage::kBuffers},
        {"1/(-2) vs 1/2", {1, -2}, {1, 2}, -1, Storage::kBuffers},
        {"(-1)/(-2) vs 1/3", {-1, -2}, {1, 3}, +1, Storage::kBuffers},
        {"1/0 vs 1/2", {1, 0}, {1, 2}, 0, Storage::kBuffers},
        {"long mantissas, cross products far apart", {kLongA, kLongB}, {kLongC, kLongD},
         oracle::SignOfRationalDifference({kLongA, kLongB}, {kLongC, kLongD}), Storage::kHeap},
        {"long mantissas, nearly equal", {kLongA, kLongB}, {kLongA, 0x1.0000000000002p-900},
         oracle::SignOfRationalDifference({kLongA, kLongB}, {kLongA, 0x1.0000000000002p-900}), Storage::kBuffers},
    };
    std::vector<ZELExpRationalNumber<Exact>> lefts, rights;
    std::vector<FaultCase> cases;
    for (const Input& in : inputs) {
        lefts.push_back(MakeR(in.left));
        rights.push_back(MakeR(in.right));
        cases.push_back({in.name, nullptr, in.expected, in.storage});
        lefts.push_back(Lengthened(in.left));
        rights.push_back(Lengthened(in.right));
        cases.push_back({std::string(in.name) + ", lengthened", nullptr, in.expected, Storage::kHeap});
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i].operation = [&, i] { return int(ZELExpCompareNumbers(lefts[i], rights[i])); };
    RunUnderFaults(cases);
}

TEST(ExactFaults, RationalAgainstScalar) {
    struct Input {
        const char* name;
        RationalInput r;
        double s;
        int expected;
        Storage storage;  // of the doubles' values; lengthened, always the heap
    };
    const Input inputs[] = {
        {"1/(-2) vs 0", {1, -2}, 0, -1, Storage::kBuffers},
        {"3/1 vs 3", {3, 1}, 3, 0, Storage::kBuffers},
        {"1/0 vs 5", {1, 0}, 5, -1, Storage::kBuffers},
        {"long mantissas, positive denominator", {kLongA, kLongB}, kLongC,
         oracle::SignOfRationalMinusScalar({kLongA, kLongB}, kLongC), Storage::kHeap},
        {"long mantissas, negative denominator", {kLongC, -kLongD}, -kLongA,
         oracle::SignOfRationalMinusScalar({kLongC, -kLongD}, -kLongA), Storage::kHeap},
    };
    std::vector<ZELExpRationalNumber<Exact>> rationals;
    std::vector<Exact> scalars;
    std::vector<FaultCase> cases;
    for (const Input& in : inputs) {
        rationals.push_back(MakeR(in.r));
        scalars.emplace_back(in.s);
        cases.push_back({in.name, nullptr, in.expected, in.storage});
        rationals.push_back(Lengthened(in.r));
        scalars.push_back(Lengthened(in.s));
        cases.push_back({std::string(in.name) + ", lengthened", nullptr, in.expected, Storage::kHeap});
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i].operation = [&, i] { return int(ZELExpCompareNumbers(rationals[i], scalars[i])); };
    RunUnderFaults(cases);
}

TEST(ExactFaults, MultiplyByScalar) {
    const QuadraticInput input{0x1.0000000000003p0, 0x1.123456789abcdp200, -0x1.fedcba9876543p-300, true};
    std::vector<FaultCase> cases;
    // The record of doubles, and the same record with long coefficients.
    const ZELExpQuadraticNumber<Exact> records[] = {MakeQ(input), Lengthened(input)};
    const Exact s(-0x1.0000000000001p-600);
    const Exact one(1.0);
    // The expected coefficients, formed before any failure is injected.
    const Exact b2[] = {s * records[0].b, s * records[1].b};
    const Exact c2[] = {(s * s) * records[0].c, (s * s) * records[1].c};
    for (int r = 0; r < 2; ++r) {
        // 1 when the result holds the expected record, else 0.
        auto scaled = [&records, &s, &one, &b2, &c2, r](ZELExpSign_t sign) {
            const ZELExpQuadraticNumber<Exact>& q = records[r];
            const ZELExpQuadraticNumber<Exact> y = MultiplyByScalar(q, s, sign);
            if (sign == ZELExpSignPositive || sign == ZELExpSignNegative) {
                const bool flag = sign == ZELExpSignPositive ? q.lowerRoot : !q.lowerRoot;
                return int((y.a - q.a).Sign() == 0 && (y.b - b2[r]).Sign() == 0 && (y.c - c2[r]).Sign() == 0 &&
                           y.lowerRoot == flag && y.conjugate == nullptr);
            }
            return int((y.a - one).Sign() == 0 && y.b.Sign() == 0 && y.c.Sign() == 0 && y.lowerRoot &&
                       y.conjugate == nullptr);
        };
        const std::string record = r == 0 ? "doubles" : "lengthened";
        const Storage scaledStorage = r == 0 ? Storage::kBuffers : Storage::kHeap;
        cases.push_back({record + ", sign +1", [scaled] { return scaled(ZELExpSignPositive); }, 1, scaledStorage});
        cases.push_back({record + ", sign -1", [scaled] { return scaled(ZELExpSignNegative); }, 1, scaledStorage});
        // The number 0 reads neither q nor s: nothing long is formed.
        cases.push_back({record + ", sign 0", [scaled] { return scaled(ZELExpSignZero); }, 1, Storage::kBuffers});
        cases.push_back({record + ", sign 7", [scaled] { return scaled(static_cast<ZELExpSign_t>(7)); }, 1,
                         Storage::kBuffers});
    }
    RunUnderFaults(cases);
}

// x^2 - 4x + 3 against the scalars of the worked table (every path of the
// decision: P(s) formed or not, each result), then coefficients scaled by
// 2^+-500 (the same numbers, long exponents) and scalars next to a root.
struct ScalarInput {
    std::string name;
    QuadraticInput q;
    double s;
};
// Every input as it is (the doubles' values stay in the buffers: scaling by
// powers of two changes exponents only) and lengthened.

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
    std::vector<ZELExpQuadraticNumber<Exact>> qs;
    std::vector<Exact> ss;
    std::vector<FaultCase> cases;
    for (const ScalarInput& in : ScalarInputs()) {
        const int expected = oracle::SignOfQuadraticMinusScalar(in.q, in.s);
        qs.push_back(MakeQ(in.q));
        ss.emplace_back(in.s);
        cases.push_back({in.name, nullptr, expected, Storage::kBuffers});
        qs.push_back(Lengthened(in.q));
        ss.push_back(Lengthened(in.s));
        cases.push_back({in.name + ", lengthened", nullptr, expected, Storage::kHeap});
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i].operation = [&, i] { return int(ZELExpCompareNumbers(qs[i], ss[i])); };
    RunUnderFaults(cases);
}

TEST(ExactFaults, QuadraticAgainstRational) {
    struct Input {
        std::string name;
        QuadraticInput q;
        RationalInput r;
        int expected;
        Storage storage;  // of the doubles' values; lengthened, always the heap
    };
    std::vector<Input> inputs = {
        {"lower root vs 3/2", {1, 2, 3, true}, {3, 2}, -1, Storage::kBuffers},
        {"lower root vs (-3)/(-2)", {1, 2, 3, true}, {-3, -2}, -1, Storage::kBuffers},
        {"upper root vs 6/2", {1, 2, 3, false}, {6, 2}, 0, Storage::kBuffers},
        {"upper root vs 5/(-2)", {1, 2, 3, false}, {5, -2}, +1, Storage::kBuffers},
        {"lower root vs 1/0", {1, 2, 3, true}, {1, 0}, +1, Storage::kBuffers},
    };
    for (bool lower : {true, false}) {
        const QuadraticInput q = zelexp_test::SampleGenerator::ScaleCoefficients({3, 5, 2, lower}, 400);
        // The rationals whose parts lie far from the coefficients' scale make
        // sums of far-apart exponents: long mantissas already.
        const std::pair<RationalInput, Storage> rationals[] = {
            {{kLongA, kLongB}, Storage::kHeap},
            {{-2, 3}, Storage::kBuffers},
            {{1, -1}, Storage::kBuffers},
            {{0x1.5555555555555p-1, -0x1p-600}, Storage::kHeap},
        };
        for (const auto& [r, storage] : rationals)
            inputs.push_back({std::string(lower ? "lower" : "upper") + " root of 3x^2 - 10x + 2 vs " +
                                  zelexp_test::Describe(r),
                              q, r, oracle::SignOfQuadraticMinusRational(q, r), storage});
    }
    std::vector<ZELExpQuadraticNumber<Exact>> qs;
    std::vector<ZELExpRationalNumber<Exact>> rs;
    std::vector<FaultCase> cases;
    for (const Input& in : inputs) {
        qs.push_back(MakeQ(in.q));
        rs.push_back(MakeR(in.r));
        cases.push_back({in.name, nullptr, in.expected, in.storage});
        qs.push_back(Lengthened(in.q));
        rs.push_back(Lengthened(in.r));
        cases.push_back({in.name + ", lengthened", nullptr, in.expected, Storage::kHeap});
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i].operation = [&, i] { return int(ZELExpCompareNumbers(qs[i], rs[i])); };
    RunUnderFaults(cases);
}

TEST(ExactFaults, SignOf) {
    struct Input {
        const char* name;
        QuadraticInput q;
        int expected;
        // Lengthened: with b = 0 the vertex test V(0) = -b is zero, which
        // decides without forming anything long.
        Storage lengthened;
    };
    const Input inputs[] = {
        {"x^2 - 4x + 3, lower", {1, 2, 3, true}, +1, Storage::kHeap},
        {"x^2 - 1, lower", {1, 0, -1, true}, -1, Storage::kBuffers},
        {"x^2 - 1, upper", {1, 0, -1, false}, +1, Storage::kBuffers},
        {"x^2 - 2x, lower", {1, 1, 0, true}, 0, Storage::kHeap},
        {"x^2 + 4x + 3, upper", {1, -2, 3, false}, -1, Storage::kHeap},
        {"long coefficients", {kLongB, kLongA, -kLongC, true},
         oracle::SignOfQuadraticMinusScalar({kLongB, kLongA, -kLongC, true}, 0.0), Storage::kHeap},
    };
    std::vector<ZELExpQuadraticNumber<Exact>> qs;
    std::vector<FaultCase> cases;
    for (const Input& in : inputs) {
        qs.push_back(MakeQ(in.q));
        cases.push_back({in.name, nullptr, in.expected, Storage::kBuffers});
        qs.push_back(Lengthened(in.q));
        cases.push_back({std::string(in.name) + ", lengthened", nullptr, in.expected, in.lengthened});
    }
    // The zero number of scaling, a double root: -1 by the vertex rule.
    qs.push_back(MultiplyByScalar(qs[0], Exact(3.0), ZELExpSignZero));
    cases.push_back({"zero number of scaling", nullptr, -1, Storage::kBuffers});
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i].operation = [&, i] { return int(SignOf(qs[i])); };
    RunUnderFaults(cases);
}

}  // namespace
