// The independent oracle of the property tests, checked on its own: tables of
// cases whose answers are known by hand (integer roots, square roots against
// their decimal and double neighbours, equal numbers written differently,
// shared and double roots), its domain errors, and a randomized comparison
// with long-double closed forms wherever those are accurate enough to decide.

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ExactOracle.h"
#include "InputRecords.h"
#include "QuadraticSamples.h"

namespace {

using zelexp_test::Describe;
using zelexp_test::QuadraticInput;
using zelexp_test::RationalInput;
namespace oracle = zelexp_test::oracle;

constexpr bool kLower = true;
constexpr bool kUpper = false;

// Doubles around sqrt(2) = 1.41421356237309504880...
constexpr double kSqrt2Below = 0x1.6a09e667f3bccp+0;  // 1.41421356237309492...
constexpr double kSqrt2Above = 0x1.6a09e667f3bcdp+0;  // 1.41421356237309514...

struct ScalarCase {
    QuadraticInput q;
    double s;
    int expected;
};

TEST(ExactOracle, QuadraticAgainstScalar) {
    const ScalarCase cases[] = {
        // x^2 - 4x + 3: roots 1 and 3, vertex 2.
        {{1, 2, 3, kLower}, 1.0, 0},
        {{1, 2, 3, kLower}, 0.5, +1},
        {{1, 2, 3, kLower}, 2.0, -1},
        {{1, 2, 3, kLower}, 3.0, -1},
        {{1, 2, 3, kUpper}, 3.0, 0},
        {{1, 2, 3, kUpper}, 2.9999, +1},
        {{1, 2, 3, kUpper}, 0x1.8000000000001p+1, -1},
        {{1, 2, 3, kUpper}, 1.0, +1},
        // x^2 - 2: +-sqrt(2) against a decimal and the two nearest doubles.
        {{1, 0, -2, kUpper}, 1.41421356, +1},
        {{1, 0, -2, kUpper}, kSqrt2Below, +1},
        {{1, 0, -2, kUpper}, kSqrt2Above, -1},
        {{1, 0, -2, kLower}, -1.41421356, -1},
        {{1, 0, -2, kLower}, -kSqrt2Above, +1},
        // 2x^2 - 4: sqrt(8)/2 = sqrt(2) again.
        {{2, 0, -4, kUpper}, kSqrt2Above, -1},
        {{2, 0, -4, kUpper}, kSqrt2Below, +1},
        // Coefficients scaled by 2^500 and 2^-500: the same numbers 1 and 3.
        {{0x1p+500, 0x1p+501, 0x1.8p+501, kLower}, 1.0, 0},
        {{0x1p-500, 0x1p-499, 0x1.8p-499, kUpper}, 3.0, 0},
        {{0x1p-500, 0x1p-499, 0x1.8p-499, kUpper}, 0x1.7ffffffffffffp+1, +1},
        // A double root at 1 (D = 0): both flags name 1.
        {{1, 1, 1, kLower}, 1.0, 0},
        {{1, 1, 1, kUpper}, 1.0, 0},
        {{1, 1, 1, kUpper}, 0.99, +1},
        {{1, 1, 1, kLower}, 1.01, -1},
        // a < 0: the formula's value (b - sqrt(D))/a = (-2 - 1)/(-1) = 3.
        {{-1, -2, -3, kLower}, 3.0, 0},
        {{-1, -2, -3, kUpper}, 1.0, 0},
        // c = 0: the roots 0 and 2b/a.
        {{0.1, 0.1, 0, kLower}, 0.0, 0},
        {{0.1, 0.1, 0, kUpper}, 2.0, 0},
        {{0.1, 0.1, 0, kLower}, -0x1p-1074, +1},
    };
    for (const ScalarCase& c : cases) {
        EXPECT_EQ(oracle::SignOfQuadraticMinusScalar(c.q, c.s), c.expected)
            << Describe(c.q) << " against " << zelexp_test::Hex(c.s);
    }
}

struct RationalTargetCase {
    QuadraticInput q;
    RationalInput r;
    int expected;
};

TEST(ExactOracle, QuadraticAgainstRational) {
    const RationalTargetCase cases[] = {
        {{1, 0, -2, kUpper}, {99, 70}, -1},    // 99/70 = 1.414285...
        {{1, 0, -2, kUpper}, {140, 99}, +1},   // 140/99 = 1.414141...
        {{1, 0, -2, kUpper}, {-99, -70}, -1},
        {{1, 0, -2, kLower}, {99, -70}, +1},
        {{1, 2, 3, kLower}, {2, 2}, 0},
        {{1, 2, 3, kLower}, {1, -1}, +1},
        {{1, 2, 3, kUpper}, {9, 3}, 0},
        {{1, 2, 3, kUpper}, {1, 0x1.5555555555555p-2}, -1},  // 1/0.333... is just above 3
    };
    for (const RationalTargetCase& c : cases) {
        EXPECT_EQ(oracle::SignOfQuadraticMinusRational(c.q, c.r), c.expected)
            << Describe(c.q) << " against " << Describe(c.r);
    }
}

TEST(ExactOracle, ScaledQuadraticAgainstScalar) {
    struct Case {
        double k;
        QuadraticInput q;
        double s;
        int expected;
    };
    const Case cases[] = {
        {-2.0, {1, 2, 3, kLower}, -2.0, 0},   // -2 * 1
        {-2.0, {1, 2, 3, kLower}, -1.0, -1},
        {-2.0, {1, 2, 3, kUpper}, -6.0, 0},   // -2 * 3
        {3.0, {1, 0, -2, kUpper}, 4.24, +1},  // 3*sqrt(2) = 4.2426...
        {3.0, {1, 0, -2, kUpper}, 4.25, -1},
        {0.0, {1, 0, -2, kUpper}, 1.0, -1},   // 0 * x = 0
        {0.0, {1, 0, -2, kUpper}, 0.0, 0},
        {0x1p-600, {1, 2, 3, kUpper}, 0x1.8p-599, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(oracle::SignOfScaledQuadraticMinusScalar(c.k, c.q, c.s), c.expected)
            << zelexp_test::Hex(c.k) << " * " << Describe(c.q) << " against " << zelexp_test::Hex(c.s);
    }
}

TEST(ExactOracle, Rationals) {
    struct PairCase {
        RationalInput left, right;
        int expected;
    };
    const PairCase pairs[] = {
        {{1, 3}, {2, 6}, 0},
        {{1, 3}, {0.3333333333333333, 1}, +1},
        {{-1, -2}, {1, 2}, 0},
        {{1, -2}, {1, 2}, -1},
        {{-1, -2}, {1, 3}, +1},
        {{1e-170, 1e-170}, {2e-170, 1e-170}, -1},
        {{0x1p-1074, 3}, {0x1p-1073, 6}, 0},
        {{DBL_MAX, 0x1p-1074}, {DBL_MAX, 0x1p-1073}, +1},
        {{0.0, 5}, {-0.0, -7}, 0},
    };
    for (const PairCase& c : pairs) {
        EXPECT_EQ(oracle::SignOfRationalDifference(c.left, c.right), c.expected)
            << Describe(c.left) << " against " << Describe(c.right);
    }
    struct ScalarCase {
        RationalInput r;
        double s;
        int expected;
    };
    const ScalarCase scalars[] = {
        {{1, 3}, 0.3333333333333333, +1},
        {{3, 4}, 0.75, 0},
        {{1, -4}, -0.25, 0},
        {{7, 10}, 0.7, +1},  // the double 0.7 lies below 7/10
        {{-7, 10}, -0.7, -1},
        {{0x1p-1074, 0x1p+1023}, 0.0, +1},  // 2^-2097: below every double but not 0
    };
    for (const ScalarCase& c : scalars) {
        EXPECT_EQ(oracle::SignOfRationalMinusScalar(c.r, c.s), c.expected)
            << Describe(c.r) << " against " << zelexp_test::Hex(c.s);
    }
}

struct PairCase {
    QuadraticInput left, right;
    int expected;
};

TEST(ExactOracle, QuadraticPairs) {
    const PairCase cases[] = {
        // Equal numbers from proportional coefficients.
        {{1, 2, 3, kLower}, {3, 6, 9, kLower}, 0},
        {{1, 2, 3, kLower}, {3, 6, 9, kUpper}, -1},
        {{1, 2, 3, kUpper}, {0x1p-600, 0x1p-599, 0x1.8p-599, kUpper}, 0},
        {{1, 1, -1, kUpper}, {4, 4, -4, kUpper}, 0},  // 1 + sqrt(2) twice
        {{1, 1, -1, kUpper}, {2, 2, -2, kLower}, +1},
        // Roots 0 and 2 with inexact, proportional coefficients.
        {{0.1, 0.1, 0, kLower}, {0.3, 0.3, 0, kUpper}, -1},
        {{0.1, 0.1, 0, kUpper}, {0.3, 0.3, 0, kUpper}, 0},
        {{0.1, 0.1, 0, kLower}, {0.3, 0.3, 0, kLower}, 0},
        // A shared root: {1, 2} and {-1, 1}.
        {{1, 1.5, 2, kLower}, {1, 0, -1, kUpper}, 0},
        {{1, 1.5, 2, kLower}, {1, 0, -1, kLower}, +1},
        {{1, 1.5, 2, kUpper}, {1, 0, -1, kUpper}, +1},
        {{1, 0, -1, kUpper}, {1, 1.5, 2, kUpper}, -1},
        // Square roots against each other.
        {{1, 0, -2, kUpper}, {1, 0, -3, kUpper}, -1},         // sqrt 2 < sqrt 3
        {{1, 0, -3, kUpper}, {1, 3, 7, kLower}, +1},          // sqrt 3 > 3 - sqrt 2
        {{1, 0, -2, kUpper}, {1, 3, 7, kLower}, -1},          // sqrt 2 < 3 - sqrt 2
        {{1, 1, -1, kUpper}, {1, 0, -5, kUpper}, +1},         // 1 + sqrt 2 > sqrt 5
        {{1, 1, -1, kUpper}, {1, 2, -4, kUpper}, -1},         // 1 + sqrt 2 < 2 + sqrt 8
        {{1, 2, 1, kLower}, {1, -1.5, -0.75, kUpper}, +1},    // 2 - sqrt 3 > sqrt 3 - 1.5
        {{1, -1.5, -0.75, kUpper}, {1, 2, 1, kLower}, -1},
        {{1, 0, -2, kUpper}, {1, 0, -0x1.0000000000001p+1, kUpper}, -1},
        {{1, 0, -2, kLower}, {1, 0, -0x1.0000000000001p+1, kLower}, +1},
        // Double roots (D = 0).
        {{1, 1, 1, kLower}, {1, 2, 3, kLower}, 0},
        {{1, 1, 1, kUpper}, {1, 1, 1, kLower}, 0},
        {{1, 1, 1, kUpper}, {1, 0, -2, kUpper}, -1},
        {{1, 0, 0, kUpper}, {1, 0, -2, kLower}, +1},
        // The same polynomial, both roots.
        {{1, 2, 3, kLower}, {1, 2, 3, kUpper}, -1},
        {{1, 2, 3, kUpper}, {1, 2, 3, kLower}, +1},
        // a < 0 on one side: (b - sqrt(D))/a with a = -1, b = -2, c = -3 is 3.
        {{-1, -2, -3, kLower}, {1, 2, 3, kUpper}, 0},
    };
    for (const PairCase& c : cases) {
        EXPECT_EQ(oracle::SignOfQuadraticDifference(c.left, c.right), c.expected)
            << Describe(c.left) << " against " << Describe(c.right);
        EXPECT_EQ(oracle::SignOfQuadraticDifference(c.right, c.left), -c.expected)
            << Describe(c.right) << " against " << Describe(c.left);
    }
}

TEST(ExactOracle, SumWithRoot) {
    struct Case {
        long q, t, C;
        int expected;
    };
    const Case cases[] = {
        {3, -1, 9, 0}, {3, -1, 8, +1}, {3, -1, 10, -1}, {-3, 1, 10, +1}, {-3, 1, 8, -1},
        {0, -1, 2, -1}, {0, 0, 2, 0}, {5, 7, 0, +1}, {-5, 7, 0, -1}, {2, 1, 3, +1}, {-2, -1, 3, -1},
    };
    for (const Case& c : cases) {
        mpq_t q, t, C;
        mpq_init(q);
        mpq_init(t);
        mpq_init(C);
        mpq_set_si(q, c.q, 1);
        mpq_set_si(t, c.t, 1);
        mpq_set_si(C, c.C, 1);
        EXPECT_EQ(oracle::SignOfSumWithRoot(q, t, C), c.expected) << c.q << " + " << c.t << "*sqrt(" << c.C << ")";
        mpq_clear(q);
        mpq_clear(t);
        mpq_clear(C);
    }
}

TEST(ExactOracle, RejectsInputsOutsideItsDomain) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(oracle::SignOfQuadraticMinusScalar({0, 1, 1, kLower}, 0.0), std::invalid_argument);
    EXPECT_THROW(oracle::SignOfQuadraticMinusScalar({1, 0, 1, kLower}, 0.0), std::invalid_argument);  // D < 0
    EXPECT_THROW(oracle::SignOfQuadraticMinusScalar({1, 0, -1, kLower}, nan), std::invalid_argument);
    EXPECT_THROW(oracle::SignOfQuadraticMinusScalar({1, HUGE_VAL, -1, kLower}, 0.0), std::invalid_argument);
    EXPECT_THROW(oracle::SignOfQuadraticMinusRational({1, 0, -1, kLower}, RationalInput{1, 0}), std::invalid_argument);
    EXPECT_THROW(oracle::SignOfRationalDifference({1, 0}, {1, 1}), std::invalid_argument);
    EXPECT_THROW(oracle::SignOfRationalMinusScalar({1, -0.0}, 1.0), std::invalid_argument);
    EXPECT_THROW(oracle::SignOfQuadraticDifference({1, 0, -1, kLower}, {1, 0, 1, kLower}), std::invalid_argument);
    EXPECT_FALSE(oracle::SatisfiesPreconditions({1, 1, 1, kLower}));   // D = 0
    EXPECT_FALSE(oracle::SatisfiesPreconditions({-1, 0, 1, kLower}));  // a < 0
    EXPECT_FALSE(oracle::SatisfiesPreconditions({1, nan, 1, kLower}));
    EXPECT_TRUE(oracle::SatisfiesPreconditions({0x1p-1074, 0x1p-1074, 0, kLower}));
}

// Where the long-double closed forms are far apart compared with their
// rounding error, their order is the true one and the oracle must give it.
// This covers the flag and sign handling of the oracle on thousands of
// quadratics with both signs of a, independently of the tables above.
TEST(ExactOracle, AgreesWithClosedFormsWhereTheyAreFarApart) {
    std::mt19937_64 engine(20240611);
    const auto coefficient = [&engine]() {
        const double m = std::ldexp(static_cast<double>(engine() >> 11), -53) * 2 - 1;  // [-1, 1)
        return std::ldexp(m, static_cast<int>(engine() % 21) - 10);
    };
    const auto value = [](const QuadraticInput& q) {
        const long double a = q.a, b = q.b, c = q.c;
        const long double r = std::sqrt(b * b - a * c);
        return q.lowerRoot ? (b - r) / a : (b + r) / a;
    };
    // The closed form's error is a small multiple of the long double's
    // epsilon times (|b| + sqrt(D))/|a|, whatever the cancellation.
    const auto scale = [](const QuadraticInput& q) {
        const long double a = q.a, b = q.b, c = q.c;
        return (std::fabs(b) + std::sqrt(b * b - a * c)) / std::fabs(a);
    };
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        QuadraticInput q[2];
        for (QuadraticInput& x : q) {
            do {
                x = {coefficient(), coefficient(), coefficient(), (engine() & 1) != 0};
            } while (x.a == 0 || x.b * x.b - x.a * x.c < 1e-6 * (x.b * x.b + std::fabs(x.a * x.c)));
        }
        const long double x1 = value(q[0]), x2 = value(q[1]);
        const double s = static_cast<double>(x2);
        const long double tolerance = 1e-12L * (scale(q[0]) + scale(q[1]));
        if (std::fabs(x1 - x2) <= tolerance) continue;
        const int expected = x1 > x2 ? 1 : -1;
        ++checked;
        ASSERT_EQ(oracle::SignOfQuadraticDifference(q[0], q[1]), expected)
            << Describe(q[0]) << " against " << Describe(q[1]);
        if (std::fabs(x1 - static_cast<long double>(s)) > tolerance) {
            ASSERT_EQ(oracle::SignOfQuadraticMinusScalar(q[0], s), expected)
                << Describe(q[0]) << " against " << zelexp_test::Hex(s);
        }
    }
    EXPECT_GT(checked, 10000);
}

TEST(ExactOracle, BracketsRootsBetweenAdjacentDoubles) {
    const zelexp_test::DoubleBracket sqrt2 = zelexp_test::BracketRoot({1, 0, -2, kUpper});
    EXPECT_EQ(sqrt2.below, kSqrt2Below);
    EXPECT_EQ(sqrt2.above, kSqrt2Above);
    const zelexp_test::DoubleBracket minusSqrt2 = zelexp_test::BracketRoot({1, 0, -2, kLower});
    EXPECT_EQ(minusSqrt2.below, -kSqrt2Above);
    EXPECT_EQ(minusSqrt2.above, -kSqrt2Below);
    const zelexp_test::DoubleBracket three = zelexp_test::BracketRoot({1, 2, 3, kUpper});
    EXPECT_EQ(three.below, 3.0);
    EXPECT_EQ(three.above, 3.0);
    // A root beyond the doubles: x^2*2^-1074 - 2x has the root 2^1075.
    const zelexp_test::DoubleBracket beyond = zelexp_test::BracketRoot({0x1p-1074, 1, 0, kUpper});
    EXPECT_EQ(beyond.below, DBL_MAX);
    EXPECT_EQ(beyond.above, HUGE_VAL);
}

TEST(ExactOracle, StepsAlongTheDoubles) {
    EXPECT_EQ(zelexp_test::StepUlps(1.0, 1), std::nextafter(1.0, 2.0));
    EXPECT_EQ(zelexp_test::StepUlps(1.0, -1), std::nextafter(1.0, 0.0));
    EXPECT_EQ(zelexp_test::StepUlps(1.0, 0), 1.0);
    EXPECT_EQ(zelexp_test::StepUlps(0x1p-1074, -1), 0.0);
    EXPECT_EQ(zelexp_test::StepUlps(-0x1p-1074, 2), 0.0);
    EXPECT_EQ(zelexp_test::StepUlps(DBL_MAX, 1), HUGE_VAL);
    EXPECT_EQ(zelexp_test::StepUlps(-DBL_MAX, -1), -HUGE_VAL);
    EXPECT_EQ(zelexp_test::StepUlps(2.0, -3), 2.0 - 3 * 0x1p-52);
}

}  // namespace
