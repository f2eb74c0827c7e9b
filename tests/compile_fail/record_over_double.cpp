// Must not compile: a record over a type that is not an arithmetic kind. The
// test that builds this file expects the records' static_assert message.
#include <ZELExpQuadraticNumber.h>

int main() {
    const ZELExpQuadraticNumber<double> q(1.0, 2.0, 3.0, true);
    return q.lowerRoot ? 0 : 1;
}
