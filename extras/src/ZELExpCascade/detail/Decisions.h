#ifndef ZELEXP_CASCADE_DETAIL_DECISIONS_H
#define ZELEXP_CASCADE_DETAIL_DECISIONS_H

// A Decision put together in one integer register, for the stages' hot
// returns: built field by field, GCC packs the two fields through a vector
// register, three or four instructions more on every decided question.
// Forced inline, so that the first stage's kernels may use it under their
// linkage rule (FirstStage.h).

#include <cstddef>
#include <cstdint>

#include <ZELExpCascadeTypes.h>
#include <ZELExpCascade/detail/Config.h>

namespace ZELExpCascade {
namespace detail {

ZELEXP_CASCADE_ALWAYS_INLINE Decision DecisionOf(int sign, Kind kind) {
    static_assert(sizeof(Decision) == 8 && offsetof(Decision, sign) == 0 && offsetof(Decision, kind) == 4 &&
                      sizeof(ZELExpSign_t) == 4 && sizeof(Kind) == 4,
                  "Decision is two 32-bit fields, sign first");
    const std::uint64_t fields =
        static_cast<std::uint32_t>(sign) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(kind)) << 32);
    Decision d;
    __builtin_memcpy(&d, &fields, sizeof d);
    return d;
}

}  // namespace detail
}  // namespace ZELExpCascade

#endif
