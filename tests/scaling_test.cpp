// MultiplyByScalar: the table of its sign argument in the three kinds, the
// exception for an unknown sign, the filtered kind's figures, and the order in
// which it forms and reads values, seen through the instrumented kind.

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "GmpFaultInjection.h"
#include "LoggedKind.h"
#include "ZELExpQuadraticNumber.h"
#include "numbers/MultiplyByScalar.h"

// The calls over the three real kinds go to the module's exported
// instantiations, not to copies made here from the template definition that
// this file includes for the instrumented kind.
extern template ZELExpQuadraticNumber<ZELExpDynamic> MultiplyByScalar<ZELExpDynamic>(
    const ZELExpQuadraticNumber<ZELExpDynamic>&, const ZELExpDynamic&, ZELExpSign_t);
extern template ZELExpQuadraticNumber<ZELExpInterval> MultiplyByScalar<ZELExpInterval>(
    const ZELExpQuadraticNumber<ZELExpInterval>&, const ZELExpInterval&, ZELExpSign_t);
extern template ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS> MultiplyByScalar<ZELExpFloatRingExtensionTS>(
    const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS>&, const ZELExpFloatRingExtensionTS&, ZELExpSign_t);

namespace {

using Exact = ZELExpFloatRingExtensionTS;
using zelexp_test::LoggedKind;

const char kUnknownSignText[] = "Product of a quadratic number by a scalar of unknown sign!";

ZELExpSign_t SignArgument(int v) { return static_cast<ZELExpSign_t>(v); }

// ---------------------------------------------------------------------------
// Reading a coefficient of each kind back as a double: the filtered kind's
// value, the interval kind's point (every product in the table below is exact,
// so it must stay a point interval), and the exact kind's value, which must
// equal the double exactly.

::testing::AssertionResult Holds(const ZELExpDynamic& x, double expected) {
    if (x.value == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "value " << x.value << ", expected " << expected;
}

::testing::AssertionResult Holds(const ZELExpInterval& x, double expected) {
    if (x.Lower() == expected && x.Upper() == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "[" << x.Lower() << ", " << x.Upper() << "], expected the point "
                                         << expected;
}

::testing::AssertionResult Holds(const Exact& x, double expected) {
    if ((x - Exact(expected)).Sign() == ZELExpSignZero) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "about " << x.NearestDouble() << ", expected exactly " << expected;
}

struct ScalingCase {
    const char* name;
    double a, b, c;
    bool lowerRoot;
    double s;
    int sign;
    double a2, b2, c2;
    bool lowerRoot2;
};

const ScalingCase kCases[] = {
    // Zero, and any value outside the enumeration: the number 0, whatever q and s.
    {"sign 0", 3, 5, 7, false, 4, 0, 1, 0, 0, true},
    {"sign 0, lower root, negative s", 2, -1, -6, true, -4, 0, 1, 0, 0, true},
    {"sign 2", 3, 5, 7, false, -4, 2, 1, 0, 0, true},
    {"sign -3", 3, 5, 7, true, 4, -3, 1, 0, 0, true},
    {"sign 1000", 3, 5, 7, false, 0, 1000, 1, 0, 0, true},
    // +1 with s = 1: unchanged.
    {"+1, s = 1, upper", 3, 5, 7, false, 1, +1, 3, 5, 7, false},
    {"+1, s = 1, lower", 3, 5, 7, true, 1, +1, 3, 5, 7, true},
    // -1 with s = -1: the number -x.
    {"-1, s = -1, upper", 3, 5, 7, false, -1, -1, 3, -5, 7, true},
    {"-1, s = -1, lower", 3, 5, 7, true, -1, -1, 3, -5, 7, false},
    // s = 0 with a nonzero sign: a, 0, 0, the flag kept or inverted.
    {"+1, s = 0", 3, 5, 7, false, 0, +1, 3, 0, 0, false},
    {"-1, s = 0", 3, 5, 7, false, 0, -1, 3, 0, 0, true},
    // The sign argument is never compared with s.
    {"+1 with negative s keeps the flag", 1, 2, 3, true, -2, +1, 1, -4, 12, true},
    {"-1 with positive s inverts the flag", 1, 2, 3, true, 3, -1, 1, 6, 27, false},
    {"+1, s = 1.5", 2, 3, -4, true, 1.5, +1, 2, 4.5, -9, true},
    {"-1, s = -0.5", 1, 2, 3, true, -0.5, -1, 1, -1, 0.75, false},
    {"+1, s = 2^-500", 1, 0x1p300, 0x1p400, false, 0x1p-500, +1, 1, 0x1p-200, 0x1p-600, false},
};

template <class T>
class Scaling : public ::testing::Test {};
using Kinds = ::testing::Types<ZELExpDynamic, ZELExpInterval, Exact>;
struct KindNames {
    template <class T>
    static std::string GetName(int) {
        if (std::is_same<T, ZELExpDynamic>::value) return "Filtered";
        if (std::is_same<T, ZELExpInterval>::value) return "Interval";
        return "Exact";
    }
};
TYPED_TEST_SUITE(Scaling, Kinds, KindNames);

TYPED_TEST(Scaling, FollowsTheTable) {
    using T = TypeParam;
    for (const ScalingCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ZELExpQuadraticNumber<T> partner(T(c.a), T(c.b), T(c.c), !c.lowerRoot);
        ZELExpQuadraticNumber<T> q(T(c.a), T(c.b), T(c.c), c.lowerRoot);
        q.conjugate = &partner;  // a linked record: the result is never linked
        const T s(c.s);
        const ZELExpQuadraticNumber<T> r = MultiplyByScalar(q, s, SignArgument(c.sign));
        EXPECT_TRUE(Holds(r.a, c.a2)) << "a'";
        EXPECT_TRUE(Holds(r.b, c.b2)) << "b'";
        EXPECT_TRUE(Holds(r.c, c.c2)) << "c'";
        EXPECT_EQ(r.lowerRoot, c.lowerRoot2);
        EXPECT_EQ(r.conjugate, nullptr);
        // q and s are only read
        EXPECT_TRUE(Holds(q.a, c.a));
        EXPECT_TRUE(Holds(q.b, c.b));
        EXPECT_TRUE(Holds(q.c, c.c));
        EXPECT_TRUE(Holds(s, c.s));
        EXPECT_EQ(q.conjugate, &partner);
    }
}

// The thrown object is a char* to the static text, so each of these three
// handlers catches it on its own.
template <class T>
void ExpectUnknownSignThrows(const ZELExpQuadraticNumber<T>& q, const T& s) {
    bool caught = false;
    try {
        (void)MultiplyByScalar(q, s, ZELExpSignUnknown);
    } catch (char* text) {
        caught = true;
        EXPECT_STREQ(text, kUnknownSignText);
    } catch (...) {
        ADD_FAILURE() << "not a char*";
    }
    EXPECT_TRUE(caught) << "char* handler";

    caught = false;
    try {
        (void)MultiplyByScalar(q, s, ZELExpSignUnknown);
    } catch (const char* text) {
        caught = true;
        EXPECT_STREQ(text, kUnknownSignText);
    } catch (...) {
        ADD_FAILURE() << "not caught as const char*";
    }
    EXPECT_TRUE(caught) << "const char* handler";

    caught = false;
    try {
        (void)MultiplyByScalar(q, s, ZELExpSignUnknown);
    } catch (void* pointer) {
        caught = true;
        EXPECT_STREQ(static_cast<const char*>(pointer), kUnknownSignText);
    } catch (...) {
        ADD_FAILURE() << "not caught as void*";
    }
    EXPECT_TRUE(caught) << "void* handler";
}

TYPED_TEST(Scaling, UnknownSignThrowsTheText) {
    using T = TypeParam;
    const ZELExpQuadraticNumber<T> q(T(1.0), T(2.0), T(3.0), true);
    ExpectUnknownSignThrows(q, T(5.0));  // even for a scalar that is certainly nonzero
    ExpectUnknownSignThrows(q, T(0.0));
}

TEST(ScalingSteps, UnknownSignBuildsNothingInTheExactKind) {
    const ZELExpQuadraticNumber<Exact> q(Exact(1.0), Exact(0x1.123456789p100), Exact(3.0), true);
    const Exact s(0x1.fedcba987p-200);
    zelexp_test::GmpFaultInjection guard;
    const std::size_t before = guard.Requests();
    EXPECT_THROW((void)MultiplyByScalar(q, s, ZELExpSignUnknown), char*);
    EXPECT_EQ(guard.Requests(), before);
    EXPECT_EQ(guard.LiveBlocks(), 0u);
}

// The exact kind's results, checked against GMP rationals computed from the
// doubles, for products that no double holds.
void ToRational(const Exact& x, mpq_t out) {
    mpq_set_z(out, x.mantissa.Get());
    if (x.exponent >= 0)
        mpq_mul_2exp(out, out, static_cast<mp_bitcnt_t>(x.exponent));
    else
        mpq_div_2exp(out, out, static_cast<mp_bitcnt_t>(-static_cast<long>(x.exponent)));
}

TEST(ScalingExact, InexactProductsAreExact) {
    const double a = 0x1.0000000000003p0, b = 0x1.5555555555555p-2, c = -0x1.999999999999ap40, s = -0x1.0000000000001p-300;
    const ZELExpQuadraticNumber<Exact> q(Exact(a), Exact(b), Exact(c), true);
    for (int sign : {+1, -1}) {
        SCOPED_TRACE(sign);
        const ZELExpQuadraticNumber<Exact> r = MultiplyByScalar(q, Exact(s), SignArgument(sign));
        mpq_t got, want, sq;
        mpq_inits(got, want, sq, nullptr);
        ToRational(r.a, got);
        mpq_set_d(want, a);
        EXPECT_TRUE(mpq_equal(got, want)) << "a'";
        ToRational(r.b, got);
        mpq_set_d(want, s);
        mpq_set_d(sq, b);
        mpq_mul(want, want, sq);
        EXPECT_TRUE(mpq_equal(got, want)) << "b'";
        ToRational(r.c, got);
        mpq_set_d(sq, s);
        mpq_mul(sq, sq, sq);
        mpq_set_d(want, c);
        mpq_mul(want, sq, want);
        EXPECT_TRUE(mpq_equal(got, want)) << "c'";
        EXPECT_EQ(r.lowerRoot, sign == +1);
        mpq_clears(got, want, sq, nullptr);
    }
}

// ---------------------------------------------------------------------------
// The filtered kind's figures: b' = s*b and c' = (s*s)*c by the product rule.

struct Figures {
    double value, magnitude;
    std::uint32_t index;
};

void ExpectFigures(const ZELExpDynamic& x, const Figures& f, const char* what) {
    EXPECT_EQ(x.value, f.value) << what;
    EXPECT_EQ(x.magnitude, f.magnitude) << what;
    EXPECT_EQ(x.index, f.index) << what;
}

TEST(ScalingFiltered, Figures) {
    struct Case {
        const char* name;
        Figures a, b, c, s;
        int sign;
        Figures a2, b2, c2;
    };
    const Case cases[] = {
        {"indices 0", {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {-2, 2, 0}, +1, {1, 1, 0}, {-4, 4, 1}, {12, 12, 2}},
        {"indices 0, negative sign", {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {-2, 2, 0}, -1, {1, 1, 0}, {-4, 4, 1},
         {12, 12, 2}},
        {"carried figures", {2, 3, 3}, {3, 5, 4}, {-4, 7, 5}, {1.5, 2, 2}, +1, {2, 3, 3}, {4.5, 10, 7},
         {-9, 28, 11}},
        {"zero number", {2, 3, 3}, {3, 5, 4}, {-4, 7, 5}, {1.5, 2, 2}, 0, {1, 1, 0}, {0, 0, 0}, {0, 0, 0}},
        {"zero number, sign outside the enumeration", {2, 3, 3}, {3, 5, 4}, {-4, 7, 5}, {1.5, 2, 2}, 7,
         {1, 1, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZELExpQuadraticNumber<ZELExpDynamic> q(ZELExpDynamic(c.a.value, c.a.magnitude, c.a.index),
                                                     ZELExpDynamic(c.b.value, c.b.magnitude, c.b.index),
                                                     ZELExpDynamic(c.c.value, c.c.magnitude, c.c.index), false);
        const ZELExpDynamic s(c.s.value, c.s.magnitude, c.s.index);
        const ZELExpQuadraticNumber<ZELExpDynamic> r = MultiplyByScalar(q, s, SignArgument(c.sign));
        ExpectFigures(r.a, c.a2, "a'");
        ExpectFigures(r.b, c.b2, "b'");
        ExpectFigures(r.c, c.c2, "c'");
    }
}

// ---------------------------------------------------------------------------
// The steps, through the instrumented kind.

using zelexp_test::LoggedEvents;

ZELExpQuadraticNumber<LoggedKind> LoggedQ(bool lowerRoot) {
    return zelexp_test::LoggedQuadratic(1, 2, 3, "", lowerRoot);
}

std::size_t Position(const std::vector<std::string>& events, const std::string& event) {
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i] == event) return i;
    return events.size();
}

TEST(ScalingSteps, UnknownSignReadsNothing) {
    const auto q = LoggedQ(true);
    const LoggedKind s(5, "s");
    LoggedKind::Reset();
    EXPECT_THROW((void)MultiplyByScalar(q, s, ZELExpSignUnknown), char*);
    EXPECT_TRUE(LoggedKind::TheLog().events.empty());
}

TEST(ScalingSteps, FormsTheSquareFirstAndCopiesALast) {
    for (int sign : {+1, -1}) {
        SCOPED_TRACE(sign);
        const auto q = LoggedQ(true);
        const LoggedKind s(-2, "s");
        LoggedKind::Reset();
        const long live = LoggedKind::TheLog().live;
        {
            const ZELExpQuadraticNumber<LoggedKind> r = MultiplyByScalar(q, s, SignArgument(sign));
            EXPECT_EQ(r.a.label, "a");
            EXPECT_EQ(r.b.label, "(s*b)");
            EXPECT_EQ(r.c.label, "((s*s)*c)");
            EXPECT_EQ(r.lowerRoot, sign == +1);
            // Three products, in this order; no sign is ever asked.
            EXPECT_EQ(LoggedEvents("new "), (std::vector<std::string>{"(s*s)", "((s*s)*c)", "(s*b)"}));
            EXPECT_TRUE(LoggedEvents("sign ").empty());
            const std::vector<std::string>& events = LoggedKind::TheLog().events;
            const std::size_t scaledB = Position(events, "new (s*b)");
            const std::size_t copyA = Position(events, "copy a");
            EXPECT_LT(scaledB, copyA) << "a is copied after the products";
            EXPECT_LT(copyA, events.size());
            // The square is released once the record is built.
            const std::size_t square = Position(events, "del (s*s)");
            ASSERT_LT(square, events.size());
            for (std::size_t i = square; i < events.size(); ++i)
                EXPECT_NE(events[i].compare(0, 5, "copy "), 0) << events[i] << " after the square's release";
            EXPECT_EQ(LoggedKind::TheLog().live, live + 3);  // the record's three coefficients
        }
        EXPECT_EQ(LoggedKind::TheLog().live, live);
    }
}

TEST(ScalingSteps, ZeroNumberReadsNeitherOperand) {
    for (int sign : {0, 2, -3}) {
        SCOPED_TRACE(sign);
        const auto q = LoggedQ(false);
        const LoggedKind s(4, "s");
        LoggedKind::Reset();
        const ZELExpQuadraticNumber<LoggedKind> r = MultiplyByScalar(q, s, SignArgument(sign));
        EXPECT_EQ(r.a.label, "1");
        EXPECT_EQ(r.b.label, "0");
        EXPECT_EQ(r.c.label, "0");
        EXPECT_TRUE(r.lowerRoot);
        for (const std::string& e : LoggedKind::TheLog().events) {
            const std::string label = e.substr(e.find(' ') + 1);
            EXPECT_TRUE(label == "0" || label == "1") << e;
        }
        EXPECT_EQ(LoggedEvents("new ").size(), 3u);
    }
}

}  // namespace
