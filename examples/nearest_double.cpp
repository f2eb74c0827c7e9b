// The double nearest to a quadratic number. ToDouble of the module promises
// little (the exact kind's is within 5e-13, absolute below 1, and not
// correctly rounded); the cascade's ToNearestDouble is correctly rounded.
#include <ZELExpCascade.h>

#include <cmath>
#include <cstdio>

int main() {
    // The upper root of x^2 - 2 (a = 1, b = 0, c = -2) and the lower root of
    // x^2 - 2*10^6*x + 1 (b = 10^6), about 5e-7, which cancellation spoils in
    // the closed form.
    const ZELExpCascade::Quadratic roots[] = {{1.0, 0.0, -2.0, false}, {1.0, 1e6, 1.0, true}};
    int wrong = 0;
    for (const ZELExpCascade::Quadratic& q : roots) {
        const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS> exact(q.a, q.b, q.c, q.lowerRoot);
        int probes = 0;
        const double nearest = ZELExpCascade::ToNearestDouble(q, &probes);
        std::printf("nearest %.17g (%d exact comparisons), exact kind's ToDouble %.17g\n", nearest, probes,
                    ToDouble(exact));
        // Certified: the number lies between the midpoints around `nearest`,
        // so it is above the double below and below the double above.
        const double below = std::nextafter(nearest, -INFINITY), above = std::nextafter(nearest, INFINITY);
        wrong += ZELExpCascade::Compare(q, below).sign != ZELExpSignPositive;
        wrong += ZELExpCascade::Compare(q, above).sign != ZELExpSignNegative;
    }
    return wrong == 0 ? 0 : 1;
}
