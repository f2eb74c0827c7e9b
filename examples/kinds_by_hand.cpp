// The three arithmetic kinds by hand: ask the fast filter first, and only when
// it cannot decide, the interval kind, then the exact kind. This is what the
// cascade (ZELExpCascade::Compare) does for you.
#include <ZELExpQuadraticNumber.h>

#include <cstdio>

// The sign of (upper root of x^2 - 2) - (the double d), in the first kind
// that is certain.
ZELExpSign_t CompareSqrt2With(double d, const char** decidedBy) {
    // a*x^2 - 2*b*x + c with a = 1, b = 0, c = -2: the roots are -sqrt(2), sqrt(2).
    const ZELExpQuadraticNumber<ZELExpDynamic> qd(1.0, 0.0, -2.0, /*lowerRoot=*/false);
    ZELExpSign_t s = ZELExpCompareNumbers(qd, ZELExpDynamic(d));
    *decidedBy = "filtered";
    if (ZELExpIsCertain(s)) return s;  // never test s < 0 before this: unknown is -2

    const ZELExpQuadraticNumber<ZELExpInterval> qi(1.0, 0.0, -2.0, false);
    s = ZELExpCompareNumbers(qi, ZELExpInterval(d));
    *decidedBy = "interval";
    if (ZELExpIsCertain(s)) return s;

    const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS> qe(1.0, 0.0, -2.0, false);
    *decidedBy = "exact";
    return ZELExpCompareNumbers(qe, ZELExpFloatRingExtensionTS(d));  // always certain
}

int main() {
    const double candidates[] = {1.5, 1.4142135623730951, 1.4142135623730950};
    const ZELExpSign_t expected[] = {ZELExpSignNegative, ZELExpSignNegative, ZELExpSignPositive};
    int wrong = 0;
    for (int i = 0; i < 3; ++i) {
        const char* kind = "";
        const ZELExpSign_t s = CompareSqrt2With(candidates[i], &kind);
        std::printf("sqrt(2) - %.17g: sign %d, decided by the %s kind\n", candidates[i], s, kind);
        wrong += s != expected[i];
    }
    return wrong == 0 ? 0 : 1;
}
