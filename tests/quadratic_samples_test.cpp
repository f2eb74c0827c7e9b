// The sample generators keep their promises: the same seed gives the same
// sequence, the families that promise an exact relation (a scalar on a root or
// the vertex, equal numbers, shared roots, equal quotients) deliver it, as the
// oracle confirms, every family but the NaN one is finite, and the records
// meant to satisfy the comparisons' preconditions do.

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "ExactOracle.h"
#include "QuadraticSamples.h"

namespace {

using namespace zelexp_test;

// Each test owns a generator with a fixed seed, so a failing case comes back on the next run. The
// three relation tests walk the family enumerations by index and build a text of each case for the
// failure message. They then filter in a fixed order: non-finite cases first, next those outside
// the preconditions or with a zero denominator, and last the relation itself. The order matters
// because the oracle is consulted only after the finiteness assertions hold. Inputs are compared
// by bit pattern, which separates 0.0 from -0.0 and lets a NaN equal itself.
bool SameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// The root flag counts as part of the input: equal coefficients with opposite flags denote two
// different roots.
bool Same(const QuadraticInput& x, const QuadraticInput& y) {
    return SameBits(x.a, y.a) && SameBits(x.b, y.b) && SameBits(x.c, y.c) && x.lowerRoot == y.lowerRoot;
}

TEST(QuadraticSamples, TheSequenceIsAFunctionOfTheSeed) {
    SampleGenerator first(7), second(7), other(8);
    bool differs = false;
    for (int i = 0; i < 300; ++i) {
        const QuadraticPairCase x = first.NextQuadraticPair();
        const QuadraticPairCase y = second.NextQuadraticPair();
        const QuadraticPairCase z = other.NextQuadraticPair();
        ASSERT_EQ(x.family, y.family);
        ASSERT_TRUE(Same(x.left, y.left) && Same(x.right, y.right)) << i;
        // The family is left out of this comparison because it follows the position in the cycle,
        // not the seed. One differing input in 300 draws is enough, since two seeds may agree on a
        // single case.
        differs = differs || !Same(x.left, z.left) || !Same(x.right, z.right);
    }
    EXPECT_TRUE(differs);
}

TEST(QuadraticSamples, NextCyclesThroughEveryFamily) {
    SampleGenerator generator(11);
    const int count = static_cast<int>(QuadraticPairFamily::kCount);
    // Two full rounds also cover the wrap: draw number count must return to family 0.
    for (int i = 0; i < 2 * count; ++i)
        EXPECT_EQ(static_cast<int>(generator.NextQuadraticPair().family), i % count);
    // The same generator continues here. Twice count draws are enough to pass the turn of the
    // non-finite family, wherever the cycle stands after the first loop.
    for (int i = 0; i < 2 * count; ++i)
        EXPECT_NE(generator.NextQuadraticPair(true).family, QuadraticPairFamily::kNonFinite);
}

TEST(QuadraticSamples, ScalarFamiliesDeliverTheirRelation) {
    SampleGenerator generator(12);
    for (int i = 0; i < 2000; ++i) {
        for (int f = 0; f < static_cast<int>(QuadraticScalarFamily::kCount); ++f) {
            const auto family = static_cast<QuadraticScalarFamily>(f);
            const QuadraticScalarCase c = generator.QuadraticScalar(family);
            const std::string where = std::string(Name(family)) + ": " + Describe(c.q) + " " + Hex(c.scalar);
            if (family == QuadraticScalarFamily::kNonFinite) {
                // The non-finite value may sit in the record or in the scalar, so only the
                // conjunction has to be false.
                EXPECT_FALSE(IsFinite(c.q) && std::isfinite(c.scalar)) << where;
                continue;
            }
            // An ASSERT leaves the test at once, so the oracle calls below never receive a NaN or
            // an infinity.
            ASSERT_TRUE(IsFinite(c.q) && std::isfinite(c.scalar)) << where;
            if (family == QuadraticScalarFamily::kOutsidePreconditions) {
                EXPECT_FALSE(oracle::SatisfiesPreconditions(c.q)) << where;
                continue;
            }
            ASSERT_TRUE(oracle::SatisfiesPreconditions(c.q)) << where;
            // The same polynomial with the flag flipped. The case does not record which root the
            // scalar was built from, so both are tried.
            const QuadraticInput other{c.q.a, c.q.b, c.q.c, !c.q.lowerRoot};
            const int toThis = oracle::SignOfQuadraticMinusScalar(c.q, c.scalar);
            const int toOther = oracle::SignOfQuadraticMinusScalar(other, c.scalar);
            switch (family) {
                case QuadraticScalarFamily::kExactRoot:
                    EXPECT_TRUE(toThis == 0 || toOther == 0) << where;
                    break;
                case QuadraticScalarFamily::kExactVertex:
                    // Strictly between the roots, and a*s = b exactly.
                    EXPECT_EQ(toThis, c.q.lowerRoot ? -1 : 1) << where;
                    // fma rounds only once, so a rounded product cannot fake a zero. With b = 1, a
                    // = 3 and s the double nearest 1/3, a*s rounds to 1 and a plain subtraction
                    // gives 0, whereas fma gives -2^-54.
                    EXPECT_EQ(std::fma(c.q.a, c.scalar, -c.q.b), 0.0) << where;
                    break;
                case QuadraticScalarFamily::kOneUlpFromRoot:
                case QuadraticScalarFamily::kBracketedRoot: {
                    // The scalar is within two ulps of a root.
                    const DoubleBracket near = BracketRoot(c.q);
                    const DoubleBracket far = BracketRoot(other);
                    const auto close = [&c](const DoubleBracket& b) {
                        // The bracket is widened by two doubles at each end. With below = 1 and
                        // above = 1 + 2^-52, scalars from 1 - 2^-52 to 1 + 3*2^-52 pass.
                        return StepUlps(b.below, -2) <= c.scalar && c.scalar <= StepUlps(b.above, 2);
                    };
                    EXPECT_TRUE(close(near) || close(far)) << where;
                    break;
                }
                case QuadraticScalarFamily::kZeroScalar:
                    // This comparison accepts -0.0 as well as 0.0.
                    EXPECT_EQ(c.scalar, 0.0) << where;
                    break;
                // The remaining families are held only to finiteness and the preconditions, both
                // asserted above.
                default:
                    break;
            }
        }
    }
}

TEST(QuadraticSamples, PairFamiliesDeliverTheirRelation) {
    SampleGenerator generator(13);
    // Ties are tallied per family and judged after the loops, because a single case of a tie
    // family need not be a tie.
    int equalNumbers[static_cast<int>(QuadraticPairFamily::kCount)] = {};
    for (int i = 0; i < 2000; ++i) {
        for (int f = 0; f < static_cast<int>(QuadraticPairFamily::kCount); ++f) {
            const auto family = static_cast<QuadraticPairFamily>(f);
            const QuadraticPairCase c = generator.QuadraticPair(family);
            const std::string where = std::string(Name(family)) + ": " + Describe(c.left) + " " + Describe(c.right);
            if (family == QuadraticPairFamily::kNonFinite) {
                EXPECT_FALSE(IsFinite(c.left) && IsFinite(c.right)) << where;
                continue;
            }
            ASSERT_TRUE(IsFinite(c.left) && IsFinite(c.right)) << where;
            if (family == QuadraticPairFamily::kOutsidePreconditions) {
                // One record outside the preconditions is enough; the other may satisfy them.
                EXPECT_FALSE(oracle::SatisfiesPreconditions(c.left) && oracle::SatisfiesPreconditions(c.right))
                    << where;
                continue;
            }
            ASSERT_TRUE(oracle::SatisfiesPreconditions(c.left) && oracle::SatisfiesPreconditions(c.right)) << where;
            if (oracle::SignOfQuadraticDifference(c.left, c.right) == 0) ++equalNumbers[f];
            switch (family) {
                case QuadraticPairFamily::kEqualVertices: {
                    // b1/a1 = b2/a2, exactly: a1*b2 = a2*b1 in rationals.
                    const RationalInput w1{c.left.b, c.left.a}, w2{c.right.b, c.right.a};
                    EXPECT_EQ(oracle::SignOfRationalDifference(w1, w2), 0) << where;
                    break;
                }
                case QuadraticPairFamily::kSharedRoot: {
                    // Some root of the left polynomial is a root of the right one.
                    bool shared = false;
                    // The flags drawn with the case may select roots that are not the common one,
                    // so all four flag combinations are tried.
                    for (const bool l : {true, false})
                        for (const bool r : {true, false}) {
                            const QuadraticInput x{c.left.a, c.left.b, c.left.c, l};
                            const QuadraticInput y{c.right.a, c.right.b, c.right.c, r};
                            shared = shared || oracle::SignOfQuadraticDifference(x, y) == 0;
                        }
                    EXPECT_TRUE(shared) << where;
                    break;
                }
                case QuadraticPairFamily::kSamePolynomial:
                    // The flags are not compared. When they differ, the two numbers are the two
                    // distinct roots, so this family does not tie every time.
                    EXPECT_TRUE(SameBits(c.left.a, c.right.a) && SameBits(c.left.b, c.right.b) &&
                                SameBits(c.left.c, c.right.c))
                        << where;
                    break;
                default:
                    break;
            }
        }
    }
    // The families built on ties produce equal numbers often.
    for (const QuadraticPairFamily f : {QuadraticPairFamily::kSharedRoot, QuadraticPairFamily::kProportional,
                                        QuadraticPairFamily::kSamePolynomial})
        EXPECT_GT(equalNumbers[static_cast<int>(f)], 200) << Name(f);
}

TEST(QuadraticSamples, RationalFamiliesDeliverTheirRelation) {
    SampleGenerator generator(14);
    int ties = 0;
    for (int i = 0; i < 5000; ++i) {
        for (int f = 0; f < static_cast<int>(RationalPairFamily::kCount); ++f) {
            const auto family = static_cast<RationalPairFamily>(f);
            const RationalPairCase c = generator.RationalPair(family);
            const std::string where = std::string(Name(family)) + ": " + Describe(c.left) + " " + Describe(c.right);
            if (family == RationalPairFamily::kNonFinite) {
                EXPECT_FALSE(IsFinite(c.left) && IsFinite(c.right)) << where;
                continue;
            }
            ASSERT_TRUE(IsFinite(c.left) && IsFinite(c.right)) << where;
            if (family == RationalPairFamily::kZeroDenominator) {
                EXPECT_TRUE(c.left.denominator == 0 || c.right.denominator == 0) << where;
                continue;
            }
            // The denominators are tested before the oracle is asked for an order. A zero
            // denominator or an unequal pair is not reported here, but it leaves the count short
            // and fails the final check, which needs one tie from each of the 5000 rounds.
            if (family == RationalPairFamily::kEqualBuiltDifferently && c.left.denominator != 0 &&
                c.right.denominator != 0 && oracle::SignOfRationalDifference(c.left, c.right) == 0)
                ++ties;
        }
        for (int f = 0; f < static_cast<int>(RationalScalarFamily::kCount); ++f) {
            const auto family = static_cast<RationalScalarFamily>(f);
            const RationalScalarCase c = generator.RationalScalar(family);
            const std::string where = std::string(Name(family)) + ": " + Describe(c.rational) + " " + Hex(c.scalar);
            // The case is still drawn, which advances the generator, but nothing is asserted about
            // it.
            if (family == RationalScalarFamily::kNonFinite) continue;
            ASSERT_TRUE(IsFinite(c.rational) && std::isfinite(c.scalar)) << where;
            if (family == RationalScalarFamily::kExactQuotient) {
                // Zero means that the quotient equals the double exactly, not after rounding: 3/2
                // against 1.5 qualifies, 1/3 against its nearest double does not.
                EXPECT_EQ(oracle::SignOfRationalMinusScalar(c.rational, c.scalar), 0) << where;
            }
        }
    }
    // Equal values built differently are always equal.
    EXPECT_EQ(ties, 5000);
}

}  // namespace
