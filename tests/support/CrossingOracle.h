#ifndef ZELEXP_TEST_CROSSING_ORACLE_H
#define ZELEXP_TEST_CROSSING_ORACLE_H

// The crossing points of two circles, or of a circle and a line, computed
// with GMP rationals from the closed formulas and nothing of the library,
// and the checks of the library's Crossings against them.
//
// A coordinate is a number p + q*sqrt(d) with rationals p, q and d >= 0. The
// oracle gives the two points of a crossing on the one radicand Delta of the
// pair; the library's coordinates are read back from their integers (the
// root of A*x^2 - 2*B*x + C that the flag picks) on their own radicands
// B^2 - A*C. Square roots are never evaluated: signs of sums with one root
// are decided by comparing squares (ExactOracle.h), and a sum with two
// different roots is squared once more first.
//
// Only the plain records of ZELExpCrossings.h are used here (their fields
// are read, no function of the library is called), so the fuzz harnesses
// can link this without GoogleTest.

#include <gmp.h>

#include <string>
#include <vector>

#include <ZELExpCrossings.h>

#include "GmpRational.h"

namespace zelexp_test {
namespace crossing {

using ZELExpCascade::Circle;
using ZELExpCascade::Coordinate;
using ZELExpCascade::CoordinateForm;
using ZELExpCascade::CrossingPoint;
using ZELExpCascade::Crossings;
using ZELExpCascade::CrossingStatus;
using ZELExpCascade::ExactInteger;
using ZELExpCascade::Line;

// p + q*sqrt(d), d >= 0.
struct RootValue {
    Rational p;
    Rational q;
    Rational d;
};

RootValue RationalValue(const Rational& r);
RootValue DoubleValue(double v);

Rational Quotient(const Rational& n, const Rational& d);
Rational Integer(const ExactInteger& v);  // throws std::invalid_argument for a leading zero limb
std::string DecimalOf(const ExactInteger& v);

// The sign of u.p + u.q*sqrt(u.d).
int Sign(const RootValue& u);
// The sign of u - v, radicands equal or not.
int SignOfDifference(const RootValue& u, const RootValue& v);
// The sign of u - s.
int SignOfDifference(const RootValue& u, double s);

// The double nearest to r, ties to even (+-inf beyond the doubles' range as
// the hardware rounds).
double NearestDouble(const Rational& r);
// Whether r is a double.
bool IsDouble(const Rational& r);
// The significant bits of a dyadic rational (those of its numerator without
// its trailing zero bits); -1 for one that is not dyadic.
int SignificantBits(const Rational& r);

// One coordinate as the formulas give it.
struct OracleCoordinate {
    CoordinateForm form = CoordinateForm::Rational;
    bool lowerRoot = false;
    Rational a, b, c;  // the formula's coefficients (c = 0 in the rational form)
    RootValue value;
};

struct OraclePoint {
    OracleCoordinate x, y;
    int sigma = 0;
};

// The inputs as rationals and what the formulas give: the points in the
// order of the header (by x, then by y).
struct OracleCrossing {
    CrossingStatus status = CrossingStatus::None;
    bool line = false;
    Rational x1, y1, s1;  // the first circle
    Rational x2, y2, s2;  // the second circle, or p, q, t of the line
    Rational delta;
    int count = 0;
    OraclePoint points[2];
};

OracleCrossing OracleCross(const Circle& first, const Circle& second);
OracleCrossing OracleCross(const Circle& circle, const Line& line);

// The x-coordinate of a circle's leftmost or rightmost point.
OracleCoordinate OracleExtremeX(const Circle& circle, bool rightmost);

// The value of a library coordinate, read from its integers; throws
// std::invalid_argument when they break the record's own rules (A <= 0, a
// zero discriminant in the quadratic form, a leading zero limb).
RootValue ValueOf(const Coordinate& c);

// The sign of the lexicographic difference of two points.
int SignOfPointDifference(const OraclePoint& u, const OraclePoint& v);
int SignOfPointDifference(const CrossingPoint& u, const CrossingPoint& v);

// What is wrong with a library coordinate against the oracle's; empty when
// nothing is. Checks the form, the flag, the integers against the formula's
// coefficients (with 2^exponent, no common factor 2 left), the value, the
// enclosure, the nearest double, the record and fitsDouble.
std::string CoordinateFaults(const Coordinate& got, const OracleCoordinate& want);
// The enclosure lo <= value <= hi and the correctly rounded nearest.
std::string BoundsFaults(const Coordinate& got, const RootValue& value);
// The whole answer of Cross: the status, the points in order, each one the
// oracle's point of its sigma, each coordinate as above, and each point on
// both curves, evaluated on the library's own coordinates.
std::string CrossingFaults(const Crossings& got, const OracleCrossing& want);

// The inputs as hexadecimal doubles, for failure messages.
std::string Describe(const Circle& c);
std::string Describe(const Line& l);

}  // namespace crossing
}  // namespace zelexp_test

#endif
