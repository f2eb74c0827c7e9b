// The exact kind's ToDouble under failing allocations: for records that end
// the refinement in each of its ways (tolerance reached, a probe on the root,
// the neighbours' case, a root at or beyond the edge of the doubles, the
// second estimate, records outside the invariants, coefficients of extreme
// exponents or of full mantissas), every allocation that the call makes is
// failed in turn (see GmpFaultInjection.h). Each run either returns the very
// double that the call returns without faults or lets std::bad_alloc out,
// and no run leaves a GMP block behind.
//
// Only the public header is included: the calls reach the exported ToDouble.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "GmpFaultInjection.h"
#include "InputRecords.h"
#include "ZELExpQuadraticNumber.h"

namespace {

using Exact = ZELExpFloatRingExtensionTS;
using ExactQuadratic = ZELExpQuadraticNumber<Exact>;
using zelexp_test::CountAllocationsUnderFaults;
using zelexp_test::GmpFaultInjection;

const double kAny = std::numeric_limits<double>::quiet_NaN();  // no fixed value: the fault-free result

struct FaultCase {
    const char* name;
    double a, b, c;
    bool lowerRoot;
    double scalar;    // 1: the record as it is; otherwise its product with this scalar
    double expected;  // kAny, or the value the call must return
    // The probes form exact values of several hundred bits or more (roots
    // whose magnitudes lie far apart, coefficients' exponents far apart), so
    // the call must allocate; the other cases may be served from storage
    // inside the exact values, and are run all the same.
    bool wide;
};

// What each record exercises is in its name.
const FaultCase kCases[] = {
    // Roots near 2^-500 and 2^500.
    {"bisection to the tolerance, roots 2^-500 and 2^500, lower", 1, 0x1p499, 1, true, 1, kAny, true},
    {"bisection to the tolerance, roots 2^-500 and 2^500, upper", 1, 0x1p499, 1, false, 1, kAny, true},
    {"the same with coefficients scaled by 2^-700", 0x1p-700, 0x1p-201, 0x1p-700, true, 1, kAny, true},
    {"the same times a tenth: coefficients of full mantissa", 1, 0x1p499, 1, false, 0.1, kAny, true},
    {"the same times -1/3: the flag inverted", 1, 0x1p499, 1, true, -1.0 / 3, kAny, true},
    // A cancelled estimate of 0 for a root near 2^19, where neighbouring
    // doubles lie farther apart than the tolerance.
    {"the neighbours' case near 2^19", 0x1p-900, 1, 0x1p20, true, 1, 0x1p19, true},
    {"the neighbours' case near 5e4", 1e-27, 1e-5, 1, true, 1, kAny, false},
    // b^2 overflows: the second estimate.
    {"the second estimate, upper", 1, 1e150, 1e-200, false, 1, kAny, true},
    {"the second estimate, lower", 1, 1e150, 1e-200, true, 1, kAny, true},
    {"outside the invariants, wide: a < 0", -1, 0x1p499, 1, true, 1, kAny, true},
    {"outside the invariants, wide: D < 0", 1, 0x1p-300, 0x1p300, true, 1, kAny, true},
    // Paths that may need no storage beyond the values themselves.
    {"the estimate on the root: x^2 - 4x + 3, lower", 1, 2, 3, true, 1, 1.0, false},
    {"the estimate on the root: x^2 - 4x + 3, upper", 1, 2, 3, false, 1, 3.0, false},
    {"bisection to the tolerance: sqrt(2)", 1, 0, -2, false, 1, kAny, false},
    {"a root beyond DBL_MAX", std::numeric_limits<double>::denorm_min(), 1, 1, false, 1, HUGE_VAL, false},
    {"a root below -DBL_MAX", std::numeric_limits<double>::denorm_min(), -1, 1, true, 1, -HUGE_VAL, false},
    {"a root beyond DBL_MAX, the vertex below it", 1, 0x1p1023, -0x1p1000, false, 1, HUGE_VAL, false},
    {"the root DBL_MAX itself", 1, DBL_MAX / 2, 0, false, 1, DBL_MAX, false},
    {"a zero scalar: the number 0", 3, 1, -7, true, 0, kAny, false},
    {"outside the invariants: a = 0", 0, 1, 1, false, 1, kAny, false},
    {"outside the invariants: D = 0", 1, 1, 1, false, 1, kAny, false},
    {"outside the invariants: all zero", 0, 0, 0, true, 1, kAny, false},
};

ExactQuadratic Make(const FaultCase& c) {
    const ExactQuadratic q(Exact(c.a), Exact(c.b), Exact(c.c), c.lowerRoot);
    if (c.scalar == 1) return q;
    const ZELExpSign_t sign = c.scalar > 0 ? ZELExpSignPositive : (c.scalar < 0 ? ZELExpSignNegative : ZELExpSignZero);
    return MultiplyByScalar(q, Exact(c.scalar), sign);
}

bool SameDouble(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

TEST(ToDoubleUnderFaults, EveryFailedAllocationPassesThroughAndLeaksNothing) {
    for (const FaultCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const ExactQuadratic q = Make(c);
        const double reference = ToDouble(q);
        if (!std::isnan(c.expected)) {
            EXPECT_TRUE(SameDouble(reference, c.expected)) << zelexp_test::Hex(reference);
        }
        GmpFaultInjection guard;
        double result = kAny;
        const std::size_t allocations = CountAllocationsUnderFaults(guard, [&] { result = ToDouble(q); });
        EXPECT_TRUE(SameDouble(result, reference))
            << "the completing run gave " << zelexp_test::Hex(result) << ", without faults " << zelexp_test::Hex(reference);
        if (c.wide) {
            EXPECT_GT(allocations, 0u) << "values this wide need storage: some allocation must have failed";
        }
        EXPECT_EQ(guard.SizeMismatches(), 0u);
        EXPECT_EQ(guard.LiveBlocks(), 0u);
        if (::testing::Test::HasFailure()) break;
    }
}

// A failure leaves nothing behind that changes the next call: after each
// failed run, the same call without faults gives the reference again.
TEST(ToDoubleUnderFaults, AFailedCallLeavesTheNextCallUnchanged) {
    const ExactQuadratic q(Exact(0x1p-900), Exact(1.0), Exact(0x1p20), true);  // the neighbours' case
    const double reference = ToDouble(q);
    GmpFaultInjection guard;
    for (std::size_t failAt = 0;; ++failAt) {
        guard.ArmAfter(failAt);
        bool failed = false;
        try {
            (void)ToDouble(q);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        guard.Disarm();
        EXPECT_EQ(failed, guard.Fired());
        EXPECT_TRUE(SameDouble(ToDouble(q), reference)) << "after a failure at allocation " << failAt;
        EXPECT_EQ(guard.LiveBlocks(), 0u);
        if (!failed || ::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(guard.Requests(), 0u);
}

}  // namespace
