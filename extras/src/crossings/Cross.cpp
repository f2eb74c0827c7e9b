// The construction of crossing points: the inputs taken exactly as integers
// on one power-of-two scale, the pair's radicand, then each coordinate's
// record from its formula (ZELExpCrossings.h).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <ZELExpCrossings.h>

#include "crossings/Coordinates.h"
#include "crossings/Integer.h"

namespace ZELExpCascade {
namespace crossings {
namespace {

constexpr long kNoExponent = std::numeric_limits<long>::max();

// The smallest exponent among the nonzero values, for lengths.
long LengthScale(std::initializer_list<const ScaledInteger*> lengths) {
    long E = kNoExponent;
    for (const ScaledInteger* x : lengths)
        if (!x->value.IsZero()) E = std::min(E, x->exponent);
    return E;
}

// A squared length s = S * 2^e allows the length scale floor(e / 2).
long HalfScale(const ScaledInteger& s) {
    if (s.value.IsZero()) return kNoExponent;
    return s.exponent >= 0 ? s.exponent / 2 : -((-s.exponent + 1) / 2);
}

// x / 2^scale as an integer (scale at most x's exponent).
Integer On(const ScaledInteger& x, long scale) {
    if (x.value.IsZero()) return Integer();
    return ShiftLeft(x.value, static_cast<std::size_t>(x.exponent - scale));
}

// The points of a pair from the integers of the radical-line form
//   dx*u + dy*v = rho, u = x - x0, v = y - y0, u^2 + v^2 = s,
// each quantity an integer on its scale: dx, dy and d2 = dx^2 + dy^2 carry
// 2^g and 2^(2g), x0, y0 and sqrt(s) carry 2^E, rho carries 2^(E+g) (halved:
// rho = twoRho / 2 when halfRho), so that the record's coefficients carry
// 2^(alpha), 2^(alpha+E) and 2^(alpha+2E) with alpha = 2g.
struct PairIntegers {
    Integer dx, dy, d2;
    Integer x0, y0, s;
    Integer rho;    // 2*rho where halfRho
    bool halfRho;   // circles: rho = (d2 + s1 - s2)/2 is kept doubled
    long g, E;
};

// The x-record of P(sigma) (or y with the axes exchanged): a = d2,
// b = x0*d2 + rho*dx, c = d2*x0^2 + 2*rho*dx*x0 + rho^2 - s*dy^2, times 4
// when rho is kept doubled (then 2*rho = e: 4a, 4*x0*d2 + 2*e*dx,
// 4*d2*x0^2 + 4*e*dx*x0 + e^2 - 4*s*dy^2).
// Both forms at once, with t = rho*along (e*dx doubled), m = 4 and k = 2
// where rho is kept doubled (m = k = 1 otherwise): A = m*d2,
// B = A*x0 + k*t, C = x0*(B + k*t) + rho^2 - m*s*across^2.
FormulaRecord AxisRecord(const PairIntegers& p, const Integer& along, const Integer& across, const Integer& origin) {
    const unsigned long m = p.halfRho ? 4 : 1, k = p.halfRho ? 2 : 1;
    FormulaRecord r;
    Integer t, u;
    mpz_mul_ui(r.A0.get(), p.d2.get(), m);
    mpz_mul(t.get(), p.rho.get(), along.get());
    mpz_mul(r.B0.get(), r.A0.get(), origin.get());
    mpz_addmul_ui(r.B0.get(), t.get(), k);
    mpz_set(u.get(), r.B0.get());
    mpz_addmul_ui(u.get(), t.get(), k);
    mpz_mul(r.C0.get(), origin.get(), u.get());
    mpz_addmul(r.C0.get(), p.rho.get(), p.rho.get());
    mpz_mul(u.get(), p.s.get(), across.get());
    mpz_mul(u.get(), u.get(), across.get());
    mpz_submul_ui(r.C0.get(), u.get(), m);
    r.alpha = p.halfRho ? 2 * p.g - 2 : 2 * p.g;
    r.E = p.E;
    return r;
}

// Two, Tangent or None from the sign of the radicand, and the points.
Crossings PointsOf(const PairIntegers& p) {
    // Delta = s*d2 - rho^2, times 4 where rho is kept doubled.
    const Integer delta = (p.halfRho ? ShiftLeft(p.s * p.d2, 2) : p.s * p.d2) - p.rho * p.rho;
    Crossings result;
    if (delta.Sign() < 0) {
        result.status = CrossingStatus::None;
        return result;
    }
    const FormulaRecord xRecord = AxisRecord(p, p.dx, p.dy, p.x0);
    const FormulaRecord yRecord = AxisRecord(p, p.dy, p.dx, p.y0);
    Scratch scratch;
    if (delta.IsZero()) {
        result.status = CrossingStatus::Tangent;
        result.points[0].x = MakeCoordinate(xRecord, true, false, scratch);
        result.points[0].y = MakeCoordinate(yRecord, true, false, scratch);
        result.points[0].sigma = 0;
        return result;
    }
    result.status = CrossingStatus::Two;
    // x(P(sigma)) = (b - sigma*dy*sqrt(Delta))/a: the lower root for sigma*dy
    // > 0; y(P(sigma)) = (b + sigma*dx*sqrt(Delta))/a: the lower root for
    // sigma*dx < 0. The smaller x comes first, and on a shared x (dy = 0) the
    // smaller y.
    const int sdx = p.dx.Sign();
    const int sdy = p.dy.Sign();
    const int first = sdy != 0 ? sdy : -sdx;
    for (int i = 0; i < 2; ++i) {
        const int sigma = i == 0 ? first : -first;
        CrossingPoint& point = result.points[i];
        point.sigma = sigma;
        point.x = MakeCoordinate(xRecord, sdy == 0, sigma * sdy > 0, scratch);
        point.y = MakeCoordinate(yRecord, sdx == 0, sigma * sdx < 0, scratch);
    }
    return result;
}

bool Finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

Crossings WithStatus(CrossingStatus status) {
    Crossings result;
    result.status = status;
    return result;
}

}  // namespace

Crossings CrossCircles(const Circle& first, const Circle& second) {
    if (!Finite({first.x, first.y, first.squaredRadius, second.x, second.y, second.squaredRadius}))
        return WithStatus(CrossingStatus::NotFinite);
    const ScaledInteger x1 = FromDouble(first.x), y1 = FromDouble(first.y), s1 = FromDouble(first.squaredRadius);
    const ScaledInteger x2 = FromDouble(second.x), y2 = FromDouble(second.y), s2 = FromDouble(second.squaredRadius);
    // Signs from the exact integers, not from comparisons of doubles, which
    // read a subnormal as zero under denormals-are-zero.
    if (s1.value.Sign() < 0 || s2.value.Sign() < 0) return WithStatus(CrossingStatus::BadInput);
    long E = std::min({LengthScale({&x1, &y1, &x2, &y2}), HalfScale(s1), HalfScale(s2)});
    if (E == kNoExponent) E = 0;  // every input is zero
    PairIntegers p;
    p.x0 = On(x1, E);
    p.y0 = On(y1, E);
    p.s = On(s1, 2 * E);
    const Integer S2 = On(s2, 2 * E);
    p.dx = On(x2, E) - p.x0;
    p.dy = On(y2, E) - p.y0;
    p.d2 = p.dx * p.dx + p.dy * p.dy;
    if (p.d2.IsZero()) return WithStatus(p.s == S2 ? CrossingStatus::Identical : CrossingStatus::Concentric);
    p.rho = p.d2 + p.s - S2;  // 2*rho
    p.halfRho = true;
    p.g = E;
    p.E = E;
    return PointsOf(p);
}

Crossings CrossCircleLine(const Circle& circle, const Line& line) {
    if (!Finite({circle.x, circle.y, circle.squaredRadius, line.p, line.q, line.t}))
        return WithStatus(CrossingStatus::NotFinite);
    const ScaledInteger xc = FromDouble(circle.x), yc = FromDouble(circle.y), s = FromDouble(circle.squaredRadius);
    const ScaledInteger lp = FromDouble(line.p), lq = FromDouble(line.q), lt = FromDouble(line.t);
    if (s.value.Sign() < 0 || (lp.value.IsZero() && lq.value.IsZero())) return WithStatus(CrossingStatus::BadInput);
    // p and q on the scale 2^F, lengths on 2^E, t on 2^(E+F).
    const long F = LengthScale({&lp, &lq});
    long E = std::min({LengthScale({&xc, &yc}), HalfScale(s), lt.value.IsZero() ? kNoExponent : lt.exponent - F});
    if (E == kNoExponent) E = 0;
    PairIntegers p;
    p.dx = On(lp, F);
    p.dy = On(lq, F);
    p.d2 = p.dx * p.dx + p.dy * p.dy;
    p.x0 = On(xc, E);
    p.y0 = On(yc, E);
    p.s = On(s, 2 * E);
    // The line through the centre's frame: p*u + q*v = rho, rho = -(t + p*xc + q*yc).
    p.rho = -(On(lt, E + F) + p.dx * p.x0 + p.dy * p.y0);
    p.halfRho = false;
    p.g = F;
    p.E = E;
    return PointsOf(p);
}

}  // namespace crossings

Crossings Cross(const Circle& first, const Circle& second) { return crossings::CrossCircles(first, second); }
Crossings Cross(const Circle& circle, const Line& line) { return crossings::CrossCircleLine(circle, line); }

namespace {

// The significant bits of an exact integer: from its lowest set bit to its
// highest, which is what a double's significand must hold.
std::size_t SignificantBits(const ExactInteger& x) {
    const crossings::Integer v = crossings::FromExact(x);
    return v.IsZero() ? 0 : v.Bits() - v.TrailingZeros();
}

void RequireDoubles(const Crossings& result) {
    const char* const points[] = {"first", "second"};
    for (int i = 0; i < PointCount(result.status); ++i) {
        const CrossingPoint& point = result.points[i];
        for (const Coordinate* x : {&point.x, &point.y}) {
            if (x->fitsDouble) continue;
            const char* axis = x == &point.x ? "x" : "y";
            std::string what = std::string("CrossInDoubles: the ") + axis + "-coordinate of the " + points[i] +
                               " crossing point is not exact in doubles: ";
            // The record's coefficients: A, B, C, or 2A and B for a rational.
            const bool rational = x->form == CoordinateForm::Rational;
            const struct {
                const char* name;
                const ExactInteger* value;
            } coefficients[] = {{"a", &x->a}, {"b", &x->b}, {"c", &x->c}};
            std::size_t worst = 0;
            const char* name = "a";
            for (const auto& c : coefficients) {
                const std::size_t bits = SignificantBits(*c.value);
                if (bits > worst) {
                    worst = bits;
                    name = c.name;
                }
            }
            char bits[32];
            std::snprintf(bits, sizeof bits, "%zu", worst);
            if (rational)
                what += "it is the rational " + ToDecimal(x->b) + "/" + ToDecimal(x->a) + ", whose record (2*" +
                        ToDecimal(x->a) + ", " + ToDecimal(x->b) + ", 0) has a coefficient " + name + " of " + bits +
                        " significant bits, and a double holds 53";
            else
                what += std::string("its coefficient ") + name + " needs " + bits +
                        " significant bits, and a double holds 53 (or its exponent is out of range)";
            throw InexactCrossing(what);
        }
    }
}

}  // namespace

Crossings CrossInDoubles(const Circle& first, const Circle& second) {
    Crossings result = Cross(first, second);
    RequireDoubles(result);
    return result;
}

Crossings CrossInDoubles(const Circle& circle, const Line& line) {
    Crossings result = Cross(circle, line);
    RequireDoubles(result);
    return result;
}

Coordinate ExtremeX(const Circle& circle, bool rightmost) {
    if (!crossings::Finite({circle.x, circle.y, circle.squaredRadius})) return crossings::NotFiniteCoordinate();
    using crossings::Integer;
    using crossings::ScaledInteger;
    const ScaledInteger x = crossings::FromDouble(circle.x), s = crossings::FromDouble(circle.squaredRadius);
    if (s.value.Sign() < 0) {  // the exact sign, as in Cross
        char text[96];
        std::snprintf(text, sizeof text, "ExtremeX: the squared radius is negative (%a)", circle.squaredRadius);
        throw std::invalid_argument(text);
    }
    long E = std::min(x.value.IsZero() ? crossings::kNoExponent : x.exponent, crossings::HalfScale(s));
    if (E == crossings::kNoExponent) E = 0;
    // x -+ sqrt(s): the roots of (1, x, x^2 - s), or the rational x for s = 0.
    crossings::FormulaRecord r;
    r.A0 = 1;
    r.B0 = crossings::On(x, E);
    r.C0 = r.B0 * r.B0 - crossings::On(s, 2 * E);
    r.alpha = 0;
    r.E = E;
    crossings::Scratch scratch;
    return crossings::MakeCoordinate(r, s.value.IsZero(), !rightmost, scratch);
}

}  // namespace ZELExpCascade
