/*
 * Computes the crossings of a circle with a circle or a line in exact rational arithmetic and
 * compares a library result with them. OracleCross classifies the input, reduces both cases to the
 * same quantities (dx, dy, d2, rho) and hands them to BuildPoints, which forms the coordinates as
 * values p + q*sqrt(d). CrossingFaults walks a result beside that answer, through CoordinateFaults
 * and BoundsFaults, and returns the mismatches as text, empty when there are none. Values with
 * roots are compared through the sign of their difference. Malformed integers and coordinates
 * raise std::invalid_argument, which the comparing functions catch.
 */
#include "CrossingOracle.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "ExactOracle.h"

namespace zelexp_test {
namespace crossing {
namespace {

// An owned GMP integer.
class Integer_ {
public:
    Integer_() { mpz_init(value_); }
    // Copying is deleted because a member-wise copy of an mpz_t would share its limbs, and both
    // destructors would then clear them.
    Integer_(const Integer_&) = delete;
    Integer_& operator=(const Integer_&) = delete;
    ~Integer_() { mpz_clear(value_); }
    mpz_ptr get() { return value_; }
    mpz_srcptr get() const { return value_; }

private:
    mpz_t value_;
};

Rational Half(const Rational& x) {
    Rational r;
    mpq_div_2exp(r.get(), x.get(), 1);
    return r;
}

Rational FromInt(long v) {
    Rational r;
    mpq_set_si(r.get(), v, 1);
    return r;
}

Rational TimesPowerOfTwo(const Rational& x, int exponent) {
    Rational r;
    // GMP's shift counts are unsigned, so the direction is chosen by branch; the exponent is
    // widened to long before it is negated.
    if (exponent >= 0)
        mpq_mul_2exp(r.get(), x.get(), static_cast<mp_bitcnt_t>(exponent));
    else
        mpq_div_2exp(r.get(), x.get(), static_cast<mp_bitcnt_t>(-static_cast<long>(exponent)));
    return r;
}

std::string Text(const Rational& r) {
    char* s = mpq_get_str(nullptr, 10, r.get());
    std::string text(s);
    void (*release)(void*, size_t);
    // mpq_get_str allocated the string with GMP's current allocator, so it must go back through
    // GMP's matching free function, with its size including the terminator.
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(s, std::strlen(s) + 1);
    return text;
}

std::string Hex(double v) {
    char text[64];
    // %a prints the double's exact bits, so a reported value can be pasted back as a literal.
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

// The sign of alpha + beta1*sqrt(d1) + beta2*sqrt(d2). With u = alpha +
// beta1*sqrt(d1) and v = beta2*sqrt(d2) of opposite signs, the one of the
// larger magnitude wins: the sign of u^2 - v^2 = alpha^2 + beta1^2*d1 -
// beta2^2*d2 + 2*alpha*beta1*sqrt(d1) says which.
int SignOfTwoRoots(const Rational& alpha, const Rational& beta1, const Rational& d1, const Rational& beta2,
                   const Rational& d2) {
    const int su = oracle::SignOfSumWithRoot(alpha.get(), beta1.get(), d1.get());
    if (d2.Sign() < 0) throw std::invalid_argument("oracle: square root of a negative rational");
    // The second term vanishes when either its factor or its radicand is zero.
    const int sv = d2.Sign() == 0 ? 0 : beta2.Sign();
    if (sv == 0) return su;
    if (su == 0 || su == sv) return su == 0 ? sv : su;
    // Squaring removes sqrt(d2), leaving a sum with the single root sqrt(d1). Example: 1 + sqrt(2)
    // - sqrt(3) has su = 1 and sv = -1; rational = 1 + 2 - 3 = 0 and twice = 2, so r > 0 and the
    // result is su = 1.
    const Rational rational = alpha * alpha + beta1 * beta1 * d1 - beta2 * beta2 * d2;
    const Rational twice = FromInt(2) * alpha * beta1;
    const int r = oracle::SignOfSumWithRoot(rational.get(), twice.get(), d1.get());
    return r > 0 ? su : r < 0 ? sv : 0;
}

bool AnyNonFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return true;
    return false;
}

// Whether r >= 0 is the square of a rational, and its root (numerator and
// denominator of a canonical mpq are both squares then).
bool RationalSquareRoot(const Rational& r, Rational* root) {
    // A false return leaves *root untouched; on success it holds the non-negative root, as 3/2 for
    // 9/4.
    if (r.Sign() < 0) return false;
    if (!mpz_perfect_square_p(mpq_numref(r.get())) || !mpz_perfect_square_p(mpq_denref(r.get()))) return false;
    mpz_sqrt(mpq_numref(root->get()), mpq_numref(r.get()));
    mpz_sqrt(mpq_denref(root->get()), mpq_denref(r.get()));
    mpq_canonicalize(root->get());
    return true;
}

// A quadratic value p + q*sqrt(d) whose d is a rational square is the
// rational p + q*sqrt(d): the library holds such a coordinate as a rational.
void RationalWhereSquare(OracleCoordinate& c) {
    // Example: 1 + 2*sqrt(9/4) becomes the rational 4. Only form and value change: a, b, c and
    // lowerRoot keep the quadratic formula's figures, which CoordinateFaults does not read for a
    // rational form.
    Rational root;
    if (c.form != CoordinateForm::Quadratic || !RationalSquareRoot(c.value.d, &root)) return;
    c.form = CoordinateForm::Rational;
    c.value = RationalValue(c.value.p + c.value.q * root);
}

// The coordinate x1 + (rho*dx - sigma*dy*sqrt(delta))/d2 of P(sigma), with its
// record's coefficients; the y-coordinate is the same call with the roles of
// x and y exchanged and the root's sign turned (mirror = true).
OracleCoordinate BuildCoordinate(const Rational& x1, const Rational& s1, const Rational& dx, const Rational& dy,
                                 const Rational& d2, const Rational& rho, const Rational& delta, int sigma,
                                 bool mirror) {
    OracleCoordinate c;
    c.a = d2;
    c.b = x1 * d2 + rho * dx;
    // The factor of sqrt(delta) in the coordinate: -sigma*dy/d2 for x,
    // +sigma*dx/d2 (written here with dx, dy exchanged) for y.
    const int rootSign = (mirror ? 1 : -1) * sigma * dy.Sign();
    // Without a root term the coordinate is b/a: at a tangent point (sigma 0, delta 0), or when
    // the direction has no component that moves this coordinate.
    if (sigma == 0 || dy.Sign() == 0 || delta.Sign() == 0) {
        c.form = CoordinateForm::Rational;
        c.c = Rational();
        c.value = RationalValue(Quotient(c.b, c.a));
        return c;
    }
    c.form = CoordinateForm::Quadratic;
    // This is (b^2 - dy^2*delta)/a written out without the division, so that the coordinate is a
    // root of a*X^2 - 2*b*X + c. The check below confirms it for each quadratic coordinate.
    c.c = d2 * x1 * x1 + FromInt(2) * rho * dx * x1 + rho * rho - s1 * dy * dy;
    c.lowerRoot = rootSign < 0;
    // b^2 - a*c = dy^2 * delta: the formulas' own identity.
    if (!(c.b * c.b - c.a * c.c == dy * dy * delta))
        throw std::logic_error("oracle: b^2 - a*c is not dy^2*delta");
    // a = d2 is positive, so the sign of q alone decides between the lower and the upper root, in
    // agreement with lowerRoot.
    c.value.p = Quotient(c.b, c.a);
    c.value.q = Quotient(FromInt(mirror ? sigma : -sigma) * dy, d2);
    c.value.d = delta;
    RationalWhereSquare(c);
    return c;
}

void BuildPoints(OracleCrossing& o, const Rational& x1, const Rational& y1, const Rational& s1, const Rational& dx,
                 const Rational& dy, const Rational& d2, const Rational& rho) {
    // rho^2/d2 is the squared distance from the first centre to the line that carries the
    // crossings, so delta = d2*(s1 - rho^2/d2) is negative exactly when that line misses the
    // circle. Example: circles (0, 0, 25) and (6, 0, 25) give d2 = 36, rho = 18 and delta = 900 -
    // 324 = 576.
    o.delta = s1 * d2 - rho * rho;
    if (o.delta.Sign() < 0) {
        o.status = CrossingStatus::None;
        return;
    }
    const bool tangent = o.delta.Sign() == 0;
    o.status = tangent ? CrossingStatus::Tangent : CrossingStatus::Two;
    o.count = tangent ? 1 : 2;
    for (int i = 0; i < o.count; ++i) {
        const int sigma = tangent ? 0 : (i == 0 ? 1 : -1);
        OraclePoint& p = o.points[i];
        p.sigma = sigma;
        p.x = BuildCoordinate(x1, s1, dx, dy, d2, rho, o.delta, sigma, false);
        // The roles of dx and dy are exchanged here. In the example above, sigma = 1 gives x =
        // 108/36 = 3 and y = 0 + (6/36)*sqrt(576) = 4.
        p.y = BuildCoordinate(y1, s1, dy, dx, d2, rho, o.delta, sigma, true);
    }
    // Points are ordered by x, then y, and each keeps its sigma when swapped. In the example (3,
    // -4) with sigma -1 comes first.
    if (o.count == 2 && SignOfPointDifference(o.points[0], o.points[1]) > 0) std::swap(o.points[0], o.points[1]);
}

std::string Prefixed(const std::string& prefix, const std::string& faults) {
    // An empty list stays empty, so that Add drops it instead of recording a bare prefix.
    return faults.empty() ? faults : prefix + faults;
}

// Appends one fault (none when empty) to a list of them.
void Add(std::string& faults, const std::string& fault) {
    if (fault.empty()) return;
    if (!faults.empty()) faults += "; ";
    faults += fault;
}

bool AllEven(std::initializer_list<const Rational*> values) {
    for (const Rational* v : values)
        if (mpz_odd_p(mpq_numref(v->get()))) return false;
    return true;
}

// The exact value of (X - xc)^2 + (Y - yc)^2 - s at the library's point, or of
// p*X + q*Y + t for a line: its sign.
int SignOnCircle(const RootValue& X, const RootValue& Y, const Rational& xc, const Rational& yc, const Rational& s) {
    const Rational ux = X.p - xc, uy = Y.p - yc;
    // Expanding (ux + X.q*sqrt(X.d))^2 gives the rational part ux^2 + X.q^2*X.d and the root term
    // 2*ux*X.q*sqrt(X.d). With the same for Y, the whole is a sum with two roots, whose sign
    // SignOfTwoRoots finds.
    const Rational rational = ux * ux + X.q * X.q * X.d + uy * uy + Y.q * Y.q * Y.d - s;
    const Rational two = FromInt(2);
    return SignOfTwoRoots(rational, two * ux * X.q, X.d, two * uy * Y.q, Y.d);
}

int SignOnLine(const RootValue& X, const RootValue& Y, const Rational& p, const Rational& q, const Rational& t) {
    const Rational rational = p * X.p + q * Y.p + t;
    return SignOfTwoRoots(rational, p * X.q, X.d, q * Y.q, Y.d);
}

}  // namespace

RootValue RationalValue(const Rational& r) {
    RootValue v;
    v.p = r;
    return v;
}

RootValue DoubleValue(double v) { return RationalValue(Rational(v)); }

Rational Quotient(const Rational& n, const Rational& d) {
    // GMP raises a division-by-zero trap, which a test could not catch as an exception.
    if (d.Sign() == 0) throw std::invalid_argument("oracle: division by zero");
    Rational r;
    mpq_div(r.get(), n.get(), d.get());
    return r;
}

Rational Integer(const ExactInteger& v) {
    const std::size_t size = v.Size();
    // The top limb must be nonzero, so that each magnitude has a single representation and zero
    // has no limbs.
    if (size > 0 && v.Limbs()[size - 1] == 0) throw std::invalid_argument("an integer with a leading zero limb");
    Integer_ z;
    // Limbs are read least significant first (-1), in native byte order (0), with all 64 bits used
    // (0 nail bits).
    if (size > 0) mpz_import(z.get(), size, -1, sizeof(std::uint64_t), 0, 0, v.Limbs());
    if (v.IsNegative()) mpz_neg(z.get(), z.get());
    // mpz_sgn returns -1, 0 or 1, so Sign() must use exactly these values, and zero must report 0
    // even if flagged negative.
    if (v.Sign() != mpz_sgn(z.get())) throw std::invalid_argument("an integer whose Sign() is not its value's");
    Rational r;
    mpq_set_z(r.get(), z.get());
    return r;
}

std::string DecimalOf(const ExactInteger& v) { return Text(Integer(v)); }

int Sign(const RootValue& u) { return oracle::SignOfSumWithRoot(u.p.get(), u.q.get(), u.d.get()); }

int SignOfDifference(const RootValue& u, const RootValue& v) {
    // u - v has the rational part u.p - v.p and keeps both roots, the second with its factor
    // negated.
    return SignOfTwoRoots(u.p - v.p, u.q, u.d, -v.q, v.d);
}

int SignOfDifference(const RootValue& u, double s) {
    const Rational alpha = u.p - Rational(s);
    return oracle::SignOfSumWithRoot(alpha.get(), u.q.get(), u.d.get());
}

// m * 2^e with m the numerator's magnitude over the denominator scaled to
// 53 bits (or to the subnormal grid), rounded half to even.
double NearestDouble(const Rational& r) {
    const int sign = r.Sign();
    if (sign == 0) return 0.0;
    Integer_ num, den, n, d, m, rem, twice;
    mpz_abs(num.get(), mpq_numref(r.get()));
    mpz_set(den.get(), mpq_denref(r.get()));
    // The bit lengths place r/2^e strictly between 2^52 and 2^54, so the quotient has 53 or 54
    // bits. Example: 1/3 gives e = 1 - 2 - 53 = -54 and a 53-bit quotient; 1 gives e = -53 and the
    // 54-bit quotient 2^53, so e is raised once.
    long e = static_cast<long>(mpz_sizeinbase(num.get(), 2)) - static_cast<long>(mpz_sizeinbase(den.get(), 2)) - 53;
    for (;;) {
        // 2^-1074 is the smallest subnormal step. Stopping here leaves fewer than 53 bits for tiny
        // values, which are then rounded once, on their final grid.
        if (e < -1074) e = -1074;
        // Each pass starts again from num and den, since the scaling below overwrites n and d.
        mpz_set(n.get(), num.get());
        mpz_set(d.get(), den.get());
        if (e >= 0)
            mpz_mul_2exp(d.get(), d.get(), static_cast<mp_bitcnt_t>(e));
        else
            mpz_mul_2exp(n.get(), n.get(), static_cast<mp_bitcnt_t>(-e));
        mpz_fdiv_qr(m.get(), rem.get(), n.get(), d.get());
        if (mpz_sizeinbase(m.get(), 2) > 53) {
            ++e;
            continue;
        }
        break;
    }
    mpz_mul_2exp(twice.get(), rem.get(), 1);
    // Comparing twice the remainder with the divisor tells below, at or above one half exactly.
    // For 1/3 the remainder is 1, and 2 < 3 keeps m.
    const int c = mpz_cmp(twice.get(), d.get());
    if (c > 0 || (c == 0 && mpz_odd_p(m.get()))) mpz_add_ui(m.get(), m.get(), 1);
    // m <= 2^53 here, a double; ldexp is exact, or overflows to infinity
    // where the rounded value is 2^1024 or more.
    const double mantissa = mpz_get_d(m.get());
    // Returns before e is narrowed to int. At this size m has 53 bits, so the result is far past
    // the largest double.
    if (e > 2000) return sign < 0 ? -HUGE_VAL : HUGE_VAL;
    const double magnitude = std::ldexp(mantissa, static_cast<int>(e));
    return sign < 0 ? -magnitude : magnitude;
}

bool IsDouble(const Rational& r) {
    const double d = NearestDouble(r);
    // The finiteness test comes first because an overflowed result has no rational to compare.
    return std::isfinite(d) && Rational(d) == r;
}

int SignificantBits(const Rational& r) {
    if (r.Sign() == 0) return 0;
    // In lowest terms, a value is a binary fraction only if its denominator is a power of two,
    // that is, has a single set bit; -1 reports the others.
    if (mpz_popcount(mpq_denref(r.get())) != 1) return -1;
    mpz_srcptr n = mpq_numref(r.get());
    // Bits from the highest to the lowest set one: 12 is 1100 in binary, so 4 - 2 = 2. The sign
    // does not matter.
    return static_cast<int>(mpz_sizeinbase(n, 2) - mpz_scan1(n, 0));
}

OracleCrossing OracleCross(const Circle& first, const Circle& second) {
    OracleCrossing o;
    // This must come before the conversions to Rational, as no rational stands for a NaN or an
    // infinity.
    if (AnyNonFinite({first.x, first.y, first.squaredRadius, second.x, second.y, second.squaredRadius})) {
        o.status = CrossingStatus::NotFinite;
        return o;
    }
    if (first.squaredRadius < 0 || second.squaredRadius < 0) {
        o.status = CrossingStatus::BadInput;
        return o;
    }
    o.x1 = Rational(first.x), o.y1 = Rational(first.y), o.s1 = Rational(first.squaredRadius);
    o.x2 = Rational(second.x), o.y2 = Rational(second.y), o.s2 = Rational(second.squaredRadius);
    const Rational dx = o.x2 - o.x1, dy = o.y2 - o.y1;
    const Rational d2 = dx * dx + dy * dy;
    // The sum of two exact squares is zero only for equal centres. Returning here also keeps d2,
    // the later divisor, positive.
    if (d2.Sign() == 0) {
        o.status = o.s1 == o.s2 ? CrossingStatus::Identical : CrossingStatus::Concentric;
        return o;
    }
    // Subtracting the two circle equations, with X and Y measured from the first centre, leaves
    // dx*X + dy*Y = (d2 + s1 - s2)/2.
    const Rational rho = Half(d2 + o.s1 - o.s2);
    BuildPoints(o, o.x1, o.y1, o.s1, dx, dy, d2, rho);
    return o;
}

OracleCrossing OracleCross(const Circle& circle, const Line& line) {
    OracleCrossing o;
    o.line = true;
    if (AnyNonFinite({circle.x, circle.y, circle.squaredRadius, line.p, line.q, line.t})) {
        o.status = CrossingStatus::NotFinite;
        return o;
    }
    if (circle.squaredRadius < 0 || (line.p == 0 && line.q == 0)) {
        o.status = CrossingStatus::BadInput;
        return o;
    }
    o.x1 = Rational(circle.x), o.y1 = Rational(circle.y), o.s1 = Rational(circle.squaredRadius);
    // For a line, x2, y2 and s2 carry p, q and t; CrossingFaults reads them so when o.line is set.
    o.x2 = Rational(line.p), o.y2 = Rational(line.q), o.s2 = Rational(line.t);
    const Rational& p = o.x2;
    const Rational& q = o.y2;
    const Rational d2 = p * p + q * q;
    // Measured from the circle's centre, the line is p*X + q*Y = rho, the form the two-circle case
    // reduces to, with (p, q) in place of (dx, dy). Example: circle (0, 0, 25) and line (1, 0, -3)
    // give rho = 3, delta = 25 - 9 = 16 and the points (3, -4) and (3, 4).
    const Rational rho = -(o.s2 + p * o.x1 + q * o.y1);
    BuildPoints(o, o.x1, o.y1, o.s1, p, q, d2, rho);
    return o;
}

OracleCoordinate OracleExtremeX(const Circle& circle, bool rightmost) {
    OracleCoordinate c;
    // Expects a finite circle with a squared radius of at least 0. For x = 2 and s = 9 the
    // coefficients are 1, 2, -5, and the rightmost value is 2 + sqrt(9) = 5, turned rational by
    // RationalWhereSquare.
    const Rational x(circle.x), s(circle.squaredRadius);
    c.a = FromInt(1);
    c.b = x;
    if (s.Sign() == 0) {
        c.form = CoordinateForm::Rational;
        c.value = RationalValue(x);
        return c;
    }
    c.form = CoordinateForm::Quadratic;
    c.c = x * x - s;
    c.lowerRoot = !rightmost;
    c.value.p = x;
    c.value.q = FromInt(rightmost ? 1 : -1);
    c.value.d = s;
    RationalWhereSquare(c);
    return c;
}

RootValue ValueOf(const Coordinate& c) {
    const Rational A = Integer(c.a), B = Integer(c.b), C = Integer(c.c);
    // A positive A is what makes lowerRoot mean the smaller value.
    if (A.Sign() <= 0) throw std::invalid_argument("A <= 0");
    RootValue v;
    // The coordinate's exponent is not needed: a common factor of A, B and C cancels in B/A and in
    // sqrt(B^2 - A*C)/A.
    v.p = Quotient(B, A);
    if (c.form == CoordinateForm::Rational) return v;
    v.d = B * B - A * C;
    if (v.d.Sign() <= 0) throw std::invalid_argument("a quadratic coordinate with B^2 - A*C <= 0");
    v.q = Quotient(FromInt(c.lowerRoot ? -1 : 1), A);
    return v;
}

int SignOfPointDifference(const OraclePoint& u, const OraclePoint& v) {
    // x decides, and y is compared only when the x values are exactly equal.
    const int sx = SignOfDifference(u.x.value, v.x.value);
    return sx != 0 ? sx : SignOfDifference(u.y.value, v.y.value);
}

int SignOfPointDifference(const CrossingPoint& u, const CrossingPoint& v) {
    const int sx = SignOfDifference(ValueOf(u.x), ValueOf(v.x));
    return sx != 0 ? sx : SignOfDifference(ValueOf(u.y), ValueOf(v.y));
}

std::string BoundsFaults(const Coordinate& got, const RootValue& value) {
    std::string faults;
    // NaN is ruled out first, since it would make the comparisons below meaningless.
    if (std::isnan(got.lo) || std::isnan(got.hi) || std::isnan(got.nearest)) return "a NaN bound or nearest";
    if (!(got.lo <= got.hi)) return "lo above hi";
    // Equal bounds claim that the value is that very double. Otherwise the value must lie strictly
    // between them, an infinite bound claims nothing, and a value that is a double is a fault
    // because its bounds should have met.
    if (got.lo == got.hi) {
        if (SignOfDifference(value, got.lo) != 0) Add(faults, "lo == hi = " + Hex(got.lo) + " but the value is not that double");
    } else {
        if (!std::isinf(got.lo) && SignOfDifference(value, got.lo) <= 0) Add(faults, "the value is not above lo = " + Hex(got.lo));
        if (!std::isinf(got.hi) && SignOfDifference(value, got.hi) >= 0) Add(faults, "the value is not below hi = " + Hex(got.hi));
        if (std::isfinite(got.nearest) && SignOfDifference(value, got.nearest) == 0)
            Add(faults, "the value is the double " + Hex(got.nearest) + " but lo != hi");
    }
    // nearest: the value lies between the midpoints to its neighbours, and on
    // a midpoint only when nearest is even.
    const double n = got.nearest;
    if (!std::isfinite(n)) {
        Add(faults, "nearest is not finite");
        return faults;
    }
    const double below = std::nextafter(n, -HUGE_VAL), above = std::nextafter(n, HUGE_VAL);
    const Rational nr(n);
    // Beyond DBL_MAX the next step is the ulp of DBL_MAX.
    const Rational lowMid = std::isfinite(below) ? Half(nr + Rational(below)) : nr - Half(Rational(above) - nr);
    // At DBL_MAX the upper neighbour is infinite, so half the gap below stands in for half the gap
    // above.
    const Rational highMid = std::isfinite(above) ? Half(nr + Rational(above)) : nr + Half(nr - Rational(below));
    const int sLow = SignOfDifference(value, RationalValue(lowMid));
    const int sHigh = SignOfDifference(value, RationalValue(highMid));
    std::uint64_t bits;
    std::memcpy(&bits, &n, sizeof bits);
    // The lowest stored bit is the last bit of the significand. Example: 1 + 2^-53 is the midpoint
    // between 1 (even) and 1 + 2^-52 (odd), so only nearest = 1 passes.
    const bool even = (bits & 1) == 0;
    if (sLow < 0 || sHigh > 0 || ((sLow == 0 || sHigh == 0) && !even))
        Add(faults, "nearest = " + Hex(n) + " is not the double nearest to the value");
    return faults;
}

std::string CoordinateFaults(const Coordinate& got, const OracleCoordinate& want) {
    std::string faults;
    // The two forms give A, B and C different rules, so nothing further is compared after a
    // mismatch.
    if (got.form != want.form)
        return std::string("form ") + (got.form == CoordinateForm::Rational ? "rational" : "quadratic") + ", expected " +
               (want.form == CoordinateForm::Rational ? "rational" : "quadratic");
    Rational A, B, C;
    try {
        A = Integer(got.a), B = Integer(got.b), C = Integer(got.c);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    const bool quadratic = want.form == CoordinateForm::Quadratic;
    if (quadratic) {
        // The formula's coefficients, without their common factor 2.
        const Rational sA = TimesPowerOfTwo(A, got.exponent), sB = TimesPowerOfTwo(B, got.exponent),
                       sC = TimesPowerOfTwo(C, got.exponent);
        if (!(sA == want.a) || !(sB == want.b) || !(sC == want.c))
            Add(faults, "A, B, C = " + Text(A) + ", " + Text(B) + ", " + Text(C) + " times 2^" +
                            std::to_string(got.exponent) + " are not the coefficients " + Text(want.a) + ", " +
                            Text(want.b) + ", " + Text(want.c));
        // Powers of two shared by all three belong in the exponent, so at least one of them must
        // be odd.
        if (A.Sign() != 0 && AllEven({&A, &B, &C})) Add(faults, "A, B, C keep a common factor 2");
    } else {
        // B/A in lowest terms, A > 0, C = 0 and exponent 0.
        if (C.Sign() != 0) Add(faults, "a rational coordinate with C = " + Text(C) + " != 0");
        if (got.exponent != 0) Add(faults, "a rational coordinate with exponent " + std::to_string(got.exponent));
        Integer_ g;
        // gcd(A, 0) is A, so the rational zero must come as 0/1. A non-positive A is left to
        // ValueOf, which reports it below.
        mpz_gcd(g.get(), mpq_numref(A.get()), mpq_numref(B.get()));
        if (A.Sign() > 0 && mpz_cmp_ui(g.get(), 1) != 0) Add(faults, "B/A = " + Text(B) + "/" + Text(A) + " is not in lowest terms");
    }
    if (quadratic && got.lowerRoot != want.lowerRoot) Add(faults, "lowerRoot is not the formula's");
    try {
        if (SignOfDifference(ValueOf(got), want.value) != 0) Add(faults, "the value is not the formula's");
    } catch (const std::invalid_argument& e) {
        Add(faults, e.what());
    }
    // The bounds are held against the oracle's value, so they are judged even when A, B and C are
    // wrong.
    Add(faults, BoundsFaults(got, want.value));
    if (quadratic) {
        // The record is compared only when none of the three coefficients rounds to infinity.
        const bool finite = std::isfinite(NearestDouble(want.a)) && std::isfinite(NearestDouble(want.b)) &&
                            std::isfinite(NearestDouble(want.c));
        if (finite && (got.record.a != NearestDouble(want.a) || got.record.b != NearestDouble(want.b) ||
                       got.record.c != NearestDouble(want.c)))
            Add(faults, "the record (" + Hex(got.record.a) + ", " + Hex(got.record.b) + ", " + Hex(got.record.c) +
                            ") is not the coefficients' nearest doubles (" + Hex(NearestDouble(want.a)) + ", " +
                            Hex(NearestDouble(want.b)) + ", " + Hex(NearestDouble(want.c)) + ")");
        if (got.record.lowerRoot != got.lowerRoot) Add(faults, "the record's flag is not the coordinate's");
        if (got.record.conjugate != nullptr) Add(faults, "the record has a conjugate link");
        const bool fits = IsDouble(want.a) && IsDouble(want.b) && IsDouble(want.c);
        if (got.fitsDouble != fits) Add(faults, std::string("fitsDouble is ") + (got.fitsDouble ? "true" : "false"));
    } else {
        // The record (2A, B, 0) with the flag of the root B/A; (2, 1, 0),
        // lower, for 0. Exact where 2A and B are doubles.
        const Rational twoA = FromInt(2) * A;
        const bool zero = B.Sign() == 0;
        const double ra = zero ? 2.0 : NearestDouble(twoA), rb = zero ? 1.0 : NearestDouble(B);
        // The roots of (2A, B, 0) are (B ± |B|)/(2A), so B/A is the upper one for B > 0 and the
        // lower one for B < 0. Example: -3/4 gives (8, -3, 0), lower: (-3 - 3)/8. For zero, (2, 1,
        // 0) has the lower root (1 - 1)/2 = 0.
        const bool lower = zero || B.Sign() < 0;
        if (got.record.a != ra || got.record.b != rb || got.record.c != 0.0 || got.record.lowerRoot != lower)
            Add(faults, "the record (" + Hex(got.record.a) + ", " + Hex(got.record.b) + ", " + Hex(got.record.c) +
                            ") is not (2A, B, 0) of the rational");
        const bool fits = zero || (IsDouble(twoA) && IsDouble(B));
        if (got.fitsDouble != fits) Add(faults, std::string("fitsDouble is ") + (got.fitsDouble ? "true" : "false"));
    }
    return faults;
}

std::string CrossingFaults(const Crossings& got, const OracleCrossing& want) {
    // Points are compared only under equal statuses; a status without points has count 0 and skips
    // the loop.
    if (got.status != want.status)
        return std::string("status ") + ZELExpCascade::CrossingStatusName(got.status) + ", expected " +
               ZELExpCascade::CrossingStatusName(want.status);
    std::string faults;
    for (int i = 0; i < want.count; ++i) {
        const CrossingPoint& p = got.points[i];
        const std::string at = "points[" + std::to_string(i) + "]";
        if (p.sigma != want.points[i].sigma)
            Add(faults, at + ".sigma = " + std::to_string(p.sigma) + ", expected " + std::to_string(want.points[i].sigma));
        Add(faults, Prefixed(at + ".x: ", CoordinateFaults(p.x, want.points[i].x)));
        Add(faults, Prefixed(at + ".y: ", CoordinateFaults(p.y, want.points[i].y)));
        try {
            // The returned point is put back into the input equations, a check that does not go
            // through the formulas of BuildCoordinate.
            const RootValue X = ValueOf(p.x), Y = ValueOf(p.y);
            if (SignOnCircle(X, Y, want.x1, want.y1, want.s1) != 0) Add(faults, at + " is not on the first circle");
            const int other = want.line ? SignOnLine(X, Y, want.x2, want.y2, want.s2)
                                        : SignOnCircle(X, Y, want.x2, want.y2, want.s2);
            if (other != 0) Add(faults, at + " is not on the second " + (want.line ? "line" : "circle"));
        } catch (const std::invalid_argument&) {
            // reported by CoordinateFaults
        }
    }
    if (want.count == 2) {
        try {
            // Two crossings must be distinct and in ascending order, so equality is a fault too.
            if (SignOfPointDifference(got.points[0], got.points[1]) >= 0) Add(faults, "points[0] is not below points[1]");
        } catch (const std::invalid_argument&) {
        }
    }
    return faults;
}

std::string Describe(const Circle& c) {
    return "circle(" + Hex(c.x) + ", " + Hex(c.y) + ", " + Hex(c.squaredRadius) + ")";
}

std::string Describe(const Line& l) { return "line(" + Hex(l.p) + ", " + Hex(l.q) + ", " + Hex(l.t) + ")"; }

}  // namespace crossing
}  // namespace zelexp_test
