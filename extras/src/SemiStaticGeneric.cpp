// The first stage in generic code, the choice of instruction set, and the
// predicates that start with it: Compare and Sign one question a call, and the
// batch comparisons. Each exported predicate runs in the default
// floating-point environment, whatever the caller's (ZELExpFloatEnvironment.h):
// one probe per call, and for a batch one per batch.
//
// Generic code is the target's baseline: on x86-64 that is SSE2, two pairs a
// step. Where the library was built with the AVX2 source
// (ZELEXP_CASCADE_HAVE_AVX2), Automatic takes it on processors that have AVX2
// and FMA, asked at each call with __builtin_cpu_supports (the compiler's
// runtime keeps what it learnt from cpuid; the library keeps no state).

#include <ZELExpCascade.h>

#include <stdexcept>
#include <string>

#include <ZELExpCascade/detail/Fallback.h>
#include <ZELExpCascade/detail/SemiStatic.h>
#include <ZELExpFloatEnvironment.h>

#include "SemiStaticEntry.h"
#include "SemiStaticFilter.h"

namespace ZELExpCascade {
namespace {

bool ProcessorHasAvx2Fma() {
#if defined(ZELEXP_CASCADE_HAVE_AVX2)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

bool UseAvx2Fma(InstructionSet set) { return set != InstructionSet::Generic && ProcessorHasAvx2Fma(); }

// The first stage on n pairs: its answer, or -2 where it leaves a pair open.
void FirstStage(const Quadratic* left, const Quadratic* right, std::size_t n, std::int8_t* signs,
                InstructionSet set) {
#if defined(ZELEXP_CASCADE_HAVE_AVX2)
    if (UseAvx2Fma(set)) {
        avx2::CompareBlocks(left, right, n, signs);
        return;
    }
#else
    (void)set;
#endif
#if defined(ZELEXP_SEMI_STATIC_LANES)
    semistatic::CompareBlocks<semistatic::Lanes2, semistatic::Mask2, 2>(left, right, n, signs);
#else
    for (std::size_t i = 0; i < n; ++i) signs[i] = static_cast<std::int8_t>(semistatic::ComparePair(left[i], right[i]));
#endif
}

// The same for n numbers against n doubles.
void FirstStage(const Quadratic* q, const double* s, std::size_t n, std::int8_t* signs, InstructionSet set) {
#if defined(ZELEXP_CASCADE_HAVE_AVX2)
    if (UseAvx2Fma(set)) {
        avx2::CompareScalarBlocks(q, s, n, signs);
        return;
    }
#else
    (void)set;
#endif
#if defined(ZELEXP_SEMI_STATIC_LANES)
    semistatic::CompareScalarBlocks<semistatic::Lanes2, semistatic::Mask2, 2>(q, s, n, signs);
#else
    for (std::size_t i = 0; i < n; ++i) signs[i] = static_cast<std::int8_t>(semistatic::CompareScalar(q[i], s[i]));
#endif
}

#if defined(__GNUC__) || defined(__clang__)
#  define ZELEXP_CASCADE_OUT_OF_LINE __attribute__((noinline))
#else
#  define ZELEXP_CASCADE_OUT_OF_LINE
#endif

// The generic code stays out of line, as the AVX2 code is, so that the
// public predicates are short: a probe and a jump to the code that set
// selects, with nothing saved on the stack.
ZELEXP_CASCADE_OUT_OF_LINE int GenericSettlingR(const Quadratic& left, const Quadratic& right) {
    return semistatic::ComparePairSettlingR(left, right);
}

ZELEXP_CASCADE_OUT_OF_LINE Decision GenericPairDecision(const Quadratic& left, const Quadratic& right) {
    return semistatic::ComparePairDecision<InstructionSet::Generic>(left, right);
}

// The pair's first stage with its tie settling, in the code that set selects.
int FirstStageSettlingR(const Quadratic& left, const Quadratic& right, InstructionSet set) {
#if defined(ZELEXP_CASCADE_HAVE_AVX2)
    if (UseAvx2Fma(set)) return avx2::ComparePairSettlingR(left, right);
#else
    (void)set;
#endif
    return GenericSettlingR(left, right);
}

int FirstStageOfPair(const Quadratic& left, const Quadratic& right, InstructionSet set) {
#if defined(ZELEXP_CASCADE_HAVE_AVX2)
    if (UseAvx2Fma(set)) return avx2::ComparePair(left, right);
#else
    (void)set;
#endif
    return semistatic::ComparePair(left, right);
}

int FirstStageOfScalar(const Quadratic& q, double s) { return semistatic::CompareScalar(q, s); }

}  // namespace

Decision PairLeftOpen(const Quadratic& left, const Quadratic& right, InstructionSet set) {
    if (ZELEXP_FLOAT_ENVIRONMENT_UNLIKELY(!ZELExpFloatEnvironment::IsDefault()))
        return ZELExpFloatEnvironment::Switched<&detail::ComparePairInDefault, Quadratic, Quadratic, InstructionSet>(
            left, right, set);
    return detail::CompareAfterFirstStage(left, right);
}

InstructionSet SelectedInstructionSet() {
    return ProcessorHasAvx2Fma() ? InstructionSet::Avx2Fma : InstructionSet::Generic;
}

namespace detail {

int SemiStaticCompare(const Quadratic& left, const Quadratic& right, InstructionSet set) {
    return ZELExpInDefaultFloatEnvironment<&FirstStageOfPair>(left, right, set);
}

int SemiStaticCompareSettlingR(const Quadratic& left, const Quadratic& right, InstructionSet set) {
    return ZELExpInDefaultFloatEnvironment<&FirstStageSettlingR>(left, right, set);
}

int SemiStaticCompareScalar(const Quadratic& q, double s) {
    return ZELExpInDefaultFloatEnvironment<&FirstStageOfScalar>(q, s);
}

// The first stage (it also settles the exact ties of integer records, with
// their R in 128-bit integers), then the fixed-width stage on what it leaves
// open, then the chain. An answer of the first stage is taken only where the
// environment probe passes, and nothing is asked in front of the stage; in
// another environment the whole question is asked again in the default one.
Decision ComparePairInDefault(const Quadratic& left, const Quadratic& right, InstructionSet set) {
#if defined(ZELEXP_CASCADE_HAVE_AVX2)
    if (UseAvx2Fma(set)) return avx2::ComparePairDecision(left, right);
#else
    (void)set;
#endif
    return GenericPairDecision(left, right);
}

namespace {

Decision ScalarLeftOpen(const Quadratic& q, double s) {
    if (ZELEXP_FLOAT_ENVIRONMENT_UNLIKELY(!ZELExpFloatEnvironment::IsDefault()))
        return ZELExpFloatEnvironment::Switched<&CompareScalarInDefault, Quadratic, double>(q, s);
    return CompareScalarAfterFirstStage(q, s);
}

Decision SignLeftOpen(const Quadratic& q) {
    if (ZELEXP_FLOAT_ENVIRONMENT_UNLIKELY(!ZELExpFloatEnvironment::IsDefault()))
        return ZELExpFloatEnvironment::Switched<&SignInDefault, Quadratic>(q);
    return SignAfterFirstStage(q);
}

}  // namespace

Decision CompareScalarInDefault(const Quadratic& q, double s) {
    const int first = semistatic::CompareScalar(q, s);
    if (ZELExpFloatEnvironment::IsDefault() && first != ZELExpSignUnknown)
        return semistatic::DecisionOf(first, Kind::SemiStatic);
    return ScalarLeftOpen(q, s);
}

// The module's SignOf is its comparison with zero: so is the first stage's.
Decision SignInDefault(const Quadratic& q) {
    const int first = semistatic::CompareScalar(q, 0.0);
    if (ZELExpFloatEnvironment::IsDefault() && first != ZELExpSignUnknown)
        return semistatic::DecisionOf(first, Kind::SemiStatic);
    return SignLeftOpen(q);
}

}  // namespace detail

Decision Compare(const Quadratic& left, const Quadratic& right, InstructionSet set) {
    return detail::ComparePairInDefault(left, right, set);
}

Decision Compare(const Quadratic& q, double s) { return detail::CompareScalarInDefault(q, s); }

Decision Sign(const Quadratic& q) { return detail::SignInDefault(q); }

// A null array with n > 0 is refused before anything is read or written.
void RequireArrays(bool present, const char* what) {
    if (!present) throw std::invalid_argument(std::string("ZELExpCascade::CompareBatch: ") + what);
}

namespace {

// The batches' bodies: the first stage on blocks, then the rest of the
// cascade on the pairs it leaves open.
void PairBatchInDefault(const Quadratic* left, const Quadratic* right, std::size_t n, std::int8_t* signs,
                        InstructionSet set) {
    FirstStage(left, right, n, signs, set);
    for (std::size_t i = 0; i < n; ++i) {
        if (signs[i] == ZELExpSignUnknown)
            signs[i] = static_cast<std::int8_t>(PairLeftOpen(left[i], right[i], set).sign);
    }
}

void ScalarBatchInDefault(const Quadratic* q, const double* s, std::size_t n, std::int8_t* signs,
                          InstructionSet set) {
    FirstStage(q, s, n, signs, set);
    for (std::size_t i = 0; i < n; ++i) {
        if (signs[i] == ZELExpSignUnknown)
            signs[i] = static_cast<std::int8_t>(detail::CompareScalarAfterFirstStage(q[i], s[i]).sign);
    }
}

}  // namespace

void CompareBatch(const Quadratic* left, const Quadratic* right, std::size_t n, std::int8_t* signs,
                  InstructionSet set) {
    if (n != 0) RequireArrays(left && right && signs, "left, right and signs must not be null when n > 0");
    ZELExpInDefaultFloatEnvironment<&PairBatchInDefault>(left, right, n, signs, set);
}

void CompareBatch(const Quadratic* q, const double* s, std::size_t n, std::int8_t* signs, InstructionSet set) {
    if (n != 0) RequireArrays(q && s && signs, "q, s and signs must not be null when n > 0");
    ZELExpInDefaultFloatEnvironment<&ScalarBatchInDefault>(q, s, n, signs, set);
}

}  // namespace ZELExpCascade
