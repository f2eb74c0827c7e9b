#include "ExactOracle.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace zelexp_test {
namespace oracle {
namespace {

// An owned GMP rational; the oracle's only number type.
class Rational {
public:
    Rational() { mpq_init(value_); }
    explicit Rational(double v) {
        if (!std::isfinite(v)) throw std::invalid_argument("oracle: a non-finite double has no rational value");
        mpq_init(value_);
        mpq_set_d(value_, v);  // exact: every finite double is a dyadic rational
    }
    Rational(const Rational&) = delete;
    Rational& operator=(const Rational&) = delete;
    ~Rational() { mpq_clear(value_); }

    mpq_ptr get() { return value_; }
    mpq_srcptr get() const { return value_; }
    int sign() const { return mpq_sgn(value_); }

private:
    mpq_t value_;
};

int Sign(mpq_srcptr v) { return mpq_sgn(v); }

// D = b^2 - a*c.
void Discriminant(const Rational& a, const Rational& b, const Rational& c, Rational& d) {
    Rational ac;
    mpq_mul(d.get(), b.get(), b.get());
    mpq_mul(ac.get(), a.get(), c.get());
    mpq_sub(d.get(), d.get(), ac.get());
}

// The exact coefficients of a record that lies in the oracle's domain.
struct Coefficients {
    Rational a, b, c, d;
    int f;  // -1 for the lower formula root, +1 for the upper one

    explicit Coefficients(const QuadraticInput& q) : a(q.a), b(q.b), c(q.c), f(q.lowerRoot ? -1 : 1) {
        if (a.sign() == 0) throw std::invalid_argument("oracle: a quadratic number needs a != 0");
        Discriminant(a, b, c, d);
        if (d.sign() < 0) throw std::invalid_argument("oracle: a quadratic number needs b^2 - a*c >= 0");
    }
};

}  // namespace

int SignOfSumWithRoot(mpq_srcptr q, mpq_srcptr t, mpq_srcptr C) {
    if (Sign(C) < 0) throw std::invalid_argument("oracle: square root of a negative rational");
    const int sq = Sign(q);
    const int sr = Sign(C) == 0 ? 0 : Sign(t);  // the sign of t*sqrt(C)
    if (sr == 0) return sq;
    if (sq == 0 || sq == sr) return sr;
    // Opposite signs: the term of greater absolute value wins; compare the
    // squares q^2 and t^2*C, both non-negative.
    Rational q2, t2C;
    mpq_mul(q2.get(), q, q);
    mpq_mul(t2C.get(), t, t);
    mpq_mul(t2C.get(), t2C.get(), C);
    const int c = mpq_cmp(q2.get(), t2C.get());
    if (c > 0) return sq;
    if (c < 0) return sr;
    return 0;
}

int SignOfDiscriminant(const QuadraticInput& q) {
    const Rational a(q.a), b(q.b), c(q.c);
    Rational d;
    Discriminant(a, b, c, d);
    return d.sign();
}

bool SatisfiesPreconditions(const QuadraticInput& q) {
    return IsFinite(q) && q.a > 0 && SignOfDiscriminant(q) > 0;
}

int SignOfRationalDifference(const RationalInput& left, const RationalInput& right) {
    const Rational n1(left.numerator), d1(left.denominator), n2(right.numerator), d2(right.denominator);
    if (d1.sign() == 0 || d2.sign() == 0) throw std::invalid_argument("oracle: zero denominator");
    Rational x, y;
    mpq_div(x.get(), n1.get(), d1.get());
    mpq_div(y.get(), n2.get(), d2.get());
    const int c = mpq_cmp(x.get(), y.get());
    return (c > 0) - (c < 0);
}

int SignOfRationalMinusScalar(const RationalInput& r, double s) {
    const Rational n(r.numerator), d(r.denominator), v(s);
    if (d.sign() == 0) throw std::invalid_argument("oracle: zero denominator");
    Rational x;
    mpq_div(x.get(), n.get(), d.get());
    const int c = mpq_cmp(x.get(), v.get());
    return (c > 0) - (c < 0);
}

// x - s = ((b - a*s) + f*sqrt(D)) / a.
int SignOfQuadraticMinusRational(const QuadraticInput& q, mpq_srcptr s) {
    const Coefficients k(q);
    Rational u, t;
    mpq_mul(u.get(), k.a.get(), s);
    mpq_sub(u.get(), k.b.get(), u.get());
    mpq_set_si(t.get(), k.f, 1);
    return k.a.sign() * SignOfSumWithRoot(u.get(), t.get(), k.d.get());
}

int SignOfQuadraticMinusScalar(const QuadraticInput& q, double s) {
    const Rational v(s);
    return SignOfQuadraticMinusRational(q, v.get());
}

int SignOfQuadraticMinusRational(const QuadraticInput& q, const RationalInput& r) {
    const Rational n(r.numerator), d(r.denominator);
    if (d.sign() == 0) throw std::invalid_argument("oracle: zero denominator");
    Rational v;
    mpq_div(v.get(), n.get(), d.get());
    return SignOfQuadraticMinusRational(q, v.get());
}

// k*x - s = k*(x - s/k) for k != 0, and -s for k = 0.
int SignOfScaledQuadraticMinusScalar(double k, const QuadraticInput& q, double s) {
    const Rational factor(k), v(s);
    if (factor.sign() == 0) {
        Coefficients check(q);  // the number must still exist
        return -v.sign();
    }
    Rational quotient;
    mpq_div(quotient.get(), v.get(), factor.get());
    return factor.sign() * SignOfQuadraticMinusRational(q, quotient.get());
}

// a1*a2*(x1 - x2) = a2*(b1 + f1*sqrt(D1)) - a1*(b2 + f2*sqrt(D2))
//                 = P + T1*sqrt(D1) + T2*sqrt(D2)
// with P = a2*b1 - a1*b2, T1 = f1*a2, T2 = -f2*a1. Write X = P + T1*sqrt(D1)
// and Y = T2*sqrt(D2): when X and Y have opposite signs, the sign of X + Y is
// the sign of the one with the greater square, and
//   X^2 - Y^2 = (P^2 + T1^2*D1 - T2^2*D2) + (2*P*T1)*sqrt(D1)
// is again of the form q + t*sqrt(C).
int SignOfQuadraticDifference(const QuadraticInput& left, const QuadraticInput& right) {
    const Coefficients k1(left), k2(right);
    Rational p, t1, t2, scratch;
    mpq_mul(p.get(), k2.a.get(), k1.b.get());
    mpq_mul(scratch.get(), k1.a.get(), k2.b.get());
    mpq_sub(p.get(), p.get(), scratch.get());
    mpq_set(t1.get(), k2.a.get());
    if (k1.f < 0) mpq_neg(t1.get(), t1.get());
    mpq_set(t2.get(), k1.a.get());
    if (k2.f > 0) mpq_neg(t2.get(), t2.get());

    const int signOfProduct = k1.a.sign() * k2.a.sign();
    const int sX = SignOfSumWithRoot(p.get(), t1.get(), k1.d.get());
    const int sY = k2.d.sign() == 0 ? 0 : t2.sign();
    if (sY == 0) return signOfProduct * sX;
    if (sX == 0 || sX == sY) return signOfProduct * sY;

    Rational q, t, term;
    mpq_mul(q.get(), p.get(), p.get());
    mpq_mul(term.get(), t1.get(), t1.get());
    mpq_mul(term.get(), term.get(), k1.d.get());
    mpq_add(q.get(), q.get(), term.get());
    mpq_mul(term.get(), t2.get(), t2.get());
    mpq_mul(term.get(), term.get(), k2.d.get());
    mpq_sub(q.get(), q.get(), term.get());
    mpq_mul(t.get(), p.get(), t1.get());
    mpq_add(t.get(), t.get(), t.get());
    const int sSquares = SignOfSumWithRoot(q.get(), t.get(), k1.d.get());
    if (sSquares > 0) return signOfProduct * sX;
    if (sSquares < 0) return signOfProduct * sY;
    return 0;
}

}  // namespace oracle
}  // namespace zelexp_test
