// The exact kind's comparison of two quadratic numbers under failing
// allocations: for inputs that leave each of the four trees at every one of
// its exits, every allocation that the comparison makes is failed in turn.
// Each run either completes with the right answer or lets std::bad_alloc out,
// and no run leaves a GMP block behind.
//
// The values that the trees form from doubles have a few limbs, and those live
// in their integers' buffers without any allocation: those comparisons must
// allocate nothing. The failures are met by the same exits with mantissas of
// hundreds of bits (Lengthened), whose temporaries live on the heap.
//
// Only the public header is included, so every call reaches the exported
// instantiation inside the module.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "ExactOracle.h"
#include "GmpFaultInjection.h"
#include "QuadraticTreeCases.h"
#include "ZELExpQuadraticNumber.h"

namespace {

using Exact = ZELExpFloatRingExtensionTS;
using namespace zelexp_test::tree_cases;
using zelexp_test::CountAllocationsUnderFaults;
using zelexp_test::GmpFaultInjection;

struct FaultCase {
    std::string name;
    Coefficients q1, q2;
    bool leftLower, rightLower;
    int result;
};

ZELExpQuadraticNumber<Exact> Make(const Coefficients& q, bool lowerRoot) {
    return ZELExpQuadraticNumber<Exact>(Exact(q.a), Exact(q.b), Exact(q.c), lowerRoot);
}

// The number with its roots multiplied by k = 1 + 2^-600 (coefficients a,
// k*b, k^2*c): two numbers multiplied by the same k > 0 keep their order, so
// every expected answer stays, while every product the trees form has a
// mantissa of hundreds of bits, beyond a buffer.
ZELExpQuadraticNumber<Exact> Lengthened(const Coefficients& q, bool lowerRoot) {
    const Exact k = Exact(1.0) + Exact(0x1p-600);
    return ZELExpQuadraticNumber<Exact>(Exact(q.a), k * Exact(q.b), k * k * Exact(q.c), lowerRoot);
}

// Where the comparisons' values live: all in buffers (nothing is allocated,
// nothing can fail), or some on the heap (each allocation failed in turn).
enum class Storage { kBuffers, kHeap };

// Every exit of every tree, from the shared worked cases: each same-kind row
// with both flag pairs, each opposite-root row with its own.
std::vector<FaultCase> AllExits() {
    std::vector<FaultCase> cases;
    int i = 0;
    for (const SameRootRow& row : kSameRootRows) {
        cases.push_back({"same-kind row " + std::to_string(i) + ", both lower", row.q1, row.q2, true, true,
                         row.lower.result});
        cases.push_back({"same-kind row " + std::to_string(i) + ", both upper", row.q1, row.q2, false, false,
                         row.upper.result});
        ++i;
    }
    for (const OppositeRow& row : kOppositeRows)
        cases.push_back({std::string(TreeName(row.tree)) + ", " + row.what, row.q1, row.q2, LeftFlag(row.tree),
                         RightFlag(row.tree), row.outcome.result});
    return cases;
}

// The same exits with every coefficient multiplied by one power of two: the
// numbers and the signs are unchanged, but the mantissas and exponents the
// exact kind works with are not small any more.
std::vector<FaultCase> Scaled(const std::vector<FaultCase>& cases, int e1, int e2) {
    std::vector<FaultCase> out;
    for (FaultCase c : cases) {
        c.name += ", scaled by 2^" + std::to_string(e1) + " and 2^" + std::to_string(e2);
        for (double* v : {&c.q1.a, &c.q1.b, &c.q1.c}) *v = std::ldexp(*v, e1);
        for (double* v : {&c.q2.a, &c.q2.b, &c.q2.c}) *v = std::ldexp(*v, e2);
        out.push_back(c);
    }
    return out;
}

void RunUnderFaults(const std::vector<FaultCase>& cases, Storage storage) {
    GmpFaultInjection guard;
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool lengthen = storage == Storage::kHeap;
        const auto left = lengthen ? Lengthened(c.q1, c.leftLower) : Make(c.q1, c.leftLower);
        const auto right = lengthen ? Lengthened(c.q2, c.rightLower) : Make(c.q2, c.rightLower);
        int result = ZELExpSignUnknown;
        const std::size_t allocations = CountAllocationsUnderFaults(guard, [&] { result = ZELExpCompareNumbers(left, right); });
        EXPECT_EQ(result, c.result) << "the completing run's answer";
        if (lengthen) {
            EXPECT_GT(allocations, 0u) << "the trees form long values, so some allocation must have been failed";
        } else {
            EXPECT_EQ(allocations, 0u) << "values of a few limbs stay in their integers' buffers";
        }
        EXPECT_EQ(guard.SizeMismatches(), 0u);
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(ExactComparisonUnderFaults, EveryExitOfEveryTreeStaysInTheBuffers) {
    RunUnderFaults(AllExits(), Storage::kBuffers);
}

// Scaling by powers of two changes exponents only: the determinants' terms
// share their scale, and the values stay as short as without it.
TEST(ExactComparisonUnderFaults, ScaledCoefficientsStayInTheBuffers) {
    const std::vector<FaultCase> base = AllExits();
    RunUnderFaults(Scaled(base, 500, -500), Storage::kBuffers);
    RunUnderFaults(Scaled(base, -300, 77), Storage::kBuffers);
}

TEST(ExactComparisonUnderFaults, EveryExitOfEveryTreeReleasesItsTemporaries) {
    RunUnderFaults(AllExits(), Storage::kHeap);
    RunUnderFaults(Scaled(AllExits(), 500, -500), Storage::kHeap);
}

TEST(ExactComparisonUnderFaults, InexactCoefficientsReleaseTheirTemporaries) {
    // Coefficients with full 53-bit mantissas, so that the products need
    // several limbs (still within the buffers), in all four flag pairs; the
    // rational oracle gives the answers.
    const std::pair<Coefficients, Coefficients> pairs[] = {
        {{0.1, 0.1, -0.3}, {0.3, 0.7, 0.1}},
        {{0.1, 0.1, 0}, {0.3, 0.3, 0}},  // equal vertices, J exactly 0
        {{3.7, -1.3, -2.9}, {0.3, -0.1, -0.2}},
        {{1.0 / 3, 1.0 / 7, -1.0 / 11}, {1.0 / 5, 1.0 / 9, -1.0 / 13}},
    };
    std::vector<FaultCase> cases;
    for (const auto& p : pairs) {
        for (bool l : {true, false}) {
            for (bool r : {true, false}) {
                const int truth = zelexp_test::oracle::SignOfQuadraticDifference({p.first.a, p.first.b, p.first.c, l},
                                                                                 {p.second.a, p.second.b, p.second.c, r});
                cases.push_back({std::string("flags ") + (l ? "lower" : "upper") + "/" + (r ? "lower" : "upper"),
                                 p.first, p.second, l, r, truth});
            }
        }
    }
    RunUnderFaults(cases, Storage::kBuffers);
    RunUnderFaults(cases, Storage::kHeap);
}

TEST(ExactComparisonUnderFaults, TheConjugateShortcutAllocatesNothing) {
    GmpFaultInjection guard;
    const Coefficients q = {1, 2, 3};
    const bool flags[][2] = {{true, true}, {true, false}, {false, true}, {false, false}};
    const int expected[] = {0, -1, +1, 0};
    for (int i = 0; i < 4; ++i) {
        auto left = Make(q, flags[i][0]);
        const auto right = Make(q, flags[i][1]);
        left.conjugate = &right;
        int result = ZELExpSignUnknown;
        EXPECT_EQ(CountAllocationsUnderFaults(guard, [&] { result = ZELExpCompareNumbers(left, right); }), 0u);
        EXPECT_EQ(result, expected[i]);
    }
}

}  // namespace
