#ifndef ZELEXP_CASCADE_DETAIL_KIND_CHAIN_H
#define ZELEXP_CASCADE_DETAIL_KIND_CHAIN_H

// The kind chain that every question of the cascade ends in, behind its
// stages: the filtered kind, then the exact kind, the first certain answer
// with the kind that gave it; and the rule for non-finite input.
//
// Non-finite input. A NaN or an infinity in any coefficient or scalar gives
// ZELExpSignUnknown with Kind::NotFinite before any kind is asked. The
// filtered kind does not read every coefficient on every path (with a > 0 and
// b > 0 the upper root is positive whatever c is), so it could give a sign
// for a record that holds no number; and the exact kind cannot hold such a
// value at all. Every stage in front declines such questions.

#include <ZELExpCascadeTypes.h>
#include <ZELExpQuadraticNumber.h>

#include <ZELExpCascade/detail/Config.h>
#include <ZELExpCascade/detail/Decisions.h>
#include <ZELExpCascade/detail/Questions.h>


namespace ZELExpCascade {
namespace detail {

// The answer to every question with a non-finite operand.
constexpr Decision kNonFiniteDecision{ZELExpSignUnknown, Kind::NotFinite};

// Filtered, then exact; the exact records (which allocate) are built only when
// the filter answers unknown. For finite input the exact kind always decides.
// The chain runs behind the fixed-width stage, on what that stage declines:
// pairs of records at very different scales, where the filter still decides
// nearly everything that is not degenerate, and degenerate pairs of that
// kind, where the interval kind decides too few (an eighth on the benchmark's
// near-degenerate pairs) to pay for itself before the exact kind. Kept out of
// line, so that the stages in front stay small.
template <class Question>
ZELEXP_CASCADE_NOINLINE inline Decision KindChain(const Question& question) {
    if (ZELEXP_CASCADE_UNLIKELY(!question.Finite())) return kNonFiniteDecision;
    const ZELExpSign_t d = question.template In<ZELExpDynamic>();
    if (d != ZELExpSignUnknown) return DecisionOf(d, Kind::Dynamic);
    return DecisionOf(question.template In<Exact>(), Kind::Exact);
}

}  // namespace detail
}  // namespace ZELExpCascade

#endif
