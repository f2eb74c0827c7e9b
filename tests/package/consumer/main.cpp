// Uses the three kinds through the one public header, as a caller would.
#include <ZELExpQuadraticNumber.h>

#include <cstdio>

int main() {
    // The lower root of x^2 - 4x + 3 is 1; the upper root of x^2 - 2 is sqrt(2).
    const ZELExpQuadraticNumber<ZELExpDynamic> one(1.0, 2.0, 3.0, true);
    const ZELExpQuadraticNumber<ZELExpInterval> oneI(1.0, 2.0, 3.0, true);
    const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS> root2(1.0, 0.0, -2.0, false);
    const int dynamic = ZELExpCompareNumbers(one, ZELExpDynamic(2.0));
    const int interval = SignOf(oneI);
    const int exact = ZELExpCompareNumbers(root2, ZELExpFloatRingExtensionTS(1.5));
    const double value = ToDouble(root2);
    std::printf("%d %d %d %.6f %d\n", dynamic, interval, exact, value,
                VORTANE_PLIM2_INTERNAL_ZELExpQuadraticNumber());
    return dynamic == -1 && interval == 1 && exact == -1 && value > 1.414 && value < 1.415 ? 0 : 1;
}
