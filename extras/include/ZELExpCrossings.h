#ifndef ZELEXP_CROSSINGS_H
#define ZELEXP_CROSSINGS_H

// Exact crossing points of circles and lines, and their order.
//
// A circle (x, y, squaredRadius) and a line p*x + q*y + t = 0 are taken
// exactly as their doubles stand. The points where two of them cross have
// coordinates in Q(sqrt(Delta)) for one radicand Delta of the pair, and each
// coordinate is built here exactly, as a record of integers:
//
//   circles (x1, y1, s1), (x2, y2, s2):  dx = x2 - x1, dy = y2 - y1,
//     d2 = dx^2 + dy^2, rho = (d2 + s1 - s2)/2, Delta = s1*d2 - rho^2,
//     P(sigma) = (x1 + (rho*dx - sigma*dy*sqrt(Delta))/d2,
//                 y1 + (rho*dy + sigma*dx*sqrt(Delta))/d2),   sigma = +1, -1;
//   circle (xc, yc, s) and line (p, q, t): the same with (dx, dy) = (p, q),
//     d2 = p^2 + q^2, rho = -(t + p*xc + q*yc), Delta = s*d2 - rho^2.
//
// The x-coordinate of P(sigma) is the root of
//   a = d2, b = x1*d2 + rho*dx, c = d2*x1^2 + 2*rho*dx*x1 + rho^2 - s1*dy^2
// (b^2 - a*c = dy^2 * Delta) that the flag lowerRoot = (sigma*dy > 0) picks,
// and the y-coordinate is the same with x and y exchanged, lowerRoot =
// (sigma*dx < 0). Where b^2 - a*c is zero (a tangency, dy = 0 for x, dx = 0
// for y) the coordinate is the rational b/a instead: never a record with a
// double root; and where it is a square, the rational root. The point P(+1)
// lies to the left of the directed line from the first centre to the second
// (of the normal (p, q) for a line).
//
// Why integers: for integer centres and radii below 2^k the coefficients need
// up to 2k+3, 3k+5 and 4k+7 bits, so doubles hold them only for k <= 11 in
// general; a rounded record stands for another number, and no predicate can
// tell afterwards. Every coordinate therefore holds its exact integers, the
// record in doubles (exact where fitsDouble, otherwise rounded) and a
// certified enclosure in doubles, computed once when it is built.
//
// The comparisons. Compare of two coordinates decides from the enclosures
// where they are apart (two double comparisons, kind Kind::Dynamic); answers
// two roots of one polynomial from their flags (the two points of a crossing
// are conjugates in both coordinates, recognised by their equal integers, so
// the link survives copies); asks the cascade's Compare of the double records
// where both are exact; and otherwise decides the module's trees on the exact
// signs of the determinants of the integer records (kind Kind::FixedWidth in
// buffers on the stack, Kind::Exact for records too long for them). Every
// answer is the true sign, ties included.
//
// Everything here that computes is compiled into the cascade's library, in
// integer arithmetic (GMP) where it builds or decides exactly: no caller's
// compiler flag or floating-point environment reaches it.
//
// Errors. A NaN or an infinity among the inputs gives the status NotFinite
// (and from the comparisons ZELExpSignUnknown with Kind::NotFinite); a
// negative squared radius or a line with p = q = 0 gives BadInput. A
// comparison of a coordinate that holds no number (a point that its crossing
// does not have) throws std::invalid_argument. A failed allocation passes
// through.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <ZELExpCascadeExport.h>
#include <ZELExpCascadeTypes.h>

namespace ZELExpCascade {

// (x - x)^2 + (y - y)^2 = squaredRadius.
struct Circle {
    double x;
    double y;
    double squaredRadius;
};

// p*x + q*y + t = 0.
struct Line {
    double p;
    double q;
    double t;
};

// A signed integer held exactly: its magnitude in 64-bit limbs, least
// significant first, with no leading zero limb (zero has none). Up to
// kInlineLimbs limbs live in the object itself (the coefficients of
// crossings of integer data below about 2^29), so that a comparison reads
// one record from one place; longer ones on the heap.
class ExactInteger {
public:
    static constexpr std::size_t kInlineLimbs = 2;

    ExactInteger() = default;
    ExactInteger(bool negative, const std::uint64_t* limbs, std::size_t size) : negative_(negative && size > 0) {
        size_ = static_cast<std::uint32_t>(size);
        if (size <= kInlineLimbs) {
            for (std::size_t i = 0; i < size; ++i) inline_[i] = limbs[i];
        } else {
            heap_.assign(limbs, limbs + size);
        }
    }

    bool IsNegative() const { return negative_; }
    int Sign() const { return size_ == 0 ? 0 : negative_ ? -1 : 1; }
    std::size_t Size() const { return size_; }
    const std::uint64_t* Limbs() const { return size_ <= kInlineLimbs ? inline_ : heap_.data(); }

    friend bool operator==(const ExactInteger& x, const ExactInteger& y) {
        if (x.size_ != y.size_ || x.negative_ != y.negative_) return false;
        const std::uint64_t* p = x.Limbs();
        const std::uint64_t* q = y.Limbs();
        for (std::size_t i = 0; i < x.size_; ++i)
            if (p[i] != q[i]) return false;
        return true;
    }
    friend bool operator!=(const ExactInteger& x, const ExactInteger& y) { return !(x == y); }

private:
    std::uint32_t size_ = 0;
    bool negative_ = false;
    std::uint64_t inline_[kInlineLimbs] = {};
    std::vector<std::uint64_t> heap_;
};

enum class CoordinateForm : std::uint8_t { Quadratic, Rational };

constexpr double kCoordinateInfinity = std::numeric_limits<double>::infinity();
constexpr double kCoordinateNaN = std::numeric_limits<double>::quiet_NaN();

// One coordinate of a crossing point, exactly.
//
// form == Quadratic: the root of A*x^2 - 2*B*x + C that lowerRoot picks, with
// A > 0 and B^2 - A*C > 0 not a square. The integers are one record on one
// scale: a common factor of A, B and C changes no root, so they are kept
// without their common power of two, and the coefficients the formulas above
// give are A, B and C times 2^exponent. form == Rational: B/A in lowest
// terms, A > 0, C zero and exponent 0: the coordinates of a tangency, those
// with b^2 - a*c = 0, and every root whose b^2 - a*c is a square (such as
// the integer points where three integer circles meet).
//
// record: the coordinate as a record in doubles, for the cascade; conjugate
// is null. Quadratic form: the coefficients, each the nearest double to its
// exact value (never a larger error). Rational form: (2A, B, 0), whose roots
// are 0 and B/A, with the flag that picks B/A (for 0: the lower root of
// (2, 1, 0)); each coefficient the nearest double. fitsDouble: record is
// exact (then its root is the coordinate). lo <= value <= hi in doubles, with lo
// == hi exactly when the value is that double, lo < value < hi otherwise.
// nearest: the double nearest to the value (ties to even). A coordinate that
// holds no number (one never built, or a point that its crossing does not
// have) has the enclosure -inf, +inf and nearest NaN.
struct Coordinate {
    // The enclosure first: most comparisons read nothing else.
    double lo = -kCoordinateInfinity;
    double hi = kCoordinateInfinity;
    double nearest = kCoordinateNaN;
    CoordinateForm form = CoordinateForm::Quadratic;
    bool lowerRoot = false;
    bool fitsDouble = false;
    int exponent = 0;
    ExactInteger a;
    ExactInteger b;
    ExactInteger c;
    Quadratic record{0.0, 0.0, 0.0, false, nullptr};
};

// sigma = +1 or -1: which crossing of its pair the point is (see above); 0
// for the point of a tangency.
struct CrossingPoint {
    Coordinate x;
    Coordinate y;
    int sigma = 0;
};

// Two: two points. Tangent: one point (rational coordinates). None: no common
// point (apart, or one circle inside the other). Concentric: different
// circles about one centre. Identical: the same circle (infinitely many
// common points; the caller decides what that means). NotFinite: a NaN or an
// infinity among the inputs. BadInput: a negative squared radius, or a line
// with p = q = 0.
enum class CrossingStatus : std::uint8_t { Two, Tangent, None, Concentric, Identical, NotFinite, BadInput };

// "two", "tangent", "none", "concentric", "identical", "not-finite" or
// "bad-input".
inline const char* CrossingStatusName(CrossingStatus status) {
    switch (status) {
        case CrossingStatus::Two: return "two";
        case CrossingStatus::Tangent: return "tangent";
        case CrossingStatus::None: return "none";
        case CrossingStatus::Concentric: return "concentric";
        case CrossingStatus::Identical: return "identical";
        case CrossingStatus::NotFinite: return "not-finite";
        case CrossingStatus::BadInput: return "bad-input";
    }
    return "?";
}

// The crossing points, ordered by x and then by y: points[0] is the smaller.
// Only the first PointCount(status) points hold numbers.
struct Crossings {
    CrossingStatus status = CrossingStatus::None;
    CrossingPoint points[2];
};

inline int PointCount(CrossingStatus status) {
    return status == CrossingStatus::Two ? 2 : status == CrossingStatus::Tangent ? 1 : 0;
}

ZELEXP_CASCADE_API Crossings Cross(const Circle& first, const Circle& second);
ZELEXP_CASCADE_API Crossings Cross(const Circle& circle, const Line& line);

// What CrossInDoubles throws when a coordinate's exact value needs more than
// doubles hold. what() names the coordinate, the coefficient and the number
// of significant bits it needs.
class InexactCrossing : public std::domain_error {
public:
    using std::domain_error::domain_error;
};

// Cross, for callers that want double records only: every coordinate of the
// result has fitsDouble set, or InexactCrossing is thrown.
ZELEXP_CASCADE_API Crossings CrossInDoubles(const Circle& first, const Circle& second);
ZELEXP_CASCADE_API Crossings CrossInDoubles(const Circle& circle, const Line& line);

// The sign of left - right, exactly (see above for how it is decided).
ZELEXP_CASCADE_API Decision Compare(const Coordinate& left, const Coordinate& right);
// Compare of the x-coordinates.
ZELEXP_CASCADE_API Decision CompareX(const CrossingPoint& left, const CrossingPoint& right);
// The lexicographic order: x, and y where the x-coordinates are equal. 0 only
// for the same point.
ZELEXP_CASCADE_API Decision CompareXY(const CrossingPoint& left, const CrossingPoint& right);

// The x-coordinate of the circle's leftmost point (rightmost = false: x -
// sqrt(s), the lower root of (1, x, x^2 - s)) or rightmost point (x + sqrt(s)),
// exactly; a rational x for s = 0. Throws std::invalid_argument for a
// negative squared radius. A NaN or an infinity in any of the circle's three
// numbers (as for Cross) gives a coordinate that compares as
// ZELExpSignUnknown with Kind::NotFinite.
ZELEXP_CASCADE_API Coordinate ExtremeX(const Circle& circle, bool rightmost);
// Compare(point.x, ExtremeX(circle, rightmost)).
ZELEXP_CASCADE_API Decision CompareXWithExtreme(const CrossingPoint& point, const Circle& circle, bool rightmost);

// Which of two arcs is above just to the right of the point where they cross:
// the sign of y1 - y2 there, where arc 1 lies on the first circle given to
// Cross and arc 2 on the second, each the upper (upperN = true) or lower half
// of its circle that passes through the point. At a crossing of two circles
// it is -sigma*u1*u2 (u = +1 for an upper arc, -1 for a lower one): no
// arithmetic. A tangent point (sigma = 0) throws std::invalid_argument.
ZELEXP_CASCADE_API Decision CompareYToRight(const CrossingPoint& point, bool upper1, bool upper2);

// order[0..n) = the indices of points[0..n) in the order of CompareXY (equal
// points in their given order). Throws what CompareXY throws.
ZELEXP_CASCADE_API void OrderOfPoints(const CrossingPoint* points, std::size_t n, std::size_t* order);
// Sorts points[0..n) into the order of CompareXY (stable).
ZELEXP_CASCADE_API void SortPoints(CrossingPoint* points, std::size_t n);

// The integer in decimal, with a minus sign where it is negative.
ZELEXP_CASCADE_API std::string ToDecimal(const ExactInteger& value);

}  // namespace ZELExpCascade

#endif
