// ToDouble: the closed form of the two inexact kinds, and the exact kind's
// refinement, checked against an independent oracle (GMP rationals) for the
// position of the true root and against a plain replay of the refinement's
// steps without any stop rule.

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "GmpRational.h"
#include "ExactOracle.h"
#include "GmpFaultInjection.h"
#include "PropertyHarness.h"
#include "ZELExpPredicates.h"
#include "convert/RefineRootEstimate.h"

namespace {

using Exact = ZELExpFloatRingExtensionTS;
using ExactQuadratic = ZELExpQuadraticNumber<Exact>;
namespace rr = ZELExpRootRefinement;

// ---------------------------------------------------------------------------
// Exact values and their rational images.

// 2^k exactly, for any k.
Exact PowerOfTwo(long k) {
    Exact result(1.0);
    while (k > 1000) {
        result = result * Exact(std::ldexp(1.0, 1000));
        k -= 1000;
    }
    while (k < -1000) {
        result = result * Exact(std::ldexp(1.0, -1000));
        k += 1000;
    }
    return result * Exact(std::ldexp(1.0, static_cast<int>(k)));
}


std::string Describe(const Exact& x) {
    char* digits = mpz_get_str(nullptr, 16, x.mantissa.Get());
    std::string text = std::string("0x") + digits + "*2^" + std::to_string(x.exponent);
    void (*release)(void*, size_t) = nullptr;
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(digits, std::char_traits<char>::length(digits) + 1);
    return text;
}

std::string Describe(const ExactQuadratic& q) {
    return "a=" + Describe(q.a) + " b=" + Describe(q.b) + " c=" + Describe(q.c) +
           (q.lowerRoot ? " lower" : " upper");
}

std::string Text(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// The true root (b + f*sqrt(D))/a of a record with a > 0 and D > 0, and its
// exact position against any rational, through the shared oracle's sign of
// q + t*sqrt(C). Nothing of the library is used.
class TrueRoot {
public:
    explicit TrueRoot(const ExactQuadratic& q) : a_(q.a), b_(q.b), f_(q.lowerRoot ? -1 : 1) {
        const Rational c(q.c);
        Rational ac;
        mpq_mul(d_.get(), b_.get(), b_.get());
        mpq_mul(ac.get(), a_.get(), c.get());
        mpq_sub(d_.get(), d_.get(), ac.get());
    }

    bool Valid() const { return mpq_sgn(a_.get()) > 0 && mpq_sgn(d_.get()) > 0; }

    // The sign of (root - s).
    int Minus(mpq_srcptr s) const {
        Rational u, t;
        mpq_mul(u.get(), a_.get(), s);
        mpq_sub(u.get(), b_.get(), u.get());
        mpq_set_si(t.get(), f_, 1);
        return zelexp_test::oracle::SignOfSumWithRoot(u.get(), t.get(), d_.get());
    }
    int Minus(double s) const {
        const Rational r(s);
        return Minus(r.get());
    }
    // The sign of (root - (x + k*y)) for doubles x, y and k = +-1/2.
    int MinusOffset(double x, double y, int sign) const {
        Rational r(x), offset(y);
        mpq_div_2exp(offset.get(), offset.get(), 1);
        if (sign > 0) {
            mpq_add(r.get(), r.get(), offset.get());
        } else {
            mpq_sub(r.get(), r.get(), offset.get());
        }
        return Minus(r.get());
    }

private:
    Rational a_, b_, d_;
    int f_;
};

// The spacing of the doubles next to v: the larger of its two gaps.
double SpacingAround(double v) {
    const double up = std::nextafter(v, HUGE_VAL) - v;
    const double down = v - std::nextafter(v, -HUGE_VAL);
    if (!std::isfinite(up)) return down;
    if (!std::isfinite(down)) return up;
    return std::max(up, down);
}

// What the refinement promises about its result v for a record within the
// invariants (a > 0, D > 0):
//  - v = +-inf only for a root beyond +-DBL_MAX, and then always;
//  - v the root itself, or
//  - where the two doubles around the root are farther apart than the
//    tolerance, v is one of them, the nearer one;
//  - otherwise v lies within tol/2 of the root, up to the rounding of the final
//    midpoint (half the spacing of the doubles at v).
testing::AssertionResult MeetsTheTolerance(const ExactQuadratic& q, const rr::Refinement& r) {
    const TrueRoot root(q);
    const double v = r.value;
    if (std::isnan(v)) return testing::AssertionFailure() << "NaN for " << Describe(q);
    const int beyondTop = root.Minus(DBL_MAX);
    const int beyondBottom = root.Minus(-DBL_MAX);
    if (std::isinf(v)) {
        const bool beyond = v > 0 ? beyondTop > 0 : beyondBottom < 0;
        if (beyond) return testing::AssertionSuccess();
        return testing::AssertionFailure() << Text(v) << " for a root within the doubles, " << Describe(q);
    }
    if (beyondTop > 0 || beyondBottom < 0) {
        return testing::AssertionFailure() << Text(v) << " for a root beyond the doubles, " << Describe(q);
    }
    const int side = root.Minus(v);
    if (side == 0) return testing::AssertionSuccess();

    const double toward = std::nextafter(v, side > 0 ? HUGE_VAL : -HUGE_VAL);
    const bool adjacent = root.Minus(toward) == -side;  // the root lies strictly between v and toward
    const double gap = std::fabs(toward - v);
    if (adjacent && gap > r.tolerance) {
        // The nearer of the two: the root lies on v's side of their midpoint.
        const int atMid = root.MinusOffset(v, toward - v, 1);
        if (atMid == 0 || atMid == -side) return testing::AssertionSuccess();
        return testing::AssertionFailure() << Text(v) << " is the farther of the doubles around the root, "
                                           << Describe(q);
    }
    // Within tol/2 + spacing/2 of the root.
    const double slack = SpacingAround(v);
    Rational bound(r.tolerance), half(slack);
    mpq_add(bound.get(), bound.get(), half.get());
    mpq_div_2exp(bound.get(), bound.get(), 1);
    Rational low(v), high(v);
    mpq_sub(low.get(), low.get(), bound.get());
    mpq_add(high.get(), high.get(), bound.get());
    if (root.Minus(low.get()) > 0 && root.Minus(high.get()) < 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << Text(v) << " lies farther than tol/2 = " << Text(r.tolerance / 2)
                                       << " (+ half a spacing) from the root, " << Describe(q);
}

// ---------------------------------------------------------------------------
// Comparisons handed to the refinement.

// The exported exact comparison, with every probe recorded (as the double
// nearest to the compared value: the probe itself for a double).
struct RecordingComparison {
    const ExactQuadratic& q;
    std::vector<double> probes;

    ZELExpSign_t operator()(const Exact& s) {
        probes.push_back(s.NearestDouble());
        return ZELExpCompareNumbers(q, s);
    }
};

struct RecordedRun {
    rr::Refinement refinement;
    std::vector<double> probes;
};

RecordedRun RefineRecorded(const ExactQuadratic& q) {
    RecordingComparison compare{q, {}};
    RecordedRun run;
    run.refinement = rr::RefineFrom(rr::ClosedFormEstimate(q), q, compare);
    run.probes = compare.probes;
    return run;
}

// The refinement's steps exactly as stated, without any stop rule, answered by
// the oracle. It reports whether they end: they do not when a probe would be
// a double that is not finite, when a bisection probe leaves the bracket as it
// was (the same state then repeats for ever), or after `budget` probes.
enum class PlainStop { kEnded, kEstimateNotFinite, kProbeNotFinite, kStuck, kBudget };

struct PlainRun {
    bool ended = false;
    PlainStop stop = PlainStop::kEnded;
    double value = 0.0;
    std::vector<double> probes;
};

PlainRun RunPlainSteps(double x0, const TrueRoot& root, std::size_t budget = 6000) {
    PlainRun run;
    auto probe = [&](double p, int& answer) {
        if (!std::isfinite(p)) {
            run.stop = PlainStop::kProbeNotFinite;
            return false;
        }
        if (run.probes.size() >= budget) {
            run.stop = PlainStop::kBudget;
            return false;
        }
        run.probes.push_back(p);
        answer = root.Minus(p);  // the sign of (root - p): +1 means p is below
        return true;
    };
    if (!std::isfinite(x0)) {
        run.stop = PlainStop::kEstimateNotFinite;
        return run;
    }
    const double scale = std::fabs(x0) >= 1.0 ? std::fabs(x0) : 1.0;
    const double tol = 1e-12 * scale;
    double down = 1e-10 * scale;
    double up = 1e-10 * scale;
    int at = 0;
    if (!probe(x0, at)) return run;
    double lo = x0, hi = x0;
    int atLo = at, atHi = at;
    while (atLo != 1) {
        if (atLo == -1) {
            hi = lo;
            atHi = atLo;
        }
        lo = lo - down;
        down = down + down;
        if (!probe(lo, atLo)) return run;
    }
    while (atHi != -1) {
        if (atHi == 1) {
            lo = hi;
            atLo = atHi;
        }
        hi = hi + up;
        up = up + up;
        if (!probe(hi, atHi)) return run;
    }
    for (;;) {
        const double mid = (hi + lo) * 0.5;
        if (!(hi - lo > tol)) {
            run.ended = true;
            run.value = mid;
            return run;
        }
        if (!probe(mid, at)) return run;
        if (at == -1) {
            if (hi == mid) {
                run.stop = PlainStop::kStuck;
                return run;
            }
            hi = mid;
        } else if (at == 1) {
            if (lo == mid) {
                run.stop = PlainStop::kStuck;
                return run;
            }
            lo = mid;
        } else {
            run.ended = true;
            run.value = mid;
            return run;
        }
    }
}

bool SameDouble(double x, double y) {
    return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
}

// ---------------------------------------------------------------------------
// The closed form of the inexact kinds.

struct ClosedFormCase {
    const char* name;
    double a, b, c;
    bool lowerRoot;
    double expected;  // NaN: the result must be NaN
};

const ClosedFormCase kClosedFormCases[] = {
    {"x^2-3x+2, lower", 1.0, 1.5, 2.0, true, 1.0},
    {"x^2-3x+2, upper", 1.0, 1.5, 2.0, false, 2.0},
    {"no real root, lower: the vertex", 1.0, 1.0, 2.0, true, 1.0},
    {"no real root, upper: the vertex", 1.0, 1.0, 2.0, false, 1.0},
    {"cancellation of a*c against b*b", 1.0, 1e8, 1.0, true, 0.0},
    {"sqrt(2)", 1.0, 0.0, -2.0, false, std::sqrt(2.0)},
    {"-sqrt(2)", 1.0, 0.0, -2.0, true, -std::sqrt(2.0)},
    {"zero a, b > 0, lower: 0/0", 0.0, 1.0, 2.0, true, std::nan("")},
    {"zero a, b > 0, upper: 2/0", 0.0, 1.0, 2.0, false, HUGE_VAL},
    {"zero a, b < 0, lower: -2/0", 0.0, -1.0, 2.0, true, -HUGE_VAL},
    {"zero a, b < 0, upper: 0/0", 0.0, -1.0, 2.0, false, std::nan("")},
};

class ClosedFormTest : public testing::TestWithParam<ClosedFormCase> {};

TEST_P(ClosedFormTest, FilteredAndIntervalKindsGiveTheComputedClosedForm) {
    const ClosedFormCase& k = GetParam();
    const ZELExpQuadraticNumber<ZELExpDynamic> qd(ZELExpDynamic(k.a), ZELExpDynamic(k.b), ZELExpDynamic(k.c),
                                                   k.lowerRoot);
    const ZELExpQuadraticNumber<ZELExpInterval> qi(ZELExpInterval(k.a), ZELExpInterval(k.b), ZELExpInterval(k.c),
                                                    k.lowerRoot);
    const double fromDynamic = ToDouble(qd);
    const double fromInterval = ToDouble(qi);
    EXPECT_TRUE(SameDouble(fromDynamic, k.expected)) << Text(fromDynamic);
    EXPECT_TRUE(SameDouble(fromInterval, k.expected)) << Text(fromInterval);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedFormTest, testing::ValuesIn(kClosedFormCases));

TEST(ClosedForm, IntervalKindUsesTheEstimateOfEachCoefficient) {
    // [0.5, 1.5] estimates 1, [2, 4] estimates 3 and [1, 3] estimates 2: the
    // roots of x^2 - 6x + 2 are 3 -+ sqrt(7).
    const ZELExpQuadraticNumber<ZELExpInterval> q(ZELExpInterval(0.5, 1.5), ZELExpInterval(2.0, 4.0),
                                                   ZELExpInterval(1.0, 3.0), false);
    EXPECT_EQ(ToDouble(q), (std::sqrt(9.0 - 2.0) + 3.0) / 1.0);
}

// ---------------------------------------------------------------------------
// The exact kind: the worked examples, probe by probe.

TEST(ExactRefinement, EstimateOnTheRootEndsAfterFourProbesOnTheRootItself) {
    for (const bool lower : {true, false}) {
        const ExactQuadratic q(Exact(1.0), Exact(1.5), Exact(2.0), lower);
        const double root = lower ? 1.0 : 2.0;
        const double d = 1e-10 * root;
        const RecordedRun run = RefineRecorded(q);
        EXPECT_EQ(run.refinement.value, root);
        EXPECT_EQ(run.refinement.end, rr::RefinementEnd::kProbeOnRoot);
        EXPECT_EQ(run.probes, (std::vector<double>{root, root - d, root + d, root}));
        EXPECT_FALSE(run.refinement.stopRuleUsed);
        EXPECT_EQ(ToDouble(q), root);
    }
}

TEST(ExactRefinement, SquareRootOfTwoBisectsSevenTimesAndMissesTheNearestDouble) {
    const ExactQuadratic q(Exact(1.0), Exact(0.0), Exact(-2.0), false);
    const RecordedRun run = RefineRecorded(q);
    const double x0 = std::sqrt(2.0);
    ASSERT_EQ(run.refinement.estimate, x0);
    ASSERT_EQ(run.probes.size(), 9u);
    EXPECT_EQ(run.probes[0], x0);
    EXPECT_EQ(run.probes[1], x0 - 1e-10 * x0);
    EXPECT_EQ(run.refinement.end, rr::RefinementEnd::kTolerance);

    const TrueRoot root(q);
    EXPECT_EQ(root.Minus(run.probes[0]), -1);  // x0 is above sqrt(2)
    EXPECT_EQ(root.Minus(run.probes[1]), +1);  // x0 - d is below
    const double v = run.refinement.value;
    // Within tol/2 = 5e-13 * x0 of sqrt(2), but not within 5e-13: about 5.5e-13.
    EXPECT_EQ(root.MinusOffset(v, 1e-12 * x0, -1), +1);
    EXPECT_EQ(root.MinusOffset(v, 1e-12 * x0, +1), -1);
    EXPECT_EQ(root.MinusOffset(v, 1e-12, +1), +1);
    // x0 is the double nearest to sqrt(2); the result is another double.
    EXPECT_EQ(root.MinusOffset(x0, std::nextafter(x0, 0.0) - x0, +1), +1);
    EXPECT_EQ(root.MinusOffset(x0, std::nextafter(x0, 2.0) - x0, +1), -1);
    EXPECT_NE(v, x0);
    EXPECT_EQ(ToDouble(q), v);
}

TEST(ExactRefinement, CancelledEstimateSearchesUpFromZeroThenBisectsTwelveTimes) {
    const ExactQuadratic q(Exact(1.0), Exact(1e8), Exact(1.0), true);
    const RecordedRun run = RefineRecorded(q);
    ASSERT_EQ(run.refinement.estimate, 0.0);
    ASSERT_EQ(run.probes.size(), 1u + 6u + 12u);
    // The upward steps 1e-10, 2e-10, 4e-10, ... accumulated in doubles.
    double hi = 0.0, up = 1e-10;
    for (int k = 1; k <= 6; ++k) {
        hi = hi + up;
        up = up + up;
        EXPECT_EQ(run.probes[k], hi) << k;
    }
    EXPECT_NEAR(run.probes[5], 3.1e-9, 1e-24);
    EXPECT_NEAR(run.probes[6], 6.3e-9, 1e-24);
    const TrueRoot root(q);
    EXPECT_EQ(root.Minus(run.probes[5]), +1);
    EXPECT_EQ(root.Minus(run.probes[6]), -1);
    EXPECT_EQ(run.refinement.end, rr::RefinementEnd::kTolerance);
    EXPECT_TRUE(MeetsTheTolerance(q, run.refinement));
    const double v = run.refinement.value;
    EXPECT_EQ(root.MinusOffset(v, 1e-12, -1), +1);  // within 5e-13 of the root
    EXPECT_EQ(root.MinusOffset(v, 1e-12, +1), -1);
    EXPECT_EQ(ToDouble(q), v);
}

TEST(ExactRefinement, WorkedExamplesMatchThePlainStepsProbeForProbe) {
    const ExactQuadratic cases[] = {
        ExactQuadratic(Exact(1.0), Exact(1.5), Exact(2.0), true),
        ExactQuadratic(Exact(1.0), Exact(1.5), Exact(2.0), false),
        ExactQuadratic(Exact(1.0), Exact(0.0), Exact(-2.0), false),
        ExactQuadratic(Exact(1.0), Exact(0.0), Exact(-2.0), true),
        ExactQuadratic(Exact(1.0), Exact(1e8), Exact(1.0), true),
        ExactQuadratic(Exact(1.0), Exact(1e8), Exact(1.0), false),
    };
    for (const ExactQuadratic& q : cases) {
        const RecordedRun run = RefineRecorded(q);
        const PlainRun plain = RunPlainSteps(rr::ClosedFormEstimate(q), TrueRoot(q));
        ASSERT_TRUE(plain.ended) << Describe(q);
        EXPECT_EQ(run.probes, plain.probes) << Describe(q);
        EXPECT_TRUE(SameDouble(run.refinement.value, plain.value)) << Describe(q);
        EXPECT_FALSE(run.refinement.stopRuleUsed) << Describe(q);
    }
}

// ---------------------------------------------------------------------------
// The exact kind: the cases where the plain steps do not end.

struct HardCase {
    const char* name;
    ExactQuadratic q;
    rr::RefinementEnd end;  // how it must end
    double expected;        // the exact result, or NaN when only the tolerance is checked
};

std::vector<HardCase> HardCases() {
    const Exact two600 = PowerOfTwo(600), twoMinus600 = PowerOfTwo(-600);
    const Exact dblMax(DBL_MAX);
    const Exact half(0.5);
    // Roots 1 and DBL_MAX; 1 and DBL_MAX + 2^970 (half an ulp beyond); 1 and
    // 2^1030.
    const Exact beyond = dblMax + PowerOfTwo(970);
    const Exact far = PowerOfTwo(1030);
    std::vector<HardCase> cases;
    const double nan = std::nan("");
    using End = rr::RefinementEnd;
    cases.push_back({"estimate 0 for a root near 5e4: neighbours",
                     ExactQuadratic(Exact(1e-27), Exact(1e-5), Exact(1.0), true), End::kNeighbours, nan});
    cases.push_back({"scaled b overflows, lower root near 5e-351",
                     ExactQuadratic(Exact(1.0), Exact(1e150), Exact(1e-200), true), End::kTolerance, nan});
    cases.push_back({"scaled b overflows, upper root near 2e150",
                     ExactQuadratic(Exact(1.0), Exact(1e150), Exact(1e-200), false), End::kTolerance, nan});
    cases.push_back({"a = 2^600, c = 2^-600, lower", ExactQuadratic(two600, Exact(2.0), twoMinus600, true),
                     End::kTolerance, nan});
    cases.push_back({"a = 2^600, c = 2^-600, upper", ExactQuadratic(two600, Exact(2.0), twoMinus600, false),
                     End::kTolerance, nan});
    cases.push_back({"a = 2^-600, c = 2^600, lower root near 1.1e180",
                     ExactQuadratic(twoMinus600, Exact(2.0), two600, true), End::kTolerance, nan});
    cases.push_back({"a = 2^-600, c = 2^600, upper root near 1.5e181",
                     ExactQuadratic(twoMinus600, Exact(2.0), two600, false), End::kTolerance, nan});
    cases.push_back({"a = 2^-1200, c = 2^1200: both roots beyond the doubles",
                     ExactQuadratic(PowerOfTwo(-1200), Exact(2.0), PowerOfTwo(1200), true), End::kBeyondDoubles,
                     HUGE_VAL});
    cases.push_back({"root beyond DBL_MAX, upper",
                     ExactQuadratic(Exact(1.0), PowerOfTwo(1100), Exact(1.0), false), End::kBeyondDoubles,
                     HUGE_VAL});
    cases.push_back({"root below -DBL_MAX, lower",
                     ExactQuadratic(Exact(1.0), Exact(0.0) - PowerOfTwo(1100), Exact(1.0), true),
                     End::kBeyondDoubles, -HUGE_VAL});
    cases.push_back({"root exactly DBL_MAX",
                     ExactQuadratic(Exact(1.0), (dblMax + Exact(1.0)) * half, dblMax, false), End::kBeyondDoubles,
                     DBL_MAX});
    cases.push_back({"root half an ulp beyond DBL_MAX",
                     ExactQuadratic(Exact(1.0), (beyond + Exact(1.0)) * half, beyond, false), End::kBeyondDoubles,
                     HUGE_VAL});
    cases.push_back({"root 2^1030", ExactQuadratic(Exact(1.0), (far + Exact(1.0)) * half, far, false),
                     End::kBeyondDoubles, HUGE_VAL});
    cases.push_back({"its partner 1 is exact", ExactQuadratic(Exact(1.0), (far + Exact(1.0)) * half, far, true),
                     End::kProbeOnRoot, 1.0});
    cases.push_back({"zero c: roots 0 and 2b/a = 2, with a and b beyond the doubles",
                     ExactQuadratic(PowerOfTwo(1500), PowerOfTwo(1500), Exact(0.0), false), End::kProbeOnRoot, 2.0});
    cases.push_back({"zero c: the root 0", ExactQuadratic(PowerOfTwo(1500), PowerOfTwo(1500), Exact(0.0), true),
                     End::kProbeOnRoot, 0.0});
    cases.push_back({"coefficients beyond the doubles, roots 3 -+ sqrt(7)",
                     ExactQuadratic(PowerOfTwo(1500), Exact(3.0) * PowerOfTwo(1500), Exact(2.0) * PowerOfTwo(1500),
                                    true),
                     End::kTolerance, nan});
    return cases;
}

TEST(ExactRefinement, HardCasesEndWithACertifiedDouble) {
    for (const HardCase& k : HardCases()) {
        SCOPED_TRACE(k.name);
        const RecordedRun run = RefineRecorded(k.q);
        const rr::Refinement& r = run.refinement;
        EXPECT_TRUE(MeetsTheTolerance(k.q, r));
        EXPECT_EQ(r.end, k.end);
        if (!std::isnan(k.expected)) {
            EXPECT_TRUE(SameDouble(r.value, k.expected)) << Text(r.value);
        }
        EXPECT_LE(r.probes, rr::kProbeBound);
        EXPECT_TRUE(SameDouble(ToDouble(k.q), r.value));
        for (const double p : run.probes) EXPECT_TRUE(std::isfinite(p));
    }
}

TEST(ExactRefinement, NeighboursCaseIsTheNearerDoubleNearFiftyThousand) {
    const ExactQuadratic q(Exact(1e-27), Exact(1e-5), Exact(1.0), true);
    const RecordedRun run = RefineRecorded(q);
    EXPECT_EQ(run.refinement.estimate, 0.0);
    EXPECT_EQ(run.refinement.end, rr::RefinementEnd::kNeighbours);
    // The plain steps get stuck there.
    EXPECT_FALSE(RunPlainSteps(0.0, TrueRoot(q)).ended);
    const double v = run.refinement.value;
    EXPECT_NEAR(v, 5e4, 1e-6);
    // The nearest double: the root lies within half a spacing of v.
    const TrueRoot root(q);
    const double gap = std::nextafter(v, HUGE_VAL) - v;
    EXPECT_GT(gap, 1e-12);
    EXPECT_EQ(root.MinusOffset(v, gap, -1), +1);
    EXPECT_EQ(root.MinusOffset(v, gap, +1), -1);
}

// Where the record's invariants fail (a <= 0, D <= 0), the result is any
// double or NaN; the call must end within the bound and never probe a double
// that is not finite. The linear cases (a = 0) have a meaningful answer, which
// the comparisons define: the lower (upper) root is c/(2b) when b > 0 (b < 0),
// the other one lies beyond the doubles.
TEST(ExactRefinement, OutsideTheInvariantsEveryCallEnds) {
    struct Outside {
        const char* name;
        double a, b, c;
        double expectedLower, expectedUpper;  // NaN: anything
    };
    const double any = std::nan("");
    const Outside cases[] = {
        {"zero a, b > 0", 0.0, 1.0, 2.0, 1.0, HUGE_VAL},
        {"zero a, b < 0", 0.0, -1.0, 2.0, -HUGE_VAL, -1.0},
        {"zero a and b", 0.0, 0.0, 2.0, -HUGE_VAL, HUGE_VAL},
        {"all zero", 0.0, 0.0, 0.0, any, any},
        {"D < 0", 1.0, 1.0, 2.0, any, any},
        {"D < 0, huge", 1.0, 1e300, 1e308, any, any},
        {"D = 0", 1.0, 3.0, 9.0, any, any},
        {"a < 0", -1.0, 1.0, -2.0, any, any},
        {"a < 0, D < 0", -1.0, 1.0, 2.0, any, any},
        {"a < 0, tiny", -1e-300, 1e300, 1.0, any, any},
        {"subnormal a, D < 0", 5e-324, 1e-300, 1e300, any, any},
    };
    for (const Outside& k : cases) {
        for (const bool lower : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (lower ? ", lower" : ", upper"));
            const ExactQuadratic q(Exact(k.a), Exact(k.b), Exact(k.c), lower);
            const RecordedRun run = RefineRecorded(q);
            EXPECT_LE(run.refinement.probes, rr::kProbeBound);
            for (const double p : run.probes) EXPECT_TRUE(std::isfinite(p));
            const double expected = lower ? k.expectedLower : k.expectedUpper;
            if (!std::isnan(expected)) {
                EXPECT_TRUE(SameDouble(run.refinement.value, expected)) << Text(run.refinement.value);
            }
            EXPECT_TRUE(SameDouble(ToDouble(q), run.refinement.value));
        }
    }
}

// ---------------------------------------------------------------------------
// Answers that no consistent root gives: the steps must end anyway.

TEST(ExactRefinement, ArbitraryAnswersEndWithinTheBoundAndProbeOnlyFiniteDoubles) {
    const ExactQuadratic q(Exact(1.0), Exact(0.0), Exact(-2.0), false);
    std::mt19937_64 random(20240601u);
    const ZELExpSign_t answers[] = {ZELExpSignNegative, ZELExpSignZero, ZELExpSignPositive, ZELExpSignUnknown};
    // Fixed answers, and random ones drawn from all four (or only the two
    // definite ones, which keeps the bisection going longest).
    struct Policy {
        const char* name;
        int fixed;  // index into answers, or -1 random of all four, -2 random of -1/+1
    };
    const Policy policies[] = {{"always -1", 0}, {"always 0", 1}, {"always +1", 2}, {"always undecided", 3},
                               {"random", -1}, {"random -1/+1", -2}};
    const double starts[] = {0.0, 1.0, -1.0, 1e-300, 5e-324, 1e300, -1e300, DBL_MAX, -DBL_MAX, HUGE_VAL,
                             -HUGE_VAL, std::nan("")};
    int longest = 0;
    for (const Policy& policy : policies) {
        for (const double x0 : starts) {
            for (int repeat = 0; repeat < (policy.fixed < 0 ? 20 : 1); ++repeat) {
                int calls = 0;
                bool allFinite = true;
                auto compare = [&](const Exact& s) -> ZELExpSign_t {
                    ++calls;
                    allFinite = allFinite && std::isfinite(s.NearestDouble());
                    if (policy.fixed >= 0) return answers[policy.fixed];
                    if (policy.fixed == -1) return answers[random() % 4];
                    return random() % 2 ? ZELExpSignPositive : ZELExpSignNegative;
                };
                const rr::Refinement r = rr::RefineFrom(x0, q, compare);
                EXPECT_EQ(r.probes, calls);
                EXPECT_LE(calls, rr::kProbeBound) << policy.name << " from " << Text(x0);
                EXPECT_NE(r.end, rr::RefinementEnd::kBisectionLimit) << policy.name << " from " << Text(x0);
                EXPECT_TRUE(allFinite) << policy.name << " from " << Text(x0);
                longest = std::max(longest, calls);
            }
        }
    }
    std::cout << "longest run under arbitrary answers: " << longest << " probes (bound " << rr::kProbeBound
              << ")\n";
}

TEST(ExactRefinement, SearchesThatRunToTheEdgeOfTheDoublesStayWithinTheirBound) {
    // Every probe below the root: the upward search from 0 runs to DBL_MAX.
    const ExactQuadratic q(Exact(1.0), Exact(0.0), Exact(-2.0), false);
    auto below = [](const Exact&) { return ZELExpSignPositive; };
    const rr::Refinement up = rr::RefineFrom(0.0, q, below);
    EXPECT_EQ(up.value, HUGE_VAL);
    EXPECT_EQ(up.end, rr::RefinementEnd::kBeyondDoubles);
    EXPECT_LE(up.probes, 1 + rr::kSearchProbeBound);
    // Every probe above it: the downward search from 0 runs to -DBL_MAX.
    auto above = [](const Exact&) { return ZELExpSignNegative; };
    const rr::Refinement down = rr::RefineFrom(0.0, q, above);
    EXPECT_EQ(down.value, -HUGE_VAL);
    EXPECT_LE(down.probes, 1 + rr::kSearchProbeBound);
    std::cout << "search to the edge from 0: " << up.probes - 1 << " and " << down.probes - 1 << " probes\n";
    // Both searches long, then a bisection over the whole range of doubles:
    // every search probe answers 0 until the downward search reaches -DBL_MAX
    // (below the root) and the upward one DBL_MAX (above it); the bisection is
    // then answered by a root at 1e-300, so it runs from 2^1025 down to tol.
    for (const double x0 : {0.0, 0.5, -0.5}) {
        int phase = 0;  // 0: downward search, 1: upward search, 2: bisection
        int bisections = 0;
        auto adversary = [&phase, &bisections](const Exact& s) -> ZELExpSign_t {
            const double p = s.NearestDouble();
            if (phase == 0) {
                if (p != -DBL_MAX) return ZELExpSignZero;
                phase = 1;
                return ZELExpSignPositive;
            }
            if (phase == 1) {
                if (p != DBL_MAX) return ZELExpSignZero;
                phase = 2;
                return ZELExpSignNegative;
            }
            ++bisections;
            return p < 1e-300 ? ZELExpSignPositive : ZELExpSignNegative;
        };
        const rr::Refinement r = rr::RefineFrom(x0, q, adversary);
        EXPECT_EQ(phase, 2);
        EXPECT_EQ(r.end, rr::RefinementEnd::kTolerance);
        EXPECT_LE(std::fabs(r.value - 1e-300), r.tolerance);
        EXPECT_LE(bisections, rr::kBisectionProbeBound);
        EXPECT_LE(r.probes, rr::kProbeBound);
        std::cout << "both searches to the edges from " << x0 << ", then " << bisections << " bisections: "
                  << r.probes << " probes\n";
    }
}

// ---------------------------------------------------------------------------
// Storage: one probe value at a time, all of it released, on every path.

TEST(ExactRefinement, HoldsOneProbeValueAtATimeAndReleasesEverything) {
    const ExactQuadratic cases[] = {
        ExactQuadratic(Exact(1.0), Exact(0.0), Exact(-2.0), false),
        ExactQuadratic(Exact(1e-27), Exact(1e-5), Exact(1.0), true),     // the neighbours' midpoint
        ExactQuadratic(Exact(1.0), Exact(1e150), Exact(1e-200), false),  // the second estimate
    };
    for (const ExactQuadratic& q : cases) {
        zelexp_test::GmpFaultInjection guard;
        std::size_t most = 0;
        auto compare = [&](const Exact& s) -> ZELExpSign_t {
            most = std::max(most, guard.LiveBlocks());  // the probe's own storage only
            return ZELExpCompareNumbers(q, s);
        };
        (void)rr::RefineFrom(rr::ClosedFormEstimate(q), q, compare);
        EXPECT_LE(most, 1u) << Describe(q);
        EXPECT_EQ(guard.LiveBlocks(), 0u) << Describe(q);
    }
}

// The probes of x^2 - 2 have mantissas of a few limbs, which stay in their
// integers' buffers: no allocation at all. Records whose terms lie hundreds of
// bits apart (a*s^2 against c) make long values, whose allocations are failed
// in turn.
TEST(ExactRefinement, FailedAllocationsPassThroughAndLeakNothing) {
    struct Case {
        ExactQuadratic q;
        bool allocates;
    };
    const Case cases[] = {
        {ExactQuadratic(Exact(1.0), Exact(0.0), Exact(-2.0), false), false},
        {ExactQuadratic(Exact(1e-27), Exact(1e-5), Exact(1.0), true), true},
        {ExactQuadratic(Exact(0x1p-1074), Exact(1.0), Exact(1.0), true), true},
    };
    for (const Case& c : cases) {
        zelexp_test::GmpFaultInjection guard;
        const std::size_t requests = zelexp_test::CountAllocationsUnderFaults(guard, [&] { (void)ToDouble(c.q); });
        if (c.allocates) {
            EXPECT_GT(requests, 0u) << Describe(c.q);
        } else {
            EXPECT_EQ(requests, 0u) << Describe(c.q);
        }
        EXPECT_EQ(guard.LiveBlocks(), 0u) << Describe(c.q);
    }
}

TEST(ExactRefinement, ExceptionFromAComparisonPassesThroughUnchanged) {
    const ExactQuadratic q(Exact(1.0), Exact(0.0), Exact(-2.0), false);
    for (int failAt = 1; failAt <= 9; ++failAt) {
        zelexp_test::GmpFaultInjection guard;
        int calls = 0;
        auto compare = [&](const Exact& s) -> ZELExpSign_t {
            if (++calls == failAt) throw std::runtime_error("probe " + std::to_string(calls));
            return ZELExpCompareNumbers(q, s);
        };
        try {
            (void)rr::RefineFrom(rr::ClosedFormEstimate(q), q, compare);
            ADD_FAILURE() << "no exception at probe " << failAt;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "probe " + std::to_string(failAt));
        }
        EXPECT_EQ(guard.LiveBlocks(), 0u) << failAt;
    }
}

// ---------------------------------------------------------------------------
// The property over random and adversarial records.

enum class Family {
    kRandomCoefficients,  // moderate exponents
    kDyadicRoots,         // roots that are doubles
    kCloseRoots,          // nearly a double root
    kCancellation,        // b*b far above a*c: the lower root of b > 0 is lost in the closed form
    kLargeLostRoot,       // the estimate 0 for a root far above 1 (neighbours)
    kScaledCoefficients,  // a, b, c times 2^k, |k| up to 3000: the same roots
    kScaledRoots,         // roots times 2^m, |m| up to 1100: tiny, huge and beyond
    kSpreadExponents,     // a and c with exponents far apart
    kLongMantissas,       // hundreds of bits per coefficient
    kEdgeRoots,           // roots at, next to and beyond +-DBL_MAX, subnormal roots
    kZeroC,               // roots 0 and 2b/a
    kCount
};

const char* const kFamilyNames[] = {"random",        "dyadic roots",    "close roots",   "cancellation",
                                    "large lost root", "scaled coefficients", "scaled roots", "spread exponents",
                                    "long mantissas",  "edge roots",      "zero c"};

class CaseGenerator {
public:
    explicit CaseGenerator(std::uint64_t seed) : random_(seed) {}

    struct Case {
        Family family;
        ExactQuadratic q;
    };

    Case Next() {
        const Family family = static_cast<Family>(next_++ % static_cast<int>(Family::kCount));
        for (;;) {
            ExactQuadratic q = Make(family);
            if (TrueRoot(q).Valid()) return Case{family, q};
        }
    }

private:
    double Unit() { return static_cast<double>(random_() >> 11) * 0x1p-53; }
    long Int(long lo, long hi) { return lo + static_cast<long>(random_() % static_cast<std::uint64_t>(hi - lo + 1)); }
    bool Coin() { return (random_() & 1u) != 0; }
    double Mantissa() { return 1.0 + Unit(); }
    double Signed(double x) { return Coin() ? x : -x; }
    double RandomDouble(int lo, int hi) { return Signed(std::ldexp(Mantissa(), static_cast<int>(Int(lo, hi)))); }
    // A dyadic double with at most 20 significant bits.
    double Dyadic(int lo, int hi) {
        return Signed(std::ldexp(static_cast<double>(Int(1, 1 << 20)), static_cast<int>(Int(lo, hi))));
    }

    // a > 0 with roots r1 and r2: a, a*(r1 + r2)/2, a*r1*r2, exactly.
    static ExactQuadratic FromRoots(const Exact& alpha, const Exact& r1, const Exact& r2, bool lower) {
        return ExactQuadratic(alpha, alpha * (r1 + r2) * Exact(0.5), alpha * r1 * r2, lower);
    }

    ExactQuadratic Random(bool lower) {
        const double a = std::ldexp(Mantissa(), static_cast<int>(Int(-30, 30)));
        const double b = RandomDouble(-30, 30);
        double c = RandomDouble(-30, 30);
        if (b * b - a * c <= 0) c = -std::fabs(c);
        return ExactQuadratic(Exact(a), Exact(b), Exact(c), lower);
    }

    ExactQuadratic Make(Family family) {
        const bool lower = Coin();
        switch (family) {
            case Family::kRandomCoefficients:
                return Random(lower);
            case Family::kDyadicRoots: {
                const Exact alpha(std::ldexp(static_cast<double>(Int(1, 1000)), static_cast<int>(Int(-20, 20))));
                return FromRoots(alpha, Exact(Dyadic(-40, 10)), Exact(Dyadic(-40, 10)), lower);
            }
            case Family::kCloseRoots: {
                const double r1 = RandomDouble(-20, 20);
                const double r2 = Coin() ? std::nextafter(r1, HUGE_VAL) : r1 * (1 + std::ldexp(1.0, -static_cast<int>(Int(20, 50))));
                const Exact alpha(std::ldexp(Mantissa(), static_cast<int>(Int(-10, 10))));
                const ExactQuadratic base = FromRoots(alpha, Exact(r1), Exact(r2), lower);
                // Lower c a little: D grows, the roots become irrational.
                const Exact nudge = PowerOfTwo(Int(-140, -60)) * Exact(Mantissa());
                return ExactQuadratic(base.a, base.b, base.c - nudge, lower);
            }
            case Family::kCancellation: {
                const double a = std::ldexp(Mantissa(), static_cast<int>(Int(-10, 10)));
                const double b = Signed(Mantissa() * std::pow(10.0, static_cast<double>(Int(3, 150))));
                const double c = RandomDouble(-10, 10);
                return ExactQuadratic(Exact(a), Exact(b), Exact(c), lower);
            }
            case Family::kLargeLostRoot: {
                // a tiny, b small, c about 1: the lower root is about c/(2b),
                // far above 1, while the closed form gives 0.
                const double a = std::ldexp(Mantissa(), -static_cast<int>(Int(60, 200)));
                const double b = std::ldexp(Mantissa(), -static_cast<int>(Int(5, 40)));
                const double c = std::ldexp(Mantissa(), static_cast<int>(Int(-5, 5)));
                return ExactQuadratic(Exact(a), Exact(b), Exact(c), true);
            }
            case Family::kScaledCoefficients: {
                const ExactQuadratic base = Random(lower);
                const Exact k = PowerOfTwo(Int(-3000, 3000));
                return ExactQuadratic(base.a * k, base.b * k, base.c * k, lower);
            }
            case Family::kScaledRoots: {
                const ExactQuadratic base = Random(lower);
                const long m = Int(-1100, 1100);
                return ExactQuadratic(base.a * PowerOfTwo(2 * m), base.b * PowerOfTwo(m), base.c, lower);
            }
            case Family::kSpreadExponents: {
                const long ea = Int(-1500, 1500), ec = Int(-1500, 1500);
                const long eb = (ea + ec) / 2 + Int(-20, 1100);
                const Exact a = PowerOfTwo(ea) * Exact(Mantissa());
                const Exact b = PowerOfTwo(eb) * Exact(RandomDouble(0, 0));
                const Exact c = PowerOfTwo(ec) * Exact(RandomDouble(0, 0));
                return ExactQuadratic(a, b, c, lower);
            }
            case Family::kLongMantissas: {
                const ExactQuadratic base = Random(lower);
                auto lengthen = [&](const Exact& x) {
                    return x + PowerOfTwo(-Int(54, 400)) * Exact(RandomDouble(-30, 30));
                };
                const Exact a = lengthen(base.a);
                return ExactQuadratic(a.mantissa.Sign() > 0 ? a : base.a, lengthen(base.b), lengthen(base.c), lower);
            }
            case Family::kEdgeRoots: {
                Exact r2(DBL_MAX);
                switch (Int(0, 4)) {
                    case 0: break;                                                       // exactly DBL_MAX
                    case 1: r2 = Exact(std::nextafter(DBL_MAX, 0.0)) + PowerOfTwo(Int(900, 970)); break;
                    case 2: r2 = r2 + PowerOfTwo(Int(900, 1100)); break;                 // just beyond
                    case 3: r2 = Exact(std::ldexp(Mantissa(), static_cast<int>(Int(1000, 1023)))); break;
                    default: r2 = Exact(std::ldexp(static_cast<double>(Int(1, 1 << 20)), -1074)) +
                                  PowerOfTwo(-Int(1075, 1200));  // subnormal range
                }
                if (Coin()) r2 = Exact(0.0) - r2;
                const Exact r1(RandomDouble(-5, 5));
                return FromRoots(Exact(std::ldexp(Mantissa(), static_cast<int>(Int(-3, 3)))), r1, r2, lower);
            }
            case Family::kZeroC: {
                const Exact a = PowerOfTwo(Int(-1100, 1100)) * Exact(Mantissa());
                const Exact b = PowerOfTwo(Int(-1100, 1100)) * Exact(RandomDouble(0, 0));
                return ExactQuadratic(a, b, Exact(0.0), lower);
            }
            case Family::kCount:
                break;
        }
        return Random(lower);
    }

    std::mt19937_64 random_;
    int next_ = 0;
};

struct FamilyTally {
    std::size_t cases = 0;
    std::size_t stopRules = 0;  // the plain steps would not have ended
    std::size_t neighbours = 0;
    std::vector<int> probes;
};

TEST(ExactRefinementProperty, WithinTheToleranceOrTheNearerNeighbourAndBounded) {
    const std::size_t count = zelexp_test::PropertyCaseCount(4400, 220000);
    CaseGenerator generator(0x5eed70d0u);
    std::vector<FamilyTally> tally(static_cast<std::size_t>(Family::kCount));
    zelexp_test::FailureLog failures;
    double worstRatio = 0;
    for (std::size_t i = 0; i < count && !failures.Exhausted(); ++i) {
        const CaseGenerator::Case k = generator.Next();
        const ExactQuadratic& q = k.q;
        const double x0 = rr::ClosedFormEstimate(q);
        const RecordedRun run = RefineRecorded(q);
        const rr::Refinement& r = run.refinement;
        FamilyTally& t = tally[static_cast<std::size_t>(k.family)];
        ++t.cases;
        t.stopRules += r.stopRuleUsed ? 1 : 0;
        t.neighbours += r.end == rr::RefinementEnd::kNeighbours ? 1 : 0;
        t.probes.push_back(r.probes);
        // The tolerance follows the estimate, so a wild estimate would make it
        // meaningless. Cancellation in the closed form leaves the lower root's
        // estimate a few times too large at worst (about 4 in this sample).
        if (std::isfinite(r.value)) {
            worstRatio = std::max(worstRatio, r.tolerance / (1e-12 * std::max(1.0, std::fabs(r.value))));
        }

        const testing::AssertionResult meets = MeetsTheTolerance(q, r);
        if (!meets) failures.Fail(std::string(kFamilyNames[static_cast<int>(k.family)]) + ": " + meets.message());
        if (r.probes > rr::kProbeBound || r.end == rr::RefinementEnd::kBisectionLimit) {
            failures.Fail("probe bound: " + std::to_string(r.probes) + " probes for " + Describe(q));
        }
        if (std::isfinite(x0) && r.estimate != x0) {
            failures.Fail("the refinement did not start from the closed form for " + Describe(q));
        }
        if (!SameDouble(ToDouble(q), r.value)) failures.Fail("ToDouble differs from the refinement for " + Describe(q));
        // Where the plain steps end, the stop rules change nothing.
        const PlainRun plain = RunPlainSteps(x0, TrueRoot(q));
        if (plain.ended != !r.stopRuleUsed) {
            failures.Fail("stop rule used " + std::to_string(r.stopRuleUsed) + " but the plain steps " +
                          (plain.ended ? "end" : "do not end") + " for " + Describe(q));
        } else if (plain.ended && (plain.probes != run.probes || !SameDouble(plain.value, r.value))) {
            failures.Fail("the plain steps probe or end differently for " + Describe(q));
        }
    }

    std::size_t all = 0, stopped = 0;
    int most = 0;
    std::cout << "family: cases, share where the plain steps do not end, neighbours, median/max probes\n";
    for (std::size_t f = 0; f < tally.size(); ++f) {
        FamilyTally& t = tally[f];
        if (t.cases == 0) continue;
        std::sort(t.probes.begin(), t.probes.end());
        all += t.cases;
        stopped += t.stopRules;
        most = std::max(most, t.probes.back());
        std::printf("  %-20s %6zu  %6.2f %%  %5zu  %4d / %4d\n", kFamilyNames[f], t.cases,
                    100.0 * static_cast<double>(t.stopRules) / static_cast<double>(t.cases), t.neighbours,
                    t.probes[t.probes.size() / 2], t.probes.back());
    }
    std::printf("  all: %zu cases, %.2f %% need a stop rule, at most %d probes (bound %d); tolerance at most %.2f "
                "times 1e-12*max(1, |result|)\n",
                all, 100.0 * static_cast<double>(stopped) / static_cast<double>(all), most, rr::kProbeBound,
                worstRatio);
    EXPECT_LE(worstRatio, 64.0);
    RecordProperty("stop_rule_share_percent", std::to_string(100.0 * static_cast<double>(stopped) /
                                                             static_cast<double>(all)));
    RecordProperty("most_probes", most);
}

// Plain random records, coefficients of random sign with decimal exponents in
// [-n, n]: how often the plain steps fail to end there, and why; where they
// do not, the stop rules' result must still meet the tolerance.
TEST(ExactRefinementProperty, WherePlainStepsOnRandomRecordsFailTheResultStillMeetsTheTolerance) {
    const std::size_t count = zelexp_test::PropertyCaseCount(3000, 300000);
    for (const int decades : {10, 20, 30}) {
        std::mt19937_64 random(77u + static_cast<unsigned>(decades));
        auto unit = [&] { return static_cast<double>(random() >> 11) * 0x1p-53; };
        auto coefficient = [&] {
            const int exponent = static_cast<int>(random() % static_cast<unsigned>(2 * decades + 1)) - decades;
            return (random() & 1 ? 1.0 : -1.0) * (1.0 + 9.0 * unit()) * std::pow(10.0, exponent);
        };
        std::size_t valid = 0;
        std::map<PlainStop, std::size_t> stops;
        int most = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double a = std::fabs(coefficient());
            const double b = coefficient();
            const double c = coefficient();
            const ExactQuadratic q(Exact(a), Exact(b), Exact(c), (random() & 1) != 0);
            const TrueRoot root(q);
            if (!root.Valid()) continue;
            ++valid;
            const PlainRun plain = RunPlainSteps(rr::ClosedFormEstimate(q), root);
            ++stops[plain.stop];
            if (!plain.ended) {
                const RecordedRun run = RefineRecorded(q);
                EXPECT_TRUE(MeetsTheTolerance(q, run.refinement));
                most = std::max(most, run.refinement.probes);
            }
        }
        const std::size_t notEnding = valid - stops[PlainStop::kEnded];
        std::printf("exponents in [-%d, %d]: the plain steps do not end on %zu of %zu valid records (%.3f %%): "
                    "estimate not finite %zu, a probe not finite %zu, stuck on neighbours %zu; at most %d probes "
                    "with the stop rules\n",
                    decades, decades, notEnding, valid,
                    100.0 * static_cast<double>(notEnding) / static_cast<double>(valid),
                    stops[PlainStop::kEstimateNotFinite], stops[PlainStop::kProbeNotFinite], stops[PlainStop::kStuck],
                    most);
        RecordProperty("plain_steps_not_ending_e" + std::to_string(decades),
                       std::to_string(notEnding) + "/" + std::to_string(valid));
        EXPECT_EQ(stops[PlainStop::kBudget], 0u);
        EXPECT_GT(valid, count / 4);
    }
}

}  // namespace
