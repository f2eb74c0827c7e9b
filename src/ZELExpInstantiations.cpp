// The exported instantiations: every predicate for the three arithmetic kinds,
// and ToDouble for the two inexact kinds (the exact kind has its own overload).
// Nothing else leaves the module.

#include "ZELExpPredicates.h"
#include "compare/CompareQuadraticScalar.h"
#include "compare/CompareQuadratics.h"
#include "compare/CompareRational.h"
#include "convert/ClosedForm.h"
#include "numbers/MultiplyByScalar.h"

// ZELEXP_QUADRATIC_INSTANTIATION_API: dllexport on Windows, where MSVC and
// clang-cl take it from the definition; empty elsewhere.
#define ZELEXP_INSTANTIATE_PREDICATES(T)                                                              \
    template ZELEXP_QUADRATIC_INSTANTIATION_API const ZELExpSign_t ZELExpCompareNumbers<T>(         \
        const ZELExpRationalNumber<T>&, const ZELExpRationalNumber<T>&);                             \
    template ZELEXP_QUADRATIC_INSTANTIATION_API const ZELExpSign_t ZELExpCompareNumbers<T>(         \
        const ZELExpRationalNumber<T>&, const T&);                                                   \
    template ZELEXP_QUADRATIC_INSTANTIATION_API const ZELExpSign_t ZELExpCompareNumbers<T>(         \
        const ZELExpQuadraticNumber<T>&, const T&);                                                  \
    template ZELEXP_QUADRATIC_INSTANTIATION_API const ZELExpSign_t ZELExpCompareNumbers<T>(         \
        const ZELExpQuadraticNumber<T>&, const ZELExpRationalNumber<T>&);                            \
    template ZELEXP_QUADRATIC_INSTANTIATION_API const ZELExpSign_t ZELExpCompareNumbers<T>(         \
        const ZELExpQuadraticNumber<T>&, const ZELExpQuadraticNumber<T>&);                           \
    template ZELEXP_QUADRATIC_INSTANTIATION_API ZELExpSign_t SignOf<T>(const ZELExpQuadraticNumber<T>&); \
    template ZELEXP_QUADRATIC_INSTANTIATION_API ZELExpQuadraticNumber<T> MultiplyByScalar<T>(       \
        const ZELExpQuadraticNumber<T>&, const T&, ZELExpSign_t);

ZELEXP_INSTANTIATE_PREDICATES(ZELExpDynamic)
ZELEXP_INSTANTIATE_PREDICATES(ZELExpInterval)
ZELEXP_INSTANTIATE_PREDICATES(ZELExpFloatRingExtensionTS)

template ZELEXP_QUADRATIC_INSTANTIATION_API double ToDouble<ZELExpDynamic>(
    const ZELExpQuadraticNumber<ZELExpDynamic>&);
template ZELEXP_QUADRATIC_INSTANTIATION_API double ToDouble<ZELExpInterval>(
    const ZELExpQuadraticNumber<ZELExpInterval>&);
