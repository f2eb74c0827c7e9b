// Must not compile: a rational over a type that is not an arithmetic kind. The
// test that builds this file expects the records' static_assert message.
#include <ZELExpQuadraticNumber.h>

int main() {
    const ZELExpRationalNumber<int> r(1, 3);
    return r.numerator;
}
