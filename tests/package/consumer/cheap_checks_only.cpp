// A caller built as the README shows (a CMake project without a build type,
// or pkg-config's flags alone): no NDEBUG. After the public headers, the cheap
// checks are on in its code and the expensive ones off, since the package
// hands on no ZELEXP_EXPENSIVE_CHECKS; then the cascade and its sort keys are
// asked once each, on x-coordinates of circle crossings, and the answers
// checked.
#include <ZELExpCascade.h>
#include <ZELExpQuadraticNumber.h>

#include <cmath>
#include <cstdio>
#include <vector>

#ifdef NDEBUG
#  error "this caller must be built without NDEBUG"
#endif
#ifndef ZELEXP_EXPENSIVE_ASSERT
#  error "the public headers do not define ZELEXP_EXPENSIVE_ASSERT"
#endif
static_assert(ZELEXP_ASSERTIONS == 1, "without NDEBUG the cheap checks are on");
static_assert(ZELEXP_EXPENSIVE_CHECKS == 0, "the package turned the expensive checks on in a caller's build");

namespace {

int failures = 0;

void Expect(bool ok, const char* what) {
    if (!ok) {
        std::printf("wrong: %s\n", what);
        ++failures;
    }
}

}  // namespace

int main() {
    // The conditions: the cheap check's is evaluated, the expensive one's not.
    int cheap = 0, expensive = 0;
    ZELEXP_ASSERT(++cheap > 0);
    ZELEXP_EXPENSIVE_ASSERT(++expensive > 0);
    Expect(cheap == 1, "ZELEXP_ASSERT did not evaluate its condition");
    Expect(expensive == 0, "ZELEXP_EXPENSIVE_ASSERT evaluated its condition");

    // Circles centred (0, 1), (0, 2) and (0, 5) with squared radii 3, 6 and 27
    // all pass through (+-sqrt(2), 0): the first two cross at the roots of
    // 4x^2 - 8, the last two at those of 36x^2 - 72. And 1 and 3, the roots of
    // x^2 - 4x + 3.
    using ZELExpCascade::Quadratic;
    const Quadratic root2{4.0, 0.0, -8.0, false};
    const Quadratic root2Again{36.0, 0.0, -72.0, false};
    const Quadratic minusRoot2{4.0, 0.0, -8.0, true};
    const Quadratic one{1.0, 2.0, 3.0, true};
    const Quadratic three{1.0, 2.0, 3.0, false};

    Expect(ZELExpCascade::Compare(root2, root2Again).sign == ZELExpSignZero, "Compare of equal crossings");
    Expect(ZELExpCascade::Compare(minusRoot2, root2).sign == ZELExpSignNegative, "Compare of conjugates");
    Expect(ZELExpCascade::Compare(root2, 1.5).sign == ZELExpSignNegative, "Compare with a scalar");
    Expect(ZELExpCascade::Sign(minusRoot2).sign == ZELExpSignNegative, "Sign");
    Expect(ZELExpCascade::ToNearestDouble(root2Again) == std::sqrt(2.0), "ToNearestDouble");

    const ZELExpCascade::SortKey k2 = ZELExpCascade::MakeSortKey(root2);
    const ZELExpCascade::SortKey k2Again = ZELExpCascade::MakeSortKey(root2Again);
    const ZELExpCascade::SortKey kMinus = ZELExpCascade::MakeSortKey(minusRoot2);
    const ZELExpCascade::SortKey k1 = ZELExpCascade::MakeSortKey(one);
    const ZELExpCascade::SortKey k3 = ZELExpCascade::MakeSortKey(three);
    Expect(k2.lo < std::sqrt(2.0) && std::sqrt(2.0) < k2.hi && !k2.IsExact(), "the key's enclosure of sqrt(2)");
    Expect(k1.IsExact() && k1.lo == 1.0, "the exact key of 1");
    Expect(ZELExpCascade::Compare(k2, k2Again).sign == ZELExpSignZero, "Compare of the keys of equal numbers");
    Expect(ZELExpCascade::Less(k1, k2) && !ZELExpCascade::Less(k2, k1), "Less");
    Expect(ZELExpCascade::EnclosuresDecide(k1, k3), "EnclosuresDecide");

    std::vector<ZELExpCascade::SortKey> keys{k3, k2, kMinus, k1, k2Again};
    ZELExpCascade::SortKeys(keys.begin(), keys.end());
    Expect(keys[0].record == &minusRoot2 && keys[1].record == &one && keys[4].record == &three,
           "SortKeys' order");
    Expect(ZELExpCascade::Compare(keys[2], keys[3]).sign == ZELExpSignZero, "SortKeys keeps equal numbers adjacent");

    std::printf("cheap checks on, expensive checks off; %d wrong answers\n", failures);
    return failures == 0 ? 0 : 1;
}
