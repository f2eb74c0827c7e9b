// The exact kind's conversion to double: the closed-form estimate from scaled
// double images of the coefficients, refined by exact comparisons of the
// quadratic number with doubles (convert/RefineRootEstimate.h holds the steps).
// Only ToDouble leaves this file; the refinement has internal linkage.

#include "ZELExpFloatEnvironment.h"
#include "ZELExpPredicates.h"
#include "compare/CompareQuadraticScalar.h"
#include "convert/RefineRootEstimate.h"

namespace {

// Refines the estimate x0 of q; each probe is one exact comparison of q with
// the exact value of a double.
double RefineRootEstimate(double x0, const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS>& q) {
    auto compare = [&q](const ZELExpFloatRingExtensionTS& s) -> ZELExpSign_t { return ZELExpCompareNumbers(q, s); };
    return ZELExpRootRefinement::RefineFrom(x0, q, compare).value;
}

double RefinedRoot(const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS>& q) {
    return RefineRootEstimate(ZELExpRootRefinement::ClosedFormEstimate(q), q);
}

}  // namespace

// In the default floating-point environment, whatever the caller's: the
// refinement's steps and midpoints are doubles, and under directed rounding a
// midpoint can round onto an end of the bracket for ever.
double ToDouble(const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS>& q) {
    return ZELExpInDefaultFloatEnvironment<&RefinedRoot>(q);
}
