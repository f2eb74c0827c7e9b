// ToDouble in the three kinds, on decoded records, some of them replaced by
// their product with a decoded scalar (MultiplyByScalar with the scalar's true
// sign), whose exact coefficients then carry mantissas of up to 106 bits.
//
// The inexact kinds' closed form is certified by nothing: it must only return.
// For the exact kind, on every finite input:
//   - the call ends (libFuzzer's -timeout catches a hang) within the stated
//     bound of exact comparisons, and never gives NaN;
//   - the exported ToDouble gives, bit for bit, the value of the refinement
//     that its header documents, run here on the same record;
// and where the record meets its invariants (a > 0, D > 0), with the true
// root x from the oracle:
//   - +-inf exactly when x lies beyond +-DBL_MAX;
//   - otherwise |x - v| <= tol/2 + ulp(v)/2, tol = 1e-12 * max(1, |estimate|);
//   - where the two doubles around x lie farther apart than tol, v is the
//     nearer of them (the even one on a tie).

#include <gmp.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "GmpRational.h"
#include "ExactOracle.h"
#include "FuzzChecks.h"
#include "FuzzInput.h"
#include "QuadraticSamples.h"
#include "convert/RefineRootEstimate.h"

namespace {

using namespace zelexp_fuzz;
namespace oracle = zelexp_test::oracle;
namespace rr = ZELExpRootRefinement;

// The sign of k*x - t for the number x of q, a non-zero double k and a
// rational t: k*(x - t/k).
int SignOfScaledMinus(double k, const QuadraticInput& q, mpq_srcptr t) {
    const Rational factor(k);
    Rational quotient;
    mpq_div(quotient.get(), t, factor.get());
    return mpq_sgn(factor.get()) * oracle::SignOfQuadraticMinusRational(q, quotient.get());
}

// The distance from |v| to the next double up (to the one below for DBL_MAX).
double Spacing(double v) {
    const double m = std::fabs(v);
    if (m == DBL_MAX) return DBL_MAX - std::nextafter(DBL_MAX, 0.0);
    return std::nextafter(m, HUGE_VAL) - m;
}

bool LastBitEven(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 1u) == 0;
}

bool SameDouble(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// The checks on the exact kind's result v for the number k*x; `plain` when
// k = 1 and the record itself was converted (then the bracket of its root is
// available).
void CheckAgainstOracle(const QuadraticInput& q, double k, bool plain, double v, double tolerance,
                        const std::string& operands) {
    Rational edge(DBL_MAX);
    const bool beyondTop = SignOfScaledMinus(k, q, edge.get()) > 0;
    mpq_neg(edge.get(), edge.get());
    const bool beyondBottom = SignOfScaledMinus(k, q, edge.get()) < 0;
    if ((v == HUGE_VAL) != beyondTop) Fail("ToDouble: +inf exactly when the root lies beyond DBL_MAX", operands);
    if ((v == -HUGE_VAL) != beyondBottom) Fail("ToDouble: -inf exactly when the root lies below -DBL_MAX", operands);
    if (std::isinf(v)) return;

    // |x - v| <= tol/2 + spacing/2.
    Rational delta(tolerance), half(Spacing(v)), low(v), high(v);
    mpq_add(delta.get(), delta.get(), half.get());
    mpq_div_2exp(delta.get(), delta.get(), 1);
    mpq_sub(low.get(), low.get(), delta.get());
    mpq_add(high.get(), high.get(), delta.get());
    if (SignOfScaledMinus(k, q, low.get()) < 0 || SignOfScaledMinus(k, q, high.get()) > 0)
        Fail("ToDouble: the result is farther from the root than the tolerance allows (tolerance " +
                 zelexp_test::Hex(tolerance) + ", result " + zelexp_test::Hex(v) + ")",
             operands);

    if (!plain) return;
    const zelexp_test::DoubleBracket bracket = zelexp_test::BracketRoot(q);
    if (!(bracket.below < bracket.above) || !std::isfinite(bracket.below) || !std::isfinite(bracket.above)) return;
    if (!(bracket.above - bracket.below > tolerance)) return;
    // The nearer of the two neighbours, decided on the exact midpoint.
    Rational mid(bracket.below), above(bracket.above);
    mpq_add(mid.get(), mid.get(), above.get());
    mpq_div_2exp(mid.get(), mid.get(), 1);
    const int side = oracle::SignOfQuadraticMinusRational(q, mid.get());
    const double nearer =
        side < 0 ? bracket.below : (side > 0 ? bracket.above : (LastBitEven(bracket.below) ? bracket.below : bracket.above));
    if (!SameDouble(v, nearer))
        Fail("ToDouble: the doubles around the root lie farther apart than the tolerance, and the result " +
                 zelexp_test::Hex(v) + " is not the nearer one " + zelexp_test::Hex(nearer),
             operands);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Decoder in(data, size, false);
    const QuadraticInput q = in.Record();
    const bool scale = (in.Byte() & 1) != 0;
    const double s = scale ? in.Value() : 1.0;
    const ZELExpSign_t sign = std::isnan(s) ? ZELExpSignUnknown : static_cast<ZELExpSign_t>((s > 0) - (s < 0));
    const bool scaled = scale && sign != ZELExpSignUnknown;
    const std::string operands =
        zelexp_test::Describe(q) + (scaled ? " scaled by " + zelexp_test::Hex(s) : std::string());

    const auto make = [&](auto kind) {
        using T = typename decltype(kind)::Type;
        const auto x = MakeQuadratic<T>(q.a, q.b, q.c, q.lowerRoot);
        return scaled ? MultiplyByScalar(x, T(s), sign) : x;
    };
    (void)ToDouble(make(Kind<ZELExpDynamic>{}));
    (void)ToDouble(make(Kind<ZELExpInterval>{}));
    if (!zelexp_test::IsFinite(q) || !std::isfinite(s)) return 0;

    const ZELExpQuadraticNumber<Exact> x = make(Kind<Exact>{});
    const double v = ToDouble(x);
    if (std::isnan(v)) Fail("ToDouble of the exact kind gave NaN", operands);

    auto compare = [&x](const Exact& p) -> ZELExpSign_t { return ZELExpCompareNumbers(x, p); };
    const rr::Refinement refinement = rr::RefineFrom(rr::ClosedFormEstimate(x), x, compare);
    if (!SameDouble(refinement.value, v))
        Fail("ToDouble " + zelexp_test::Hex(v) + " differs from the refinement's " +
                 zelexp_test::Hex(refinement.value),
             operands);
    if (refinement.probes > rr::kProbeBound)
        Fail("ToDouble made " + std::to_string(refinement.probes) + " exact comparisons", operands);

    if (!oracle::SatisfiesPreconditions(q)) return 0;
    if (scaled && s == 0) return 0;  // the number 0 as a double root: outside the invariants
    CheckAgainstOracle(q, scaled ? s : 1.0, !scaled, v, refinement.tolerance, operands);
    return 0;
}
