// The first stage in generic code, the choice of instruction set, and the
// cascade's predicates: Compare and Sign one question a call, and the batch
// comparisons. Each answers as in the default floating-point environment,
// whatever the caller's (ZELExpFloatEnvironment.h): the one-question
// predicates through the first stage's own test of the environment, the
// batches with one probe per batch.
//
// Generic code is the target's baseline: on x86-64 that is SSE2, two pairs a
// step in the blocks. Where the library was built with the AVX2 source
// (ZELEXP_CASCADE_HAVE_AVX2), Automatic takes it on processors that have AVX2
// and FMA, as the processor was found at the first call.

#include <ZELExpCascade.h>

#include <atomic>
#include <stdexcept>

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define ZELEXP_CASCADE_SCANS_SIXTEEN 1
#endif

#include <ZELExpCascade/detail/Cascade.h>
#include <ZELExpCascade/detail/Config.h>
#include <ZELExpFloatEnvironment.h>

#include "FirstStage.h"
#include "FirstStageEntry.h"

namespace ZELExpCascade {
namespace {

// Whether the processor has AVX2 and FMA, found once and kept: -1 until the
// first call finds it. A constant-initialised atomic, so there is no
// initialisation order to meet (a caller's static initialiser may ask first)
// and no guard on the path of every call; two threads that find it at once
// find the same answer. The compiler's processor data is filled in by a
// constructor that may not have run yet at that point, hence
// __builtin_cpu_init first.
#if defined(ZELEXP_CASCADE_HAVE_AVX2)
std::atomic<signed char> processorHasAvx2Fma{-1};

ZELEXP_CASCADE_NOINLINE bool FindAvx2Fma() {
    __builtin_cpu_init();
    const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    processorHasAvx2Fma.store(has ? 1 : 0, std::memory_order_relaxed);
    return has;
}
#endif

bool ProcessorHasAvx2Fma() {
#if defined(ZELEXP_CASCADE_HAVE_AVX2)
    const signed char known = processorHasAvx2Fma.load(std::memory_order_relaxed);
    if (ZELEXP_CASCADE_UNLIKELY(known < 0)) return FindAvx2Fma();
    return known != 0;
#else
    return false;
#endif
}

bool UseAvx2Fma(InstructionSet set) { return set != InstructionSet::Generic && ProcessorHasAvx2Fma(); }

// The first stage on n pairs: its answer, or an open mark (kOpen, kOpenOnR,
// kOpenOnRNegated) where it leaves a pair open.
void FirstStageBlocks(const Quadratic* left, const Quadratic* right, std::size_t n, std::int8_t* signs,
                      InstructionSet set) {
#if defined(ZELEXP_CASCADE_HAVE_AVX2)
    if (UseAvx2Fma(set)) return avx2::CompareBlocks(left, right, n, signs);
#else
    (void)set;
#endif
#if defined(ZELEXP_SEMI_STATIC_LANES)
    semistatic::CompareBlocks<semistatic::Lanes2, semistatic::Mask2, 2>(left, right, n, signs);
#else
    for (std::size_t i = 0; i < n; ++i)
        signs[i] = static_cast<std::int8_t>(semistatic::BlockAnswerOfPair(left[i], right[i]));
#endif
}

// The same for n numbers against n doubles.
void FirstStageBlocks(const Quadratic* q, const double* s, std::size_t n, std::int8_t* signs, InstructionSet set) {
#if defined(ZELEXP_CASCADE_HAVE_AVX2)
    if (UseAvx2Fma(set)) return avx2::CompareScalarBlocks(q, s, n, signs);
#else
    (void)set;
#endif
#if defined(ZELEXP_SEMI_STATIC_LANES)
    semistatic::CompareScalarBlocks<semistatic::Lanes2, semistatic::Mask2, 2>(q, s, n, signs);
#else
    for (std::size_t i = 0; i < n; ++i) signs[i] = static_cast<std::int8_t>(semistatic::CompareScalar(q[i], s[i]));
#endif
}

// The generic kernel stays out of line, as the AVX2 one is, so that the
// predicates are short: a test of the instruction set and a jump.
ZELEXP_CASCADE_NOINLINE ZELEXP_CASCADE_TAIL_CALLS Decision GenericPairDecision(const Quadratic& left,
                                                                              const Quadratic& right) {
    return semistatic::FirstStageThen<&PairLeftOpen, &PairInDefaultEnvironment, InstructionSet::Generic>(left, right);
}

// The whole cascade for a question met outside the default floating-point
// environment, for the switched calls below (Switched takes one function).
Decision PairInDefault(const Quadratic& left, const Quadratic& right, InstructionSet set) {
    return detail::CascadeCompare(left, right, set);
}
Decision ScalarInDefault(const Quadratic& q, double s) { return detail::CascadeCompare(q, s); }
Decision SignInDefault(const Quadratic& q) { return detail::CascadeSign(q); }

// A number against a double, or the sign of a number, that the first stage
// leaves open: the stages behind it, or, in another floating-point
// environment (where the stage certified nothing), the whole cascade with the
// default environment switched in, so that the answer and its kind are those
// of the default environment. The operands come as they are, not as a
// question: a question built for the call would be stored on the stack on
// every call, decided or not.
ZELEXP_CASCADE_NOINLINE Decision ScalarLeftOpen(const Quadratic& q, double s) {
    if (ZELEXP_CASCADE_UNLIKELY(!ZELExpFloatEnvironment::IsDefault()))
        return ZELExpFloatEnvironment::Switched<&ScalarInDefault, Quadratic, double>(q, s);
    return detail::StagesBehindFirst::Decide(detail::ScalarQuestion{q, s});
}

ZELEXP_CASCADE_NOINLINE Decision SignLeftOpen(const Quadratic& q) {
    if (ZELEXP_CASCADE_UNLIKELY(!ZELExpFloatEnvironment::IsDefault()))
        return ZELExpFloatEnvironment::Switched<&SignInDefault, Quadratic>(q);
    return detail::StagesBehindFirst::Decide(detail::SignQuestion{q});
}

}  // namespace

// Out of line in the generic code too, as the AVX2 kernel meets it: inlined
// into the continuations there, it would give each a stack frame on every
// path, decided ones included.
ZELEXP_CASCADE_NOINLINE Decision PairLeftOpen(const Quadratic& left, const Quadratic& right, InstructionSet set) {
    return detail::StagesBehindFirst::Decide(detail::PairQuestion{left, right, set});
}

Decision PairInDefaultEnvironment(const Quadratic& left, const Quadratic& right, InstructionSet set) {
    return ZELExpFloatEnvironment::Switched<&PairInDefault, Quadratic, Quadratic, InstructionSet>(left, right, set);
}

InstructionSet SelectedInstructionSet() {
    return ProcessorHasAvx2Fma() ? InstructionSet::Avx2Fma : InstructionSet::Generic;
}

namespace detail {

// The pair: the kernel of the instruction set, which hands what it leaves
// open on by itself (FirstStage.h).
Decision FirstStage::Decide(const PairQuestion& question, StagesBehindFirst) {
#if defined(ZELEXP_CASCADE_HAVE_AVX2)
    if (UseAvx2Fma(question.set)) return avx2::ComparePairDecision(question.left, question.right);
#endif
    return GenericPairDecision(question.left, question.right);
}

// A number against a double, and the sign of a number (its comparison with
// zero, as in the module): two values gain nothing from AVX2.
Decision FirstStage::Decide(const ScalarQuestion& question, StagesBehindFirst) {
    const int first = semistatic::CompareScalar(question.q, question.s);
    if (ZELExpFloatEnvironment::IsDefault() && first != semistatic::kOpen)
        return semistatic::DecisionOf(first, Kind::SemiStatic);
    return ScalarLeftOpen(question.q, question.s);
}

Decision FirstStage::Decide(const SignQuestion& question, StagesBehindFirst) {
    const int first = semistatic::CompareScalar(question.q, 0.0);
    if (ZELExpFloatEnvironment::IsDefault() && first != semistatic::kOpen)
        return semistatic::DecisionOf(first, Kind::SemiStatic);
    return SignLeftOpen(question.q);
}

Decision CascadeCompare(const Quadratic& left, const Quadratic& right, InstructionSet set) {
    return Cascade(PairQuestion{left, right, set});
}

Decision CascadeCompare(const Quadratic& q, double s) { return Cascade(ScalarQuestion{q, s}); }

Decision CascadeSign(const Quadratic& q) { return Cascade(SignQuestion{q}); }

}  // namespace detail

ZELEXP_CASCADE_TAIL_CALLS Decision Compare(const Quadratic& left, const Quadratic& right, InstructionSet set) {
    return detail::CascadeCompare(left, right, set);
}

ZELEXP_CASCADE_TAIL_CALLS Decision Compare(const Quadratic& q, double s) { return detail::CascadeCompare(q, s); }

ZELEXP_CASCADE_TAIL_CALLS Decision Sign(const Quadratic& q) { return detail::CascadeSign(q); }

namespace {

// A null array with n > 0 is refused before anything is read or written. The
// message is one literal: building it in a std::string would instantiate
// string code in the library that its export table would show (the standard
// library's templates keep default visibility).
void RequireArrays(bool present, const char* message) {
    if (!present) throw std::invalid_argument(message);
}

// The batches' bodies: the first stage on blocks, then the stages behind it
// on the questions it leaves open.
ZELEXP_CASCADE_ALWAYS_INLINE void SettleOpenPair(const Quadratic* left, const Quadratic* right, std::size_t i,
                                                 std::int8_t* signs, InstructionSet set) {
    const int settled = semistatic::SettledAfterBlocks(left[i], right[i], signs[i]);
    signs[i] = static_cast<std::int8_t>(settled != semistatic::kOpen ? settled
                                                                     : PairLeftOpen(left[i], right[i], set).sign);
}

ZELEXP_CASCADE_ALWAYS_INLINE void SettleOpenPairs(const Quadratic* left, const Quadratic* right, std::size_t i,
                                                  std::size_t j, std::int8_t* signs, InstructionSet set) {
    int first, second;
    semistatic::SettledAfterBlocks(left[i], right[i], signs[i], left[j], right[j], signs[j], &first, &second);
    signs[i] = static_cast<std::int8_t>(first != semistatic::kOpen ? first : PairLeftOpen(left[i], right[i], set).sign);
    signs[j] = static_cast<std::int8_t>(second != semistatic::kOpen ? second
                                                                    : PairLeftOpen(left[j], right[j], set).sign);
}

// The open pairs are found sixteen answers at a time, as a mask of the bytes
// below -1 (the open marks), and taken from it lowest bit first, two at a
// time. Where open pairs come at random (a third of circle ties), a branch
// per pair on whether it is open is mispredicted on many of them; the mask's
// loop mispredicts about once per sixteen pairs, and where a batch is
// decided whole it costs a few instructions per sixteen pairs. Two open
// pairs go to the short records side by side (SettledAfterBlocks).
void PairBatchInDefault(const Quadratic* left, const Quadratic* right, std::size_t n, std::int8_t* signs,
                        InstructionSet set) {
    FirstStageBlocks(left, right, n, signs, set);
    std::size_t i = 0;
#if defined(ZELEXP_CASCADE_SCANS_SIXTEEN)
    for (; i + 16 <= n; i += 16) {
        const __m128i answers = _mm_loadu_si128(reinterpret_cast<const __m128i*>(signs + i));
        unsigned open = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(answers, _mm_set1_epi8(-1))));
        while (open != 0) {
            const std::size_t k0 = i + static_cast<std::size_t>(__builtin_ctz(open));
            open &= open - 1;
            if (open == 0) {
                SettleOpenPair(left, right, k0, signs, set);
                break;
            }
            const std::size_t k1 = i + static_cast<std::size_t>(__builtin_ctz(open));
            open &= open - 1;
            SettleOpenPairs(left, right, k0, k1, signs, set);
        }
    }
#endif
    for (; i < n; ++i)
        if (semistatic::IsOpen(signs[i])) SettleOpenPair(left, right, i, signs, set);
}

void ScalarBatchInDefault(const Quadratic* q, const double* s, std::size_t n, std::int8_t* signs,
                          InstructionSet set) {
    FirstStageBlocks(q, s, n, signs, set);
    for (std::size_t i = 0; i < n; ++i) {
        if (signs[i] == ZELExpSignUnknown)
            signs[i] = static_cast<std::int8_t>(
                detail::StagesBehindFirst::Decide(detail::ScalarQuestion{q[i], s[i]}).sign);
    }
}

}  // namespace

void CompareBatch(const Quadratic* left, const Quadratic* right, std::size_t n, std::int8_t* signs,
                  InstructionSet set) {
    if (n != 0) RequireArrays(left && right && signs,
                              "ZELExpCascade::CompareBatch: left, right and signs must not be null when n > 0");
    ZELExpInDefaultFloatEnvironment<&PairBatchInDefault>(left, right, n, signs, set);
}

void CompareBatch(const Quadratic* q, const double* s, std::size_t n, std::int8_t* signs, InstructionSet set) {
    if (n != 0) RequireArrays(q && s && signs, "ZELExpCascade::CompareBatch: q, s and signs must not be null when n > 0");
    ZELExpInDefaultFloatEnvironment<&ScalarBatchInDefault>(q, s, n, signs, set);
}

}  // namespace ZELExpCascade
