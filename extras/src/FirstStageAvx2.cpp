// The first stage built with -mavx2 -mfma: four pairs a step in the blocks.
// Called only after the processor was seen to have both (FirstStage.cpp).
// Nothing here may call an inline function of another header, whose one copy
// the linker could take from this file for generic callers too: the kernel's
// names all have internal linkage (FirstStage.h).

#include "FirstStage.h"
#include "FirstStageEntry.h"

#if !defined(__AVX2__) || !defined(__FMA__)
#error "FirstStageAvx2.cpp must be built with -mavx2 -mfma"
#endif

namespace ZELExpCascade {
namespace avx2 {

ZELEXP_CASCADE_TAIL_CALLS Decision ComparePairDecision(const Quadratic& left, const Quadratic& right) {
    return semistatic::FirstStageThen<&PairLeftOpen, &PairInDefaultEnvironment, InstructionSet::Avx2Fma>(left, right);
}

void CompareBlocks(const Quadratic* left, const Quadratic* right, std::size_t n, std::int8_t* signs) {
    semistatic::CompareBlocks<semistatic::Lanes4, semistatic::Mask4, 4>(left, right, n, signs);
}

void CompareScalarBlocks(const Quadratic* q, const double* s, std::size_t n, std::int8_t* signs) {
    semistatic::CompareScalarBlocks<semistatic::Lanes4, semistatic::Mask4, 4>(q, s, n, signs);
}

}  // namespace avx2
}  // namespace ZELExpCascade
