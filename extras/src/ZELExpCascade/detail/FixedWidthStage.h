#ifndef ZELEXP_CASCADE_DETAIL_FIXED_WIDTH_STAGE_H
#define ZELEXP_CASCADE_DETAIL_FIXED_WIDTH_STAGE_H

// The fixed-width stage as a stage of the cascade (Cascade.h): exact signs in
// integers for the questions whose coefficients fit (FixedWidthExact.h), kind
// Kind::FixedWidth; every other question, non-finite ones included, is handed
// on. Integer arithmetic only, so its answers hold in any floating-point
// environment.

#include <ZELExpCascadeTypes.h>

#include <ZELExpCascade/detail/Decisions.h>
#include <ZELExpCascade/detail/FixedWidthExact.h>
#include <ZELExpCascade/detail/Questions.h>

namespace ZELExpCascade {
namespace detail {

struct FixedWidthStage {
    template <class Rest>
    static Decision Decide(const PairQuestion& question, Rest rest) {
        return Then(FixedWidthCompare(question.left, question.right), question, rest);
    }
    template <class Rest>
    static Decision Decide(const ScalarQuestion& question, Rest rest) {
        return Then(FixedWidthCompare(question.q, question.s), question, rest);
    }
    template <class Rest>
    static Decision Decide(const SignQuestion& question, Rest rest) {
        return Then(FixedWidthSign(question.q), question, rest);
    }

private:
    template <class Question, class Rest>
    static Decision Then(ZELExpSign_t sign, const Question& question, Rest rest) {
        if (sign != ZELExpSignUnknown) return DecisionOf(sign, Kind::FixedWidth);
        return rest.Decide(question);
    }
};

}  // namespace detail
}  // namespace ZELExpCascade

#endif
