#include "crossings/Coordinates.h"

#include <algorithm>
#include <limits>

#include "crossings/Rounding.h"

namespace ZELExpCascade {
namespace crossings {

Coordinate MakeCoordinate(const FormulaRecord& record, bool rational, bool lowerRoot) {
    // One exponent for the three coefficients: f = alpha + min(0, E, 2E), so
    // that each of A0, B0, C0 is shifted left by a non-negative count.
    const long f0 = record.alpha + std::min(0L, 2 * record.E);
    Integer A = ShiftLeft(record.A0, static_cast<std::size_t>(record.alpha - f0));
    Integer B = ShiftLeft(record.B0, static_cast<std::size_t>(record.alpha + record.E - f0));
    Integer C = rational ? Integer() : ShiftLeft(record.C0, static_cast<std::size_t>(record.alpha + 2 * record.E - f0));
    // Without their common power of two (A > 0 has at least one bit).
    std::size_t zeros = A.TrailingZeros();
    if (!B.IsZero()) zeros = std::min(zeros, B.TrailingZeros());
    if (!C.IsZero()) zeros = std::min(zeros, C.TrailingZeros());
    A = ExactShiftRight(A, zeros);
    B = ExactShiftRight(B, zeros);
    C = ExactShiftRight(C, zeros);
    const long f = f0 + static_cast<long>(zeros);

    Coordinate x;
    x.form = rational ? CoordinateForm::Rational : CoordinateForm::Quadratic;
    x.lowerRoot = rational ? false : lowerRoot;
    x.exponent = static_cast<int>(f);
    if (rational) {
        const Rounded nearest = RoundRational(B, A, Rounding::Nearest);
        x.fitsDouble = nearest.exact;
        x.nearest = nearest.value;
        x.lo = nearest.exact ? nearest.value : RoundRational(B, A, Rounding::Down).value;
        x.hi = nearest.exact ? nearest.value : RoundRational(B, A, Rounding::Up).value;
    } else {
        const Rounded a = RoundScaled(A, f);
        const Rounded b = RoundScaled(B, f);
        const Rounded c = RoundScaled(C, f);
        x.fitsDouble = a.exact && b.exact && c.exact;
        x.record = Quadratic{a.value, b.value, c.value, lowerRoot, nullptr};
        const RootDoubles doubles = EncloseRoot(A, B, C, lowerRoot);
        x.lo = doubles.lo;
        x.hi = doubles.hi;
        x.nearest = doubles.nearest;
    }
    x.a = ToExact(A);
    x.b = ToExact(B);
    x.c = ToExact(C);
    return x;
}

Coordinate NotFiniteCoordinate() {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    Coordinate x;
    x.record = Quadratic{nan, nan, nan, false, nullptr};
    x.lo = -inf;
    x.hi = inf;
    x.nearest = nan;
    return x;
}

bool IsNotFinite(const Coordinate& x) { return x.nearest != x.nearest; }

}  // namespace crossings
}  // namespace ZELExpCascade
