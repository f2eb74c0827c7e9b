// ZELEXP_ASSERT (include/ZELExpAssert.h) and the checks built on it.
//
//   - in checking builds (Debug, sanitizers) the condition is evaluated once,
//     and a false one aborts with the condition in the message; elsewhere it
//     is not evaluated at all;
//   - in checking builds, a broken internal contract is caught where it is
//     stated: keys outside the ordered doubles, a sort key whose bounds are
//     out of order, an exact value out of normal form given to the exact
//     layer's operations;
//   - ZELEXP_EXPENSIVE_ASSERT evaluates its condition only where
//     ZELEXP_EXPENSIVE_CHECKS is 1, whatever NDEBUG says, and the project's
//     build turns that on in its Debug and sanitizer builds and nowhere else
//     (ZELEXP_TEST_EXPECTS_EXPENSIVE_CHECKS, from tests/CMakeLists.txt);
//     a false condition aborts with the condition in the message.

#include <gmp.h>
#include <gtest/gtest.h>

#include <ZELExpAssert.h>
#include <ZELExpCascade.h>
#include <ZELExpCascade/detail/OrderedDoubles.h>

namespace {

using Exact = ZELExpFloatRingExtensionTS;

TEST(Assertions, ConditionIsEvaluatedOnlyInCheckingBuilds) {
    int evaluations = 0;
    ZELEXP_ASSERT(++evaluations > 0);
    EXPECT_EQ(evaluations, ZELEXP_ASSERTIONS ? 1 : 0);
}

TEST(Assertions, ExpensiveConditionIsEvaluatedOnlyWhereOptedIn) {
    int evaluations = 0;
    ZELEXP_EXPENSIVE_ASSERT(++evaluations > 0);
    EXPECT_EQ(evaluations, ZELEXP_EXPENSIVE_CHECKS ? 1 : 0);
}

#if defined(ZELEXP_TEST_EXPECTS_EXPENSIVE_CHECKS)
TEST(Assertions, ExpensiveChecksAreOnInDebugAndSanitizerBuildsOnly) {
    EXPECT_EQ(ZELEXP_EXPENSIVE_CHECKS, ZELEXP_TEST_EXPECTS_EXPENSIVE_CHECKS);
}
#endif

#if ZELEXP_EXPENSIVE_CHECKS
TEST(AssertionsDeathTest, FalseExpensiveConditionAbortsWithItsText) {
    const int limbs = 3;
    EXPECT_DEATH(ZELEXP_EXPENSIVE_ASSERT(limbs > 4), "ZELEXP_EXPENSIVE_ASSERT failed: limbs > 4");
}
#endif

// The death tests exist only where the assertions do: a Release build has
// no checks to test, rather than tests that skip.
#if ZELEXP_ASSERTIONS
TEST(AssertionsDeathTest, FalseConditionAbortsWithItsText) {
    const int limbs = 3;
    EXPECT_DEATH(ZELEXP_ASSERT(limbs > 4), "ZELEXP_ASSERT failed: limbs > 4");
}

// Each broken contract, in a table: what is broken and how.
struct BrokenContract {
    const char* what;
    void (*breakIt)();
};

void KeyBelowTheDoubles() { (void)ZELExpCascade::detail::DoubleOf(ZELExpCascade::detail::kMinusInfinity - 1); }

void KeyAboveTheDoubles() { (void)ZELExpCascade::detail::DoubleOf(ZELExpCascade::detail::kPlusInfinity + 1); }

void MidpointAboveInfinity() { (void)ZELExpCascade::detail::MidpointAbove(ZELExpCascade::detail::kPlusInfinity); }

void SortKeyBoundsOutOfOrder() {
    const ZELExpCascade::Quadratic q{1.0, 0.0, -2.0, false};
    const ZELExpCascade::SortKey good = ZELExpCascade::MakeSortKey(q);
    const ZELExpCascade::SortKey bad{good.hi, good.lo, &q};
    (void)ZELExpCascade::Less(bad, good);
}

// An even mantissa is no normal form (3/2 held as 6 * 2^-2).
void ExactOperandOutOfNormalForm() {
    Exact x(1.5);
    mpz_mul_2exp(x.mantissa.Get(), x.mantissa.Get(), 1);
    x.exponent -= 1;
    (void)(x + Exact(1.0));
}

TEST(AssertionsDeathTest, BrokenInternalContractsAbort) {
    const BrokenContract cases[] = {
        {"ordered-double key below -inf", KeyBelowTheDoubles},
        {"ordered-double key above +inf", KeyAboveTheDoubles},
        {"midpoint above +inf", MidpointAboveInfinity},
        {"sort key with lo > hi", SortKeyBoundsOutOfOrder},
        {"exact operand out of normal form", ExactOperandOutOfNormalForm},
    };
    for (const BrokenContract& c : cases) EXPECT_DEATH(c.breakIt(), "ZELEXP_ASSERT failed") << c.what;
}
#endif

}  // namespace
