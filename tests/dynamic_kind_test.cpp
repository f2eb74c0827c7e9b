// The filtered kind ZELExpDynamic: its operation table (value, magnitude,
// index), its sign test, the two guards against certified wrong signs
// (products in the underflow range, indices past the 32-bit range), and a
// randomized check of its signs against the exact kind.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PropertyHarness.h"
#include "QuadraticSamples.h"
#include "ZELExpQuadraticNumber.h"

namespace {

using Exact = ZELExpFloatRingExtensionTS;
using zelexp_test::SignText;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();
constexpr std::uint32_t kMaxIndex = 0xFFFFFFFFu;

double Up(double x) { return std::nextafter(x, kInf); }
double Down(double x) { return std::nextafter(x, -kInf); }

std::string Figures(const ZELExpDynamic& x) {
    return "value " + zelexp_test::Hex(x.value) + ", magnitude " + zelexp_test::Hex(x.magnitude) + ", index " +
           std::to_string(x.index);
}

// ---------------------------------------------------------------------------
// The operation table.

struct OperationCase {
    const char* name;
    std::function<ZELExpDynamic()> build;
    double value;
    double magnitude;
    std::uint32_t index;
    int sign;
};

TEST(DynamicKindOperations, FollowTheTable) {
    using D = ZELExpDynamic;
    const OperationCase cases[] = {
        {"construction from 0.0", [] { return D(0.0); }, 0.0, 0.0, 0, ZELExpSignZero},
        {"construction from -0.0", [] { return D(-0.0); }, 0.0, 0.0, 0, ZELExpSignZero},
        {"construction from -3.5", [] { return D(-3.5); }, -3.5, 3.5, 0, ZELExpSignNegative},
        {"construction from the smallest subnormal", [] { return D(kMinSubnormal); }, kMinSubnormal,
         kMinSubnormal, 0, ZELExpSignPositive},
        {"0 - 0", [] { return D(0.0) - D(0.0); }, 0.0, 0.0, 1, ZELExpSignZero},
        {"0 + 0", [] { return D(0.0) + D(0.0); }, 0.0, 0.0, 1, ZELExpSignZero},
        // bound 3 * 2^-52 > 0 although the value is 0
        {"1 - 1", [] { return D(1.0) - D(1.0); }, 0.0, 2.0, 1, ZELExpSignUnknown},
        {"3 * (-2)", [] { return D(3.0) * D(-2.0); }, -6.0, 6.0, 1, ZELExpSignNegative},
        {"(-3) - (-2): magnitudes add", [] { return D(-3.0) - D(-2.0); }, -1.0, 5.0, 1, ZELExpSignNegative},
        {"sum: max index + 1", [] { return D(1.5, 2.0, 3) + D(-0.25, 0.5, 7); }, 1.25, 2.5, 8,
         ZELExpSignPositive},
        {"difference: max index + 1", [] { return D(1.5, 2.0, 3) - D(-0.25, 0.5, 7); }, 1.75, 2.5, 8,
         ZELExpSignPositive},
        {"difference, larger index on the left", [] { return D(1.0, 1.0, 9) - D(1.0, 1.0, 2); }, 0.0, 2.0, 10,
         ZELExpSignUnknown},
        {"product: indices add, + 1", [] { return D(1.5, 2.0, 3) * D(-0.25, 0.5, 7); }, -0.375, 1.0, 11,
         ZELExpSignNegative},
        {"2 * x", [] { return D(2.0) * D(1.5, 2.0, 3); }, 3.0, 4.0, 4, ZELExpSignPositive},
        {"4 * x", [] { return D(4.0) * D(-0.25, 0.5, 7); }, -1.0, 2.0, 8, ZELExpSignNegative},
        {"2 * (1 - 1)", [] { return D(2.0) * (D(1.0) - D(1.0)); }, 0.0, 4.0, 2, ZELExpSignUnknown},
        {"rounded sum 1 + 2^-53", [] { return D(1.0) + D(0x1p-53); }, 1.0, 1.0, 1, ZELExpSignPositive},
        {"product with a zero operand", [] { return D(0.0) * D(1e300); }, 0.0, 0.0, 1, ZELExpSignZero},
        {"product of normal-range values keeps its magnitude", [] { return D(1e-140) * D(-1e-140); },
         1e-140 * -1e-140, 1e-140 * 1e-140, 1, ZELExpSignNegative},
        {"product at 2^-969 exactly keeps its magnitude", [] { return D(0x1p-500) * D(0x1p-469); }, 0x1p-969,
         0x1p-969, 1, ZELExpSignPositive},
        {"product with magnitudes of its own", [] { return D(-3.0, 5.0, 0) * D(2.0, 0x1p-900, 4); }, -6.0,
         5.0 * 0x1p-900, 5, ZELExpSignNegative},
    };
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ZELExpDynamic x = c.build();
        EXPECT_EQ(x.value, c.value) << Figures(x);
        EXPECT_EQ(x.magnitude, c.magnitude) << Figures(x);
        EXPECT_EQ(x.index, c.index) << Figures(x);
        EXPECT_EQ(x.Sign(), c.sign) << Figures(x);
    }
}

TEST(DynamicKindOperations, OperandsAreNotChanged) {
    const ZELExpDynamic x(1.5, 2.0, 3);
    const ZELExpDynamic y(-0.25, 0.5, 7);
    (void)(x + y);
    (void)(x - y);
    (void)(x * y);
    EXPECT_EQ(x.value, 1.5);
    EXPECT_EQ(x.magnitude, 2.0);
    EXPECT_EQ(x.index, 3u);
    EXPECT_EQ(y.value, -0.25);
    EXPECT_EQ(y.magnitude, 0.5);
    EXPECT_EQ(y.index, 7u);
}

TEST(DynamicKindOperations, TheKindsZeroAndOne) {
    const ZELExpDynamic zero(0.0);
    const ZELExpDynamic one(1.0);
    EXPECT_EQ(zero.value, 0.0);
    EXPECT_EQ(zero.magnitude, 0.0);
    EXPECT_EQ(zero.index, 0u);
    EXPECT_EQ(one.value, 1.0);
    EXPECT_EQ(one.magnitude, 1.0);
    EXPECT_EQ(one.index, 0u);
}

// ---------------------------------------------------------------------------
// The sign test.
//
// Bounds used below, with n = index + 2 and bound = ((n * 2^-52) * magnitude) * 0.5:
//   index 0, magnitude 1:             2^-52
//   index 1, magnitude 2:             3 * 2^-52 (the bound of 1 - 1)
//   index 1, magnitude 1 + 2^-52:     3 * (1 + 2^-52) = 3 + 1.5 ulp rounds to even,
//                                     3 + 2^-50, so the computed bound
//                                     0x1.8000000000002p-52 lies above the exact one
//   index 1, magnitude 2^-1022:       1.5 * 2^-1074 rounds to 2^-1073
//   index 2^32 - 1, magnitude 1:      (2^32 + 1) * 2^-53 = 2^-21 + 2^-53; a wrapped
//                                     n (1) would give 2^-53, a missing + 2 less
//                                     than 2^-21

struct SignCase {
    const char* name;
    double value;
    double magnitude;
    std::uint32_t index;
    int sign;
};

TEST(DynamicKindSign, DecidesOnlyBeyondTheComputedBound) {
    const double tieRounded = 0x1.8000000000002p-52;
    const double wideBound = 0x1p-21 + 0x1p-53;
    const SignCase cases[] = {
        {"+0, bound 0", 0.0, 0.0, 0, ZELExpSignZero},
        {"-0, bound 0", -0.0, 0.0, 5, ZELExpSignZero},
        {"nonzero value, bound 0", 1e-300, 0.0, 3, ZELExpSignPositive},
        {"negative value, bound 0", -kMinSubnormal, 0.0, 3, ZELExpSignNegative},
        {"0 with a bound above 0", 0.0, 1.0, 0, ZELExpSignUnknown},
        {"value equal to the bound 2^-52", 0x1p-52, 1.0, 0, ZELExpSignUnknown},
        {"value just above 2^-52", Up(0x1p-52), 1.0, 0, ZELExpSignPositive},
        {"value equal to -2^-52", -0x1p-52, 1.0, 0, ZELExpSignUnknown},
        {"value just below -2^-52", Down(-0x1p-52), 1.0, 0, ZELExpSignNegative},
        {"value equal to the bound 3 * 2^-52", 3 * 0x1p-52, 2.0, 1, ZELExpSignUnknown},
        {"value just above 3 * 2^-52", Up(3 * 0x1p-52), 2.0, 1, ZELExpSignPositive},
        {"value equal to -3 * 2^-52", -3 * 0x1p-52, 2.0, 1, ZELExpSignUnknown},
        {"value just below -3 * 2^-52", Down(-3 * 0x1p-52), 2.0, 1, ZELExpSignNegative},
        {"value equal to a rounded-up bound", tieRounded, 0x1.0000000000001p0, 1, ZELExpSignUnknown},
        {"value just below a rounded-up bound", Down(tieRounded), 0x1.0000000000001p0, 1, ZELExpSignUnknown},
        {"value just above a rounded-up bound", Up(tieRounded), 0x1.0000000000001p0, 1, ZELExpSignPositive},
        {"value equal to a subnormal bound", 0x1p-1073, 0x1p-1022, 1, ZELExpSignUnknown},
        {"value just above a subnormal bound", 3 * kMinSubnormal, 0x1p-1022, 1, ZELExpSignPositive},
        {"negative, beyond a subnormal bound", -3 * kMinSubnormal, 0x1p-1022, 1, ZELExpSignNegative},
        {"index 2^32 - 1: value equal to the bound", wideBound, 1.0, kMaxIndex, ZELExpSignUnknown},
        {"index 2^32 - 1: value just above the bound", Up(wideBound), 1.0, kMaxIndex, ZELExpSignPositive},
        {"index 2^32 - 1: value just below the bound", Down(wideBound), 1.0, kMaxIndex, ZELExpSignUnknown},
        {"index 2^32 - 1: value 2^-21", 0x1p-21, 1.0, kMaxIndex, ZELExpSignUnknown},
        {"index 2^32 - 1: value far below the bound", 0x1p-40, 1.0, kMaxIndex, ZELExpSignUnknown},
        {"index 2^32 - 1: negative, just beyond", Down(-wideBound), 1.0, kMaxIndex, ZELExpSignNegative},
        {"index 2^32 - 1: a large value is decided", 1.0, 1.0, kMaxIndex, ZELExpSignPositive},
        {"NaN value", kNaN, 1.0, 0, ZELExpSignUnknown},
        {"NaN magnitude", 1.0, kNaN, 0, ZELExpSignUnknown},
        {"infinite magnitude", 1.0, kInf, 0, ZELExpSignUnknown},
        {"infinite magnitude, value 0", 0.0, kInf, 0, ZELExpSignUnknown},
        {"largest finite magnitude", 1e308, 1.7e308, kMaxIndex, ZELExpSignPositive},
    };
    for (const SignCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ZELExpDynamic x(c.value, c.magnitude, c.index);
        EXPECT_EQ(x.Sign(), c.sign) << Figures(x);
    }
}

TEST(DynamicKindSign, NonFiniteConstructionsAreUnknown) {
    for (double v : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(v);
        const ZELExpDynamic x(v);
        EXPECT_EQ(x.Sign(), ZELExpSignUnknown);
        // and so is every expression that uses them
        EXPECT_EQ((x - ZELExpDynamic(v)).Sign(), ZELExpSignUnknown);
        EXPECT_EQ((ZELExpDynamic(2.0) * x).Sign(), ZELExpSignUnknown);
        EXPECT_EQ((x + ZELExpDynamic(-1e308)).Sign(), ZELExpSignUnknown);
    }
    // an overflowing magnitude
    const ZELExpDynamic big(1e300);
    EXPECT_EQ((big * big - big).Sign(), ZELExpSignUnknown);
}

// ---------------------------------------------------------------------------
// Guard 1: products below the normal range.
//
// Such a product loses absolute accuracy that the relative bound does not
// cover. The three inputs below certified a wrong sign before the product
// rule was guarded.

TEST(DynamicKindUnderflow, RationalComparisonOfUnderflowingProducts) {
    // 1e-170/1e-170 against 2e-170/1e-170: both cross products underflow to 0.
    const ZELExpRationalNumber<ZELExpDynamic> one(1e-170, 1e-170);
    const ZELExpRationalNumber<ZELExpDynamic> two(2e-170, 1e-170);
    const int filtered = ZELExpCompareNumbers(one, two);
    EXPECT_TRUE(filtered == ZELExpSignNegative || filtered == ZELExpSignUnknown) << SignText(filtered);
    const int reversed = ZELExpCompareNumbers(two, one);
    EXPECT_TRUE(reversed == ZELExpSignPositive || reversed == ZELExpSignUnknown) << SignText(reversed);

    const ZELExpRationalNumber<Exact> exactOne(1e-170, 1e-170);
    const ZELExpRationalNumber<Exact> exactTwo(2e-170, 1e-170);
    EXPECT_EQ(ZELExpCompareNumbers(exactOne, exactTwo), ZELExpSignNegative);
    EXPECT_EQ(ZELExpCompareNumbers(exactTwo, exactOne), ZELExpSignPositive);
}

struct UnderflowCase {
    const char* name;
    std::function<ZELExpDynamic()> filtered;
    std::function<Exact()> exact;
    int trueSign;
};

TEST(DynamicKindUnderflow, ExpressionsWithSubnormalProducts) {
    using D = ZELExpDynamic;
    const double tiny = kMinSubnormal;
    const UnderflowCase cases[] = {
        // (1 - 1e-200) * 1e-310 - 1e-310 = -1e-510: the exact product 1e-310 is
        // subnormal, and the difference of two equal values would certify 0.
        {"(-1e-200 + 1) * 1e-310 - 1e-310", [] { return (D(-1e-200) + D(1.0)) * D(1e-310) - D(1e-310); },
         [] { return (Exact(-1e-200) + Exact(1.0)) * Exact(1e-310) - Exact(1e-310); }, ZELExpSignNegative},
        // 2.5 * 2^-1074 rounds to 2 * 2^-1074, times 2.5 is 5 * 2^-1074, minus 6 *
        // 2^-1074 would certify -1; exactly it is 6.25 - 6 > 0.
        {"(2.5 * 2^-1074) * 2.5 - 6 * 2^-1074", [tiny] { return (D(2.5) * D(tiny)) * D(2.5) - D(6 * tiny); },
         [tiny] { return (Exact(2.5) * Exact(tiny)) * Exact(2.5) - Exact(6 * tiny); }, ZELExpSignPositive},
        {"1e-170 * 1e-170 underflows to 0", [] { return D(1e-170) * D(1e-170); },
         [] { return Exact(1e-170) * Exact(1e-170); }, ZELExpSignPositive},
        {"-(2^-600) * 2^-600 underflows to -0", [] { return D(-0x1p-600) * D(0x1p-600); },
         [] { return Exact(-0x1p-600) * Exact(0x1p-600); }, ZELExpSignNegative},
        {"2^-1074 * 0.5 rounds to 0", [tiny] { return D(tiny) * D(0.5); },
         [tiny] { return Exact(tiny) * Exact(0.5); }, ZELExpSignPositive},
        {"3 * 2^-1074 * (1/3 rounded) - 2^-1074", [tiny] { return D(3 * tiny) * D(1.0 / 3.0) - D(tiny); },
         [tiny] { return Exact(3 * tiny) * Exact(1.0 / 3.0) - Exact(tiny); }, ZELExpSignNegative},
    };
    for (const UnderflowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Exact exact = c.exact();
        ASSERT_EQ(exact.Sign(), c.trueSign) << "the case's stated true sign";
        const ZELExpDynamic x = c.filtered();
        const int sign = x.Sign();
        EXPECT_TRUE(sign == c.trueSign || sign == ZELExpSignUnknown) << SignText(sign) << "; " << Figures(x);
    }
}

TEST(DynamicKindUnderflow, ExactZeroOperandKeepsMagnitudeZero) {
    for (double tiny : {kMinSubnormal, 1e-310, 0x1p-1022, 1e-200}) {
        SCOPED_TRACE(tiny);
        for (const ZELExpDynamic& p : {ZELExpDynamic(0.0) * ZELExpDynamic(tiny),
                                       ZELExpDynamic(tiny) * ZELExpDynamic(-0.0)}) {
            EXPECT_EQ(p.magnitude, 0.0);
            EXPECT_EQ(p.Sign(), ZELExpSignZero);
        }
    }
}

// ---------------------------------------------------------------------------
// Guard 2: indices past 2^32 - 1.
//
// A wrapped index would be small, shrink the bound and certify signs that the
// operands cannot support. Every case below would be decided +1 with a wrapped
// index; a saturated one leaves it undecided.

struct IndexCase {
    const char* name;
    std::function<ZELExpDynamic()> build;
    bool saturates;
    int sign;
};

TEST(DynamicKindIndexOverflow, SaturatesInsteadOfWrapping) {
    using D = ZELExpDynamic;
    const IndexCase cases[] = {
        {"sum from index 2^32 - 1", [] { return D(1.0, 1.0, kMaxIndex) + D(1.0); }, true, ZELExpSignUnknown},
        {"sum with both at 2^32 - 1", [] { return D(1.0, 1.0, kMaxIndex) + D(1.0, 1.0, kMaxIndex); }, true,
         ZELExpSignUnknown},
        {"difference from index 2^32 - 1", [] { return D(1.0) - D(-1.0, 1.0, kMaxIndex); }, true,
         ZELExpSignUnknown},
        {"product wrapping to 5", [] { return D(1.0, 1.0, kMaxIndex) * D(1.0, 1.0, 5); }, true,
         ZELExpSignUnknown},
        {"product wrapping to 0", [] { return D(1.0, 1.0, 0x80000000u) * D(1.0, 1.0, 0x7FFFFFFFu); }, true,
         ZELExpSignUnknown},
        {"product 2^32-1 times a constant", [] { return D(2.0) * D(1.0, 1.0, kMaxIndex); }, true,
         ZELExpSignUnknown},
        // the largest indices that are still exact
        {"sum reaching 2^32 - 1", [] { return D(1.0, 1.0, kMaxIndex - 1) + D(1.0); }, false,
         ZELExpSignPositive},
        {"product reaching 2^32 - 1", [] { return D(1.0, 1.0, 0x7FFFFFFFu) * D(1.0, 1.0, 0x7FFFFFFFu); }, false,
         ZELExpSignPositive},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ZELExpDynamic x = c.build();
        EXPECT_EQ(x.index, kMaxIndex) << Figures(x);
        EXPECT_EQ(x.Sign(), c.sign) << Figures(x);
        if (!c.saturates) {
            EXPECT_TRUE(std::isfinite(x.magnitude)) << Figures(x);
        }
    }
}

TEST(DynamicKindIndexOverflow, SaturationStaysThroughLaterOperations) {
    ZELExpDynamic x = ZELExpDynamic(1.0, 1.0, kMaxIndex) + ZELExpDynamic(1.0);
    for (int i = 0; i < 3; ++i) {
        x = ZELExpDynamic(4.0) * x - ZELExpDynamic(1.0);
        EXPECT_EQ(x.index, kMaxIndex) << Figures(x);
        EXPECT_EQ(x.Sign(), ZELExpSignUnknown) << Figures(x);
    }
}

TEST(DynamicKindIndexOverflow, PredicatesOverHugeIndicesAreUndecided) {
    // 3/1 against 1/1 is +1 with ordinary operands; with operands whose index is
    // at the top every product saturates.
    const ZELExpDynamic three(3.0, 3.0, kMaxIndex);
    const ZELExpDynamic one(1.0, 1.0, kMaxIndex);
    EXPECT_EQ(ZELExpCompareNumbers(ZELExpRationalNumber<ZELExpDynamic>(3.0, 1.0),
                                   ZELExpRationalNumber<ZELExpDynamic>(1.0, 1.0)),
              ZELExpSignPositive);
    EXPECT_EQ(ZELExpCompareNumbers(ZELExpRationalNumber<ZELExpDynamic>(three, one),
                                   ZELExpRationalNumber<ZELExpDynamic>(one, one)),
              ZELExpSignUnknown);
    const ZELExpQuadraticNumber<ZELExpDynamic> q(one, ZELExpDynamic(2.0, 2.0, kMaxIndex), three, true);
    EXPECT_EQ(ZELExpCompareNumbers(q, ZELExpDynamic(0.0)), ZELExpSignUnknown);
}

// ---------------------------------------------------------------------------
// Randomized: the filtered sign never contradicts the exact sign.
//
// Random expression trees of +, - and * over doubles drawn from every part of
// the range (small integers, moderate values, values near the bottom of the
// normal range, subnormals, huge values). Each tree is also compared with a
// twin built by rewriting it into an equal expression (commuted operands,
// distributed products, a common term added to both sides of a difference),
// whose exact difference is 0, and with the double nearest to its own
// filtered value, whose difference is tiny: the two situations where a filter
// is most tempted to certify a wrong sign.

struct Expr {
    char op;  // 'v' for a leaf
    double leaf;
    std::shared_ptr<const Expr> left;
    std::shared_ptr<const Expr> right;
};
using ExprPtr = std::shared_ptr<const Expr>;

ExprPtr Leaf(double v) { return std::make_shared<const Expr>(Expr{'v', v, nullptr, nullptr}); }
ExprPtr Node(char op, ExprPtr l, ExprPtr r) {
    return std::make_shared<const Expr>(Expr{op, 0.0, std::move(l), std::move(r)});
}

ZELExpDynamic EvalFiltered(const Expr& e) {
    switch (e.op) {
        case 'v': return ZELExpDynamic(e.leaf);
        case '+': return EvalFiltered(*e.left) + EvalFiltered(*e.right);
        case '-': return EvalFiltered(*e.left) - EvalFiltered(*e.right);
        default: return EvalFiltered(*e.left) * EvalFiltered(*e.right);
    }
}

Exact EvalExact(const Expr& e) {
    switch (e.op) {
        case 'v': return Exact(e.leaf);
        case '+': return EvalExact(*e.left) + EvalExact(*e.right);
        case '-': return EvalExact(*e.left) - EvalExact(*e.right);
        default: return EvalExact(*e.left) * EvalExact(*e.right);
    }
}

std::string Show(const Expr& e) {
    if (e.op == 'v') return zelexp_test::Hex(e.leaf);
    return "(" + Show(*e.left) + " " + e.op + " " + Show(*e.right) + ")";
}

class TreeGenerator {
public:
    explicit TreeGenerator(std::uint64_t seed) : g_(seed) {}

    double LeafValue() {
        switch (g_.Below(8)) {
            case 0: return static_cast<double>(g_.Between(-8, 8));
            case 1: return g_.RandomDouble(-30, 30);
            case 2: return g_.Dyadic(20, g_.Between(-40, 40));
            case 3: return g_.RandomDouble(-1074, -960);  // near and below the normal range
            case 4: return g_.Subnormal();
            case 5: return g_.RandomDouble(400, 1023);    // huge: products overflow
            case 6: return g_.RandomDouble(-600, -400);   // products land below the normal range
            default: return pool_.empty() ? 1.0 : pool_[g_.Below(pool_.size())];  // reuse: cancellation
        }
    }

    ExprPtr Tree(int depth) {
        if (depth == 0 || g_.OneIn(4)) {
            const double v = LeafValue();
            pool_.push_back(v);
            return Leaf(v);
        }
        static const char kOps[] = {'+', '-', '*'};
        const char op = kOps[g_.Below(3)];
        ExprPtr l = Tree(depth - 1);
        ExprPtr r = Tree(depth - 1);
        return Node(op, std::move(l), std::move(r));
    }

    // An expression equal to e in exact arithmetic, built differently.
    ExprPtr Rewrite(const ExprPtr& e) {
        if (e->op == 'v') return e;
        const ExprPtr l = g_.Coin() ? Rewrite(e->left) : e->left;
        const ExprPtr r = g_.Coin() ? Rewrite(e->right) : e->right;
        switch (e->op) {
            case '+':
                return g_.Coin() ? Node('+', r, l) : Node('+', l, r);
            case '-': {
                if (g_.OneIn(3)) {
                    const ExprPtr t = Leaf(LeafValue());
                    return Node('-', Node('+', l, t), Node('+', r, t));  // (l + t) - (r + t)
                }
                return Node('-', l, r);
            }
            default:
                if ((l->op == '+' || l->op == '-') && g_.Coin())  // (x +- y) * r = x*r +- y*r
                    return Node(l->op, Node('*', l->left, r), Node('*', l->right, r));
                if ((r->op == '+' || r->op == '-') && g_.Coin())  // l * (x +- y) = l*x +- l*y
                    return Node(r->op, Node('*', l, r->left), Node('*', l, r->right));
                return g_.Coin() ? Node('*', r, l) : Node('*', l, r);
        }
    }

    void StartCase() { pool_.clear(); }

private:
    zelexp_test::SampleGenerator g_;
    std::vector<double> pool_;
};

TEST(DynamicKindProperty, NeverContradictsTheExactSign) {
    const std::size_t trees = zelexp_test::PropertyCaseCount(6000, 600000);
    TreeGenerator gen(0x5eed0001);
    zelexp_test::FailureLog failures;
    std::size_t decided = 0;
    std::size_t checked = 0;
    for (std::size_t n = 0; n < trees && !failures.Exhausted(); ++n) {
        gen.StartCase();
        const ExprPtr tree = gen.Tree(1 + static_cast<int>(n % 4));
        const ExprPtr twin = gen.Rewrite(tree);
        const ZELExpDynamic value = EvalFiltered(*tree);
        std::vector<ExprPtr> subjects = {tree, Node('-', tree, twin), Node('-', twin, tree)};
        if (std::isfinite(value.value)) subjects.push_back(Node('-', tree, Leaf(value.value)));
        for (const ExprPtr& e : subjects) {
            const int filtered = EvalFiltered(*e).Sign();
            const int exact = EvalExact(*e).Sign();
            if (e == tree) {
                ++checked;
                if (filtered != ZELExpSignUnknown) ++decided;
            }
            if (!zelexp_test::AgreesOrUnknown(filtered, exact))
                failures.Fail("filtered " + SignText(filtered) + ", exact " + SignText(exact) + " for " + Show(*e) +
                              " (" + Figures(EvalFiltered(*e)) + ")");
        }
    }
    // The property is vacuous if the filter never decides; it decides most of
    // the trees themselves (their differences with twins are mostly undecided).
    EXPECT_GT(decided, checked / 2) << decided << " of " << checked << " trees decided";
    RecordProperty("trees_decided", std::to_string(decided) + " of " + std::to_string(checked));
}

}  // namespace
