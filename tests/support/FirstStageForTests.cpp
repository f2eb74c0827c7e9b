// The generic copy of the first stage for the tests (FirstStageForTests.h).

#include "FirstStageForTests.h"

#include "FirstStage.h"

namespace zelexp_test {
namespace {

using ZELExpCascade::Decision;
using ZELExpCascade::InstructionSet;
using ZELExpCascade::Quadratic;

// What the stage leaves open stays open here.
Decision Open(const Quadratic&, const Quadratic&, InstructionSet) {
    return Decision{ZELExpSignUnknown, ZELExpCascade::Kind::SemiStatic};
}

}  // namespace

bool FirstStageRunsAvx2(InstructionSet set) {
#if defined(ZELEXP_TEST_FIRST_STAGE_AVX2)
    // Any set but Generic asks for AVX2, yet the processor must report both features, because the
    // other copy is built with both and could stop on an illegal instruction.
    return set != InstructionSet::Generic && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    (void)set;
    return false;
#endif
}

int FirstStageCompare(const Quadratic& left, const Quadratic& right, InstructionSet set) {
    // A request for AVX2 that the processor cannot meet falls through to the generic copy instead
    // of failing.
    if (FirstStageRunsAvx2(set)) return avx2::FirstStageCompare(left, right);
    return ZELExpCascade::semistatic::ComparePair(left, right);
}

Decision FirstStageDecision(const Quadratic& left, const Quadratic& right, InstructionSet set) {
    if (FirstStageRunsAvx2(set)) return avx2::FirstStageDecision(left, right);
    // Open fills both continuation slots, so a pair the stage cannot decide returns with
    // ZELExpSignUnknown instead of going on to a further stage.
    return ZELExpCascade::semistatic::FirstStageThen<&Open, &Open, InstructionSet::Generic>(left, right);
}

int FirstStageCompareScalar(const Quadratic& q, double s) { return ZELExpCascade::semistatic::CompareScalar(q, s); }

}  // namespace zelexp_test
