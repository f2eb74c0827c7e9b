// Tests of the interval kind against an exact oracle: GMP rationals hold the
// exact sums, differences and end products of the double operands, and the
// correctly rounded bounds are found from them with std::nextafter. Nothing in
// the oracle shares code with the interval layer.

#include "ZELExpInterval.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include "GmpRational.h"

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// These three reach the ends of the double range. kMinSub is 2^-1074, the smallest positive double
// and the spacing of the whole subnormal range, so expected subnormal results below are written as
// multiples of it.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinSub = std::numeric_limits<double>::denorm_min();

// ---------------------------------------------------------------------------
// The exact oracle.


// Sign of q - d, for any non-NaN double d.
int CompareWithDouble(const Rational& q, double d) {
    // A rational has no infinity, so infinite ends are decided here and only finite doubles are
    // turned into a Rational. A NaN would pass both tests and reach that conversion, which is why
    // callers rule it out first.
    if (d == kInf) return -1;
    if (d == -kInf) return 1;
    return q.Compare(Rational(d));
}

// The largest double <= q (-inf below the finite range).
double RoundDown(const Rational& q) {
    // The two ends of the range are not symmetric: a value above DBL_MAX still has DBL_MAX as its
    // largest double below, while a value under -DBL_MAX has no finite double below it and gives
    // -inf. RoundUp inherits the mirrored behaviour by negating twice.
    static const Rational kMax(DBL_MAX);
    if (q.Compare(kMax) > 0) return DBL_MAX;
    if (q.Compare(-kMax) < 0) return -kInf;
    // The truncated value is only a starting guess. The loops below settle the result by exact
    // comparison: the first steps down while the guess lies above q, as truncation toward zero
    // leaves it for a negative inexact q, and the second steps up while the next double still does
    // not exceed q.
    double t = q.Truncated();
    for (int guard = 0; CompareWithDouble(q, t) < 0; ++guard) {
        // Five steps are allowed before the oracle reports itself as failed, so a bad starting
        // guess shows up as a test failure instead of a very long walk through the doubles.
        if (guard > 4) {
            ADD_FAILURE() << "oracle could not round down";
            break;
        }
        t = std::nextafter(t, -kInf);
    }
    // Stopping at DBL_MAX keeps nextafter from stepping to infinity. The loop leaves with t <= q <
    // next, which is exactly the definition of the rounded-down bound.
    for (int guard = 0; t < DBL_MAX; ++guard) {
        const double next = std::nextafter(t, kInf);
        if (CompareWithDouble(q, next) < 0) break;
        if (guard > 4) {
            ADD_FAILURE() << "oracle could not round down";
            break;
        }
        t = next;
    }
    return t;
}

// The smallest double >= q (+inf above the finite range).
double RoundUp(const Rational& q) { return -RoundDown(-q); }

// The %a format prints the exact binary value, so a failing operand can be pasted back as a
// literal without losing a bit.
std::string Show(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", v);
    return buffer;
}

std::string Show(const ZELExpInterval& x) {
    return "[" + Show(x.Lower()) + ", " + Show(x.Upper()) + "]";
}

// The exact extremes of the result of an operation on finite intervals.
struct ExactRange {
    // For finite operands with ordered ends low <= high holds, and both are exact, with no
    // rounding anywhere on the way.
    Rational low;
    Rational high;
};

// The numeric value of an operation is added to the random seed of the parameterized test, so
// reordering these changes which operands each operation is tried on.
enum class Op { kAdd, kSub, kMul };

const char* OpName(Op op) {
    switch (op) {
        case Op::kAdd: return "+";
        case Op::kSub: return "-";
        case Op::kMul: return "*";
    }
    return "?";
}

// The left operand is taken by value because the interval operators work in place; the copy leaves
// the caller's x intact for the oracle and for the failure text.
ZELExpInterval Apply(ZELExpInterval x, const ZELExpInterval& y, Op op) {
    switch (op) {
        case Op::kAdd: x += y; break;
        case Op::kSub: x -= y; break;
        case Op::kMul: x *= y; break;
    }
    return x;
}

ExactRange ExactResult(const ZELExpInterval& x, const ZELExpInterval& y, Op op) {
    // The ends must be finite, since each becomes a rational. The conversions are exact, so all
    // error measured later belongs to the interval operation.
    const Rational a(x.Lower()), b(x.Upper()), c(y.Lower()), d(y.Upper());
    switch (op) {
        case Op::kAdd: return {a + c, b + d};
        // The smallest difference takes the largest subtrahend, so the ends of y swap roles: [1,
        // 2] - [1, 2] is [-1, 1], not [0, 0], because the operands count as independent.
        case Op::kSub: return {a - d, b - c};
        case Op::kMul: {
            // A product is linear in each factor, so its extremes over two intervals lie at
            // corners. For [-1, 2] * [-3, 4] the corners are 3, -4, -6 and 8, which gives [-6, 8];
            // taking only the products of matching ends would miss -6.
            const Rational corners[4] = {a * c, a * d, b * c, b * d};
            ExactRange r{corners[0], corners[0]};
            for (const Rational& corner : corners) {
                if (corner.Compare(r.low) < 0) r.low = corner;
                if (corner.Compare(r.high) > 0) r.high = corner;
            }
            return r;
        }
    }
    return {Rational(), Rational()};
}

// Every property of a result whose operands have finite ends: a true and
// tight enclosure, exact ends kept exact, a sign that the exact set never
// contradicts, an estimate inside.
void CheckFiniteResult(const ZELExpInterval& x, const ZELExpInterval& y, Op op) {
    const ZELExpInterval r = Apply(x, y, op);
    const ExactRange exact = ExactResult(x, y, op);
    // Formatted only when something fails: the loops call this a lot.
    const auto where = [&] { return Show(x) + " " + OpName(op) + " " + Show(y) + " = " + Show(r); };
    const double lo = r.Lower();
    const double hi = r.Upper();
    // An ASSERT leaves only this function, not the test that called it, so the loops calling it
    // look at HasFailure themselves. The check comes first because CompareWithDouble must not be
    // given a NaN.
    ASSERT_FALSE(std::isnan(lo) || std::isnan(hi)) << where();

    // Enclosure.
    const int low_vs_lo = CompareWithDouble(exact.low, lo);
    const int high_vs_hi = CompareWithDouble(exact.high, hi);
    // The ends are compared with the exact rationals and not with the rounded bounds, so an end
    // that is off by less than one double is still caught.
    if (low_vs_lo < 0) ADD_FAILURE() << "lower end above the exact result: " << where();
    if (high_vs_hi > 0) ADD_FAILURE() << "upper end below the exact result: " << where();

    // Tightness: at most one double beyond the correctly rounded bound.
    const double rd = RoundDown(exact.low);
    const double ru = RoundUp(exact.high);
    // The slack of one double also works at the edges of the range: nextafter leaves an infinite
    // bound where it is, so an overflowed end may be infinite, while a result within range may not
    // jump there unless its best bound is DBL_MAX.
    if (lo < std::nextafter(rd, -kInf)) ADD_FAILURE() << "lower end too loose (best " << Show(rd) << "): " << where();
    if (hi > std::nextafter(ru, kInf)) ADD_FAILURE() << "upper end too loose (best " << Show(ru) << "): " << where();

    // An exact end stays exact.
    if (std::isfinite(rd) && CompareWithDouble(exact.low, rd) == 0 && lo != rd) {
        ADD_FAILURE() << "exact lower end moved: " << where();
    }
    // A finite ru equal to the exact end means that end is representable, and then the one double
    // of slack no longer applies. The comparison with != treats -0.0 and 0.0 as the same end.
    if (std::isfinite(ru) && CompareWithDouble(exact.high, ru) == 0 && hi != ru) {
        ADD_FAILURE() << "exact upper end moved: " << where();
    }

    // The sign is never contradicted by the exact set.
    const ZELExpSign_t sign = r.Sign();
    // An unknown sign passes here whatever the exact range is; only a certain sign can be
    // contradicted. That a sign is decided when it should be is checked by the integer
    // determinants and the tables of known answers.
    const bool contradicted = (sign == ZELExpSignPositive && exact.low.Sign() <= 0) ||
                              (sign == ZELExpSignNegative && exact.high.Sign() >= 0) ||
                              (sign == ZELExpSignZero && (exact.low.Sign() != 0 || exact.high.Sign() != 0));
    if (contradicted) ADD_FAILURE() << "sign " << static_cast<int>(sign) << " is wrong: " << where();

    // The estimate has to be finite even when the result has overflowed: DBL_MAX + DBL_MAX gives
    // [DBL_MAX, inf], for which DBL_MAX is the only finite choice.
    const double estimate = r.Estimate();
    if (!(std::isfinite(estimate) && lo <= estimate && estimate <= hi)) {
        ADD_FAILURE() << "estimate " << Show(estimate) << " outside " << where();
    }
}

// ---------------------------------------------------------------------------
// Random operands.

double FromBits(std::uint64_t bits) {
    double d;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules, and keeps every
    // pattern as it is, NaNs and infinities included; callers that need a finite value must
    // filter.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// A double with a random 52-bit mantissa, a random sign and an exponent drawn
// from [low_exponent, high_exponent] (subnormal results where it falls below).
double RandomScaled(std::mt19937_64& rng, int low_exponent, int high_exponent) {
    // The fixed upper bits are the sign and exponent of 1.0, so filling the 52 low bits gives a
    // value in [1, 2), and the exponent drawn next becomes the exponent of the result.
    const double mantissa = FromBits(0x3FF0000000000000ULL | (rng() & 0x000FFFFFFFFFFFFFULL));
    // Both ends of the exponent range are included, which needs low_exponent <= high_exponent;
    // otherwise the count under the modulo would be zero or wrap around. An upper limit of 1023
    // keeps the result finite, as the mantissa stays below 2.
    const int exponent =
        low_exponent + static_cast<int>(rng() % static_cast<std::uint64_t>(high_exponent - low_exponent + 1));
    const double v = std::ldexp(mantissa, exponent);
    return (rng() & 1) ? -v : v;
}

const std::vector<double>& SpecialFinite() {
    // Each entry must stay finite, because the pair test feeds them to the rational oracle
    // directly. Many sit on or one double beside a power of two; the last literal, 2^53 + 1, is
    // not a double and is stored as 2^53.
    static const std::vector<double> values = {
        0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 3.0, 0.1, -0.1, 1.0 / 3.0,
        kMinSub, -kMinSub, 3 * kMinSub, DBL_MIN, -DBL_MIN, DBL_MIN - kMinSub,
        DBL_MAX, -DBL_MAX, std::nextafter(DBL_MAX, 0.0), DBL_MAX / 2, -DBL_MAX / 3,
        0x1p-969, -0x1p-969, 0x1p-970, 0x1.fffffffffffffp-970, 0x1p-537, 0x1.8p-537, 0x1p-538,
        0x1p1023, 0x1.0000000000001p512, 0x1p-60, 1.0 + 0x1p-52, 1.0 - 0x1p-53,
        134217729.0, 0x1p996, 0x1.fffffffffffffp995, 1e308, -1e308, 1e-308, 9007199254740993.0};
    return values;
}

double RandomFinite(std::mt19937_64& rng) {
    switch (rng() % 10) {
        case 0:
        case 1:
            // Only patterns with all exponent bits set are infinite or NaN, one in 2048, so the
            // redraw hardly ever repeats.
            for (;;) {  // any bit pattern: the whole exponent range, subnormals included
                const double v = FromBits(rng());
                if (std::isfinite(v)) return v;
            }
        case 2: {
            const auto& s = SpecialFinite();
            return s[rng() % s.size()];
        }
        case 3: return static_cast<double>(static_cast<int>(rng() % 33) - 16);  // exact arithmetic
        case 4: return RandomScaled(rng, -1074, -900);                           // subnormal and near it
        case 5: return RandomScaled(rng, -560, -480);                            // products underflow
        case 6: return RandomScaled(rng, 1000, 1023);                            // sums/products overflow
        case 7: return RandomScaled(rng, -40, 40);
        case 8: {
            const double v = RandomScaled(rng, -60, 60);
            return std::nextafter(v, (rng() & 1) ? kInf : -kInf);
        }
        default: return RandomScaled(rng, -1074, 1023);
    }
}

// The two-ended constructor throws when the lower end is greater, so ends of unknown order go
// through here. Equal ends, including 0.0 with -0.0, are kept in the order given.
ZELExpInterval Sorted(double u, double v) { return u <= v ? ZELExpInterval(u, v) : ZELExpInterval(v, u); }

ZELExpInterval RandomFiniteInterval(std::mt19937_64& rng) {
    const double u = RandomFinite(rng);
    switch (rng() % 5) {
        case 0:
        case 1: return ZELExpInterval(u);  // a point
        case 2: return Sorted(u, RandomFinite(rng));  // wide, often across zero
        case 3: {  // narrow: a few doubles around u
            double v = u;
            // This takes one to four steps. Stepping toward DBL_MAX rather than infinity keeps v
            // finite; for u equal to DBL_MAX the interval simply stays a point.
            for (int i = static_cast<int>(rng() % 4); i >= 0; --i) v = std::nextafter(v, DBL_MAX);
            return Sorted(u, v);
        }
        default: {  // across zero
            // The opposite end is scaled by a power of two from 2^-4 to 2^4, so zero is rarely in
            // the middle. For a large u the scaling can overflow, and then the plain -u is used,
            // which is finite whenever u is.
            const double v = -u * std::ldexp(1.0, static_cast<int>(rng() % 9) - 4);
            return Sorted(u, std::isfinite(v) ? v : -u);
        }
    }
}

// A second operand that is often related to the first: cancellation of a
// sum, a product close to overflow or underflow.
ZELExpInterval RelatedOperand(std::mt19937_64& rng, const ZELExpInterval& x) {
    // Only the lower end of x is used, and it must be finite. For a point x that is the whole
    // value, so the first three cases make its sum with the result cancel fully or nearly.
    const double a = x.Lower();
    switch (rng() % 6) {
        case 0: {  // a + (-a + tiny)
            // The shift runs from 0 to 69. A shift of 0 gives exactly 0 and a shift of 1 gives
            // -a/2, while a shift beyond the 53 bits of a double is lost in the rounding of -a +
            // tiny and leaves -a itself.
            const double tiny = std::ldexp(a, -(static_cast<int>(rng() % 70)));
            return ZELExpInterval(-a + tiny);
        }
        case 1: {  // a + (-a one double away)
            // Next to DBL_MAX or -DBL_MAX the step can reach infinity, which the oracle cannot
            // hold, so that case falls back to -a.
            const double v = -std::nextafter(a, (rng() & 1) ? kInf : -kInf);
            return ZELExpInterval(std::isfinite(v) ? v : -a);
        }
        case 2: return ZELExpInterval(-a);
        default: return RandomFiniteInterval(rng);
    }
}

// ---------------------------------------------------------------------------
// Randomized properties against the oracle.

class IntervalOracleTest : public ::testing::TestWithParam<Op> {};

TEST_P(IntervalOracleTest, RandomFiniteOperandsGiveTightEnclosures) {
    const Op op = GetParam();
    // A fixed seed per operation makes the operand sequence the same on each run, so a reported
    // counterexample can be reproduced.
    std::mt19937_64 rng(0x5EED0000 + static_cast<unsigned>(op));
    for (int i = 0; i < 70000; ++i) {
        const ZELExpInterval x = RandomFiniteInterval(rng);
        const ZELExpInterval y = RelatedOperand(rng, x);
        // Both orders are tried because an implementation may choose its path by the signs or
        // shape of the left operand, and because subtraction is not symmetric.
        CheckFiniteResult(x, y, op);
        CheckFiniteResult(y, x, op);
        if (::testing::Test::HasFailure()) return;  // one counterexample is enough
    }
}

TEST_P(IntervalOracleTest, EveryPairOfSpecialValues) {
    const Op op = GetParam();
    const auto& s = SpecialFinite();
    for (double u : s) {
        for (double v : s) {
            // The three lines cover point with point, interval with point and interval with
            // interval. The factor 0.75 keeps the last pair from being mere negations of each
            // other and, being below 1, cannot overflow.
            CheckFiniteResult(ZELExpInterval(u), ZELExpInterval(v), op);
            CheckFiniteResult(Sorted(u, -v), ZELExpInterval(v), op);
            CheckFiniteResult(Sorted(u, v), Sorted(-u, v * 0.75), op);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllOperations, IntervalOracleTest,
                         ::testing::Values(Op::kAdd, Op::kSub, Op::kMul),
                         [](const ::testing::TestParamInfo<Op>& info) {
                             // These words are used instead of OpName because a parameterized test
                             // name may hold only letters, digits and underscores, and must be
                             // unique within the suite.
                             switch (info.param) {
                                 case Op::kAdd: return std::string("Add");
                                 case Op::kSub: return std::string("Sub");
                                 case Op::kMul: return std::string("Mul");
                             }
                             return std::string("Unknown");
                         });

// Products whose exact value lies in or below the subnormal range, where the
// rounding error of a product is not itself a double.
TEST(IntervalUnderflowTest, ProductsNearAndBelowTheSubnormalRange) {
    std::mt19937_64 rng(77);
    for (int i = 0; i < 40000; ++i) {
        const int ex = static_cast<int>(rng() % 600) - 1074;
        // The second exponent is chosen from the first so that the product lands near the bottom
        // of the range: with ex = -1074, ey runs from -26 to 173. The factors vary widely in size
        // while their product stays where rounding errors vanish.
        const int ey = -1100 - ex + static_cast<int>(rng() % 200);  // ex + ey in [-1100, -900]
        double u = RandomScaled(rng, ex, ex);
        double v = RandomScaled(rng, ey, ey);
        // Scaling puts |u| between 8 and 16, where rounding to an integer leaves about four
        // significant bits. For example 1.3 * 2^ex becomes 10.4, then 10, then 1.25 * 2^ex. Such a
        // factor often gives a product that is exact, which tests that exact ends do not move.
        if (rng() % 4 == 0) u = std::ldexp(std::round(std::ldexp(u, -ex + 3)), ex - 3);  // few bits: often exact
        if (!std::isfinite(v)) continue;
        CheckFiniteResult(ZELExpInterval(u), ZELExpInterval(v), Op::kMul);
        // The symmetric interval puts one positive and one negative tiny product into the same
        // result, so both ends are checked for rounding outward.
        CheckFiniteResult(Sorted(u, -u), ZELExpInterval(v), Op::kMul);
        if (::testing::Test::HasFailure()) return;
    }
}

// The lead use: determinants a*d - b*c of points. The exact determinant must be
// inside; with small integers the result is an exact point whose sign is
// decided, zero included.
TEST(IntervalDeterminantTest, EnclosesTheExactDeterminant) {
    std::mt19937_64 rng(2024);
    for (int i = 0; i < 40000; ++i) {
        const bool integers = (i % 2) == 0;
        double e[4];
        for (double& v : e) {
            // The integers run from -4 to 4, so each product is at most 16 and the determinant at
            // most 32 in size, and every step is exact in doubles.
            v = integers ? static_cast<double>(static_cast<int>(rng() % 9) - 4) : RandomFinite(rng);
        }
        // The four values are read row by row, giving e[0]*e[3] - e[1]*e[2]. The operators work in
        // place, so the second product needs its own interval before it can be subtracted.
        ZELExpInterval det(e[0]);
        det *= ZELExpInterval(e[3]);
        ZELExpInterval bc(e[1]);
        bc *= ZELExpInterval(e[2]);
        det -= bc;
        const Rational exact = Rational(e[0]) * Rational(e[3]) - Rational(e[1]) * Rational(e[2]);
        const auto where = [&] {
            return "det of " + Show(e[0]) + " " + Show(e[1]) + " " + Show(e[2]) + " " + Show(e[3]) + " = " +
                   Show(det);
        };
        // Large operands may overflow a product, but finite inputs must not end in NaN: [DBL_MAX,
        // inf] - [DBL_MAX, inf] is [-inf, inf], as the ends subtracted are DBL_MAX - inf and inf -
        // DBL_MAX.
        ASSERT_FALSE(std::isnan(det.Lower())) << where();
        // Only enclosure is asked for here, not tightness, because the rounding of both products
        // widens the final difference by more than a single operation would.
        EXPECT_GE(CompareWithDouble(exact, det.Lower()), 0) << where();
        EXPECT_LE(CompareWithDouble(exact, det.Upper()), 0) << where();
        const ZELExpSign_t sign = det.Sign();
        if (sign != ZELExpSignUnknown) {
            // The comparison relies on the certain sign constants having the values -1, 0 and 1
            // that the rational's sign uses.
            EXPECT_EQ(static_cast<int>(sign), exact.Sign()) << where();
        }
        if (integers) {
            // With exact steps the interval must not have widened at all, and the sign must be
            // decided, so an unknown sign that the general check above lets through fails here.
            EXPECT_EQ(det.Lower(), det.Upper()) << where();
            EXPECT_EQ(static_cast<int>(sign), exact.Sign()) << where();
        }
        if (::testing::Test::HasFailure()) return;
    }
}

// ---------------------------------------------------------------------------
// Infinite ends and NaN.

ZELExpInterval RandomIntervalWithInfiniteEnds(std::mt19937_64& rng) {
    switch (rng() % 8) {
        case 0: return ZELExpInterval(-kInf, RandomFinite(rng));
        case 1: return ZELExpInterval(RandomFinite(rng), kInf);
        case 2: return ZELExpInterval(-kInf, kInf);
        case 3: return ZELExpInterval(DBL_MAX, kInf);
        case 4: return ZELExpInterval(-kInf, -DBL_MAX);
        // The one-argument constructor turns an infinite value into NaN ends, so this case feeds
        // NaN operands into the test, unlike the half-infinite intervals above it.
        case 5: return ZELExpInterval((rng() & 1) ? kInf : -kInf);
        default: return RandomFiniteInterval(rng);
    }
}

// Finite points of x at which to test containment: its finite ends and a
// finite point inside when there is one.
std::vector<double> SamplePoints(const ZELExpInterval& x) {
    std::vector<double> points;
    // A NaN interval fails all of these comparisons and yields no points, so nothing is tested
    // against it. The ends are added first, which is why -1 and 1 need strict inequalities; zero
    // can appear twice, which only repeats a check.
    if (std::isfinite(x.Lower())) points.push_back(x.Lower());
    if (std::isfinite(x.Upper())) points.push_back(x.Upper());
    if (x.Lower() <= 0 && 0 <= x.Upper()) points.push_back(0.0);
    if (x.Lower() < -1 && -1 < x.Upper()) points.push_back(-1.0);
    if (x.Lower() < 1 && 1 < x.Upper()) points.push_back(1.0);
    return points;
}

TEST(IntervalInfinityTest, InfiniteEndsStillEncloseEveryFinitePoint) {
    std::mt19937_64 rng(99);
    for (int i = 0; i < 60000; ++i) {
        const ZELExpInterval x = RandomIntervalWithInfiniteEnds(rng);
        const ZELExpInterval y = RandomIntervalWithInfiniteEnds(rng);
        for (Op op : {Op::kAdd, Op::kSub, Op::kMul}) {
            const ZELExpInterval r = Apply(x, y, op);
            const auto where = [&] { return Show(x) + " " + OpName(op) + " " + Show(y) + " = " + Show(r); };
            // NaN is the result for operands with no meaningful enclosure, such as zero times an
            // unbounded interval. It then has to fill both ends and leave the sign unknown, and
            // there is nothing left to compare with the oracle.
            if (std::isnan(r.Lower()) || std::isnan(r.Upper())) {
                EXPECT_TRUE(std::isnan(r.Lower()) && std::isnan(r.Upper())) << "half NaN: " << where();
                EXPECT_EQ(r.Sign(), ZELExpSignUnknown) << where();
                continue;
            }
            EXPECT_LE(r.Lower(), r.Upper()) << where();
            for (double u : SamplePoints(x)) {
                for (double v : SamplePoints(y)) {
                    // With infinite ends there is no exact range to compute, so containment is
                    // tested point by point: a finite u from x and v from y must give a value
                    // inside r.
                    const Rational exact = op == Op::kAdd   ? Rational(u) + Rational(v)
                                           : op == Op::kSub ? Rational(u) - Rational(v)
                                                            : Rational(u) * Rational(v);
                    EXPECT_GE(CompareWithDouble(exact, r.Lower()), 0) << Show(u) << ", " << Show(v) << ": " << where();
                    EXPECT_LE(CompareWithDouble(exact, r.Upper()), 0) << Show(u) << ", " << Show(v) << ": " << where();
                    const ZELExpSign_t sign = r.Sign();
                    if (sign != ZELExpSignUnknown) {
                        // A certain sign speaks for the whole result, so each sampled value must
                        // have it, not just the ends.
                        EXPECT_EQ(static_cast<int>(sign), exact.Sign()) << Show(u) << ", " << Show(v) << ": " << where();
                    }
                }
            }
        }
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(IntervalNaNTest, NaNOperandGivesNaNEndsAndUnknownSign) {
    std::mt19937_64 rng(5);
    // A NaN interval can only be made from a single value; the two-ended constructor throws when
    // either end is NaN.
    const ZELExpInterval nan(kNaN);
    EXPECT_TRUE(std::isnan(nan.Lower()) && std::isnan(nan.Upper()));
    EXPECT_EQ(nan.Sign(), ZELExpSignUnknown);
    EXPECT_TRUE(std::isnan(nan.Estimate()));
    for (int i = 0; i < 5000; ++i) {
        const ZELExpInterval other = RandomIntervalWithInfiniteEnds(rng);
        for (Op op : {Op::kAdd, Op::kSub, Op::kMul}) {
            // Both orders matter, above all for products: a shortcut returning zero for a zero
            // factor must not hide a NaN on the other side.
            for (const ZELExpInterval& r : {Apply(nan, other, op), Apply(other, nan, op)}) {
                EXPECT_TRUE(std::isnan(r.Lower()) && std::isnan(r.Upper()))
                    << Show(other) << " " << OpName(op) << " NaN gave " << Show(r);
                EXPECT_EQ(r.Sign(), ZELExpSignUnknown);
            }
        }
        if (::testing::Test::HasFailure()) return;
    }
}

// ---------------------------------------------------------------------------
// Edge cases with known answers.

struct EdgeCase {
    const char* name;
    // A NaN in x_lo or y_lo makes the whole operand NaN, and its upper end is then ignored by
    // MakeOperand.
    double x_lo, x_hi;
    Op op;
    double y_lo, y_hi;
    double want_lo, want_hi;  // NaN: the result must be NaN
    ZELExpSign_t want_sign;
};

// The ends are wanted exactly, without the one double of slack in CheckFiniteResult. For 1 - 2^-60
// the neighbours are 1 - 2^-53 and 1, since doubles below 1 lie half as far apart as those above;
// half of 3 * kMinSub is 1.5 steps, so it lies between 1 and 2 steps.
const EdgeCase kEdgeCases[] = {
    {"small integers add exactly", 1, 1, Op::kAdd, 2, 2, 3, 3, ZELExpSignPositive},
    {"cancellation to zero", 1, 1, Op::kSub, 1, 1, 0, 0, ZELExpSignZero},
    {"x + -x is zero", 0.1, 0.1, Op::kAdd, -0.1, -0.1, 0, 0, ZELExpSignZero},
    {"inexact sum spans one ulp", 1, 1, Op::kAdd, 0x1p-60, 0x1p-60, 1, 1 + 0x1p-52, ZELExpSignPositive},
    {"inexact difference spans one ulp", 1, 1, Op::kSub, 0x1p-60, 0x1p-60, 1 - 0x1p-53, 1, ZELExpSignPositive},
    {"cancellation leaves the tiny part", 1, 1, Op::kAdd, -1 + 0x1p-53, -1 + 0x1p-53, 0x1p-53, 0x1p-53,
     ZELExpSignPositive},
    {"subnormal sums are exact", kMinSub, kMinSub, Op::kAdd, kMinSub, kMinSub, 2 * kMinSub, 2 * kMinSub,
     ZELExpSignPositive},
    {"sum overflows upward", DBL_MAX, DBL_MAX, Op::kAdd, DBL_MAX, DBL_MAX, DBL_MAX, kInf, ZELExpSignPositive},
    {"difference overflows downward", -DBL_MAX, -DBL_MAX, Op::kSub, DBL_MAX, DBL_MAX, -kInf, -DBL_MAX,
     ZELExpSignNegative},
    {"sum just above DBL_MAX", DBL_MAX, DBL_MAX, Op::kAdd, 0x1p969, 0x1p969, DBL_MAX, kInf, ZELExpSignPositive},
    {"product overflows upward", DBL_MAX, DBL_MAX, Op::kMul, 2, 2, DBL_MAX, kInf, ZELExpSignPositive},
    {"product overflows downward", 1e308, 1e308, Op::kMul, -1e308, -1e308, -kInf, -DBL_MAX, ZELExpSignNegative},
    {"zero times a number", 0, 0, Op::kMul, 5, 5, 0, 0, ZELExpSignZero},
    {"negative zero times DBL_MAX", -0.0, -0.0, Op::kMul, DBL_MAX, DBL_MAX, 0, 0, ZELExpSignZero},
    {"zero times an interval", 0, 0, Op::kMul, -3, 7, 0, 0, ZELExpSignZero},
    {"product exactly the smallest subnormal", 0x1p-537, 0x1p-537, Op::kMul, 0x1p-537, 0x1p-537, kMinSub, kMinSub,
     ZELExpSignPositive},
    {"product underflows to zero", 0x1p-600, 0x1p-600, Op::kMul, 0x1p-600, 0x1p-600, 0, kMinSub,
     ZELExpSignUnknown},
    {"negative product underflows to zero", 0x1p-600, 0x1p-600, Op::kMul, -0x1p-600, -0x1p-600, -kMinSub, 0,
     ZELExpSignUnknown},
    {"half of the smallest subnormal", kMinSub, kMinSub, Op::kMul, 0.5, 0.5, 0, kMinSub, ZELExpSignUnknown},
    {"subnormal product between grid points", 3 * kMinSub, 3 * kMinSub, Op::kMul, 0.5, 0.5, kMinSub,
     2 * kMinSub, ZELExpSignPositive},
    {"exact subnormal product", 3 * kMinSub, 3 * kMinSub, Op::kMul, 0x1p10, 0x1p10, 3 * 0x1p-1064,
     3 * 0x1p-1064, ZELExpSignPositive},
    {"inexact point product", 0.1, 0.1, Op::kMul, 3, 3, 0x1.3333333333333p-2, 0x1.3333333333334p-2,
     ZELExpSignPositive},
    {"straddling factors", -1, 2, Op::kMul, -3, 4, -6, 8, ZELExpSignUnknown},
    {"negative by straddling", -2, -1, Op::kMul, -3, 4, -8, 6, ZELExpSignUnknown},
    {"negative by negative", -2, -1, Op::kMul, -4, -3, 3, 8, ZELExpSignPositive},
    {"positive by negative", 1, 2, Op::kMul, -4, -3, -8, -3, ZELExpSignNegative},
    {"whole line plus a point", -kInf, kInf, Op::kAdd, 1, 1, -kInf, kInf, ZELExpSignUnknown},
    {"overflowed interval plus one", DBL_MAX, kInf, Op::kAdd, 1, 1, DBL_MAX, kInf, ZELExpSignPositive},
    {"overflowed interval times minus one", DBL_MAX, kInf, Op::kMul, -1, -1, -kInf, -DBL_MAX,
     ZELExpSignNegative},
    {"overflowed interval times itself", DBL_MAX, kInf, Op::kMul, DBL_MAX, kInf, DBL_MAX, kInf,
     ZELExpSignPositive},
    {"unbounded below minus unbounded above", -kInf, 0, Op::kSub, 0, kInf, -kInf, 0, ZELExpSignUnknown},
    {"infinity minus infinity", kInf, kInf, Op::kSub, kInf, kInf, kNaN, kNaN, ZELExpSignUnknown},
    {"opposite infinities added", kInf, kInf, Op::kAdd, -kInf, -kInf, kNaN, kNaN, ZELExpSignUnknown},
    {"whole line minus infinity", -kInf, kInf, Op::kSub, kInf, kInf, kNaN, kNaN, ZELExpSignUnknown},
    {"zero times infinity", 0, 0, Op::kMul, kInf, kInf, kNaN, kNaN, ZELExpSignUnknown},
    {"zero times unbounded", 0, 0, Op::kMul, 1, kInf, kNaN, kNaN, ZELExpSignUnknown},
    {"zero-ended times unbounded", 0, 1, Op::kMul, 1, kInf, 0, kInf, ZELExpSignUnknown},
    {"NaN plus one", kNaN, kNaN, Op::kAdd, 1, 1, kNaN, kNaN, ZELExpSignUnknown},
    {"zero times NaN", 0, 0, Op::kMul, kNaN, kNaN, kNaN, kNaN, ZELExpSignUnknown},
    {"one minus NaN", 1, 1, Op::kSub, kNaN, kNaN, kNaN, kNaN, ZELExpSignUnknown},
};

ZELExpInterval MakeOperand(double lo, double hi) {
    // The two-ended constructor would throw for a NaN, so such rows take the one-argument form.
    if (std::isnan(lo)) return ZELExpInterval(lo);
    return ZELExpInterval(lo, hi);
}

TEST(IntervalEdgeCaseTest, TableOfKnownResults) {
    for (const EdgeCase& t : kEdgeCases) {
        SCOPED_TRACE(t.name);
        const ZELExpInterval r = Apply(MakeOperand(t.x_lo, t.x_hi), MakeOperand(t.y_lo, t.y_hi), t.op);
        // A NaN never compares equal to itself, so the wanted NaN needs its own test; the sign is
        // still checked for these rows.
        if (std::isnan(t.want_lo)) {
            EXPECT_TRUE(std::isnan(r.Lower()) && std::isnan(r.Upper())) << Show(r);
        } else {
            EXPECT_EQ(r.Lower(), t.want_lo) << Show(r);
            EXPECT_EQ(r.Upper(), t.want_hi) << Show(r);
        }
        EXPECT_EQ(r.Sign(), t.want_sign) << Show(r);
    }
}

TEST(IntervalEdgeCaseTest, OperandMayBeTheIntervalItself) {
    // The operator cannot treat the aliased operand as a square: the factors count as independent,
    // so the corners 1, -2, -2 and 4 give [-2, 4] and not [0, 4].
    ZELExpInterval x(-1, 2);
    const ZELExpInterval& x_alias = x;
    x *= x_alias;
    EXPECT_EQ(x.Lower(), -2);
    EXPECT_EQ(x.Upper(), 4);
    ZELExpInterval y(1, 2);
    const ZELExpInterval& same = y;  // through a reference, as a caller would alias
    // This catches an operator that stores its new lower end before reading the old one: 1 - 2 =
    // -1 would overwrite the lower end that the upper end still needs, giving 2 - (-1) = 3 instead
    // of 2 - 1 = 1.
    y -= same;
    EXPECT_EQ(y.Lower(), -1);
    EXPECT_EQ(y.Upper(), 1);
    ZELExpInterval z(0.1);
    const ZELExpInterval& z_alias = z;
    z += z_alias;
    EXPECT_EQ(z.Lower(), 0.2);  // doubling is exact
    EXPECT_EQ(z.Upper(), 0.2);
    ZELExpInterval w(0.1);
    const ZELExpInterval& w_alias = w;
    w *= w_alias;
    const Rational square = Rational(0.1) * Rational(0.1);
    // The square of the double nearest 0.1 is not representable, so the ends must be the two
    // neighbouring doubles around it, and the last line confirms that they differ.
    EXPECT_EQ(w.Lower(), RoundDown(square));
    EXPECT_EQ(w.Upper(), RoundUp(square));
    EXPECT_LT(w.Lower(), w.Upper());
}

// ---------------------------------------------------------------------------
// Sign(), Estimate() and the constructors.

struct SignCase {
    double lo, hi;
    ZELExpSign_t want;
};

TEST(IntervalSignTest, TableOfIntervals) {
    // A sign is certain only when the whole interval agrees: an end touching zero makes it
    // unknown, as in [0, 1], while zero needs both ends to be zero, with -0.0 counting as zero.
    const SignCase cases[] = {
        {1, 2, ZELExpSignPositive},          {kMinSub, kMinSub, ZELExpSignPositive},
        {-2, -1, ZELExpSignNegative},        {-kInf, -kMinSub, ZELExpSignNegative},
        {0, 0, ZELExpSignZero},              {-0.0, 0.0, ZELExpSignZero},
        {-0.0, -0.0, ZELExpSignZero},        {0, 1, ZELExpSignUnknown},
        {-1, 0, ZELExpSignUnknown},          {-1, 1, ZELExpSignUnknown},
        {-kMinSub, kMinSub, ZELExpSignUnknown}, {DBL_MAX, kInf, ZELExpSignPositive},
        {-kInf, kInf, ZELExpSignUnknown},    {0, kInf, ZELExpSignUnknown},
    };
    for (const SignCase& c : cases) {
        EXPECT_EQ(ZELExpInterval(c.lo, c.hi).Sign(), c.want) << Show(c.lo) << " " << Show(c.hi);
    }
    EXPECT_EQ(ZELExpInterval(kNaN).Sign(), ZELExpSignUnknown);
}

TEST(IntervalEstimateTest, TableOfIntervals) {
    struct Case {
        double lo, hi;
    };
    // These defeat the simple midpoint formulas. Adding DBL_MAX / 2 and DBL_MAX overflows before
    // any halving, and halving each end first turns kMinSub / 2 into 0, which lies outside
    // [kMinSub, kMinSub].
    const Case inside[] = {{1, 3},          {-DBL_MAX, DBL_MAX}, {DBL_MAX / 2, DBL_MAX},
                           {kMinSub, kMinSub}, {kMinSub, 2 * kMinSub}, {-3 * kMinSub, -kMinSub},
                           {-kMinSub, kMinSub}, {5, 5},          {-kInf, kInf},
                           {0, 0},          {1, std::nextafter(1.0, 2.0)}};
    for (const Case& c : inside) {
        const double e = ZELExpInterval(c.lo, c.hi).Estimate();
        EXPECT_TRUE(std::isfinite(e) && c.lo <= e && e <= c.hi) << Show(c.lo) << " " << Show(c.hi) << ": " << Show(e);
    }
    EXPECT_EQ(ZELExpInterval(1, 3).Estimate(), 2);
    // With one infinite end the estimate is the finite end. An interval made from an infinite or
    // NaN value holds no finite number, so its estimate is NaN.
    EXPECT_EQ(ZELExpInterval(DBL_MAX, kInf).Estimate(), DBL_MAX);
    EXPECT_EQ(ZELExpInterval(-kInf, -3).Estimate(), -3);
    EXPECT_TRUE(std::isnan(ZELExpInterval(kInf).Estimate()));
    EXPECT_TRUE(std::isnan(ZELExpInterval(-kInf).Estimate()));
    EXPECT_TRUE(std::isnan(ZELExpInterval(kNaN).Estimate()));

    std::mt19937_64 rng(31);
    for (int i = 0; i < 100000; ++i) {
        const ZELExpInterval x = RandomFiniteInterval(rng);
        const double e = x.Estimate();
        ASSERT_TRUE(std::isfinite(e) && x.Lower() <= e && e <= x.Upper()) << Show(x) << ": " << Show(e);
    }
}

TEST(IntervalConstructorTest, PointAndPair) {
    const ZELExpInterval p(3.5);
    EXPECT_EQ(p.Lower(), 3.5);
    EXPECT_EQ(p.Upper(), 3.5);
    EXPECT_EQ(p.Sign(), ZELExpSignPositive);
    // An infinite point is no real quantity: NaN ends, never a certain sign.
    for (const double v : {kInf, -kInf}) {
        const ZELExpInterval inf(v);
        EXPECT_TRUE(std::isnan(inf.Lower()) && std::isnan(inf.Upper())) << v;
        EXPECT_EQ(inf.Sign(), ZELExpSignUnknown) << v;
    }
    const ZELExpInterval pair(-2, 0.25);
    EXPECT_EQ(pair.Lower(), -2);
    EXPECT_EQ(pair.Upper(), 0.25);
    EXPECT_NO_THROW(ZELExpInterval(0.0, -0.0));  // equal ends
    // A pair of infinite ends is accepted as ordered, although a single infinite value is turned
    // into NaN ends. Only the absence of an exception is checked here.
    EXPECT_NO_THROW(ZELExpInterval(kInf, kInf));
    EXPECT_NO_THROW(ZELExpInterval(-kInf, kInf));
}

TEST(IntervalConstructorTest, RejectsBadEndsWithAClearMessage) {
    struct Case {
        double lo, hi;
        // Fragments that the exception text must contain. They pin the readable decimal form of
        // the ends while leaving the rest of the wording free.
        std::vector<std::string> message_parts;
    };
    // NaN needs a check of its own in the constructor, because a comparison such as lower > upper
    // is false for it. Where one end is valid the message has to name that end, so the caller can
    // tell which one was NaN.
    const Case cases[] = {
        {0.5, 0.25, {"lower end 0.5", "greater than upper end 0.25"}},
        {kInf, -kInf, {"lower end inf", "upper end -inf"}},
        {kMinSub, 0, {"greater than"}},
        {kNaN, 1, {"NaN", "upper 1"}},
        {1, kNaN, {"NaN", "lower 1"}},
        {kNaN, kNaN, {"NaN"}},
    };
    for (const Case& c : cases) {
        try {
            const ZELExpInterval x(c.lo, c.hi);
            // Reached only when the constructor returned normally. An exception of another type is
            // not caught below and fails the test through the framework.
            ADD_FAILURE() << "no exception for " << Show(c.lo) << ", " << Show(c.hi) << ", got " << Show(x);
        } catch (const std::invalid_argument& error) {
            const std::string what = error.what();
            for (const std::string& part : c.message_parts) {
                EXPECT_NE(what.find(part), std::string::npos) << "message \"" << what << "\" lacks \"" << part << "\"";
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The caller's rounding mode is left alone. (The operations are only correct in
// round-to-nearest; here only the mode afterwards matters. Sign() is left out:
// it checks under ZELEXP_ASSERT that it runs in the default environment.)

TEST(IntervalRoundingModeTest, OperationsLeaveTheCallersModeUntouched) {
    // Reading through volatile keeps the compiler from working out the operations at compile time,
    // where the rounding mode set below would play no part.
    volatile double inputs[] = {0.1, 3.0, DBL_MAX, 0x1p-600, -7.25, kMinSub, kInf, 0.0};
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        double sink = 0;
        for (double u : inputs) {
            for (double v : inputs) {
                ZELExpInterval x(u);
                // The ends are ordered for each input: a positive v gives [-v, v], the negative
                // -7.25 gives the point 7.25, and infinity gives the whole line.
                const ZELExpInterval y(-v, v < 0 ? -v : v);
                x += y;   // sums, overflow and infinities
                x -= ZELExpInterval(v);
                x *= ZELExpInterval(v);  // point, general and careful products
                x *= y;
                ZELExpInterval z(u);
                z *= ZELExpInterval(v);
                // Summing into a value that the failure message prints keeps the operations from
                // being dropped as unused. Its value does not matter and is often NaN.
                sink += x.Estimate() + z.Estimate() + x.Lower() + z.Upper();
            }
        }
        // A throwing constructor must also leave the mode as it was, so the error path runs before
        // the mode is read.
        try {
            const ZELExpInterval bad(2, 1);
            sink += bad.Lower();
        } catch (const std::invalid_argument&) {
        }
        // The mode is read first and round-to-nearest restored before the expectation, so that
        // reporting a failure and the tests that follow run in the default mode.
        const int after = std::fegetround();
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(after, mode) << "sink " << sink;
    }
}

}  // namespace
