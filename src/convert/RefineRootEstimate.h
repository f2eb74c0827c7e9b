#ifndef ZELEXP_REFINE_ROOT_ESTIMATE_H
#define ZELEXP_REFINE_ROOT_ESTIMATE_H

// The exact kind's conversion to double: a closed-form estimate from scaled
// double images of the coefficients, refined by exact comparisons of the
// quadratic number with doubles (two bracket searches with doubling steps,
// then a bisection).
//
// The steps are templates over the comparison that answers each probe, so the
// module and its tests run the very same code: the module instantiates them,
// in ToDoubleExact.cpp, with the exact comparison of a quadratic number against
// a scalar; tests pass a comparison that counts and records the probes, or
// one that answers adversarially. Nothing in this header is exported (the
// module's symbols are hidden unless marked).
//
// Where the searches and the bisection would not end (an estimate that is not
// finite, a root beyond the finite doubles, a bracket that has closed on two
// neighbouring doubles, a sum hi + lo that overflows, answers that never
// settle) stop rules take over. They change nothing where the plain steps end:
// same probes, same result. See Refine() for the rules and for the bound on
// the number of probes.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ZELExpBalancedRoot.h"
#include "ZELExpFloatRingExtensionTS.h"
#include "ZELExpQuadraticNumberRecord.h"
#include "ZELExpSign.h"
#include "convert/ClosedForm.h"

namespace ZELExpRootRefinement {

// The refinement's constants.
constexpr double kScaleFloor = 1.0;         // scale = |x0| when |x0| >= 1, else 1
constexpr double kStepFactor = 1e-10;       // first step of each search: 1e-10 * scale
constexpr double kToleranceFactor = 1e-12;  // the bisection ends at a bracket <= 1e-12 * scale
constexpr double kMidpointFactor = 0.5;     // mid = (hi + lo) * 0.5

// Bounds on the number of probes (derived under Refine()).
constexpr int kSearchProbeBound = 1059;     // per search, the probe of +-DBL_MAX included
constexpr int kBisectionProbeBound = 1101;  // bisection probes before the neighbours' midpoint
constexpr int kBisectionLimit = 1200;       // the safety net, above that bound
constexpr int kProbeBound = 1 + 1 + 2 * kSearchProbeBound + kBisectionLimit + 1;

// How a refinement ended.
enum class RefinementEnd {
    kTolerance,       // the bracket reached the tolerance: its midpoint
    kProbeOnRoot,     // a bisection probe answered 0 (or undecided): that probe
    kNeighbours,      // the bracket closed on two neighbouring doubles: the nearer one
    kBeyondDoubles,   // the root lies at or beyond +-DBL_MAX: that double, or that infinity
    kBisectionLimit,  // the safety net (not reached; see the bound): the midpoint
};

// The result with what the tests check about it.
struct Refinement {
    double value = 0.0;
    double estimate = 0.0;   // the finite double the searches started from
    double tolerance = 0.0;  // 1e-12 * max(1, |estimate|)
    RefinementEnd end = RefinementEnd::kTolerance;
    int probes = 0;
    // True when the plain steps would not have ended: the closed-form estimate
    // was not finite, or a search or the bisection needed a stop rule.
    bool stopRuleUsed = false;
};

// One exact coefficient read as m * 2^e: ConvertToDouble on its mantissa, plus
// its own binary exponent (64 bits, where the sum of two 32-bit exponents
// cannot overflow).
using CoefficientImage = ZELExpBalanced::ScaledDouble;
using ZELExpBalanced::Normalised;
using ZELExpBalanced::ScaleBy;

inline CoefficientImage ImageOf(const ZELExpFloatRingExtensionTS& x) {
    double m = 0.0;
    int e = 0;
    x.mantissa.ConvertToDouble(m, e);
    return CoefficientImage{m, static_cast<std::int64_t>(e) + x.exponent};
}

// The double images A = ma*2^(Ea - Ec), B = mb*2^(Eb - Ec) and C = mc: all
// three coefficients divided by the same power of two, which leaves the roots
// unchanged. A zero c has no meaningful exponent (its image is 0 whatever the
// power), so then a's exponent serves as the common one, or b's when a is zero
// as well: the images of the non-zero coefficients keep their own mantissas
// instead of being scaled by an arbitrary power.
struct ScaledImages {
    double A, B, C;
};

inline ScaledImages ScaledImagesOf(const CoefficientImage& a, const CoefficientImage& b, const CoefficientImage& c) {
    std::int64_t common = c.e;
    if (c.m == 0.0) common = a.m != 0.0 ? a.e : b.e;
    return ScaledImages{ScaleBy(a.m, a.e - common), ScaleBy(b.m, b.e - common), c.m};
}

// The closed-form estimate x0 of the exact number: ConvertToDouble on a, b, c
// in that order, the scaled images, the closed form.
inline double ClosedFormEstimate(const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS>& q) {
    const CoefficientImage a = ImageOf(q.a);
    const CoefficientImage b = ImageOf(q.b);
    const CoefficientImage c = ImageOf(q.c);
    const ScaledImages s = ScaledImagesOf(a, b, c);
    return ClosedFormRoot(s.A, s.B, s.C, q.lowerRoot);
}

// A second estimate for when x0 is not finite: the closed form evaluated on
// mantissas with the exponents kept apart (ZELExpBalanced::BalancedRoot), so
// that nothing overflows or underflows on the way, however far apart the
// coefficients' exponents are. Infinite for a root beyond the doubles (a = 0
// puts one root there); NaN only where no root is defined at all.
inline double BalancedEstimate(const CoefficientImage& a0, const CoefficientImage& b0, const CoefficientImage& c0,
                               bool lowerRoot) {
    const CoefficientImage a = Normalised(a0);
    const CoefficientImage b = Normalised(b0);
    const CoefficientImage c = Normalised(c0);
    if (b.m == 0.0 && (a.m == 0.0 || c.m == 0.0)) {
        // a*x^2 (a double root at 0), or a constant c, which the comparisons
        // place below every double for the lower flag and above for the upper.
        if (a.m != 0.0) return 0.0;
        return lowerRoot ? -HUGE_VAL : HUGE_VAL;
    }
    return ZELExpBalanced::BalancedRoot(a, b, c, lowerRoot);
}

// The position of probes: the comparison's answer, the sign of (q - p).
//   -1: p is above the root; +1: p is below it; 0 or undecided: neither.
// Each probe constructs the exact value of its double, compares, and releases
// the value before returning, on every path: one probe value at a time.
template <class Compare>
class Prober {
public:
    explicit Prober(Compare& compare) : compare_(compare) {}

    // p must be finite (the exact kind rejects the others).
    ZELExpSign_t At(double p) {
        ++count_;
        const ZELExpFloatRingExtensionTS value(p);
        return compare_(value);
    }

    // The exact midpoint (lo + hi)/2 of two doubles, which the exact kind holds
    // exactly; the operands of its sum and product are gone before it is
    // compared.
    ZELExpSign_t AtMidpoint(double lo, double hi) {
        ++count_;
        const ZELExpFloatRingExtensionTS mid = ExactMidpoint(lo, hi);
        return compare_(mid);
    }

    int Count() const { return count_; }

private:
    static ZELExpFloatRingExtensionTS ExactMidpoint(double lo, double hi) {
        const ZELExpFloatRingExtensionTS sum = ZELExpFloatRingExtensionTS(lo) + ZELExpFloatRingExtensionTS(hi);
        const ZELExpFloatRingExtensionTS half(kMidpointFactor);
        return sum * half;
    }

    Compare& compare_;
    int count_ = 0;
};

// The one of two neighbouring doubles whose last significand bit is 0: the
// double that rounding to nearest, ties to even, gives for their midpoint.
inline double EvenOf(double x, double y) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 1u) == 0 ? x : y;
}

// The refinement from a finite estimate x0.
//
// The plain steps:
//   scale = max(1, |x0|), tol = 1e-12*scale, down = up = 1e-10*scale.
//   Probe x0; lo = hi = x0, both with x0's position.
//   Downward search: while lo is not below the root: if lo is above, hi = lo;
//     lo = lo - down; down = down + down; probe lo.
//   Upward search: while hi is not above the root: if hi is below, lo = hi;
//     hi = hi + up; up = up + up; probe hi.
//   Bisection: mid = (hi + lo)*0.5; if hi - lo <= tol return mid; probe mid:
//     above, hi = mid; below, lo = mid; 0 or undecided, return mid.
// A search steps past a probe that answers 0 or undecided.
//
// Stop rules, each acting only where the plain steps would go on for ever or
// probe a double that is not finite, so that they change nothing elsewhere:
//  1. A search step that leaves the finite doubles probes -DBL_MAX (downward)
//     or DBL_MAX (upward) instead. Below the root there (resp. above it), that
//     double is the bracket's end and the steps go on; otherwise the root lies
//     at or beyond it: the result is that double when it answers 0, else the
//     infinity beyond it.
//  2. When hi + lo overflows, mid = 0.5*hi + 0.5*lo (exact halves).
//  3. After the tolerance test, a mid that is not strictly between lo and hi
//     means the two are neighbouring doubles (the correctly rounded midpoint of
//     two doubles with a double between them lies strictly between them). The
//     root lies strictly between them, and the result is the nearer one,
//     decided by one comparison with their exact midpoint (the even one of the
//     two on a tie).
//  4. A safety net: after kBisectionLimit bisection probes, the midpoint. The
//     bound below shows that it is never reached.
//
// Bound on the number of probes. A search's step starts at d = 1e-10*scale,
// so d >= 1e-10 and d >= 1e-10*|x0|, and doubles after every probe: its k-th
// probe lies (2^k - 1)*d from x0 (up to rounding). A finite probe is at most
// |x0| + DBL_MAX from x0, so 2^k - 1 <= (|x0| + DBL_MAX)/d <= 1e10*(1 + DBL_MAX)
// < 2^1058: at most 1058 finite probes per search, plus the probe of +-DBL_MAX,
// 1059 = kSearchProbeBound. The bisection starts from a bracket narrower than
// 2^1025 and goes on only while it is wider than tol >= 1e-12 > 2^-40 and has a
// double strictly inside. Rounding the midpoint moves it by at most 2^-53*M,
// M the larger magnitude of lo and hi, so while the width W is at least
// 2^-45*M each probe leaves at most (1/2 + 2^-8)*W: at most 1089 such probes
// from 2^1025 down to 2^-40. A bracket narrower than 2^-45*M lies in at most
// two adjacent binades and holds at most 2^9 doubles, and each probe at least
// halves their number: at most 12 more probes. So the bisection makes at most
// 1101 probes, below the safety net of kBisectionLimit = 1200. With the probe
// of x0, the probe of the neighbours' midpoint and the probe of +-DBL_MAX that
// checks an infinite second estimate, a call makes at most
// kProbeBound = 1 + 1 + 2*1059 + 1200 + 1 = 3321 probes. For inputs within the
// record's invariants only one of the searches can be long, and a start within
// d of the root costs at most one probe per search and about seven bisections.
template <class Compare>
Refinement Refine(double x0, Prober<Compare>& probe) {
    Refinement out;
    const double scale = std::fabs(x0) >= kScaleFloor ? std::fabs(x0) : kScaleFloor;
    const double tol = kToleranceFactor * scale;
    double down = kStepFactor * scale;
    double up = kStepFactor * scale;
    out.estimate = x0;
    out.tolerance = tol;
    auto finish = [&](double value, RefinementEnd end) {
        out.value = value;
        out.end = end;
        out.probes = probe.Count();
        return out;
    };

    double lo = x0;
    double hi = x0;
    ZELExpSign_t atLo = probe.At(x0);
    ZELExpSign_t atHi = atLo;

    while (atLo != ZELExpSignPositive) {
        if (atLo == ZELExpSignNegative) {
            hi = lo;
            atHi = atLo;
        }
        const double next = lo - down;
        down = down + down;
        if (!std::isfinite(next)) {
            out.stopRuleUsed = true;
            if (lo != -DBL_MAX) {
                lo = -DBL_MAX;
                atLo = probe.At(lo);
            }
            if (atLo == ZELExpSignPositive) break;
            return finish(atLo == ZELExpSignNegative ? -HUGE_VAL : -DBL_MAX, RefinementEnd::kBeyondDoubles);
        }
        lo = next;
        atLo = probe.At(lo);
    }

    while (atHi != ZELExpSignNegative) {
        if (atHi == ZELExpSignPositive) {
            lo = hi;
            atLo = atHi;
        }
        const double next = hi + up;
        up = up + up;
        if (!std::isfinite(next)) {
            out.stopRuleUsed = true;
            if (hi != DBL_MAX) {
                hi = DBL_MAX;
                atHi = probe.At(hi);
            }
            if (atHi == ZELExpSignNegative) break;
            return finish(atHi == ZELExpSignPositive ? HUGE_VAL : DBL_MAX, RefinementEnd::kBeyondDoubles);
        }
        hi = next;
        atHi = probe.At(hi);
    }

    for (int step = 0;; ++step) {
        const double sum = hi + lo;
        double mid;
        if (std::isfinite(sum)) {
            mid = sum * kMidpointFactor;
        } else {
            out.stopRuleUsed = true;
            mid = kMidpointFactor * hi + kMidpointFactor * lo;
        }
        if (!(hi - lo > tol)) return finish(mid, RefinementEnd::kTolerance);
        if (!(lo < mid && mid < hi)) {
            out.stopRuleUsed = true;
            const ZELExpSign_t atMid = probe.AtMidpoint(lo, hi);
            double nearer = EvenOf(lo, hi);
            if (atMid == ZELExpSignNegative) nearer = lo;  // the midpoint is above the root
            if (atMid == ZELExpSignPositive) nearer = hi;
            return finish(nearer, RefinementEnd::kNeighbours);
        }
        if (step == kBisectionLimit) {
            out.stopRuleUsed = true;
            return finish(mid, RefinementEnd::kBisectionLimit);
        }
        const ZELExpSign_t atMid = probe.At(mid);
        if (atMid == ZELExpSignNegative) {
            hi = mid;
        } else if (atMid == ZELExpSignPositive) {
            lo = mid;
        } else {
            return finish(mid, RefinementEnd::kProbeOnRoot);
        }
    }
}

// The refinement of the estimate x0 of q, whatever x0 is. A finite x0 is
// refined as it is. Otherwise the balanced estimate of q's coefficients takes
// its place: finite, it is refined; infinite, one probe of +-DBL_MAX tells
// whether the root lies beyond (the result is then that infinity, or DBL_MAX
// itself when the probe answers 0), and otherwise the refinement starts from
// +-DBL_MAX; NaN (no root is defined), the refinement starts from 0.
//
// compare(s) must answer the sign of (q - s) for an exact s.
template <class Compare>
Refinement RefineFrom(double x0, const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS>& q, Compare& compare) {
    Prober<Compare> probe(compare);
    if (std::isfinite(x0)) return Refine(x0, probe);

    const CoefficientImage a = ImageOf(q.a);
    const CoefficientImage b = ImageOf(q.b);
    const CoefficientImage c = ImageOf(q.c);
    double x1 = BalancedEstimate(a, b, c, q.lowerRoot);
    if (std::isnan(x1)) x1 = 0.0;
    if (std::isinf(x1)) {
        const double edge = x1 > 0 ? DBL_MAX : -DBL_MAX;
        const ZELExpSign_t atEdge = probe.At(edge);
        const ZELExpSign_t beyond = x1 > 0 ? ZELExpSignPositive : ZELExpSignNegative;
        if (atEdge == beyond || atEdge == ZELExpSignZero || atEdge == ZELExpSignUnknown) {
            Refinement out;
            out.value = atEdge == beyond ? x1 : edge;
            out.estimate = edge;
            out.tolerance = kToleranceFactor * DBL_MAX;
            out.end = RefinementEnd::kBeyondDoubles;
            out.probes = probe.Count();
            out.stopRuleUsed = true;
            return out;
        }
        x1 = edge;
    }
    Refinement out = Refine(x1, probe);
    out.stopRuleUsed = true;
    return out;
}

}  // namespace ZELExpRootRefinement

#endif
