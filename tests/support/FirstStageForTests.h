#ifndef ZELEXP_TEST_FIRST_STAGE_FOR_TESTS_H
#define ZELEXP_TEST_FIRST_STAGE_FOR_TESTS_H

// The cascade's first stage alone, for the tests and the fuzzers: this build's
// own copies of the kernel (extras/src/FirstStage.h), one generic and, where
// the compiler can target it, one built for AVX2 and FMA as the library's is.
// The library exports only the whole cascade; these answer what its first
// stage would, with the instruction set chosen as the library chooses it.

#include <ZELExpCascadeTypes.h>

namespace zelexp_test {

// The first stage's sign of left - right (-1, 0, +1), or -2 where it leaves
// the pair open (a linked pair always).
int FirstStageCompare(const ZELExpCascade::Quadratic& left, const ZELExpCascade::Quadratic& right,
                      ZELExpCascade::InstructionSet set);

// The same with the exact ties of integer records settled: the sign with kind
// SemiStatic, a tie settled in integers with kind FixedWidth, or sign -2.
ZELExpCascade::Decision FirstStageDecision(const ZELExpCascade::Quadratic& left,
                                           const ZELExpCascade::Quadratic& right,
                                           ZELExpCascade::InstructionSet set);

// The first stage's sign of q - s, or -2 (generic code, as in the library).
int FirstStageCompareScalar(const ZELExpCascade::Quadratic& q, double s);

// Whether set runs the AVX2 copy here.
bool FirstStageRunsAvx2(ZELExpCascade::InstructionSet set);

namespace avx2 {
int FirstStageCompare(const ZELExpCascade::Quadratic& left, const ZELExpCascade::Quadratic& right);
ZELExpCascade::Decision FirstStageDecision(const ZELExpCascade::Quadratic& left,
                                           const ZELExpCascade::Quadratic& right);
}  // namespace avx2

}  // namespace zelexp_test

#endif
