// The sort keys' entry points: MakeSortKey, Compare of two keys and SortKeys
// (their steps: ZELExpCascade/detail/SortKeys.h; Less, EnclosuresDecide and
// IsExact are inline in ZELExpCascade.h, on integer keys of the bounds). Each
// runs in the default floating-point environment, whatever the caller's
// (ZELExpFloatEnvironment.h): the enclosures are certified by the filtered
// kind, whose bound holds there, and with denormals-are-zero even a plain
// comparison of two bounds could tie two different subnormals.

#include <ZELExpCascade.h>

#include <ZELExpCascade/detail/SortKeys.h>
#include <ZELExpFloatEnvironment.h>

namespace ZELExpCascade {

SortKey MakeSortKey(const Quadratic& q, Kind* kind) {
    return ZELExpInDefaultFloatEnvironment<&detail::MakeSortKeyInDefault>(q, kind);
}

SortKey MakeSortKey(const Quadratic& q) { return MakeSortKey(q, nullptr); }

Decision Compare(const SortKey& x, const SortKey& y) {
    return ZELExpInDefaultFloatEnvironment<&detail::CompareKeysInDefault>(x, y);
}

void SortKeys(SortKey* first, SortKey* last) {
    ZELExpInDefaultFloatEnvironment<&detail::SortKeysInDefault>(first, last);
}

}  // namespace ZELExpCascade
