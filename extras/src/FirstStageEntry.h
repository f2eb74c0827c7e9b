#ifndef ZELEXP_CASCADE_FIRST_STAGE_ENTRY_H
#define ZELEXP_CASCADE_FIRST_STAGE_ENTRY_H

// The first stage's entry points per instruction set, inside the library
// (hidden), and what the kernels hand open pairs on to. The generic code is in
// FirstStage.cpp, the AVX2 code in FirstStageAvx2.cpp, which is built only
// where the compiler can target AVX2 and FMA (ZELEXP_CASCADE_HAVE_AVX2).

#include <cstddef>
#include <cstdint>

#include <ZELExpCascadeTypes.h>

namespace ZELExpCascade {

// The stages behind the first one, then the kinds, for a pair the first stage
// leaves open. Defined in the generic code, called from both kernels and the
// batch.
Decision PairLeftOpen(const Quadratic& left, const Quadratic& right, InstructionSet set);

// The whole cascade for the pair in the default floating-point environment,
// switched in for the call: for a pair met in another environment, where the
// first stage certifies nothing. set names the kernel to run again.
Decision PairInDefaultEnvironment(const Quadratic& left, const Quadratic& right, InstructionSet set);

namespace avx2 {

// The whole cascade for one pair: the first stage with its tie settling, and
// PairLeftOpen (or PairInDefaultEnvironment) for what it leaves open.
Decision ComparePairDecision(const Quadratic& left, const Quadratic& right);
// The first stage's answers for n pairs into signs[0..n): -1, 0, +1, or,
// where it leaves a pair open, -3 or -4 for a candidate for the tie settling
// and -2 for any other (kOpenOnR, kOpenOnRNegated and kOpen,
// FirstStageTable.h).
void CompareBlocks(const Quadratic* left, const Quadratic* right, std::size_t n, std::int8_t* signs);
// The same for q[i] - s[i], i < n.
void CompareScalarBlocks(const Quadratic* q, const double* s, std::size_t n, std::int8_t* signs);

}  // namespace avx2
}  // namespace ZELExpCascade

#endif
