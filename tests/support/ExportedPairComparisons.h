#ifndef ZELEXP_TEST_EXPORTED_PAIR_COMPARISONS_H
#define ZELEXP_TEST_EXPORTED_PAIR_COMPARISONS_H

// For tests that include the comparison templates (src/compare/) to run them
// over an instrumented kind: the exported instantiations live in the module,
// and these declarations keep such a test from instantiating its own copies
// for the three real kinds, so that its calls in those kinds reach the module.

#include "ZELExpQuadraticNumber.h"

extern template const ZELExpSign_t ZELExpCompareNumbers<ZELExpDynamic>(
    const ZELExpQuadraticNumber<ZELExpDynamic>&, const ZELExpQuadraticNumber<ZELExpDynamic>&);
extern template const ZELExpSign_t ZELExpCompareNumbers<ZELExpInterval>(
    const ZELExpQuadraticNumber<ZELExpInterval>&, const ZELExpQuadraticNumber<ZELExpInterval>&);
extern template const ZELExpSign_t ZELExpCompareNumbers<ZELExpFloatRingExtensionTS>(
    const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS>&,
    const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS>&);

#endif
