// The AVX2 copy of the first stage for the tests (FirstStageForTests.h),
// built with -mavx2 -mfma where the library's is; elsewhere it holds nothing.

#include "FirstStageForTests.h"

#if defined(__AVX2__) && defined(__FMA__)
#include "FirstStage.h"

namespace zelexp_test {
namespace avx2 {
namespace {

using ZELExpCascade::Decision;
using ZELExpCascade::InstructionSet;
using ZELExpCascade::Quadratic;

// Its own copy of the generic file's Open: a function shared with that file
// would be one inline copy among two, and the linker could keep the one built
// for AVX2 (FirstStage.h, the kernel's linkage rule).
Decision Open(const Quadratic&, const Quadratic&, InstructionSet) {
    return Decision{ZELExpSignUnknown, ZELExpCascade::Kind::SemiStatic};
}

}  // namespace

int FirstStageCompare(const Quadratic& left, const Quadratic& right) {
    return ZELExpCascade::semistatic::ComparePair(left, right);
}

Decision FirstStageDecision(const Quadratic& left, const Quadratic& right) {
    return ZELExpCascade::semistatic::FirstStageThen<&Open, &Open, InstructionSet::Avx2Fma>(left, right);
}

}  // namespace avx2
}  // namespace zelexp_test
#endif
