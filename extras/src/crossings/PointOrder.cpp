// The order of exact coordinates and crossing points: the enclosures first,
// then conjugates, then the cascade on exact double records, then the exact
// signs of the integer records.

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include <ZELExpCascade.h>
#include <ZELExpCrossings.h>

#include "crossings/Coordinates.h"
#include "crossings/ExactSigns.h"
#include "crossings/Integer.h"
#include "ZELExpCascade/detail/Config.h"

namespace ZELExpCascade {
namespace {

bool HoldsNumber(const Coordinate& x) { return x.a.Sign() > 0; }

bool SameIntegers(const Coordinate& x, const Coordinate& y) {
    return x.form == y.form && x.a == y.a && x.b == y.b && x.c == y.c;
}

Decision Certain(int sign, Kind kind) { return {static_cast<ZELExpSign_t>(sign), kind}; }

// Where the enclosures overlap: a coordinate that holds no number (whose
// enclosure is everything), the same polynomial, the cascade on exact double
// records, or the exact signs.
ZELEXP_CASCADE_NOINLINE Decision CompareOverlapping(const Coordinate& left, const Coordinate& right) {
    if (crossings::IsNotFinite(left) || crossings::IsNotFinite(right)) return {ZELExpSignUnknown, Kind::NotFinite};
    if (!HoldsNumber(left) || !HoldsNumber(right))
        throw std::invalid_argument(
            "Compare: a coordinate holds no number (a point beyond its crossing's PointCount, or one never built)");
    // One polynomial: the same root, or its two roots (the points of one
    // crossing), ordered by the flags; one rational (in lowest terms).
    if (SameIntegers(left, right)) {
        if (left.form == CoordinateForm::Rational || left.lowerRoot == right.lowerRoot)
            return Certain(0, Kind::Dynamic);
        return Certain(left.lowerRoot ? -1 : 1, Kind::Dynamic);
    }
    // Both records exact (a rational's record has it as a root): the
    // cascade, whose later stages are cheaper than the exact signs here.
    if (left.fitsDouble && right.fitsDouble) return Compare(left.record, right.record);
    const crossings::ExactOrder order = crossings::CompareExactly(left, right);
    return Certain(order.sign, order.onStack ? Kind::FixedWidth : Kind::Exact);
}

// The enclosures: lo <= x <= hi, strict unless lo == hi. Apart or touching,
// they decide, as the sort keys' do, and the sign is selected without a
// branch: pairs come in random order, and only the test of whether the
// enclosures decide at all is predictable. A coordinate that holds no number
// has the enclosure -inf, +inf, which decides nothing.
inline Decision CompareCoordinates(const Coordinate& left, const Coordinate& right) {
    using detail::KeyOf;
    const std::uint64_t leftLo = KeyOf(left.lo), leftHi = KeyOf(left.hi);
    const std::uint64_t rightLo = KeyOf(right.lo), rightHi = KeyOf(right.hi);
    const bool below = leftHi <= rightLo;  // left <= right, equal only if all four are
    const bool above = rightHi <= leftLo;
    if (ZELEXP_CASCADE_UNLIKELY(!(below | above))) return CompareOverlapping(left, right);
    const int sign = below ? -static_cast<int>(leftLo < rightHi) : 1;
    return Certain(sign, Kind::Dynamic);
}

}  // namespace

Decision Compare(const Coordinate& left, const Coordinate& right) { return CompareCoordinates(left, right); }

Decision CompareX(const CrossingPoint& left, const CrossingPoint& right) { return CompareCoordinates(left.x, right.x); }

Decision CompareXY(const CrossingPoint& left, const CrossingPoint& right) {
    const Decision x = CompareCoordinates(left.x, right.x);
    if (x.sign != ZELExpSignZero) return x;
    return CompareCoordinates(left.y, right.y);
}

Decision CompareXWithExtreme(const CrossingPoint& point, const Circle& circle, bool rightmost) {
    return Compare(point.x, ExtremeX(circle, rightmost));
}

Decision CompareYToRight(const CrossingPoint& point, bool upper1, bool upper2) {
    if (point.sigma != 1 && point.sigma != -1)
        throw std::invalid_argument(
            "CompareYToRight: the point is not one of two crossings of two circles (its sigma is not +1 or -1): at a "
            "tangency the arcs' order needs their curvatures, not the crossing's side");
    const int u1 = upper1 ? 1 : -1;
    const int u2 = upper2 ? 1 : -1;
    return Certain(-point.sigma * u1 * u2, Kind::Dynamic);
}

void OrderOfPoints(const CrossingPoint* points, std::size_t n, std::size_t* order) {
    if (n == 0) return;
    if (points == nullptr || order == nullptr)
        throw std::invalid_argument("OrderOfPoints: a null array with n > 0");
    std::iota(order, order + n, std::size_t{0});
    std::stable_sort(order, order + n, [points](std::size_t i, std::size_t j) {
        const Decision d = CompareXY(points[i], points[j]);
        if (d.sign == ZELExpSignUnknown)
            throw std::invalid_argument("OrderOfPoints: a point with a coordinate that is not finite");
        return d.sign == ZELExpSignNegative;
    });
}

void SortPoints(CrossingPoint* points, std::size_t n) {
    if (n == 0) return;
    std::vector<std::size_t> order(n);
    OrderOfPoints(points, n, order.data());
    std::vector<CrossingPoint> sorted;
    sorted.reserve(n);
    for (std::size_t i : order) sorted.push_back(std::move(points[i]));
    std::move(sorted.begin(), sorted.end(), points);
}

std::string ToDecimal(const ExactInteger& value) {
    const crossings::Integer x = crossings::FromExact(value);
    std::string text(mpz_sizeinbase(x.get(), 10) + 2, '\0');
    mpz_get_str(&text[0], 10, x.get());
    text.resize(std::strlen(text.c_str()));
    return text;
}

}  // namespace ZELExpCascade
