#ifndef ZELEXP_CASCADE_SEMI_STATIC_ENTRY_H
#define ZELEXP_CASCADE_SEMI_STATIC_ENTRY_H

// The first stage's entry points per instruction set, inside the library
// (hidden). The generic ones are defined in SemiStaticGeneric.cpp, the AVX2
// ones in SemiStaticAvx2.cpp, which is built only where the compiler can
// target AVX2 and FMA (ZELEXP_CASCADE_HAVE_AVX2).

#include <cstddef>
#include <cstdint>

namespace ZELExpCascade {

struct Quadratic;
struct Decision;
enum class InstructionSet;

// What a pair that the first stage leaves open meets next: the fixed-width
// stage, then the kinds. Where the caller's floating-point environment is not
// the default one (and the first stage certified nothing for that reason), the
// whole cascade again, first stage included, in the default environment with
// the code that set names: so the answer and its kind are those of the
// default environment. Defined in the generic code, called from both.
Decision PairLeftOpen(const Quadratic& left, const Quadratic& right, InstructionSet set);

namespace avx2 {

// The sign of left - right, or -2 where the stage leaves the pair open.
int ComparePair(const Quadratic& left, const Quadratic& right);
// The same, with exact ties of integer records settled (see
// detail::SemiStaticCompareSettlingR).
int ComparePairSettlingR(const Quadratic& left, const Quadratic& right);
// The whole cascade for one pair: the first stage with its tie settling, and
// where it leaves the pair open, PairLeftOpen.
Decision ComparePairDecision(const Quadratic& left, const Quadratic& right);
// ComparePair for n pairs into signs[0..n).
void CompareBlocks(const Quadratic* left, const Quadratic* right, std::size_t n, std::int8_t* signs);
// The sign of q[i] - s[i], or -2, for i < n.
void CompareScalarBlocks(const Quadratic* q, const double* s, std::size_t n, std::int8_t* signs);

}  // namespace avx2
}  // namespace ZELExpCascade

#endif
