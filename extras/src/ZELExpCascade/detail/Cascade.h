#ifndef ZELEXP_CASCADE_DETAIL_CASCADE_H
#define ZELEXP_CASCADE_DETAIL_CASCADE_H

// The stage protocol: how a question goes through the cascade's stages to the
// kind chain, the same for every question (PairQuestion, ScalarQuestion,
// SignQuestion), and the list of the stages.
//
// A stage is a class with, for each question it answers, a function
//     template <class Rest>
//     static Decision Decide(const Question& question, Rest rest);
// that returns a certain, correct sign with the kind that gave it, or
// rest.Decide(question), which asks the stages behind it and then the kind
// chain. A stage must hand on every question whose Finite() is false, and its
// certain answers must not depend on the caller's floating-point environment
// (ZELExpFloatEnvironment.h): integer arithmetic, the module's kinds (which
// switch to the default environment themselves), or a test of the
// environment in front of each answer taken. Handing on with a tail call
// keeps nothing waiting on the stack of a question the stage decides.
//
// Adding a stage: one file with its class, named after what it holds, and its
// name in StagesBehindFirst below. The first stage is compiled into the
// library once per instruction set (FirstStage.cpp), so it stands apart, in
// front. The cascade tests ask every predicate on non-finite input and on the
// property sets against the exact kind, so a stage that breaks either rule
// fails them.

#include <ZELExpCascadeTypes.h>

#include <ZELExpCascade/detail/FixedWidthStage.h>
#include <ZELExpCascade/detail/KindChain.h>
#include <ZELExpCascade/detail/Questions.h>

namespace ZELExpCascade {
namespace detail {

// Stages in order; what the last one hands on goes to the kind chain.
template <class... Stages>
struct StageList;

template <>
struct StageList<> {
    template <class Question>
    static Decision Decide(const Question& question) {
        return KindChain(question);
    }
};

template <class Stage, class... Behind>
struct StageList<Stage, Behind...> {
    template <class Question>
    static Decision Decide(const Question& question) {
        return Stage::Decide(question, StageList<Behind...>{});
    }
};

// The stages behind the first one.
using StagesBehindFirst = StageList<FixedWidthStage>;

// The first stage, in FirstStage.cpp.
struct FirstStage {
    static Decision Decide(const PairQuestion& question, StagesBehindFirst rest);
    static Decision Decide(const ScalarQuestion& question, StagesBehindFirst rest);
    static Decision Decide(const SignQuestion& question, StagesBehindFirst rest);
};

// The whole cascade for one question.
template <class Question>
inline Decision Cascade(const Question& question) {
    return FirstStage::Decide(question, StagesBehindFirst{});
}

// The cascade's predicates inside the library, for its sort keys and its
// rounding: the exported ones forward to these.
Decision CascadeCompare(const Quadratic& left, const Quadratic& right, InstructionSet set);
Decision CascadeCompare(const Quadratic& q, double s);
Decision CascadeSign(const Quadratic& q);

}  // namespace detail
}  // namespace ZELExpCascade

#endif
