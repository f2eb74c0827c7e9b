#include "crossings/Coordinates.h"

#include <algorithm>
#include <limits>

#include "crossings/Rounding.h"

namespace ZELExpCascade {
namespace crossings {

Coordinate MakeCoordinate(const FormulaRecord& record, bool rational, bool lowerRoot, Scratch& scratch) {
    // One exponent for the three coefficients: f = alpha + min(0, E, 2E), so
    // that each of A0, B0, C0 is shifted left by a non-negative count.
    const long f0 = record.alpha + std::min(0L, 2 * record.E);
    Integer& A = scratch.A;
    Integer& B = scratch.B;
    Integer& C = scratch.C;
    Integer& D = scratch.D;
    mpz_mul_2exp(A.get(), record.A0.get(), static_cast<mp_bitcnt_t>(record.alpha - f0));
    mpz_mul_2exp(B.get(), record.B0.get(), static_cast<mp_bitcnt_t>(record.alpha + record.E - f0));
    if (rational)
        mpz_set_ui(C.get(), 0);
    else
        mpz_mul_2exp(C.get(), record.C0.get(), static_cast<mp_bitcnt_t>(record.alpha + 2 * record.E - f0));
    // Without their common power of two (A > 0 has at least one bit).
    std::size_t zeros = A.TrailingZeros();
    if (!B.IsZero()) zeros = std::min(zeros, B.TrailingZeros());
    if (!C.IsZero()) zeros = std::min(zeros, C.TrailingZeros());
    for (Integer* x : {&A, &B, &C}) mpz_tdiv_q_2exp(x->get(), x->get(), zeros);
    const long f = f0 + static_cast<long>(zeros);

    // A record whose b^2 - a*c is a square has a rational root: it is held
    // as that rational, which compares with one cross product.
    if (!rational) {
        mpz_mul(D.get(), B.get(), B.get());
        mpz_submul(D.get(), A.get(), C.get());
        if (mpz_perfect_square_p(D.get())) {
            mpz_sqrt(scratch.root.get(), D.get());
            if (lowerRoot)
                mpz_sub(B.get(), B.get(), scratch.root.get());
            else
                mpz_add(B.get(), B.get(), scratch.root.get());
            mpz_set_ui(C.get(), 0);
            rational = true;
        }
    }

    Coordinate x;
    x.form = rational ? CoordinateForm::Rational : CoordinateForm::Quadratic;
    x.lowerRoot = rational ? false : lowerRoot;
    if (rational) {
        // In lowest terms: equal rationals have equal integers.
        Integer& g = scratch.root;
        mpz_gcd(g.get(), A.get(), B.get());
        mpz_divexact(A.get(), A.get(), g.get());
        mpz_divexact(B.get(), B.get(), g.get());
        const Roundings r = RoundRational(B, A, scratch);
        x.nearest = r.nearest;
        x.lo = r.down;
        x.hi = r.up;
        x.exponent = 0;
        // Its record: B/A is the root other than 0 of (2A, B, 0), the upper
        // one for B/A > 0, the lower one below; 0 the lower root of (2, 1, 0).
        if (B.IsZero()) {
            x.record = Quadratic{2.0, 1.0, 0.0, true, nullptr};
            x.fitsDouble = true;
        } else {
            mpz_mul_2exp(C.get(), A.get(), 1);  // 2A, for the record only: C stays 0
            const Rounded a = RoundScaled(C, 0);
            const Rounded b = RoundScaled(B, 0);
            mpz_set_ui(C.get(), 0);
            x.record = Quadratic{a.value, b.value, 0.0, B.Sign() < 0, nullptr};
            x.fitsDouble = a.exact && b.exact;
        }
    } else {
        const Rounded a = RoundScaled(A, f);
        const Rounded b = RoundScaled(B, f);
        const Rounded c = RoundScaled(C, f);
        x.fitsDouble = a.exact && b.exact && c.exact;
        x.record = Quadratic{a.value, b.value, c.value, lowerRoot, nullptr};
        const RootDoubles doubles = EncloseRoot(A, B, D, lowerRoot, scratch);
        x.lo = doubles.lo;
        x.hi = doubles.hi;
        x.nearest = doubles.nearest;
        x.exponent = static_cast<int>(f);
    }
    x.a = ToExact(A);
    x.b = ToExact(B);
    x.c = ToExact(C);
    return x;
}

Coordinate NotFiniteCoordinate() {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    Coordinate x;
    x.record = Quadratic{nan, nan, nan, false, nullptr};
    return x;
}

bool IsNotFinite(const Coordinate& x) { return x.record.a != x.record.a; }

}  // namespace crossings
}  // namespace ZELExpCascade
