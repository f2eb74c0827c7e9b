// The sort keys' entry points: MakeSortKey, the comparisons of two keys and
// SortKeys (their steps: ZELExpCascade/detail/SortKeys.h). Each runs in the
// default floating-point environment, whatever the caller's
// (ZELExpFloatEnvironment.h): the enclosures are certified by the filtered
// kind, whose bound holds there, and with denormals-are-zero even the plain
// comparisons of two bounds could tie two different subnormals.

#include <ZELExpCascade.h>

#include <ZELExpCascade/detail/SortKeys.h>
#include <ZELExpFloatEnvironment.h>

namespace ZELExpCascade {

namespace {

bool IsExactInDefault(const SortKey& key) { return key.lo == key.hi; }

}  // namespace

bool SortKey::IsExact() const { return ZELExpInDefaultFloatEnvironment<&IsExactInDefault>(*this); }

SortKey MakeSortKey(const Quadratic& q, Kind* kind) {
    return ZELExpInDefaultFloatEnvironment<&detail::MakeSortKeyInDefault>(q, kind);
}

SortKey MakeSortKey(const Quadratic& q) { return MakeSortKey(q, nullptr); }

Decision Compare(const SortKey& x, const SortKey& y) {
    return ZELExpInDefaultFloatEnvironment<&detail::CompareKeysInDefault>(x, y);
}

bool Less(const SortKey& x, const SortKey& y) {
    return ZELExpInDefaultFloatEnvironment<&detail::LessInDefault>(x, y);
}

bool EnclosuresDecide(const SortKey& x, const SortKey& y) {
    return ZELExpInDefaultFloatEnvironment<&detail::EnclosuresDecideInDefault>(x, y);
}

void SortKeys(SortKey* first, SortKey* last) {
    ZELExpInDefaultFloatEnvironment<&detail::SortKeysInDefault>(first, last);
}

}  // namespace ZELExpCascade
