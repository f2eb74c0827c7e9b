// Exact crossing points of circles and lines (extras/include/ZELExpCrossings.h)
// against the GMP oracle of tests/support/CrossingOracle.h, which builds the
// points from the closed formulas and uses nothing of the library:
//   - on random integer circles and circle-line pairs with coordinates below
//     2^k, k from 3 to 53, and on random doubles of spread exponents: the
//     status, each coordinate's integers (times 2^exponent) the formula's
//     coefficients without a common factor 2, its form and flag, its value
//     the formula's point of its sigma, each point on both curves (evaluated
//     on the library's own coordinates), the points in order, the enclosure,
//     the correctly rounded nearest, the record and fitsDouble; the pair
//     given the other way round gives the same points with sigma turned;
//   - a table of degenerate inputs: tangencies, one ulp either side of them,
//     concentric and identical circles, axis-parallel pairs and lines, point
//     circles, signed zeros, subnormal and huge inputs, NaN and infinities
//     in every field, negative radii and lines without a normal;
//   - the exactness boundary: up to 11 bits every record is exact and
//     CrossInDoubles gives what Cross gives; beyond it CrossInDoubles throws
//     and names the coefficient's bits;
//   - Compare, CompareX and CompareXY on random pairs, neighbours in sorted
//     order, pencils of circles through one lattice point and through two
//     irrational points, mirror points, conjugates closer than an ulp (also
//     through copies); OrderOfPoints and SortPoints against a stable sort by
//     the oracle; ExtremeX and CompareXWithExtreme; CompareYToRight against
//     the arcs' exact heights just right of the point; comparisons of points
//     that a crossing does not have throw;
//   - double records computed in doubles break ties that the exact
//     coordinates keep.

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <ZELExpCascade.h>
#include <ZELExpCrossings.h>

#include "CrossingOracle.h"

namespace {

using namespace zelexp_test::crossing;
using ZELExpCascade::Compare;
using ZELExpCascade::CompareX;
using ZELExpCascade::CompareXY;
using ZELExpCascade::Cross;
using ZELExpCascade::CrossInDoubles;
using ZELExpCascade::Decision;
using ZELExpCascade::Kind;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The smallest positive double, 2^-1074, which is also the spacing of the subnormals. Small
// multiples such as 3 * kTiny or 25 * kTiny are therefore exact, so the tables below can scale a
// line or shift a centre by it without rounding.
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

// A deterministic generator (the same cases on every standard library).
class Random {
public:
    // The standard fixes the output sequence of std::mt19937_64 for a given seed, but not the
    // algorithms of its distribution classes. That is why the ranges below are cut from the raw
    // bits by hand instead of with std::uniform_int_distribution.
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    std::uint64_t Bits() { return engine_(); }
    // Uniform in [lo, hi].
    std::int64_t Between(std::int64_t lo, std::int64_t hi) {
        // Needs lo <= hi, and hi - lo must fit a signed 64-bit integer. Between(-7, 7) has a span
        // of 15, so the remainder runs from 0 to 14 and the result from -7 to 7. The span is taken
        // as unsigned before the + 1. The remainder slightly favours low values, which does not
        // matter for spans this far below 2^64.
        return lo + static_cast<std::int64_t>(Bits() % (static_cast<std::uint64_t>(hi - lo) + 1));
    }
    bool Coin() { return (Bits() & 1) != 0; }
    // +-[1, 2) * 2^e, e uniform in [lo, hi].
    double Spread(int lo, int hi) {
        // The shift keeps the upper 53 bits of the draw, as many as a double's significand holds,
        // so the conversion to double is exact and scaling by 2^-53 gives a fraction below 1.
        const double m = 1.0 + static_cast<double>(Bits() >> 11) * 0x1p-53;
        return (Coin() ? -1.0 : 1.0) * std::ldexp(m, static_cast<int>(Between(lo, hi)));
    }

private:
    std::mt19937_64 engine_;
};

// The largest integer of k bits: Limit(3) is 7. With k = 53 it is 2^53 - 1, so every coordinate
// drawn between -Limit(k) and Limit(k) converts to a double exactly for the values of k used here.
std::int64_t Limit(int k) { return (std::int64_t(1) << k) - 1; }

// Two circles with integer centres and radii below 2^k that cross in two
// points, or, one time in ten, any two such circles.
std::pair<Circle, Circle> IntegerCircles(Random& r, int k) {
    // Picks the centres and the first radius freely, then derives from them the range of second
    // radii that makes the circles cross, and draws from that range. When the range is empty the
    // whole draw is repeated. The results are squared radii: r1 * r1 is exact up to k = 26 and may
    // round above that, which does no harm because the library and the oracle are given the same
    // double.
    const std::int64_t m = Limit(k);
    for (;;) {
        const double x1 = static_cast<double>(r.Between(-m, m)), y1 = static_cast<double>(r.Between(-m, m));
        const double x2 = static_cast<double>(r.Between(-m, m)), y2 = static_cast<double>(r.Between(-m, m));
        const double r1 = static_cast<double>(r.Between(1, m));
        // The unrestricted tenth lets in what the other branch avoids: circles apart or nested,
        // equal centres, and a second radius of 0, which is a point circle.
        if (r.Between(0, 9) == 0) {
            const double r2 = static_cast<double>(r.Between(0, m));
            return {Circle{x1, y1, r1 * r1}, Circle{x2, y2, r2 * r2}};
        }
        // Two circles cross in two points when |d - r1| < r2 < d + r1. lo is the smallest integer
        // above the left bound and hi the largest below the right one, capped at m. Centres 5
        // apart with r1 = 2 give bounds 3 and 7, so r2 is drawn from 4 to 6. The distance is a
        // rounded double, so this steers the draw but proves nothing; the oracle still decides the
        // status.
        const double d = std::hypot(x2 - x1, y2 - y1);
        const double lo = std::floor(std::fabs(d - r1)) + 1, hi = std::min(static_cast<double>(m), std::ceil(d + r1) - 1);
        // The range is empty when the second radius would have to exceed m, and also for equal
        // centres, where lo is r1 + 1 and hi is r1 - 1.
        if (!(lo <= hi)) continue;
        const double r2 = static_cast<double>(r.Between(static_cast<std::int64_t>(lo), static_cast<std::int64_t>(hi)));
        return {Circle{x1, y1, r1 * r1}, Circle{x2, y2, r2 * r2}};
    }
}

// A circle as above and a line with an integer normal below 2^k through an
// integer point near the centre (t rounded where it needs more than 53 bits).
std::pair<Circle, Line> IntegerCircleAndLine(Random& r, int k) {
    const std::int64_t m = Limit(k);
    const std::int64_t xc = r.Between(-m, m), yc = r.Between(-m, m), radius = r.Between(1, m);
    // Both start at zero so that the loop below runs at least once; it draws again while the
    // normal is the zero vector.
    std::int64_t p = 0, q = 0;
    while (p == 0 && q == 0) p = r.Between(-m, m), q = r.Between(-m, m);
    if (r.Between(0, 5) == 0) (r.Coin() ? p : q) = 0;  // axis-parallel lines
    // Each offset is at most half the radius, so the point lies within radius / sqrt(2) of the
    // centre and a line through it cuts the circle twice. The integer division truncates towards
    // zero: with radius 1 both offsets are 0 and the point is the centre itself.
    const std::int64_t x0 = xc + r.Between(-radius / 2, radius / 2), y0 = yc + r.Between(-radius / 2, radius / 2);
    // The line is p*x + q*y + t = 0, so t is minus the normal's product with the point. The sum is
    // formed in long double, which is wider than double on some platforms, and is then rounded
    // once more on conversion. For k = 24 it stays below 3 * 2^48 and is exact; for large k the
    // line passes slightly beside the integer point.
    const long double t = -(static_cast<long double>(p) * x0 + static_cast<long double>(q) * y0);
    const double rd = static_cast<double>(radius);
    return {Circle{static_cast<double>(xc), static_cast<double>(yc), rd * rd},
            Line{static_cast<double>(p), static_cast<double>(q), static_cast<double>(t)}};
}

// Two circles of doubles with spread exponents through (nearly) one point.
std::pair<Circle, Circle> SpreadCircles(Random& r) {
    // One scale is drawn for the coordinates, then the distances from the centres to a common
    // point (px, py) get exponents from 30 below to 10 above that scale. Radii can thus be tiny or
    // large beside the coordinates, which makes the differences of centres and the coefficients
    // span many more bits than one double has.
    const int scale = static_cast<int>(r.Between(-40, 40));
    const double x1 = r.Spread(scale - 20, scale + 20), y1 = r.Spread(scale - 20, scale + 20);
    const int e1 = static_cast<int>(r.Between(scale - 30, scale + 10)), e2 = static_cast<int>(r.Between(scale - 30, scale + 10));
    const double px = x1 + r.Spread(e1 - 2, e1), py = y1 + r.Spread(e1 - 2, e1);
    const double x2 = px + r.Spread(e2 - 2, e2), y2 = py + r.Spread(e2 - 2, e2);
    // The squared radii are the squared distances to the common point, computed in doubles.
    // Rounding moves each circle off the point by a little, which normally leaves two crossings,
    // since circles with unrelated centres meet there at an angle. The tests that use this
    // generator demand a minimum number of such pairs.
    const double s1 = (px - x1) * (px - x1) + (py - y1) * (py - y1);
    const double s2 = (px - x2) * (px - x2) + (py - y2) * (py - y2);
    return {Circle{x1, y1, s1}, Circle{x2, y2, s2}};
}

std::pair<Circle, Line> SpreadCircleAndLine(Random& r) {
    const int scale = static_cast<int>(r.Between(-40, 40));
    const double x1 = r.Spread(scale - 20, scale + 20), y1 = r.Spread(scale - 20, scale + 20);
    const int e1 = static_cast<int>(r.Between(scale - 30, scale + 10));
    const double px = x1 + r.Spread(e1 - 2, e1), py = y1 + r.Spread(e1 - 2, e1);
    const double s1 = (px - x1) * (px - x1) + (py - y1) * (py - y1);
    // The exponent of the normal is drawn apart from the scale of the circle: multiplying p, q and
    // t by one factor leaves the line where it is, so the crossing should not depend on it, while
    // the library's integers do.
    const int en = static_cast<int>(r.Between(-30, 30));
    const double p = r.Spread(en - 10, en + 10), q = r.Spread(en - 10, en + 10);
    return {Circle{x1, y1, s1}, Line{p, q, -(p * px + q * py)}};
}

// Whether two points hold the same records (what a sort may move).
bool SameRecords(const Coordinate& u, const Coordinate& v) {
    // This is equality of what is stored, which is stricter than equality of the numbers: two
    // coordinates that Compare calls equal may hold integers that differ by a common factor, and
    // they differ here. The double record is not compared. Fields that are doubles use ==, so 0.0
    // and -0.0 count as the same.
    return u.form == v.form && u.lowerRoot == v.lowerRoot && u.exponent == v.exponent && u.a == v.a && u.b == v.b &&
           u.c == v.c && u.lo == v.lo && u.hi == v.hi && u.nearest == v.nearest && u.fitsDouble == v.fitsDouble;
}

bool SameRecords(const CrossingPoint& u, const CrossingPoint& v) {
    return u.sigma == v.sigma && SameRecords(u.x, v.x) && SameRecords(u.y, v.y);
}

bool SameCrossings(const Crossings& u, const Crossings& v) {
    if (u.status != v.status) return false;
    // Looks no further than the points that the status promises. For a status without points,
    // equal status is enough, whatever the unused slots hold.
    for (int i = 0; i < ZELExpCascade::PointCount(u.status); ++i)
        if (!SameRecords(u.points[i], v.points[i])) return false;
    return true;
}

// Stops a loop's reports after a few failures.
class Failures {
public:
    // Counting goes on after the eighth report, so Count() is the full number of failures even
    // though the log stays short. ADD_FAILURE does not stop the test; callers finish their loop
    // and then expect Count() to be 0. The result tells whether this report was still printed.
    bool Report(const std::string& what) {
        if (++count_ <= 8) ADD_FAILURE() << what;
        return count_ <= 8;
    }
    int Count() const { return count_; }

private:
    int count_ = 0;
};

// Checks Cross of one pair against the oracle, and the pair the other way
// round (circles only): the same points, sigma turned.
template <class Second>
void CheckPair(const Circle& first, const Second& second, Failures& failures, int* two = nullptr) {
    // CrossingFaults compares the library's answer with the oracle's and describes what differs;
    // an empty string means agreement. The count behind `two` is taken from the library's status
    // and lets a caller check that its generator really produced crossings.
    const Crossings got = Cross(first, second);
    const OracleCrossing want = OracleCross(first, second);
    const std::string faults = CrossingFaults(got, want);
    if (!faults.empty()) failures.Report(Describe(first) + " " + Describe(second) + ": " + faults);
    if (two && got.status == CrossingStatus::Two) ++*two;
    // Only a pair of circles can be given the other way round, so for a line this block is not
    // compiled at all.
    if constexpr (std::is_same<Second, Circle>::value) {
        const Crossings swapped = Cross(second, first);
        if (swapped.status != got.status) {
            failures.Report(Describe(second) + " " + Describe(first) + ": status differs from the other order");
            return;
        }
        // If the first order was already wrong, comparing it with the other order would only
        // report the same trouble twice. Past this line the library's points agree with the
        // oracle's, so want.count is a valid bound for both answers.
        if (!faults.empty()) return;
        for (int i = 0; i < want.count; ++i) {
            // sigma tells on which side of the directed line from the first centre to the second a
            // point lies. Swapping the circles reverses that direction, so sigma changes sign,
            // while the order of the points by x and then y stays as it was. The points are
            // compared by exact value, because the two orders need not hold the same integers.
            if (swapped.points[i].sigma != -got.points[i].sigma ||
                SignOfPointDifference(swapped.points[i], got.points[i]) != 0)
                failures.Report(Describe(second) + " " + Describe(first) + ": points[" + std::to_string(i) +
                                "] differs from the other order's, or its sigma is not turned");
        }
    }
}

// ---------------------------------------------------------------------------
// The formulas.

TEST(CrossingFormulas, IntegerCirclesAndLinesAgreeWithTheOracle) {
    // 11 and 12 stand on either side of the size up to which the double records are exact, 26 and
    // 32 on either side of the size up to which squared radii are, and 53 is the largest size
    // whose integers are exact doubles.
    for (int k : {3, 10, 11, 12, 16, 24, 26, 32, 53}) {
        SCOPED_TRACE("k = " + std::to_string(k));
        // A seed of its own for each k keeps the cases of one size the same when another size is
        // added or removed.
        Random r(0x5eed0000u + static_cast<unsigned>(k));
        Failures failures;
        int twoCircles = 0, twoLines = 0;
        for (int i = 0; i < 600; ++i) {
            const auto pair = IntegerCircles(r, k);
            CheckPair(pair.first, pair.second, failures, &twoCircles);
        }
        for (int i = 0; i < 600; ++i) {
            const auto pair = IntegerCircleAndLine(r, k);
            CheckPair(pair.first, pair.second, failures, &twoLines);
        }
        EXPECT_EQ(failures.Count(), 0);
        // The generators mostly give two points.
        EXPECT_GT(twoCircles, 480);
        // Nine in ten draws aim at two crossings, so 480 of 600 leaves room for rounding. The
        // bound guards the test itself: with a generator that mostly missed, the loop above could
        // pass without checking many coordinates.
        EXPECT_GT(twoLines, 480);
    }
}

TEST(CrossingFormulas, DoublesWithSpreadExponentsAgreeWithTheOracle) {
    Random r(0xd0b1e5u);
    Failures failures;
    int twoCircles = 0, twoLines = 0;
    for (int i = 0; i < 1500; ++i) {
        const auto pair = SpreadCircles(r);
        CheckPair(pair.first, pair.second, failures, &twoCircles);
    }
    for (int i = 0; i < 1500; ++i) {
        const auto pair = SpreadCircleAndLine(r);
        CheckPair(pair.first, pair.second, failures, &twoLines);
    }
    EXPECT_EQ(failures.Count(), 0);
    // The same guard as for the integers: four fifths of the 1500 pairs must really cross in two
    // points.
    EXPECT_GT(twoCircles, 1200);
    EXPECT_GT(twoLines, 1200);
}

TEST(CrossingFormulas, ToDecimalWritesTheIntegers) {
    Random r(0xdec);
    for (int k : {3, 16, 53}) {
        for (int i = 0; i < 20; ++i) {
            const auto pair = IntegerCircles(r, k);
            const Crossings got = Cross(pair.first, pair.second);
            for (int j = 0; j < ZELExpCascade::PointCount(got.status); ++j)
                for (const ExactInteger* v : {&got.points[j].x.a, &got.points[j].x.b, &got.points[j].x.c,
                                              &got.points[j].y.a, &got.points[j].y.b, &got.points[j].y.c})
                    EXPECT_EQ(ZELExpCascade::ToDecimal(*v), DecimalOf(*v));
        }
    }
    // Limbs are given lowest first. The first two, {0, 1}, make 2^64 = 18446744073709551616; all
    // three make 2^191 + 2^64, a number with a zero limb at the bottom and its top bit set.
    const std::uint64_t limbs[] = {0, 1, 0x8000000000000000u};
    EXPECT_EQ(ZELExpCascade::ToDecimal(ExactInteger(true, limbs, 2)), "-18446744073709551616");
    EXPECT_EQ(ZELExpCascade::ToDecimal(ExactInteger(false, limbs, 3)), DecimalOf(ExactInteger(false, limbs, 3)));
    // A size of 0 means the value zero whatever the limbs hold, and zero is written without a sign
    // even when the negative flag was passed.
    EXPECT_EQ(ZELExpCascade::ToDecimal(ExactInteger(true, limbs, 0)), "0");
    EXPECT_EQ(ZELExpCascade::ToDecimal(ExactInteger{}), "0");
}

// The checks above can fail: each way of spoiling a correct answer is caught.
TEST(CrossingFormulas, TheOracleCatchesSpoiledAnswers) {
    using Spoil = void (*)(Crossings&);
    // Each entry damages one property of a correct answer and leaves the rest as it was where it
    // can, so a check that CrossingFaults lost would show up here under the name of that property.
    // The entries index both points, so they need an answer with two of them.
    const std::vector<std::pair<const char*, Spoil>> spoils = {
        {"flag", [](Crossings& c) { c.points[0].x.lowerRoot = !c.points[0].x.lowerRoot; }},
        {"exponent", [](Crossings& c) { ++c.points[0].y.exponent; }},
        {"common factor 2", [](Crossings& c) {
             // Doubles the three integers and lowers the exponent by one, so the coefficients
             // stand for the same values as before. What breaks is the rule that the integers
             // share no factor 2, and this must be noticed even though the number itself is still
             // right.
             Coordinate& x = c.points[1].x;
             // Shifts a multi-limb integer left by one bit. The extra limb takes the bit that may
             // leave the top one.
             const auto twice = [](const ExactInteger& v) {
                 const std::uint64_t* l = v.Limbs();
                 std::vector<std::uint64_t> out(v.Size() + 1, 0);
                 for (std::size_t i = 0; i < v.Size(); ++i) {
                     // The slot already holds the bit carried out of the limb below, so the
                     // shifted limb is merged with |= and not assigned. A single limb
                     // 0x8000000000000001 becomes 2 in the first slot and 1 in the second.
                     out[i] |= l[i] << 1;
                     out[i + 1] = l[i] >> 63;
                 }
                 // Drops the spare limb when nothing was carried into it, so that the integer has
                 // no leading zero limb and differs from a proper one by its factor 2 alone.
                 if (!out.empty() && out.back() == 0) out.pop_back();
                 return ExactInteger(v.IsNegative(), out.data(), out.size());
             };
             x.a = twice(x.a), x.b = twice(x.b), x.c = twice(x.c);
             --x.exponent;
         }},
        {"nearest off by an ulp", [](Crossings& c) { c.points[0].x.nearest = std::nextafter(c.points[0].x.nearest, kInf); }},
        {"enclosure collapsed", [](Crossings& c) { c.points[1].y.lo = c.points[1].y.hi = c.points[1].y.nearest; }},
        {"enclosure too low", [](Crossings& c) { c.points[1].y.hi = c.points[1].y.lo; c.points[1].y.lo = std::nextafter(c.points[1].y.lo, -kInf); }},
        {"record rounded the other way", [](Crossings& c) { c.points[0].x.record.c = std::nextafter(c.points[0].x.record.c, kInf); }},
        {"fitsDouble", [](Crossings& c) { c.points[0].y.fitsDouble = !c.points[0].y.fitsDouble; }},
        {"points swapped", [](Crossings& c) { std::swap(c.points[0], c.points[1]); }},
        {"sigma", [](Crossings& c) { c.points[0].sigma = -c.points[0].sigma; c.points[1].sigma = -c.points[1].sigma; }},
        {"status", [](Crossings& c) { c.status = CrossingStatus::Tangent; }},
        {"form", [](Crossings& c) { c.points[0].x.form = CoordinateForm::Rational; }},
        {"point of another crossing", [](Crossings& c) { c.points[1] = Cross(Circle{0, 0, 2}, Circle{1, 1, 3}).points[1]; }},
    };
    // Irrational points with inexact records.
    const Circle first{1000003, -77, 400000000001.0}, second{-5, 400000, 300000000007.0};
    const Crossings good = Cross(first, second);
    const OracleCrossing want = OracleCross(first, second);
    ASSERT_EQ(good.status, CrossingStatus::Two);
    ASSERT_EQ(CrossingFaults(good, want), "");
    ASSERT_EQ(good.points[0].x.form, CoordinateForm::Quadratic);
    ASSERT_EQ(good.points[0].y.form, CoordinateForm::Quadratic);
    for (const auto& spoil : spoils) {
        // Every spoil starts from a fresh copy, so that one kind of damage cannot be caught on
        // account of an earlier one.
        Crossings bad = good;
        spoil.second(bad);
        EXPECT_NE(CrossingFaults(bad, want), "") << spoil.first;
    }
}

// ---------------------------------------------------------------------------
// Degenerate inputs.

struct Expected {
    // Compared with == against the library's doubles, so a table may list a point only where both
    // of its coordinates are exactly doubles.
    double x, y;
};

template <class Second>
struct Case {
    const char* name;
    Circle first;
    Second second;
    CrossingStatus status;
    // An empty list with status Two or Tangent means that the table does not spell the points out;
    // they are still checked in full against the oracle.
    std::vector<Expected> points;  // exact doubles where the points are such, in order
};

template <class Second>
void CheckCase(const Case<Second>& c) {
    SCOPED_TRACE(std::string(c.name) + ": " + Describe(c.first) + " " + Describe(c.second));
    const Crossings got = Cross(c.first, c.second);
    const OracleCrossing want = OracleCross(c.first, c.second);
    // The oracle is held against the table first, and a mismatch ends the case. A mistake in a
    // table row is thereby told apart from a mistake in the library.
    ASSERT_EQ(want.status, c.status) << "the table disagrees with the oracle";
    // The names are compared instead of the enumerators so that a failure prints readable words.
    EXPECT_EQ(CrossingStatusName(got.status), std::string(CrossingStatusName(c.status)));
    EXPECT_EQ(CrossingFaults(got, want), "");
    // With a status other than the expected one the answer may have fewer points than the table
    // lists, so none of them is read.
    for (std::size_t i = 0; i < c.points.size() && got.status == c.status; ++i) {
        const CrossingPoint& p = got.points[i];
        // For a coordinate that is exactly a double the enclosure has to shrink to that one value:
        // lo, hi and nearest all equal it. An enclosure one ulp wide around the right value would
        // fail here. Since 0.0 == -0.0, the sign of a zero is not tested.
        EXPECT_TRUE(p.x.lo == c.points[i].x && p.x.hi == c.points[i].x && p.x.nearest == c.points[i].x)
            << "points[" << i << "].x";
        EXPECT_TRUE(p.y.lo == c.points[i].y && p.y.hi == c.points[i].y && p.y.nearest == c.points[i].y)
            << "points[" << i << "].y";
    }
}

TEST(CrossingDegenerate, CirclePairs) {
    // A radius of 2^500 has a square of 2^1000, which is still a double, but products of four such
    // lengths reach about 2^2000, far beyond the largest double near 2^1024. The rows marked huge
    // therefore need coefficients that no double could hold.
    const double m = 0x1p500;
    // The third number of a circle is its squared radius. In the first row the centres are 10
    // apart and both radii are 5, so the circles touch halfway at (3, 4). In the second the
    // distance 5 is the difference of the radii 10 and 5, and they touch at (6, 8). Where two
    // points are listed they are in order of x and then y: (3, -4) comes before (3, 4).
    const std::vector<Case<Circle>> cases = {
        {"external tangency", {0, 0, 25}, {6, 8, 25}, CrossingStatus::Tangent, {{3, 4}}},
        {"internal tangency", {0, 0, 100}, {3, 4, 25}, CrossingStatus::Tangent, {{6, 8}}},
        {"internal tangency, smaller first", {3, 4, 25}, {0, 0, 100}, CrossingStatus::Tangent, {{6, 8}}},
        {"apart", {0, 0, 1}, {5, 0, 1}, CrossingStatus::None, {}},
        {"nested", {0, 0, 100}, {1, 1, 1}, CrossingStatus::None, {}},
        {"concentric", {2, 3, 4}, {2, 3, 9}, CrossingStatus::Concentric, {}},
        {"identical", {2, 3, 4}, {2, 3, 4}, CrossingStatus::Identical, {}},
        {"identical, signed zeros", {0.0, -0.0, 4}, {-0.0, 0.0, 4}, CrossingStatus::Identical, {}},
        {"identical point circles", {1, 1, 0}, {1, 1, 0}, CrossingStatus::Identical, {}},
        {"centres on a horizontal", {0, 0, 25}, {6, 0, 25}, CrossingStatus::Two, {{3, -4}, {3, 4}}},
        {"centres on a vertical", {0, 0, 25}, {0, 6, 25}, CrossingStatus::Two, {{-4, 3}, {4, 3}}},
        {"centres on a vertical, reversed", {0, 6, 25}, {0, 0, 25}, CrossingStatus::Two, {{-4, 3}, {4, 3}}},
        {"lattice points", {0, 0, 25}, {7, 1, 25}, CrossingStatus::Two, {{3, 4}, {4, -3}}},
        {"irrational points", {0, 0, 2}, {1, 1, 3}, CrossingStatus::Two, {}},
        {"point circle on a circle", {0, 0, 0}, {3, 4, 25}, CrossingStatus::Tangent, {{0, 0}}},
        {"circle through a point circle", {3, 4, 25}, {0, 0, 0}, CrossingStatus::Tangent, {{0, 0}}},
        {"minus zero squared radius", {0, 0, -0.0}, {3, 4, 25}, CrossingStatus::Tangent, {{0, 0}}},
        {"point circles apart", {0, 0, 0}, {1, 0, 0}, CrossingStatus::None, {}},
        {"point circle off a circle", {0, 0, 0}, {3, 4, 24}, CrossingStatus::None, {}},
        {"signed zero centre", {-0.0, 0.0, 25}, {6, 8, 25}, CrossingStatus::Tangent, {{3, 4}}},
        {"subnormal centres", {kTiny, 0, 1}, {-kTiny, 0, 1}, CrossingStatus::Two, {}},  // y = -+sqrt(1 - 2^-2148)
        {"subnormal centres, both axes", {kTiny, -kTiny, 1}, {-kTiny, 3 * kTiny, 1}, CrossingStatus::Two, {}},
        {"subnormal squared radii", {0, 0, kTiny}, {0x1p-537, 0, kTiny}, CrossingStatus::Two, {}},
        {"subnormal squared radii, tilted", {0, 0, 4 * kTiny}, {0x1p-537, 0x1p-537, 4 * kTiny}, CrossingStatus::Two, {}},
        {"large and tiny", {0, 0, 0x1p100}, {0x1p50, 0x1p-60, 0x1p-100}, CrossingStatus::Two, {}},
        {"huge", {m, m, 0x1p1000}, {-m, m, 0x1p1000}, CrossingStatus::Tangent, {{0, m}}},
        {"huge, crossing", {m, m, 0x1p1001}, {-m, 0x1.8p500, 0x1p1001}, CrossingStatus::Two, {}},
        {"near the top of the doubles", {DBL_MAX, 0, 0x1p1000}, {DBL_MAX, 0x1p500, 0x1p1000}, CrossingStatus::Two, {}},
        {"far from the origin, small", {0x1p40, 0, 1}, {0x1p40 + 2, 0x1p-20, 1 + 0x1p-30}, CrossingStatus::Two, {}},
    };
    for (const auto& c : cases) CheckCase(c);
}

TEST(CrossingDegenerate, CircleAndLine) {
    // A line holds p, q and t of p*x + q*y + t = 0, so {1, 0, -3} is x = 3. The oblique {1, -7,
    // 25} meets the circle at (-4, 3), as -4 - 21 + 25 = 0, and at (3, 4), as 3 - 28 + 25 = 0. The
    // line {3, 4, 5} touches the unit circle at (-3/5, -4/5), which is why its row lists no
    // doubles. Scaled normals must give the same points as the plain ones.
    const std::vector<Case<Line>> cases = {
        {"vertical line x = 3", {0, 0, 25}, {1, 0, -3}, CrossingStatus::Two, {{3, -4}, {3, 4}}},
        {"vertical line, scaled normal", {0, 0, 25}, {-2, 0, 6}, CrossingStatus::Two, {{3, -4}, {3, 4}}},
        {"horizontal line y = 3", {0, 0, 25}, {0, 1, -3}, CrossingStatus::Two, {{-4, 3}, {4, 3}}},
        {"tangent line y = 5", {0, 0, 25}, {0, 1, -5}, CrossingStatus::Tangent, {{0, 5}}},
        {"tangent line x = -5", {0, 0, 25}, {1, 0, 5}, CrossingStatus::Tangent, {{-5, 0}}},
        {"missing line y = 6", {0, 0, 25}, {0, 1, -6}, CrossingStatus::None, {}},
        {"through the centre", {0, 0, 25}, {1, -1, 0}, CrossingStatus::Two, {}},
        {"through the centre, horizontal", {3, 5, 2}, {0, 1, -5}, CrossingStatus::Two, {}},
        {"oblique through lattice points", {0, 0, 25}, {1, -7, 25}, CrossingStatus::Two, {{-4, 3}, {3, 4}}},
        {"tangent at a point that is no double", {0, 0, 1}, {3, 4, 5}, CrossingStatus::Tangent, {}},
        {"point circle on the line", {1, 2, 0}, {1, 1, -3}, CrossingStatus::Tangent, {{1, 2}}},
        {"point circle off the line", {1, 2, 0}, {1, 1, -4}, CrossingStatus::None, {}},
        {"subnormal normal", {0, 0, 25}, {kTiny, 0, -3 * kTiny}, CrossingStatus::Two, {{3, -4}, {3, 4}}},
        {"subnormal normal, oblique", {0, 0, 25}, {kTiny, -7 * kTiny, 25 * kTiny}, CrossingStatus::Two, {{-4, 3}, {3, 4}}},
        {"huge normal", {0, 0, 25}, {0x1p900, 0, -3 * 0x1p900}, CrossingStatus::Two, {{3, -4}, {3, 4}}},
        {"signed zeros", {-0.0, -0.0, 25}, {-0.0, 1, -0.0}, CrossingStatus::Two, {{-5, 0}, {5, 0}}},
    };
    for (const auto& c : cases) CheckCase(c);
}

// One ulp of one input either side of a tangency: two points or none, decided
// exactly.
TEST(CrossingDegenerate, OneUlpFromATangency) {
    // The direction is along the number line and not by magnitude: up(-5) is the neighbour closer
    // to zero, so as t of the line y = 5 it moves the line into the circle. At 25 one step is
    // 2^-48.
    const auto up = [](double v) { return std::nextafter(v, kInf); };
    const auto down = [](double v) { return std::nextafter(v, -kInf); };
    // The rows follow from comparing the distance with the sum or difference of the radii. In the
    // external rows the distance is 10 = 5 + 5, so a larger radius or closer centres give two
    // points. In the internal rows it is 5 = 10 - 5, and a larger inner radius or centres further
    // apart let the inner circle poke out. A point circle has no inside, so moving the other
    // circle past it in either direction gives no point.
    const std::vector<Case<Circle>> circles = {
        {"external, larger second radius", {0, 0, 25}, {6, 8, up(25)}, CrossingStatus::Two, {}},
        {"external, smaller second radius", {0, 0, 25}, {6, 8, down(25)}, CrossingStatus::None, {}},
        {"external, larger first radius", {0, 0, up(25)}, {6, 8, 25}, CrossingStatus::Two, {}},
        {"external, centres closer", {0, 0, 25}, {down(6), 8, 25}, CrossingStatus::Two, {}},
        {"external, centres apart", {0, 0, 25}, {6, up(8), 25}, CrossingStatus::None, {}},
        {"internal, larger inner radius", {0, 0, 100}, {3, 4, up(25)}, CrossingStatus::Two, {}},
        {"internal, smaller inner radius", {0, 0, 100}, {3, 4, down(25)}, CrossingStatus::None, {}},
        {"internal, larger outer radius", {0, 0, up(100)}, {3, 4, 25}, CrossingStatus::None, {}},
        {"internal, smaller outer radius", {0, 0, down(100)}, {3, 4, 25}, CrossingStatus::Two, {}},
        {"internal, centres apart", {0, 0, 100}, {up(3), 4, 25}, CrossingStatus::Two, {}},
        {"internal, centres closer", {0, 0, 100}, {3, down(4), 25}, CrossingStatus::None, {}},
        {"point circle, one ulp outside", {0, 0, 0}, {3, 4, down(25)}, CrossingStatus::None, {}},
        {"point circle, one ulp inside", {0, 0, 0}, {3, 4, up(25)}, CrossingStatus::None, {}},
        {"tiny circle centred on a circle", {0, 0, kTiny}, {3, 4, 25}, CrossingStatus::Two, {}},
    };
    for (const auto& c : circles) CheckCase(c);
    // The line {3, 4, 5} lies at distance 5 / sqrt(3^2 + 4^2) = 1 from the origin. A larger q
    // shortens that distance below the radius and gives two points; a smaller q lengthens it and
    // gives none.
    const std::vector<Case<Line>> lines = {
        {"line y = 5 moved in", {0, 0, 25}, {0, 1, up(-5)}, CrossingStatus::Two, {}},
        {"line y = 5 moved out", {0, 0, 25}, {0, 1, down(-5)}, CrossingStatus::None, {}},
        {"circle grown by an ulp", {0, 0, up(25)}, {0, 1, -5}, CrossingStatus::Two, {}},
        {"circle shrunk by an ulp", {0, 0, down(25)}, {0, 1, -5}, CrossingStatus::None, {}},
        {"oblique tangent tilted", {0, 0, 1}, {3, up(4), 5}, CrossingStatus::Two, {}},
        {"oblique tangent tilted back", {0, 0, 1}, {3, down(4), 5}, CrossingStatus::None, {}},
    };
    for (const auto& c : lines) CheckCase(c);
}

TEST(CrossingDegenerate, NonFiniteInputInEveryField) {
    for (double bad : {kNaN, kInf, -kInf}) {
        // The six numbers are the three fields of the first shape followed by the three of the
        // second. They are reset for each field, and without the bad value both pairs are proper
        // crossings, so the status can come only from the one field that was replaced. Field 2
        // with -infinity also shows that non-finite input is reported ahead of a negative squared
        // radius.
        for (int field = 0; field < 6; ++field) {
            double v[6] = {0, 0, 25, 6, 8, 25};
            v[field] = bad;
            const Crossings circles = Cross(Circle{v[0], v[1], v[2]}, Circle{v[3], v[4], v[5]});
            EXPECT_EQ(circles.status, CrossingStatus::NotFinite) << "circles, field " << field << " = " << bad;
            double w[6] = {0, 0, 25, 1, 0, -3};
            w[field] = bad;
            const Crossings line = Cross(Circle{w[0], w[1], w[2]}, Line{w[3], w[4], w[5]});
            EXPECT_EQ(line.status, CrossingStatus::NotFinite) << "line, field " << field << " = " << bad;
            EXPECT_EQ(CrossInDoubles(Circle{v[0], v[1], v[2]}, Circle{v[3], v[4], v[5]}).status,
                      CrossingStatus::NotFinite);
            EXPECT_EQ(CrossInDoubles(Circle{w[0], w[1], w[2]}, Line{w[3], w[4], w[5]}).status,
                      CrossingStatus::NotFinite);
        }
    }
}

TEST(CrossingDegenerate, BadInput) {
    // Bad input takes precedence over what the centres would say: the third pair is equal in every
    // field and the fourth shares its centre, yet neither is reported as Identical or Concentric.
    // A squared radius of -2^-1074 is already negative, while the table of circle pairs accepts
    // -0.0 as a point circle.
    const std::vector<std::pair<Circle, Circle>> circles = {
        {{0, 0, -1}, {1, 1, 1}},
        {{0, 0, 1}, {1, 1, -kTiny}},
        {{0, 0, -DBL_MAX}, {0, 0, -DBL_MAX}},
        {{0, 0, -1}, {0, 0, 4}},
    };
    for (const auto& c : circles) {
        EXPECT_EQ(Cross(c.first, c.second).status, CrossingStatus::BadInput) << Describe(c.first) << " " << Describe(c.second);
        EXPECT_EQ(CrossInDoubles(c.first, c.second).status, CrossingStatus::BadInput);
    }
    // A line without a normal is rejected whatever its t is, and a negative zero in p or q counts
    // as zero. The last row has a proper line and fails because of its circle.
    const std::vector<std::pair<Circle, Line>> lines = {
        {{0, 0, 25}, {0, 0, 1}},
        {{0, 0, 25}, {-0.0, 0.0, 0}},
        {{0, 0, 25}, {0, -0.0, -3}},
        {{0, 0, -25}, {1, 0, -3}},
    };
    for (const auto& c : lines) {
        EXPECT_EQ(Cross(c.first, c.second).status, CrossingStatus::BadInput) << Describe(c.first) << " " << Describe(c.second);
        EXPECT_EQ(CrossInDoubles(c.first, c.second).status, CrossingStatus::BadInput);
    }
}

// ---------------------------------------------------------------------------
// The exactness boundary.

// Up to 11 bits every record is exact, that of a rational coordinate (2A,
// B, 0) too, and CrossInDoubles gives what Cross gives.
TEST(CrossingExactness, UpToElevenBitsEveryRecordIsExact) {
    Failures failures;
    int rationalNotDouble = 0;
    for (int k = 1; k <= 11; ++k) {
        Random r(0xe1ac7u + static_cast<unsigned>(k));
        for (int i = 0; i < 300; ++i) {
            const auto circles = IntegerCircles(r, k);
            const auto line = IntegerCircleAndLine(r, k);
            // Index 0 is the pair of circles and index 1 the circle with the line, here and in
            // `what`, and the choice of the call to CrossInDoubles below follows the same index.
            const Crossings got[2] = {Cross(circles.first, circles.second), Cross(line.first, line.second)};
            const std::string what[2] = {Describe(circles.first) + " " + Describe(circles.second),
                                         Describe(line.first) + " " + Describe(line.second)};
            for (int j = 0; j < 2; ++j) {
                for (int n = 0; n < ZELExpCascade::PointCount(got[j].status); ++n)
                    for (const Coordinate* c : {&got[j].points[n].x, &got[j].points[n].y}) {
                        if (!c->fitsDouble)
                            failures.Report(what[j] + ": a coordinate of points[" + std::to_string(n) + "] does not fit");
                        // Counts rational coordinates such as 3/5, whose enclosure is wider than
                        // one double although their record consists of small integers. Without
                        // some of them the claim about rational records would go untested, so the
                        // end of the test requires at least one.
                        if (c->form == CoordinateForm::Rational && c->lo != c->hi) ++rationalNotDouble;
                    }
                // An exception is caught pair by pair and reported as a failure, so that one pair
                // that throws does not end the loop for the rest.
                try {
                    const Crossings inDoubles = j == 0 ? CrossInDoubles(circles.first, circles.second)
                                                       : CrossInDoubles(line.first, line.second);
                    if (!SameCrossings(got[j], inDoubles)) failures.Report(what[j] + ": CrossInDoubles differs from Cross");
                } catch (const ZELExpCascade::InexactCrossing& e) {
                    failures.Report(what[j] + ": CrossInDoubles threw " + e.what());
                }
            }
        }
    }
    EXPECT_EQ(failures.Count(), 0);
    EXPECT_GT(rationalNotDouble, 0) << "no tangency or axis-parallel pair at a point that is no double";
}

// What the first coefficient that is no double needs, per coordinate: the
// significant bits of every such coefficient.
std::vector<int> MissingBits(const OracleCoordinate& c) {
    // Gathers the size of each coefficient that a double cannot hold, not just the first one. An
    // empty result means that the coordinate's record is exact.
    std::vector<int> bits;
    if (c.form == CoordinateForm::Rational) {
        // The record (2A, B, 0) of B/A in lowest terms.
        Rational A, B;
        // A record (a, b, c) stands for the roots of a*x^2 - 2*b*x + c. With (2A, B, 0) these are
        // B/A and 0, so 3/5 becomes (10, 3, 0), where 10*x^2 - 6*x = 0 has the roots 0 and 3/5.
        // Numerator and denominator are read from a reduced GMP rational, which is what makes A
        // and B the smallest integers possible.
        mpq_set_z(A.get(), mpq_denref(c.value.p.get()));
        mpq_set_z(B.get(), mpq_numref(c.value.p.get()));
        for (const Rational& v : {A * Rational(2.0), B})
            if (!IsDouble(v)) bits.push_back(SignificantBits(v));
        return bits;
    }
    for (const Rational* v : {&c.a, &c.b, &c.c})
        if (!IsDouble(*v)) bits.push_back(SignificantBits(*v));
    return bits;
}

TEST(CrossingExactness, CrossInDoublesThrowsBeyondDoubles) {
    Random r(0xbeef16);
    int thrown = 0;
    // The last coefficient is a product of four lengths, so it gains about four bits for each bit
    // of k and usually passes 53 bits at these sizes. A pair can still be lucky and fit.
    for (int k : {16, 24, 32}) {
        for (int i = 0; i < 20; ++i) {
            const auto pair = IntegerCircles(r, k);
            const OracleCrossing want = OracleCross(pair.first, pair.second);
            // The bit counts of all coordinates of both points are pooled, because the test does
            // not prescribe which coefficient the library meets first. The message has to name one
            // of them.
            std::vector<int> bits;
            for (int n = 0; n < want.count; ++n)
                for (const OracleCoordinate* c : {&want.points[n].x, &want.points[n].y})
                    for (int b : MissingBits(*c)) bits.push_back(b);
            const std::string what = Describe(pair.first) + " " + Describe(pair.second);
            // No coefficient is too long, so the same call is required not to throw: an exception
            // here would be as wrong as a missing one below.
            if (bits.empty()) {
                EXPECT_NO_THROW(CrossInDoubles(pair.first, pair.second)) << what;
                continue;
            }
            try {
                CrossInDoubles(pair.first, pair.second);
                // Reached only if the call above returned normally.
                ADD_FAILURE() << what << ": no InexactCrossing";
            } catch (const std::domain_error& e) {
                ++thrown;
                // The handler catches the base class on purpose: it shows that callers can handle
                // the error as a std::domain_error, and the cast then checks that the object is
                // the specific type.
                EXPECT_NE(dynamic_cast<const ZELExpCascade::InexactCrossing*>(&e), nullptr) << what;
                const std::string message = e.what();
                bool namesBits = false;
                for (int b : bits) {
                    const std::string number = std::to_string(b);
                    // Looks for the count as a whole number. If a count were 54, a 154 or a 540 in
                    // the message must not match, so the characters on both sides may not be
                    // digits. Starting again at at + 1 finds later occurrences after a rejected
                    // one. The casts to unsigned char are needed because std::isdigit is undefined
                    // for negative values.
                    for (std::size_t at = message.find(number); at != std::string::npos; at = message.find(number, at + 1)) {
                        const bool before = at == 0 || !std::isdigit(static_cast<unsigned char>(message[at - 1]));
                        const std::size_t end = at + number.size();
                        const bool after = end == message.size() || !std::isdigit(static_cast<unsigned char>(message[end]));
                        namesBits = namesBits || (before && after);
                    }
                }
                EXPECT_TRUE(namesBits) << what << ": '" << message << "' names none of the bit counts";
                EXPECT_TRUE(message.find('x') != std::string::npos || message.find('y') != std::string::npos)
                    << "'" << message << "' names no coordinate";
                if (thrown == 1) std::cout << "InexactCrossing: " << message << "\n";
            }
        }
    }
    EXPECT_GT(thrown, 50);
    // A tangency at a point that is no double: its rational coordinates have
    // exact records all the same. The shared x = (9*2^50 + 1)/(3*2^51) of two
    // circles about the x-axis does not: 9*2^50 + 1 needs 54 bits.
    EXPECT_NO_THROW(CrossInDoubles(Circle{0, 0, 1}, Line{3, 4, 5}));
    EXPECT_NO_THROW(CrossInDoubles(Circle{0, 0, 25}, Line{0, 1, -5}));
    try {
        // 4 + 2^-50 is the next double above 4. With centres 3 apart on the x-axis the shared x is
        // (9 + s1 - s2) / 6 = (9 + 2^-50) / 6, which gives the fraction named above.
        CrossInDoubles(Circle{0, 0, 4 + 0x1p-50}, Circle{3, 0, 4});
        ADD_FAILURE() << "no InexactCrossing for a rational of 54 bits";
    } catch (const ZELExpCascade::InexactCrossing& e) {
        EXPECT_NE(std::string(e.what()).find("54"), std::string::npos) << e.what();
    }
}

// ---------------------------------------------------------------------------
// Order.

// A point of the library with the oracle's point of the same sigma.
struct Entry {
    // The two halves describe the same point: they have the same index in answers that
    // CrossingFaults found to agree. The order tests compare the library's verdict on `point` with
    // the exact one on `oracle`, and `origin` names the circles in a failure.
    CrossingPoint point;
    OraclePoint oracle;
    std::string origin;
};

// The points of one pair, where the library's answer agrees with the oracle
// (the formula tests report those that do not).
template <class Second>
void AddPoints(const Circle& first, const Second& second, std::vector<Entry>& out) {
    const Crossings got = Cross(first, second);
    const OracleCrossing want = OracleCross(first, second);
    // Dropping a wrong answer keeps the order tests about order. It also ensures that both answers
    // have want.count points before they are indexed.
    if (!CrossingFaults(got, want).empty()) return;
    for (int i = 0; i < want.count; ++i)
        out.push_back(Entry{got.points[i], want.points[i], Describe(first) + " " + Describe(second) + " #" + std::to_string(i)});
}

// Pencils of circles through one lattice point h: members c_i with s_i =
// |h - c_i|^2, and the crossings of the first member with each other one.
struct Pencil {
    double hx, hy;
    std::vector<Circle> circles;
};

Pencil LatticePencil(Random& r, int k, int members) {
    // One bit less than k, so that the difference of two coordinates stays below 2^k. For k = 26
    // each square is then below 2^52 and their sum below 2^53, so the squared radius is exact and
    // the circle passes through h exactly. A rounded radius would turn the ties into near ties.
    const std::int64_t m = Limit(k - 1);
    Pencil pencil;
    pencil.hx = static_cast<double>(r.Between(-m, m));
    pencil.hy = static_cast<double>(r.Between(-m, m));
    while (static_cast<int>(pencil.circles.size()) < members) {
        const double cx = static_cast<double>(r.Between(-m, m)), cy = static_cast<double>(r.Between(-m, m));
        const double s = (cx - pencil.hx) * (cx - pencil.hx) + (cy - pencil.hy) * (cy - pencil.hy);
        // A centre at h itself would give a point circle, so it is drawn again.
        if (s == 0) continue;
        pencil.circles.push_back(Circle{cx, cy, s});
    }
    return pencil;
}

// The index of the point at h among a crossing's points, or -1.
int IndexOfPointAt(const Crossings& c, double hx, double hy) {
    // Compares exact values through the oracle's arithmetic and not the nearest doubles, so a
    // point that merely rounds to h is not taken for it.
    for (int i = 0; i < ZELExpCascade::PointCount(c.status); ++i)
        if (SignOfDifference(ValueOf(c.points[i].x), hx) == 0 && SignOfDifference(ValueOf(c.points[i].y), hy) == 0)
            return i;
    return -1;
}

std::vector<Entry> MixedPoints(std::uint64_t seed, int count) {
    Random r(seed);
    std::vector<Entry> points;
    // One step can add several points, so the result may hold a few more than count. Steps whose
    // answer disagrees with the oracle add nothing and the loop draws again.
    while (static_cast<int>(points.size()) < count) {
        switch (r.Between(0, 5)) {
            case 0: { const auto p = IntegerCircles(r, 16); AddPoints(p.first, p.second, points); break; }
            case 1: { const auto p = IntegerCircles(r, 26); AddPoints(p.first, p.second, points); break; }
            case 2: { const auto p = IntegerCircleAndLine(r, 16); AddPoints(p.first, p.second, points); break; }
            case 3: { const auto p = IntegerCircles(r, 8); AddPoints(p.first, p.second, points); break; }
            case 4: { const auto p = SpreadCircles(r); AddPoints(p.first, p.second, points); break; }
            default: {
                // Crossings of pencil members: many ties.
                const Pencil pencil = LatticePencil(r, 8, 4);
                // Three crossings share the first member of the pencil, and each of them has a
                // point at the pencil's common point, so a single step adds several equal points
                // with different origins.
                for (std::size_t j = 1; j < pencil.circles.size(); ++j) AddPoints(pencil.circles[0], pencil.circles[j], points);
                break;
            }
        }
    }
    return points;
}

const Coordinate& Pick(const Entry& e, bool y) { return y ? e.point.y : e.point.x; }
const RootValue& PickValue(const Entry& e, bool y) { return y ? e.oracle.y.value : e.oracle.x.value; }

// Every comparison of two entries against the oracle: Compare of each pair
// of coordinates (x with y too), CompareX and CompareXY, in both orders.
void CheckOrder(const Entry& u, const Entry& v, Failures& failures) {
    const std::string what = u.origin + " vs " + v.origin;
    // The four combinations compare x with x, x with y, y with x and y with y. The mixed ones
    // matter because Compare takes bare coordinates and must not rely on both being of the same
    // axis.
    for (int uy = 0; uy < 2; ++uy)
        for (int vy = 0; vy < 2; ++vy) {
            const int want = SignOfDifference(PickValue(u, uy), PickValue(v, vy));
            const Decision got = Compare(Pick(u, uy), Pick(v, vy));
            if (got.sign != want)
                failures.Report(what + ": Compare(" + (uy ? "y" : "x") + ", " + (vy ? "y" : "x") + ") = " +
                                std::to_string(got.sign) + ", expected " + std::to_string(want) + " (kind " +
                                ZELExpCascade::KindName(got.kind) + ")");
        }
    const int wantX = SignOfDifference(u.oracle.x.value, v.oracle.x.value);
    const int wantXY = SignOfPointDifference(u.oracle, v.oracle);
    // The reversed call has to give the opposite sign. This catches a comparison that is right in
    // one order only, which would break a sort.
    if (CompareX(u.point, v.point).sign != wantX || CompareX(v.point, u.point).sign != -wantX)
        failures.Report(what + ": CompareX, expected " + std::to_string(wantX));
    if (CompareXY(u.point, v.point).sign != wantXY || CompareXY(v.point, u.point).sign != -wantXY)
        failures.Report(what + ": CompareXY, expected " + std::to_string(wantXY));
}

TEST(CrossingOrder, RandomPairsAgreeWithTheOracle) {
    const std::vector<Entry> points = MixedPoints(0x0dde5, 300);
    Random r(0x9a125);
    Failures failures;
    for (int i = 0; i < 5000; ++i) {
        // The two indices are drawn independently, so an entry can meet itself; the expected
        // answer is then a tie like any other.
        const Entry& u = points[static_cast<std::size_t>(r.Between(0, static_cast<std::int64_t>(points.size()) - 1))];
        const Entry& v = points[static_cast<std::size_t>(r.Between(0, static_cast<std::int64_t>(points.size()) - 1))];
        CheckOrder(u, v, failures);
    }
    EXPECT_EQ(failures.Count(), 0);
}

// Neighbours in the order of their nearest doubles: the closest pairs of a
// sample, ties and near ties among them (pencils shifted by one unit).
TEST(CrossingOrder, SortedNeighboursAgreeWithTheOracle) {
    std::vector<Entry> points = MixedPoints(0x5011ed, 300);
    Random r(0x5b1f7);
    for (int n = 0; n < 6; ++n) {
        Pencil pencil = LatticePencil(r, 16, 5);
        for (std::size_t j = 1; j < pencil.circles.size(); ++j) {
            AddPoints(pencil.circles[0], pencil.circles[j], points);
            // Makes near ties next to the exact ones: first the squared radius grows by one, then
            // the same circle also moves by one unit in x. The points that were at h move a little
            // way off it, by amounts that differ from member to member.
            Circle moved = pencil.circles[j];
            moved.squaredRadius += 1;
            AddPoints(pencil.circles[0], moved, points);
            moved.x += 1;
            AddPoints(pencil.circles[0], moved, points);
        }
    }
    // Sorting by the rounded doubles is not the exact order and need not be. It brings close
    // points next to each other without using the comparisons under test, which then have to
    // decide the neighbours.
    std::sort(points.begin(), points.end(), [](const Entry& u, const Entry& v) {
        return u.point.x.nearest != v.point.x.nearest ? u.point.x.nearest < v.point.x.nearest
                                                      : u.point.y.nearest < v.point.y.nearest;
    });
    Failures failures;
    for (std::size_t i = 1; i < points.size(); ++i) CheckOrder(points[i - 1], points[i], failures);
    EXPECT_EQ(failures.Count(), 0);
}

// Circles through one lattice point h: the crossing of the first member with
// each other one has a point at h, held by records with other coefficients
// each time.
TEST(CrossingOrder, PencilsThroughALatticePointTie) {
    for (int k : {16, 26}) {
        SCOPED_TRACE("k = " + std::to_string(k));
        Random r(0x7e7c11u + static_cast<unsigned>(k));
        Failures failures;
        int ties = 0;
        for (int n = 0; n < 12; ++n) {
            const Pencil pencil = LatticePencil(r, k, 6);
            // Splits the points of each crossing into the one at h and the other one. Points at h
            // must tie with each other, and they are then compared with the others, which lie
            // elsewhere on the first member.
            std::vector<Entry> atH, others;
            for (std::size_t j = 1; j < pencil.circles.size(); ++j) {
                const Crossings c = Cross(pencil.circles[0], pencil.circles[j]);
                const OracleCrossing o = OracleCross(pencil.circles[0], pencil.circles[j]);
                const std::string faults = CrossingFaults(c, o);
                if (!faults.empty()) {
                    failures.Report(Describe(pencil.circles[0]) + " " + Describe(pencil.circles[j]) + ": " + faults);
                    continue;
                }
                const int at = IndexOfPointAt(c, pencil.hx, pencil.hy);
                if (at < 0) {
                    failures.Report("no point at h in " + Describe(pencil.circles[0]) + " " + Describe(pencil.circles[j]));
                    continue;
                }
                const std::string origin = Describe(pencil.circles[0]) + " " + Describe(pencil.circles[j]);
                atH.push_back(Entry{c.points[at], o.points[at], origin + " at h"});
                // A tangency at h has no second point, so the slot 1 - at may be read only for
                // status Two.
                if (c.status == CrossingStatus::Two) others.push_back(Entry{c.points[1 - at], o.points[1 - at], origin});
            }
            for (std::size_t i = 0; i < atH.size(); ++i)
                for (std::size_t j = i + 1; j < atH.size(); ++j) {
                    ++ties;
                    // CompareXY alone could hide a wrong y if x were decided wrongly too, so the y
                    // coordinates are also compared by themselves.
                    if (CompareX(atH[i].point, atH[j].point).sign != 0 || CompareXY(atH[i].point, atH[j].point).sign != 0 ||
                        Compare(atH[i].point.y, atH[j].point.y).sign != 0)
                        failures.Report(atH[i].origin + " vs " + atH[j].origin + ": the points at h do not compare equal");
                    CheckOrder(atH[i], atH[j], failures);
                }
            for (const Entry& u : atH)
                for (const Entry& v : others) CheckOrder(u, v, failures);
        }
        // Six members give five crossings with the first one, hence 10 pairs of points at h.
        // Twelve pencils make 120 ties, and a few may be lost to reported failures.
        EXPECT_GT(ties, 100);
        EXPECT_EQ(failures.Count(), 0);
    }
}

// Circles through one point h far from the axes' scale in both directions:
// h = (odd * 2^e1, odd * 2^e2), e1 about 100 and e2 about -100, and members
// with centres h + (m * 2^e1, 0) or h + (0, n * 2^e2), whose squared radii
// are exact doubles. A pair of one of each kind crosses at h with integer
// records of several hundred bits (h is a double: its enclosures decide).
TEST(CrossingOrder, PencilsOfLongRecordsTie) {
    Random r(0x10e6);
    Failures failures;
    int ties = 0;
    for (int n = 0; n < 10; ++n) {
        const int e1 = static_cast<int>(r.Between(60, 150)), e2 = static_cast<int>(r.Between(-150, -60));
        // The factor is odd and at most 2^20 + 1, while u below is at most 25 bits times the same
        // power of two. Their sum needs no more than 26 bits and the square of u no more than 50,
        // so centre and squared radius are both exact.
        const double hx = std::ldexp(static_cast<double>(2 * r.Between(1, 1 << 19) + 1), e1);
        const double hy = std::ldexp(static_cast<double>(2 * r.Between(1, 1 << 19) + 1), e2);
        std::vector<Circle> across, along;
        for (int i = 0; i < 3; ++i) {
            const double u = std::ldexp(static_cast<double>(r.Between(1, (1 << 25) - 1) * (r.Coin() ? 1 : -1)), e1);
            const double v = std::ldexp(static_cast<double>(r.Between(1, (1 << 25) - 1) * (r.Coin() ? 1 : -1)), e2);
            // A centre beside h makes the circle's tangent at h vertical, and a centre above or
            // below h makes it horizontal. A circle of each kind thus crosses the other at a right
            // angle at h, so there is a second point as well. The integers get long because
            // coordinates scaled by 2^e1 and by 2^e2 meet in one polynomial.
            across.push_back(Circle{hx + u, hy, u * u});
            along.push_back(Circle{hx, hy + v, v * v});
        }
        std::vector<Entry> atH;
        for (const Circle& c1 : across)
            for (const Circle& c2 : along) {
                const Crossings c = Cross(c1, c2);
                const OracleCrossing o = OracleCross(c1, c2);
                const std::string what = Describe(c1) + " " + Describe(c2);
                const std::string faults = CrossingFaults(c, o);
                if (!faults.empty()) {
                    failures.Report(what + ": " + faults);
                    continue;
                }
                const int at = IndexOfPointAt(c, hx, hy);
                if (at < 0) {
                    failures.Report(what + ": no point at h");
                    continue;
                }
                atH.push_back(Entry{c.points[at], o.points[at], what + " at h"});
                // The second points go into the same list, so not all of its pairs are ties. That
                // is why the loop below counts ties by asking the oracle.
                if (c.status == CrossingStatus::Two) atH.push_back(Entry{c.points[1 - at], o.points[1 - at], what});
            }
        for (std::size_t i = 0; i < atH.size(); ++i)
            for (std::size_t j = i + 1; j < atH.size(); ++j) {
                if (SignOfDifference(atH[i].oracle.x.value, atH[j].oracle.x.value) == 0) ++ties;
                CheckOrder(atH[i], atH[j], failures);
            }
    }
    EXPECT_GT(ties, 100);
    EXPECT_EQ(failures.Count(), 0);
}

// A double with its significand cut to `bits` bits.
double Shortened(double v, int bits) {
    // Zero has no exponent: std::ilogb(0) returns a special value that the scaling below could not
    // use.
    if (v == 0) return v;
    const int e = std::ilogb(v);
    // Scales the value to an integer of `bits` bits, rounds it, and scales back. With 11 and 3
    // bits, e is 3, the scaled value is 5.5, the default rounding takes it to the even 6, and the
    // result is 12.
    return std::ldexp(std::nearbyint(std::ldexp(v, bits - 1 - e)), e - bits + 1);
}

// A line and the same line with its coefficients times 3 cross a circle at
// the same two points, held by integers that differ by a factor 9: no
// shared integers, so the ties reach the exact signs, and with inputs that
// span 250 bits or more the records are longer than the stack's buffers.
TEST(CrossingOrder, ScaledLinesTieAtIrrationalPoints) {
    Random r(0x5ca1e);
    Failures failures;
    int ties = 0, exact = 0, fixedWidth = 0;
    for (int n = 0; n < 60; ++n) {
        const bool longRecords = n % 2 == 0;
        // The x scale is large and the y scale small in every second round, so that a record has
        // to span both. In the other rounds both exponents are 0 and the records stay short, which
        // lets the test see both ways of deciding a tie.
        const int e1 = longRecords ? static_cast<int>(r.Between(120, 250)) : 0;
        const int e2 = longRecords ? static_cast<int>(r.Between(-250, -120)) : 0;
        const double xc = std::ldexp(static_cast<double>(r.Between(-(1 << 20), 1 << 20)), e1);
        const double yc = std::ldexp(static_cast<double>(r.Between(-(1 << 20), 1 << 20)), e2);
        const double radius = std::ldexp(static_cast<double>(r.Between(1 << 10, 1 << 20)), e1);
        const Circle circle{xc, yc, radius * radius};
        // Through a point inside the circle.
        const double px = xc + std::ldexp(static_cast<double>(r.Between(-(1 << 9), 1 << 9)), e1);
        const double py = yc + std::ldexp(static_cast<double>(r.Between(-(1 << 20), 1 << 20)), e2);
        // Short coefficients are what makes the tripled line the same line. Three times a number
        // of 20 bits needs at most 22, and three times t with its 50 bits at most 52, so the
        // products below are exact. If one of them rounded, the two lines would differ slightly
        // and the ties would be gone.
        const double p = Shortened(r.Spread(-10, 10), 20), q = Shortened(r.Spread(-10, 10), 20);
        const Line line{p, q, Shortened(-(p * px + q * py), 50)};
        const Line tripled{3 * line.p, 3 * line.q, 3 * line.t};
        // The polynomials are quadratic in the line's coefficients, hence the factor 9 between the
        // integers. Taking out common factors of 2 cannot remove it, as 9 is odd, so equality has
        // to come from the arithmetic and not from matching limbs.
        const Crossings u = Cross(circle, line), v = Cross(circle, tripled);
        const OracleCrossing ou = OracleCross(circle, line), ov = OracleCross(circle, tripled);
        const std::string what = Describe(circle) + " " + Describe(line);
        if (!CrossingFaults(u, ou).empty() || !CrossingFaults(v, ov).empty()) {
            failures.Report(what + ": " + CrossingFaults(u, ou) + " / " + CrossingFaults(v, ov));
            continue;
        }
        // A line that misses or touches the circle has no pair of irrational points to compare, so
        // the round is skipped.
        if (u.status != CrossingStatus::Two) continue;
        for (int i = 0; i < 2; ++i) {
            ++ties;
            const Decision x = CompareX(u.points[i], v.points[i]);
            const Decision xy = CompareXY(u.points[i], v.points[i]);
            if (x.sign != 0 || xy.sign != 0 || CompareXY(v.points[i], u.points[i]).sign != 0)
                failures.Report(what + ": points[" + std::to_string(i) + "] of the tripled line differ");
            // The kind of the decision tells which stage settled it. Both counts must end above
            // zero, so the test fails if a change in the sizes stops one of the two stages from
            // being reached.
            if (x.kind == Kind::Exact) ++exact;
            if (x.kind == Kind::FixedWidth) ++fixedWidth;
            // The opposite point of the tripled line is passed here, so that unequal points with
            // unrelated integers are compared as well.
            CheckOrder(Entry{u.points[i], ou.points[i], what}, Entry{v.points[1 - i], ov.points[1 - i], what + " x3"},
                       failures);
        }
    }
    std::cout << "ties: " << ties << ", decided on the stack: " << fixedWidth << ", beyond it: " << exact << "\n";
    EXPECT_GT(ties, 80);
    EXPECT_GT(exact, 0) << "no tie reached records beyond the stack's buffers";
    EXPECT_GT(fixedWidth, 0);
    EXPECT_EQ(failures.Count(), 0);
}

// Circles of one pencil through two irrational points: c3 = l*c1 + (1-l)*c2
// with the squared radius that keeps both points (2*E1 - E2 of the circles'
// equations for l = 2). Every pair of members crosses at the same two points.
TEST(CrossingOrder, PencilsThroughTwoIrrationalPointsTie) {
    Random r(0x1bba7);
    Failures failures;
    int ties = 0;
    for (int k : {10, 16, 24}) {  // the pencil's squared radii below in 64 bits
        for (int n = 0; n < 40; ++n) {
            const auto pair = IntegerCircles(r, k);
            if (OracleCross(pair.first, pair.second).status != CrossingStatus::Two) continue;
            std::vector<Circle> members = {pair.first, pair.second};
            const auto c1 = pair.first, c2 = pair.second;
            // l = 2 and l = 3 reach beyond the first circle and l = -1 beyond the second, so the
            // new centres lie on the line of the two centres but outside the segment between them.
            for (std::int64_t l : {2, -1, 3}) {
                const std::int64_t x3 = l * static_cast<std::int64_t>(c1.x) + (1 - l) * static_cast<std::int64_t>(c2.x);
                const std::int64_t y3 = l * static_cast<std::int64_t>(c1.y) + (1 - l) * static_cast<std::int64_t>(c2.y);
                // Below 2^24 every term fits 64 bits.
                const auto power = [](std::int64_t x, std::int64_t y, double s) {
                    return x * x + y * y - static_cast<std::int64_t>(s);
                };
                const std::int64_t p1 = power(static_cast<std::int64_t>(c1.x), static_cast<std::int64_t>(c1.y), c1.squaredRadius);
                const std::int64_t p2 = power(static_cast<std::int64_t>(c2.x), static_cast<std::int64_t>(c2.y), c2.squaredRadius);
                // The weights l and 1 - l add up to 1, so the combined equation is again that of a
                // circle, with constant term l*p1 + (1 - l)*p2. For (0, 0, 25) and (6, 0, 25) with
                // l = 2 the centre is (-6, 0), the constants are -25 and 11, and s3 = 36 + 50 + 11
                // = 97. The shared point (3, 4) lies on it: 81 + 16 = 97.
                const std::int64_t s3 = x3 * x3 + y3 * y3 - l * p1 - (1 - l) * p2;
                // From 2^53 on the conversion to double could round, and a rounded circle would no
                // longer pass through the two points.
                if (s3 <= 0 || s3 >= (std::int64_t(1) << 53)) continue;
                members.push_back(Circle{static_cast<double>(x3), static_cast<double>(y3), static_cast<double>(s3)});
            }
            std::vector<Crossings> crossings;
            std::vector<std::string> names;
            for (std::size_t i = 0; i < members.size(); ++i)
                for (std::size_t j = i + 1; j < members.size(); ++j) {
                    crossings.push_back(Cross(members[i], members[j]));
                    names.push_back(Describe(members[i]) + " " + Describe(members[j]));
                    const std::string faults = CrossingFaults(crossings.back(), OracleCross(members[i], members[j]));
                    if (!faults.empty()) failures.Report(names.back() + ": " + faults);
                }
            for (std::size_t i = 1; i < crossings.size(); ++i)
                for (int p = 0; p < 2; ++p) {
                    ++ties;
                    // The points of a crossing are in order, so the same index means the same
                    // place in all of these crossings, whichever two members produced them.
                    const CrossingPoint& u = crossings[0].points[p];
                    const CrossingPoint& v = crossings[i].points[p];
                    if (CompareX(u, v).sign != 0 || CompareXY(u, v).sign != 0 || Compare(u.y, v.y).sign != 0 ||
                        CompareXY(v, u).sign != 0)
                        failures.Report(names[0] + " vs " + names[i] + ": points[" + std::to_string(p) + "] differ");
                    // points[0] precedes points[1] within a crossing, and that must hold across
                    // crossings too: the first point is below the other crossing's second, and the
                    // second above its first.
                    if (CompareXY(u, crossings[i].points[1 - p]).sign != (p == 0 ? -1 : 1))
                        failures.Report(names[0] + " vs " + names[i] + ": the other point is not ordered");
                }
        }
    }
    EXPECT_GT(ties, 200);
    EXPECT_EQ(failures.Count(), 0);
}

// A circle crossed by two circles mirrored about its horizontal axis: the
// mirrored points share x and differ in y.
TEST(CrossingOrder, MirrorPointsTieInXOnly) {
    Random r(0x3122);
    Failures failures;
    int mirrored = 0;
    for (int k : {12, 16, 26}) {
        // One bit less than k, so that the sums xc + a and yc + b stay below 2^k.
        const std::int64_t m = Limit(k - 1);
        for (int n = 0; n < 40; ++n) {
            const double xc = static_cast<double>(r.Between(-m, m)), yc = static_cast<double>(r.Between(-m, m));
            const double a = static_cast<double>(r.Between(-m, m)), b = static_cast<double>(r.Between(1, m));
            const double r0 = static_cast<double>(r.Between(1, m)), r1 = static_cast<double>(r.Between(1, m));
            // Reflection in the line y = yc maps the base circle onto itself and the upper circle
            // onto the lower one. So each crossing with the upper circle has a partner of the same
            // x and opposite height. Since b is at least 1, the two circles differ.
            const Circle base{xc, yc, r0 * r0}, upper{xc + a, yc + b, r1 * r1}, lower{xc + a, yc - b, r1 * r1};
            const Crossings u = Cross(base, upper), l = Cross(base, lower);
            if (u.status != CrossingStatus::Two || l.status != CrossingStatus::Two) continue;
            const OracleCrossing ou = OracleCross(base, upper), ol = OracleCross(base, lower);
            if (!CrossingFaults(u, ou).empty() || !CrossingFaults(l, ol).empty()) {
                failures.Report(Describe(base) + " " + Describe(upper) + "/" + Describe(lower) + ": wrong crossings");
                continue;
            }
            // The test does not assume which indices are partners; it tries all four combinations
            // and lets the oracle say where the x coordinates are equal.
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) {
                    const Entry eu{u.points[i], ou.points[i], Describe(base) + " " + Describe(upper)};
                    const Entry el{l.points[j], ol.points[j], Describe(base) + " " + Describe(lower)};
                    if (SignOfDifference(eu.oracle.x.value, el.oracle.x.value) == 0) {
                        ++mirrored;
                        if (CompareX(eu.point, el.point).sign != 0) failures.Report(eu.origin + ": mirror x differs");
                    }
                    CheckOrder(eu, el, failures);
                }
        }
    }
    EXPECT_GT(mirrored, 30);
    EXPECT_EQ(failures.Count(), 0);
}

// The two points of a crossing hold conjugate roots of one polynomial, linked
// by their equal integers, through copies too; some are closer than an ulp.
TEST(CrossingOrder, ConjugatesCompareByTheirFlags) {
    std::vector<std::pair<Circle, Circle>> pairs = {
        {{0, 0, 25}, {7, 1, 25}},
        {{0, 0, 2}, {1, 1, 3}},
        // Far from the origin and nearly tangent: the two x are within an ulp.
        {{0x1p40, 0, 1}, {0x1p40 + 2, 0x1p-20, 1 + 0x1p-30}},
        {{0x1p40, 0x1p40, 1}, {0x1p40 + 2, 0x1p40 + 0x1p-12, 1 + 0x1p-20}},
        {{-0x1p45, 3, 4}, {-0x1p45 + 3, 3 + 0x1p-25, 1 + 0x1p-50}},
    };
    Random r(0xc0ff);
    // Alternates between coordinates of 40 and of 16 bits, so the conjugate shortcut is tried with
    // long integers and with shorter ones.
    for (int i = 0; i < 40; ++i) pairs.push_back(IntegerCircles(r, i % 2 ? 16 : 40));
    Failures failures;
    int closeX = 0;
    for (const auto& pair : pairs) {
        const Crossings original = Cross(pair.first, pair.second);
        const OracleCrossing want = OracleCross(pair.first, pair.second);
        const std::string what = Describe(pair.first) + " " + Describe(pair.second);
        if (!CrossingFaults(original, want).empty()) {
            failures.Report(what + ": " + CrossingFaults(original, want));
            continue;
        }
        if (original.status != CrossingStatus::Two) continue;
        const Crossings copy = original;
        // Copies the points into other storage and reverses them, so moved[1] is the original
        // points[0]. The comparison may therefore depend neither on the address of a point nor on
        // its place in an array.
        std::vector<CrossingPoint> moved(original.points, original.points + 2);
        std::reverse(moved.begin(), moved.end());
        const int wantX = SignOfDifference(want.points[0].x.value, want.points[1].x.value);
        const int wantY = SignOfDifference(want.points[0].y.value, want.points[1].y.value);
        // Overlapping enclosures cannot separate the two x coordinates, so the answer has to come
        // from the conjugates' flags. The three pairs far from the origin are there to produce
        // this.
        if (original.points[0].x.hi >= original.points[1].x.lo) ++closeX;
        // In each view the first pointer is points[0] or a copy of it, and the second is points[1]
        // or a copy. That is why one expected sign serves them all and CompareXY must give -1
        // throughout.
        const std::pair<const CrossingPoint*, const CrossingPoint*> views[] = {
            {&original.points[0], &original.points[1]}, {&copy.points[0], &original.points[1]},
            {&original.points[0], &copy.points[1]}, {&moved[1], &moved[0]}, {&moved[1], &copy.points[1]}};
        for (const auto& v : views) {
            if (Compare(v.first->x, v.second->x).sign != wantX || Compare(v.second->x, v.first->x).sign != -wantX)
                failures.Report(what + ": x of the conjugates, expected " + std::to_string(wantX));
            if (Compare(v.first->y, v.second->y).sign != wantY || Compare(v.second->y, v.first->y).sign != -wantY)
                failures.Report(what + ": y of the conjugates, expected " + std::to_string(wantY));
            if (CompareXY(*v.first, *v.second).sign != -1) failures.Report(what + ": CompareXY of the conjugates");
        }
        // A point against its own copy.
        if (CompareXY(copy.points[0], original.points[0]).sign != 0 || Compare(copy.points[1].x, original.points[1].x).sign != 0)
            failures.Report(what + ": a point against its copy");
    }
    EXPECT_GE(closeX, 3) << "the near-tangent cases no longer overlap";
    EXPECT_EQ(failures.Count(), 0);
}

TEST(CrossingOrder, OrderOfPointsAndSortPointsAreStableSorts) {
    std::vector<Entry> entries = MixedPoints(0x50e7, 120);
    Random r(0x50e8);
    const Pencil pencil = LatticePencil(r, 16, 6);
    for (std::size_t j = 1; j < pencil.circles.size(); ++j) AddPoints(pencil.circles[0], pencil.circles[j], entries);
    // Copies of some points: equal points with equal records.
    for (int i = 0; i < 20; ++i) entries.push_back(entries[static_cast<std::size_t>(r.Between(0, 100))]);
    // A shuffle from the back, each entry swapped with one at or before its place. It uses Random
    // and not std::shuffle, whose result may differ between standard libraries, and it separates
    // the copies from their originals.
    for (std::size_t i = entries.size(); i > 1; --i) std::swap(entries[i - 1], entries[static_cast<std::size_t>(r.Between(0, static_cast<std::int64_t>(i) - 1))]);

    std::vector<std::size_t> expected(entries.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    // The oracle's order with ties left in input order. It is the single permutation that a stable
    // sort may give, so the test can compare indices and need not work out which points are equal.
    std::stable_sort(expected.begin(), expected.end(), [&](std::size_t u, std::size_t v) {
        return SignOfPointDifference(entries[u].oracle, entries[v].oracle) < 0;
    });
    std::vector<CrossingPoint> points;
    for (const Entry& e : entries) points.push_back(e.point);
    // The filler is far larger than the number of points, so a slot that OrderOfPoints left
    // unwritten shows up as an impossible index.
    std::vector<std::size_t> order(points.size(), 12345);
    ZELExpCascade::OrderOfPoints(points.data(), points.size(), order.data());
    EXPECT_EQ(order, expected);
    ZELExpCascade::SortPoints(points.data(), points.size());
    // Compares the stored records and not just the values. Equal points from different crossings
    // hold different integers, so a sort that exchanged them would be noticed here although the
    // sequence of values were right.
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(SameRecords(points[i], entries[expected[i]].point)) << "sorted point " << i;
    // Nothing to sort.
    ZELExpCascade::OrderOfPoints(nullptr, 0, nullptr);
    // With a count of zero the pointers must not be read, so null is a legal argument.
    ZELExpCascade::SortPoints(nullptr, 0);
}

TEST(CrossingOrder, ExtremeXAndCompareXWithExtreme) {
    Random r(0xe7e);
    Failures failures;
    // The fixed circles include a point circle, whose leftmost and rightmost x coincide, one whose
    // squared radius is the smallest subnormal, and one with a small radius far from the origin.
    std::vector<Circle> circles = {{0, 0, 25}, {3, 5, 2}, {3, 7, 2}, {0.5, -1, 0}, {-7, 2, 0x1p-1074}, {0x1p40, 1, 3}};
    for (int i = 0; i < 40; ++i) {
        const auto p = IntegerCircles(r, i % 3 == 0 ? 8 : i % 3 == 1 ? 26 : 53);
        circles.push_back(p.first);
        circles.push_back(SpreadCircles(r).second);
    }
    for (const Circle& c : circles)
        for (bool rightmost : {false, true}) {
            const std::string faults = CoordinateFaults(ZELExpCascade::ExtremeX(c, rightmost), OracleExtremeX(c, rightmost));
            if (!faults.empty()) failures.Report(Describe(c) + (rightmost ? " rightmost: " : " leftmost: ") + faults);
        }
    const std::vector<Entry> points = MixedPoints(0xe7f, 150);
    for (int i = 0; i < 600; ++i) {
        const Entry& e = points[static_cast<std::size_t>(r.Between(0, static_cast<std::int64_t>(points.size()) - 1))];
        const Circle& c = circles[static_cast<std::size_t>(r.Between(0, static_cast<std::int64_t>(circles.size()) - 1))];
        const bool rightmost = r.Coin();
        // The expected sign comes from the exact values. Only x takes part: where the point and
        // the extreme lie in y has no influence.
        const int want = SignOfDifference(e.oracle.x.value, OracleExtremeX(c, rightmost).value);
        if (ZELExpCascade::CompareXWithExtreme(e.point, c, rightmost).sign != want)
            failures.Report(e.origin + " vs " + Describe(c) + (rightmost ? " rightmost" : " leftmost"));
    }
    // Ties: points where a circle has its leftmost or rightmost point.
    struct Tie {
        Circle first, second;
        Circle extreme;
        bool rightmost;
        int index;  // of the point at the extreme
    };
    // The first pair meets at (-5, 0), as 0^2 + 4^2 = 16 on the second circle. That is where the
    // first circle has its leftmost point. The third row reaches the same x as -3 - 2 and the
    // fourth as -7 + 2, from circles that need not pass through the crossing point itself.
    const std::vector<Tie> ties = {
        {{0, 0, 25}, {-5, 4, 16}, {0, 0, 25}, false, 0},   // (-5, 0)
        {{0, 0, 25}, {5, 4, 16}, {0, 0, 25}, true, 1},     // (5, 0)
        {{0, 0, 25}, {-5, 4, 16}, {-3, 0, 4}, false, 0},   // (-5, 0) on another circle
        {{0, 0, 25}, {-5, 4, 16}, {-7, 9, 4}, true, 0},    // (-5, 0) at the right of (-7, 9, 4)
    };
    for (const Tie& t : ties) {
        const Crossings c = Cross(t.first, t.second);
        ASSERT_EQ(c.status, CrossingStatus::Two);
        EXPECT_EQ(ZELExpCascade::CompareXWithExtreme(c.points[t.index], t.extreme, t.rightmost).sign, 0)
            << Describe(t.first) << " " << Describe(t.second) << " vs " << Describe(t.extreme);
        // The other point of the crossing does not tie, and its sign is taken from the oracle. A
        // comparison that always answered 0 would fail here.
        EXPECT_EQ(ZELExpCascade::CompareXWithExtreme(c.points[1 - t.index], t.extreme, t.rightmost).sign,
                  SignOfDifference(ValueOf(c.points[1 - t.index].x), OracleExtremeX(t.extreme, t.rightmost).value));
    }
    // Irrational ties: 3 -+ sqrt(2), from a horizontal line through the centre
    // and from the extremes of another circle.
    const Crossings line = Cross(Circle{3, 5, 2}, Line{0, 1, -5});
    ASSERT_EQ(line.status, CrossingStatus::Two);
    EXPECT_EQ(ZELExpCascade::CompareXWithExtreme(line.points[0], Circle{3, 7, 2}, false).sign, 0);
    EXPECT_EQ(ZELExpCascade::CompareXWithExtreme(line.points[1], Circle{3, 7, 2}, true).sign, 0);
    EXPECT_EQ(ZELExpCascade::CompareXWithExtreme(line.points[0], Circle{3, 7, 2}, true).sign, -1);
    // The line -3*y + 15 = 0 is again y = 5, but its integers carry a different factor from those
    // of the extreme. The circle's centre at y = -70 shows once more that y has no part in the
    // result.
    const Crossings scaled = Cross(Circle{3, 5, 2}, Line{0, -3, 15});
    EXPECT_EQ(ZELExpCascade::CompareXWithExtreme(scaled.points[0], Circle{3, -70, 2}, false).sign, 0);
    EXPECT_EQ(Compare(ZELExpCascade::ExtremeX(Circle{3, 5, 2}, true), ZELExpCascade::ExtremeX(Circle{3, -1, 2}, true)).sign, 0);
    // Errors.
    EXPECT_THROW(ZELExpCascade::ExtremeX(Circle{0, 0, -1}, false), std::invalid_argument);
    // The smallest negative squared radius is refused like any other. ExtremeX has no status to
    // return, so it reports by exception what Cross reports as BadInput.
    EXPECT_THROW(ZELExpCascade::ExtremeX(Circle{0, 0, -kTiny}, true), std::invalid_argument);
    EXPECT_EQ(failures.Count(), 0);
}

// Every comparison with an extreme of a circle that holds a NaN or an
// infinity answers unknown.
void CheckUnknownExtremes(const Circle& bad) {
    // A proper crossing serves as the other operand, so an unknown answer can come only from the
    // bad circle.
    const Crossings line = Cross(Circle{3, 5, 2}, Line{0, 1, -5});
    ASSERT_EQ(line.status, CrossingStatus::Two);
    for (bool rightmost : {false, true}) {
        // ExtremeX itself must not throw here, unlike for a negative squared radius: it returns a
        // coordinate that makes later comparisons answer unknown with the kind NotFinite.
        const Coordinate x = ZELExpCascade::ExtremeX(bad, rightmost);
        const Decision d = Compare(x, ZELExpCascade::ExtremeX(Circle{0, 0, 1}, false));
        EXPECT_EQ(d.sign, ZELExpSignUnknown) << Describe(bad);
        EXPECT_EQ(d.kind, Kind::NotFinite) << Describe(bad);
        EXPECT_EQ(ZELExpCascade::CompareXWithExtreme(line.points[0], bad, rightmost).sign, ZELExpSignUnknown)
            << Describe(bad);
    }
}

TEST(CrossingOrder, ExtremeXOfANonFiniteCircleComparesUnknown) {
    for (const Circle& bad : {Circle{kNaN, 0, 1}, Circle{0, 0, kInf}, Circle{-kInf, 0, 1}, Circle{0, 0, kNaN}})
        CheckUnknownExtremes(bad);
}

// The same with the NaN or the infinity in y, which the extremes' x does not
// read: such a circle holds no number either, as Cross has it.
TEST(CrossingOrder, ExtremeXOfACircleWithANonFiniteYComparesUnknown) {
    for (const Circle& bad : {Circle{0, kInf, 1}, Circle{0, -kInf, 1}, Circle{0, kNaN, 1}}) CheckUnknownExtremes(bad);
}

// The sign of y1 - y2 just right of a crossing, from the arcs' exact heights
// at a rational x a little to the right of the point, before any other
// crossing of the two arcs and before either circle ends.
TEST(CrossingOrder, CompareYToRightAgreesWithTheArcsToTheRight) {
    Random r(0x41647);
    Failures failures;
    int checked = 0;
    for (int k : {8, 16, 26}) {
        for (int n = 0; n < 80; ++n) {
            const auto pair = IntegerCircles(r, k);
            const Crossings c = Cross(pair.first, pair.second);
            const OracleCrossing o = OracleCross(pair.first, pair.second);
            if (c.status != CrossingStatus::Two || !CrossingFaults(c, o).empty()) continue;
            const Circle circles[2] = {pair.first, pair.second};
            for (int i = 0; i < 2; ++i) {
                const CrossingPoint& p = c.points[i];
                int u[2];
                // +1 when the point lies on the upper arc of circle j, -1 when it lies on the
                // lower one. At 0 the point is level with the centre, where the two arcs of that
                // circle meet and its tangent is vertical.
                for (int j = 0; j < 2; ++j) u[j] = SignOfDifference(o.points[i].y.value, circles[j].y);
                if (u[0] == 0 || u[1] == 0) continue;  // the point is an extreme of a circle
                // x just right of the point: the enclosure's upper end, or the
                // next double above an exact x.
                const double right = p.x.lo == p.x.hi ? std::nextafter(p.x.hi, kInf) : p.x.hi;
                const RootValue atRight = DoubleValue(right);
                const RootValue& other = o.points[1 - i].x.value;
                // If the other crossing lies between the point and the test position, or at it,
                // the arcs may have changed places again by then, and their heights there would
                // say nothing about the immediate right of the point.
                if (SignOfDifference(other, o.points[i].x.value) > 0 && SignOfDifference(other, atRight) <= 0) continue;
                bool inside = true;
                Rational radicand[2];
                for (int j = 0; j < 2; ++j) {
                    // The circle must reach beyond the test position. This also makes the radicand
                    // below positive, so its root exists.
                    if (SignOfDifference(OracleExtremeX(circles[j], true).value, atRight) <= 0) inside = false;
                    const Rational dx = Rational(right) - Rational(circles[j].x);
                    radicand[j] = Rational(circles[j].squaredRadius) - dx * dx;
                }
                if (!inside) continue;
                // y1 - y2 = (yc1 - yc2) + u1*sqrt(R1) - u2*sqrt(R2).
                RootValue y1, y2;
                // A RootValue stands for p + q * sqrt(d), so each height is the centre's y plus or
                // minus the root of the radicand, held without rounding.
                y1.p = Rational(circles[0].y), y1.q = Rational(static_cast<double>(u[0])), y1.d = radicand[0];
                y2.p = Rational(circles[1].y), y2.q = Rational(static_cast<double>(u[1])), y2.d = radicand[1];
                const int want = SignOfDifference(y1, y2);
                ++checked;
                const Decision got = ZELExpCascade::CompareYToRight(p, u[0] > 0, u[1] > 0);
                // Checks the library and, independently of it, the rule that the sign is -sigma *
                // u1 * u2. For (0, 0, 25) and (6, 0, 25) at (3, 4), sigma and both u are +1, so
                // the rule gives -1. To the right of x = 3 the first upper arc indeed falls while
                // the second still rises.
                if (got.sign != want || want != -p.sigma * u[0] * u[1])
                    failures.Report(Describe(pair.first) + " " + Describe(pair.second) + " point " + std::to_string(i) +
                                    ": CompareYToRight = " + std::to_string(got.sign) + ", arcs say " + std::to_string(want));
            }
        }
    }
    EXPECT_GT(checked, 300);
    EXPECT_EQ(failures.Count(), 0);
    const Crossings tangent = Cross(Circle{0, 0, 25}, Circle{6, 8, 25});
    ASSERT_EQ(tangent.status, CrossingStatus::Tangent);
    // At a tangency the circles touch without changing sides, so sigma cannot give the order and
    // the call is refused.
    EXPECT_THROW(ZELExpCascade::CompareYToRight(tangent.points[0], true, false), std::invalid_argument);
}

// The points that a crossing does not have hold no number.
TEST(CrossingOrder, PointsACrossingDoesNotHaveThrow) {
    const Crossings two = Cross(Circle{0, 0, 25}, Circle{7, 1, 25});
    ASSERT_EQ(two.status, CrossingStatus::Two);
    const CrossingPoint& good = two.points[0];
    const std::vector<std::pair<std::string, Crossings>> crossings = {
        {"none", Cross(Circle{0, 0, 1}, Circle{5, 0, 1})},
        {"tangent", Cross(Circle{0, 0, 25}, Circle{6, 8, 25})},
        {"concentric", Cross(Circle{0, 0, 1}, Circle{0, 0, 4})},
        {"identical", Cross(Circle{0, 0, 1}, Circle{0, 0, 1})},
        {"bad input", Cross(Circle{0, 0, -1}, Circle{0, 0, 1})},
        {"line, none", Cross(Circle{0, 0, 25}, Line{0, 1, -6})},
    };
    for (const auto& named : crossings) {
        // Starts at the first slot without a point: both slots for statuses that have none, and
        // points[1] alone for the tangency.
        for (int i = ZELExpCascade::PointCount(named.second.status); i < 2; ++i) {
            SCOPED_TRACE(named.first + ", points[" + std::to_string(i) + "]");
            const CrossingPoint& missing = named.second.points[i];
            EXPECT_THROW(CompareX(missing, good), std::invalid_argument);
            EXPECT_THROW(CompareX(good, missing), std::invalid_argument);
            EXPECT_THROW(CompareXY(good, missing), std::invalid_argument);
            EXPECT_THROW(Compare(missing.y, good.y), std::invalid_argument);
            EXPECT_THROW(Compare(good.x, missing.x), std::invalid_argument);
            EXPECT_THROW(ZELExpCascade::CompareXWithExtreme(missing, Circle{0, 0, 1}, false), std::invalid_argument);
            // The missing point sits between two proper ones, so the sorting functions have to
            // notice it inside the array. SortPoints works in place and gets its own array below.
            const CrossingPoint some[3] = {good, missing, two.points[1]};
            std::size_t order[3];
            EXPECT_THROW(ZELExpCascade::OrderOfPoints(some, 3, order), std::invalid_argument);
            CrossingPoint sortable[3] = {good, missing, two.points[1]};
            EXPECT_THROW(ZELExpCascade::SortPoints(sortable, 3), std::invalid_argument);
        }
    }
    EXPECT_THROW(CompareXY(CrossingPoint{}, good), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// Why the coordinates hold integers: the records computed in doubles round
// the coefficients, and then the points of a lattice pencil, which are all
// the same point, compare unequal. The exact coordinates keep every tie (as
// rationals: b^2 - a*c is a square at a lattice point).
TEST(CrossingRegression, RoundedDoubleRecordsBreakTiesThatExactCoordinatesKeep) {
    Random r(0x7135);
    int ties = 0, brokenByDoubles = 0, brokenExactly = 0;
    for (int n = 0; n < 30; ++n) {
        const Pencil pencil = LatticePencil(r, 16, 5);
        const Circle& c1 = pencil.circles[0];
        std::vector<CrossingPoint> atH;
        std::vector<ZELExpCascade::Quadratic> naive;
        for (std::size_t j = 1; j < pencil.circles.size(); ++j) {
            const Circle& c2 = pencil.circles[j];
            const Crossings c = Cross(c1, c2);
            const int at = IndexOfPointAt(c, pencil.hx, pencil.hy);
            ASSERT_GE(at, 0) << Describe(c1) << " " << Describe(c2);
            // Both vectors are filled after this test, so atH[i] and naive[i] describe the same
            // crossing. The pair loop below relies on that.
            if (c2.y == c1.y) continue;  // dy = 0: no x-record to round
            atH.push_back(c.points[at]);
            // The x-record of the same point, its coefficients rounded at every
            // operation as a double implementation computes them.
            const double dx = c2.x - c1.x, dy = c2.y - c1.y;
            // For (0, 0, 25) and (7, 1, 25): d2 = 50, rho = 25, a = 50, b = 175 and cc = 625 - 25
            // = 600. Then b^2 - a*cc = 625, and the roots (175 -+ 25) / 50 are 3 and 4, the x of
            // the points (3, 4) and (4, -3). Here everything is exact; with the 16-bit pencils cc
            // can need more than 53 bits and is rounded.
            const double d2 = dx * dx + dy * dy, rho = (d2 + c1.squaredRadius - c2.squaredRadius) / 2;
            const double a = d2, b = c1.x * d2 + rho * dx;
            const double cc = d2 * c1.x * c1.x + 2 * rho * dx * c1.x + rho * rho - c1.squaredRadius * dy * dy;
            // The point's x is b/a minus a term with the sign of sigma * dy, so a positive product
            // selects the lower root. In the example above (3, 4) has sigma +1 and dy = 1, which
            // picks 3.
            naive.push_back(ZELExpCascade::Quadratic{a, b, cc, c.points[at].sigma * dy > 0, nullptr});
        }
        for (std::size_t i = 0; i < atH.size(); ++i)
            for (std::size_t j = i + 1; j < atH.size(); ++j) {
                ++ties;
                if (CompareX(atH[i], atH[j]).sign != 0) ++brokenExactly;
                if (Compare(naive[i], naive[j]).sign != 0) ++brokenByDoubles;
            }
    }
    std::cout << "lattice-pencil ties: " << ties << ", broken by records rounded in doubles: " << brokenByDoubles
              << ", by the exact coordinates: " << brokenExactly << "\n";
    EXPECT_GT(ties, 100);
    // Shows that the ties drawn here are hard enough: at least a tenth must be lost with rounded
    // records. If none were, the zero expected of the exact coordinates would prove little.
    EXPECT_GT(brokenByDoubles, ties / 10);
    EXPECT_EQ(brokenExactly, 0);
}

}  // namespace
