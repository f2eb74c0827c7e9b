// ToNearestDouble's entry points (its steps: ZELExpCascade/detail/
// CertifiedRounding.h). It runs in the default floating-point environment,
// whatever the caller's (ZELExpFloatEnvironment.h): the estimate and the
// ordered doubles' midpoints are computed in doubles.

#include <ZELExpCascade.h>

#include <ZELExpCascade/detail/CertifiedRounding.h>
#include <ZELExpFloatEnvironment.h>

namespace ZELExpCascade {

double ToNearestDouble(const Quadratic& q, int* probes) {
    return ZELExpInDefaultFloatEnvironment<&detail::ToNearestDoubleInDefault>(q, probes);
}

double ToNearestDouble(const Quadratic& q) { return ToNearestDouble(q, nullptr); }

}  // namespace ZELExpCascade
