// ZELExpIsCertain and the trait that limits the records to the arithmetic
// kinds. The compile-time refusal itself is checked by the CompileFail tests
// (tests/compile_fail/), which build a record over double and expect the
// message.

#include <gtest/gtest.h>

#include <type_traits>

#include <ZELExpQuadraticNumber.h>

#include "LoggedKind.h"
#include "RecordingDynamic.h"

namespace {

TEST(SignIsCertain, OnlyMinusOneZeroAndOneAreCertain) {
    const struct {
        int value;
        bool certain;
    } cases[] = {
        {-2, false}, {-1, true}, {0, true}, {1, true}, {2, false}, {-3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ZELExpIsCertain(static_cast<ZELExpSign_t>(c.value)), c.certain);
    }
    static_assert(ZELExpIsCertain(ZELExpSignZero), "usable in constant expressions");
    static_assert(!ZELExpIsCertain(ZELExpSignUnknown), "unknown is not certain");
}

TEST(ArithmeticKindTrait, TheThreeKindsAndTheTestKindsOnly) {
    static_assert(ZELExpIsArithmeticKind<ZELExpDynamic>::value, "");
    static_assert(ZELExpIsArithmeticKind<ZELExpInterval>::value, "");
    static_assert(ZELExpIsArithmeticKind<ZELExpFloatRingExtensionTS>::value, "");
    static_assert(ZELExpIsArithmeticKind<zelexp_test::LoggedKind>::value, "");
    static_assert(ZELExpIsArithmeticKind<zelexp_test::RecordingDynamic>::value, "");
    static_assert(!ZELExpIsArithmeticKind<double>::value, "");
    static_assert(!ZELExpIsArithmeticKind<float>::value, "");
    static_assert(!ZELExpIsArithmeticKind<int>::value, "");
    static_assert(!ZELExpIsArithmeticKind<const ZELExpDynamic>::value, "");
    static_assert(!ZELExpIsArithmeticKind<ZELExpBigIntegerTS>::value, "");
    SUCCEED();
}

}  // namespace
