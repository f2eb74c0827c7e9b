// The crossing points of two circles, or of a circle and a line
// (ZELExpCrossings.h).
//
// Input: a control byte (bit 0: a circle and a line rather than two
// circles), then six values (FuzzInput.h): x, y, squaredRadius of the first
// circle, and the second circle's x, y, squaredRadius or the line's p, q, t.
// The values may be any bit pattern, or copies of earlier ones, a few ulps
// off, negated, scaled: equal radii, equal centres, signed zeros and near
// tangencies come often.
//
// Checks, without the oracle:
//   - the status: NotFinite exactly for a NaN or an infinity, BadInput for a
//     negative squared radius or p = q = 0, Concentric or Identical exactly
//     for circles about one centre;
//   - PointCount points, each coordinate holding a number (A > 0, C = 0 in
//     the rational form), lo <= nearest <= hi and nearest == lo where lo ==
//     hi, the record's flag the coordinate's; sigma +1 and -1 for two points,
//     0 and rational coordinates for a tangency;
//   - the order: CompareXY(points[0], points[1]) = -1, the reverse +1, each
//     point equal to itself and to a copy; where both x are quadratic they
//     are the two roots of one polynomial (equal integers, flags apart);
//   - each point lies between the extremes of each circle (CompareXWithExtreme);
//   - the circles given the other way round: the same points, sigma turned;
//     CompareYToRight = -sigma*u1*u2, and it throws for a tangency;
//   - CrossInDoubles gives Cross's answer, or throws InexactCrossing exactly
//     where a coordinate does not fit;
// and on finite input, against the GMP oracle of tests/support/CrossingOracle.h:
// every field of the answer (CrossingFaults).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <ZELExpCascade.h>
#include <ZELExpCrossings.h>

#include "CrossingOracle.h"
#include "FuzzChecks.h"
#include "FuzzInput.h"

namespace {

using namespace zelexp_fuzz;
namespace zc = ZELExpCascade;
namespace crossing = zelexp_test::crossing;

std::uint64_t KeyOf(double v) { return zc::detail::KeyOf(v); }

// Field by field; the doubles by their bits' order (NaN excluded by then).
bool SameCoordinate(const zc::Coordinate& u, const zc::Coordinate& v) {
    return u.form == v.form && u.lowerRoot == v.lowerRoot && u.fitsDouble == v.fitsDouble && u.exponent == v.exponent &&
           u.a == v.a && u.b == v.b && u.c == v.c && KeyOf(u.lo) == KeyOf(v.lo) && KeyOf(u.hi) == KeyOf(v.hi) &&
           KeyOf(u.nearest) == KeyOf(v.nearest);
}

bool SameCrossings(const zc::Crossings& u, const zc::Crossings& v) {
    if (u.status != v.status) return false;
    for (int i = 0; i < zc::PointCount(u.status); ++i)
        if (u.points[i].sigma != v.points[i].sigma || !SameCoordinate(u.points[i].x, v.points[i].x) ||
            !SameCoordinate(u.points[i].y, v.points[i].y))
            return false;
    return true;
}

class Checker {
public:
    explicit Checker(std::string operands) : operands_(std::move(operands)) {}
    void Require(bool ok, const std::string& what) const {
        if (!ok) Fail(what, operands_);
    }

private:
    std::string operands_;
};

void CheckCoordinate(const zc::Coordinate& c, const std::string& name, const Checker& check) {
    check.Require(c.a.Sign() > 0, name + ": A <= 0");
    check.Require(c.form != zc::CoordinateForm::Rational || c.c.Sign() == 0, name + ": a rational form with C != 0");
    check.Require(!std::isnan(c.lo) && !std::isnan(c.hi) && !std::isnan(c.nearest), name + ": a NaN bound");
    check.Require(c.lo <= c.nearest && c.nearest <= c.hi, name + ": nearest outside [lo, hi]");
    check.Require(c.lo != c.hi || c.nearest == c.lo, name + ": an exact enclosure but another nearest");
    check.Require(std::isfinite(c.nearest), name + ": nearest is not finite");
    if (c.form == zc::CoordinateForm::Quadratic)
        check.Require(c.record.lowerRoot == c.lowerRoot && c.record.conjugate == nullptr, name + ": the record's flag or link");
}

// The checks that need no oracle, for either kind of second operand.
template <class Second>
void CheckAnswer(const zc::Circle& first, const Second& second, const zc::Crossings& got, bool finite, bool bad,
                 const Checker& check) {
    check.Require(finite || got.status == zc::CrossingStatus::NotFinite, "a non-finite input without NotFinite");
    if (!finite) return;
    check.Require(bad == (got.status == zc::CrossingStatus::BadInput), "BadInput where it does not belong, or not where it does");
    if (bad) return;
    const int count = zc::PointCount(got.status);
    for (int i = 0; i < count; ++i) {
        const zc::CrossingPoint& p = got.points[i];
        CheckCoordinate(p.x, "points[" + std::to_string(i) + "].x", check);
        CheckCoordinate(p.y, "points[" + std::to_string(i) + "].y", check);
        const zc::CrossingPoint copy = p;
        check.Require(zc::CompareXY(p, p).sign == 0 && zc::CompareXY(copy, p).sign == 0, "a point against itself");
        for (bool rightmost : {false, true}) {
            const int want = rightmost ? 1 : -1;
            check.Require(zc::CompareXWithExtreme(p, first, rightmost).sign != want, "a point beyond the first circle's extremes");
            if constexpr (std::is_same<Second, zc::Circle>::value)
                check.Require(zc::CompareXWithExtreme(p, second, rightmost).sign != want,
                              "a point beyond the second circle's extremes");
        }
    }
    if (got.status == zc::CrossingStatus::Tangent) {
        const zc::CrossingPoint& p = got.points[0];
        check.Require(p.sigma == 0, "a tangent point with sigma != 0");
        check.Require(p.x.form == zc::CoordinateForm::Rational && p.y.form == zc::CoordinateForm::Rational,
                      "a tangent point with a quadratic coordinate");
        bool threw = false;
        try {
            zc::CompareYToRight(p, true, true);
        } catch (const std::invalid_argument&) {
            threw = true;
        }
        check.Require(threw, "CompareYToRight at a tangent point did not throw");
    }
    if (got.status == zc::CrossingStatus::Two) {
        const zc::CrossingPoint& p = got.points[0];
        const zc::CrossingPoint& q = got.points[1];
        check.Require(p.sigma * q.sigma == -1, "two points without sigma +1 and -1");
        check.Require(zc::CompareXY(p, q).sign == -1 && zc::CompareXY(q, p).sign == 1, "the points are not in order");
        if (p.x.form == zc::CoordinateForm::Quadratic && q.x.form == zc::CoordinateForm::Quadratic)
            check.Require(p.x.a == q.x.a && p.x.b == q.x.b && p.x.c == q.x.c && p.x.lowerRoot && !q.x.lowerRoot,
                          "the x of the two points are not the lower and upper root of one polynomial");
        if (p.y.form == zc::CoordinateForm::Quadratic && q.y.form == zc::CoordinateForm::Quadratic)
            check.Require(p.y.a == q.y.a && p.y.b == q.y.b && p.y.c == q.y.c && p.y.lowerRoot != q.y.lowerRoot,
                          "the y of the two points are not the two roots of one polynomial");
        const zc::Crossings copy = got;
        check.Require(zc::Compare(copy.points[0].x, q.x).sign == zc::Compare(p.x, q.x).sign,
                      "a copy compares otherwise than its original");
        if constexpr (std::is_same<Second, zc::Circle>::value) {
            for (int i = 0; i < 2; ++i)
                for (int u = 0; u < 4; ++u) {
                    const bool upper1 = (u & 1) != 0, upper2 = (u & 2) != 0;
                    const int want = -got.points[i].sigma * (upper1 ? 1 : -1) * (upper2 ? 1 : -1);
                    check.Require(zc::CompareYToRight(got.points[i], upper1, upper2).sign == want, "CompareYToRight");
                }
        }
    }
    if constexpr (std::is_same<Second, zc::Circle>::value) {
        const bool concentric = first.x == second.x && first.y == second.y;
        check.Require(concentric == (got.status == zc::CrossingStatus::Concentric ||
                                     got.status == zc::CrossingStatus::Identical),
                      "Concentric or Identical where the centres differ, or not where they agree");
        const zc::Crossings swapped = zc::Cross(second, first);
        check.Require(swapped.status == got.status, "the other order gives another status");
        for (int i = 0; i < count; ++i)
            check.Require(swapped.points[i].sigma == -got.points[i].sigma &&
                              zc::CompareXY(swapped.points[i], got.points[i]).sign == 0,
                          "the other order gives other points, or the same sigma");
    }
    // CrossInDoubles: the same answer, or InexactCrossing where a coordinate
    // does not fit.
    bool allFit = true;
    for (int i = 0; i < count; ++i) allFit = allFit && got.points[i].x.fitsDouble && got.points[i].y.fitsDouble;
    try {
        const zc::Crossings inDoubles = zc::CrossInDoubles(first, second);
        check.Require(allFit, "CrossInDoubles did not throw for a coordinate that does not fit");
        check.Require(SameCrossings(inDoubles, got), "CrossInDoubles differs from Cross");
    } catch (const zc::InexactCrossing&) {
        check.Require(!allFit, "CrossInDoubles threw where every coordinate fits");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Decoder in(data, size, false);
    const std::uint8_t control = in.Byte();
    const bool line = (control & 1) != 0;
    std::vector<double> v(6);
    for (double& value : v) value = in.Value();
    const Checker check(std::string(line ? "circle and line: " : "circles: ") + DescribeValues(v));
    const bool finite = AllFinite(v);
    const zc::Circle first{v[0], v[1], v[2]};
    if (line) {
        const zc::Line second{v[3], v[4], v[5]};
        const bool bad = v[2] < 0 || (v[3] == 0 && v[4] == 0);
        const zc::Crossings got = zc::Cross(first, second);
        CheckAnswer(first, second, got, finite, bad, check);
        if (finite) {
            const std::string faults = crossing::CrossingFaults(got, crossing::OracleCross(first, second));
            check.Require(faults.empty(), "against the oracle: " + faults);
        }
    } else {
        const zc::Circle second{v[3], v[4], v[5]};
        const bool bad = v[2] < 0 || v[5] < 0;
        const zc::Crossings got = zc::Cross(first, second);
        CheckAnswer(first, second, got, finite, bad, check);
        if (finite) {
            const std::string faults = crossing::CrossingFaults(got, crossing::OracleCross(first, second));
            check.Require(faults.empty(), "against the oracle: " + faults);
        }
    }
    return 0;
}
