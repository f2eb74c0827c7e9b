#ifndef ZELEXP_CASCADE_FIRST_STAGE_H
#define ZELEXP_CASCADE_FIRST_STAGE_H

// The cascade's first stage: a semi-static filter on the six determinants of
// a pair of quadratic numbers with double coefficients (or on the two values
// of a number against a double), straight-line, with the answer read from a
// table. This file holds the stage's questions: one pair, one number against
// a double, and blocks of W of either; the pieces are
//   FirstStageBounds.h  the arithmetic, its error bounds and their proof,
//   FirstStageTable.h   the decision tables, built from the module's trees,
//   FirstStagePair.h    one pair's state, packed (SSE2) or plain,
//   FirstStageTies.h    exact ties of integer records settled in integers,
//   FirstStageShortRecords.h  other open pairs settled exactly, where both
//                       records scale to short integers.
//
// The kernel's linkage rule. This file is included only by the cascade
// library's own sources, each built for one instruction set (FirstStage.cpp,
// FirstStageAvx2.cpp), and by tests. Every name here has internal linkage, so
// that no function compiled for AVX2 can be merged by the linker into the
// generic code; for the same reason it calls no inline function of another
// header (no std::abs, no std::array), except the environment probe, which is
// forced inline. tests/first_stage_object_check.cmake checks the AVX2 object.

#include <cstddef>
#include <cstdint>

#include <ZELExpCascadeTypes.h>
#include <ZELExpFloatEnvironment.h>

#include <ZELExpCascade/detail/Config.h>
#include <ZELExpCascade/detail/Decisions.h>

#include "FirstStageBounds.h"
#include "FirstStagePair.h"
#include "FirstStageShortRecords.h"
#include "FirstStageTable.h"
#include "FirstStageTies.h"

namespace ZELExpCascade {
namespace semistatic {
namespace {

using detail::DecisionOf;

// The sign of left - right; kOpenOnR or kOpenOnRNegated where the pair is a
// candidate for the tie settling (FirstStageTable.h), or kOpen. A left record linked to the
// right one is left to the stages behind, which answer it from the flags.
inline int BlockAnswerOfPair(const Quadratic& left, const Quadratic& right) {
    const int answer = TableAnswer(left, right, StateOfPair(left, right));
    return left.conjugate == &right ? kOpen : answer;
}

// The sign of left - right, or kOpen.
inline int ComparePair(const Quadratic& left, const Quadratic& right) {
    const int answer = BlockAnswerOfPair(left, right);
    return IsOpen(answer) ? kOpen : answer;
}

// What a pair that the stage leaves open is handed on to: a function of the
// pair and the instruction set whose code the stage ran.
using PairContinuation = Decision (*)(const Quadratic& left, const Quadratic& right, InstructionSet set);

// A pair that the table and the tie settling leave open, unlinked, in the
// default environment: its exact answer where both records scale to short
// integers (FirstStageShortRecords.h, kind FixedWidth), else Behind. Out of
// line and reached by a tail call, so that OpenPairThen keeps no stack frame
// for it.
template <PairContinuation Behind, InstructionSet Set>
ZELEXP_CASCADE_NOINLINE Decision ShortRecordsThen(const Quadratic& left, const Quadratic& right) {
    const int exact = ShortRecordsAnswer(left, right);
    if (exact != kOpen) return DecisionOf(exact, Kind::FixedWidth);
    return Behind(left, right, Set);
}

// The pair where the table's answer is not taken at once: outside the default
// floating-point environment, Redo (the bounds hold in the default one alone,
// FirstStageBounds.h); a linked pair, Behind; otherwise the table's answer,
// or the tie settled in integers, or the short records above (each kind
// FixedWidth). Out of line, so that the kernel's own path keeps no stack
// frame; Behind, Redo and ShortRecordsThen are tail calls.
template <PairContinuation Behind, PairContinuation Redo, InstructionSet Set>
ZELEXP_CASCADE_NOINLINE Decision OpenPairThen(const Quadratic& left, const Quadratic& right, int index,
                                              double boundOfR, int answer) {
    if (ZELEXP_CASCADE_UNLIKELY(!ZELExpFloatEnvironment::IsDefault())) return Redo(left, right, Set);
    if (left.conjugate == &right) return Behind(left, right, Set);
    if (!IsOpen(answer)) return DecisionOf(answer, Kind::SemiStatic);
    // The state comes as numbers, in registers: as a record it would go
    // through memory. The tie hint plays no part here.
    const PairState state{index, boundOfR, false};
    if (IsOpenOnR(answer) && RFitsItsResidue(state)) {
        const int settled = SettledOnR(left, right, answer);
        if (settled != kOpen) return DecisionOf(settled, Kind::FixedWidth);
    }
    return ShortRecordsThen<Behind, Set>(left, right);
}

// The first stage on a pair, and the continuations above for what it leaves
// open. The environment probe is a branch of its own, ahead of the one that
// takes the table's answer: nothing is asked in front of the stage, and the
// probe's few operations run beside it. That branch reads the tie hint first,
// known well before the table's answer (FirstStageTies.h).
template <PairContinuation Behind, PairContinuation Redo, InstructionSet Set>
inline Decision FirstStageThen(const Quadratic& left, const Quadratic& right) {
    const PairState state = StateOfPair(left, right);
    const int answer = TableAnswer(left, right, state);
    // The probe's branch apart from the others: joined with the hint's, GCC
    // computes both into one flag first, two instructions more on every pair.
    if (ZELEXP_CASCADE_UNLIKELY(!ZELExpFloatEnvironment::IsDefault()))
        return OpenPairThen<Behind, Redo, Set>(left, right, state.index, state.boundOfR, answer);
    if (!state.tieLikely && !IsOpen(answer) && left.conjugate != &right) return DecisionOf(answer, Kind::SemiStatic);
    return OpenPairThen<Behind, Redo, Set>(left, right, state.index, state.boundOfR, answer);
}

// The sign of q - s, or kOpen.
inline int CompareScalar(const Quadratic& q, double s) {
    return kScalarDecisions.answer[(q.lowerRoot ? 0 : kScalarUpperRoot) |
                                   static_cast<int>(ScalarBits(q.a, q.b, q.c, s))];
}

#if defined(ZELEXP_SEMI_STATIC_LANES)
// ---------------------------------------------------------------------------
// Blocks of W pairs, V a vector of W doubles and Mask its lane masks: the
// same arithmetic and the same table, one lane per pair. Only a batch calls
// them, with the default environment switched in around it.

template <class V, class Mask, int W>
inline V Lane(const Quadratic* records, double Quadratic::*field) {
    V v;
    for (int l = 0; l < W; ++l) v[l] = records[l].*field;
    return v;
}

// signs[0..W) for the pairs left[0..W), right[0..W). Nothing is settled
// here: on near-degenerate data a quarter of the pairs are open at random, and
// a branch per lane on that is mispredicted; the batch's loop over the open
// pairs, which branches on it anyway, settles the ties (SettledAfterBlocks).
// Forced inline: in the loop over blocks the constants stay in registers
// (left to itself, GCC calls it and loads them again for every block).
template <class V, class Mask, int W>
ZELEXP_CASCADE_ALWAYS_INLINE void CompareBlock(const Quadratic* left, const Quadratic* right, std::int8_t* signs) {
    const Coefficients<V> q{Lane<V, Mask, W>(left, &Quadratic::a),  Lane<V, Mask, W>(left, &Quadratic::b),
                            Lane<V, Mask, W>(left, &Quadratic::c),  Lane<V, Mask, W>(right, &Quadratic::a),
                            Lane<V, Mask, W>(right, &Quadratic::b), Lane<V, Mask, W>(right, &Quadratic::c)};
    const Determinants<V> d = Evaluate(q);
    Mask certain = (Magnitude(d.value[0]) > d.bound[0]) & 1;
    Mask negative = (d.value[0] < 0.0) & (1 << kSignShift);
    for (int k = 1; k < kDeterminants; ++k) {
        certain |= (Magnitude(d.value[k]) > d.bound[k]) & (1 << k);
        negative |= (d.value[k] < 0.0) & (1 << (kSignShift + k));
    }
    const Mask index = (certain & PairInRange(q)) | negative;
    for (int l = 0; l < W; ++l) {
        const int answer = kDecisions.answer[(TypeOf(left[l], right[l]) << kTypeShift) | static_cast<int>(index[l])];
        signs[l] = static_cast<std::int8_t>(left[l].conjugate == &right[l] ? kOpen : answer);
    }
}

// signs[0..W) for the numbers q[0..W) against s[0..W).
template <class V, class Mask, int W>
inline void CompareScalarBlock(const Quadratic* q, const double* s, std::int8_t* signs) {
    V x;
    for (int l = 0; l < W; ++l) x[l] = s[l];
    const Mask index = ScalarBits(Lane<V, Mask, W>(q, &Quadratic::a), Lane<V, Mask, W>(q, &Quadratic::b),
                                  Lane<V, Mask, W>(q, &Quadratic::c), x);
    for (int l = 0; l < W; ++l)
        signs[l] = kScalarDecisions.answer[(q[l].lowerRoot ? 0 : kScalarUpperRoot) | static_cast<int>(index[l])];
}

template <class V, class Mask, int W>
inline void CompareScalarBlocks(const Quadratic* q, const double* s, std::size_t n, std::int8_t* signs) {
    std::size_t i = 0;
    for (; i + W <= n; i += W) CompareScalarBlock<V, Mask, W>(q + i, s + i, signs + i);
    for (; i < n; ++i) signs[i] = static_cast<std::int8_t>(CompareScalar(q[i], s[i]));
}

// signs[i] for i < n: the filter's answer, or where it leaves the pair open
// kOpen, kOpenOnR or kOpenOnRNegated.
template <class V, class Mask, int W>
inline void CompareBlocks(const Quadratic* left, const Quadratic* right, std::size_t n, std::int8_t* signs) {
    std::size_t i = 0;
    for (; i + W <= n; i += W) CompareBlock<V, Mask, W>(left + i, right + i, signs + i);
    for (; i < n; ++i) signs[i] = static_cast<std::int8_t>(BlockAnswerOfPair(left[i], right[i]));
}
#endif

// Whether the blocks' answer marks the pair open on R alone and its b1 is an
// integer: a candidate for the tie settling. Both tests bitwise, one branch
// for both, in ints (a bitwise operation on two bools draws a warning).
inline int TieCandidate(int block, const Quadratic& left) {
    const int openOnR = IsOpenOnR(block);
    return openOnR & static_cast<int>(MaySettle(left));
}

// A pair that the blocks left open with answer `block`: where that marks a
// candidate and the records may be integers, the tie settled in integers
// (SettledOnR); else, for an unlinked pair, the short records
// (SettledAsShortRecords); otherwise kOpen. On data with fractions,
// candidates at random, the look at b1 keeps the branch predictable. The
// blocks keep no state, so E_R is found again in the block's own operations
// (BoundOfR).
inline int SettledAfterBlocks(const Quadratic& left, const Quadratic& right, int block) {
    if (TieCandidate(block, left)) {
        if (BoundOfR(CoefficientsOf(left, right)) <= kSmallRBound) {
            const int settled = SettledOnR(left, right, block);
            if (settled != kOpen) return settled;
        }
    }
    if (left.conjugate == &right) return kOpen;
    return SettledAsShortRecords(left, right);
}

// Two pairs that the blocks left open, *first and *second each settled as
// SettledAfterBlocks would settle it: where neither is a tie candidate nor
// linked, their short records side by side; otherwise one after the other.
inline void SettledAfterBlocks(const Quadratic& left0, const Quadratic& right0, int block0, const Quadratic& left1,
                               const Quadratic& right1, int block1, int* first, int* second) {
    const int linked = (left0.conjugate == &right0) | static_cast<int>(left1.conjugate == &right1);
    const int alone = TieCandidate(block0, left0) | TieCandidate(block1, left1) | linked;
    if (alone) {
        *first = SettledAfterBlocks(left0, right0, block0);
        *second = SettledAfterBlocks(left1, right1, block1);
        return;
    }
    SettledAsShortRecords(left0, right0, left1, right1, first, second);
}

}  // namespace
}  // namespace semistatic
}  // namespace ZELExpCascade

#endif
