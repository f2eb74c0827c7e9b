// The exact kind's conversion to double. (Refinement to follow.)

#include <cmath>

#include "ZELExpPredicates.h"
#include "convert/ClosedForm.h"

double ToDouble(const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS>& q) {
    double ma, mb, mc;
    int ea, eb, ec;
    q.a.mantissa.ConvertToDouble(ma, ea);
    q.b.mantissa.ConvertToDouble(mb, eb);
    q.c.mantissa.ConvertToDouble(mc, ec);
    ea += q.a.exponent;
    eb += q.b.exponent;
    ec += q.c.exponent;
    return ClosedFormRoot(std::ldexp(ma, ea - ec), std::ldexp(mb, eb - ec), mc, q.lowerRoot);
}
