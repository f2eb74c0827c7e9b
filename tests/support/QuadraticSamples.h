#ifndef ZELEXP_TEST_QUADRATIC_SAMPLES_H
#define ZELEXP_TEST_QUADRATIC_SAMPLES_H

// Seeded generators of random and adversarial inputs for every predicate, as
// plain double records (InputRecords.h), for the property tests, the fuzzing
// seed corpus and the benchmarks.
//
// Each predicate's inputs come in families. A family names what makes its
// cases hard: an exact tie, a value one ulp away from a tie, cancellation,
// extreme exponents, inputs outside the comparisons' preconditions, NaN and
// infinities. Next...() cycles through the families of a predicate, so any
// sample of a few dozen cases already covers them all; the family of each case
// is recorded so that results can be reported per family.
//
// The sequence is a pure function of the seed: the random source is
// std::mt19937_64, whose output the standard fixes, and every distribution is
// built here from its raw bits (the standard library's distributions differ
// between implementations). A failure found with a seed reproduces everywhere.
//
// Where a family promises an exact relation (a scalar equal to a root, two
// records for one number), its values are built so that the relation holds
// exactly in doubles: roots are dyadic numbers of short mantissa, so that
// b = a*(r1 + r2)/2 and c = a*r1*r2 are exact for a small integer a times a
// power of two. Some cases relate their records only nearly, on purpose or
// not (factors 3 and 0.1 that round, partners of a root one ulp away, values
// scaled out of the normal range); the oracle, not the family, states the true
// answer.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "InputRecords.h"

namespace zelexp_test {

enum class RationalPairFamily {
    kRandom,                 // moderate exponents, any signs
    kTiny,                   // exponents near the bottom of the range, subnormals included
    kHuge,                   // exponents near the top: the cross products overflow
    kSubnormal,              // every value subnormal
    kFullRange,              // any finite bit pattern
    kCancellation,           // nearly equal quotients: a numerator or denominator one ulp off, or rounded multiples
    kEqualBuiltDifferently,  // 1/3 against 2/6, n*k/d*k, n*2^j/d*2^j, (-n)/(-d)
    kSignsAndZeros,          // zero numerators, negative denominators, opposite values
    kZeroDenominator,        // a denominator +-0 (the comparison's stated convention)
    kNonFinite,              // one field NaN or +-inf
    kCount
};

enum class RationalScalarFamily {
    kRandom,
    kExactQuotient,     // n/d equals the scalar exactly
    kOneUlpFromQuotient,
    kExtreme,           // tiny, huge and subnormal values
    kCancellation,      // the scalar is the rounded quotient
    kZeroDenominator,
    kNonFinite,
    kCount
};

enum class QuadraticScalarFamily {
    kRandomCoefficients,     // random a > 0, b, c with D > 0; scalar near a root or anywhere
    kDyadicRoots,            // exactly representable roots; a dyadic scalar among them
    kExactRoot,              // the scalar is a root
    kExactVertex,            // the scalar is the vertex b/a
    kOneUlpFromRoot,         // the scalar is the neighbour of a root that is a double
    kBracketedRoot,          // the doubles nearest to an irrational root, and one ulp beyond
    kScaledCoefficients,     // a, b, c multiplied by 2^e, |e| up to 600: the same number
    kScaledRoots,            // roots and scalar multiplied by 2^m, |m| up to 250
    kExtreme,                // tiny, huge and subnormal coefficients and scalars
    kZeroScalar,             // the scalar +-0, roots around or at 0
    kOutsidePreconditions,   // a <= 0 or D <= 0 (only consistency between the kinds holds)
    kNonFinite,              // one field NaN or +-inf
    kCount
};

enum class QuadraticPairFamily {
    kRandomCoefficients,    // well-separated random quadratics
    kDyadicRoots,           // exactly representable roots in a narrow range: frequent ties
    kEqualVertices,         // b1/a1 = b2/a2 exactly
    kSharedRoot,            // one root common to both polynomials
    kProportional,          // (k*a, k*b, k*c) for k = 3, 2^j, 0.1: equal or nearly equal numbers
    kSamePolynomial,        // the same coefficients, not linked
    kRootsOneUlpApart,      // a root of each, one ulp apart
    kNearbyCoefficients,    // one coefficient a few ulps off: irrational roots very close
    kNested,                // one root interval inside the other
    kDisjoint,              // root intervals apart, or touching
    kScaledCoefficients,    // an adversarial pair with each record scaled by 2^e, |e| up to 600
    kScaledRoots,           // an adversarial pair with all roots scaled by 2^m
    kExtreme,               // tiny, huge and subnormal coefficients
    kOutsidePreconditions,  // a <= 0 or D <= 0 in one record
    kNonFinite,             // one field NaN or +-inf
    kCount
};

const char* Name(RationalPairFamily family);
const char* Name(RationalScalarFamily family);
const char* Name(QuadraticScalarFamily family);
const char* Name(QuadraticPairFamily family);

// The names of all families of one enumeration, indexed by the enumerator.
template <class Family>
std::vector<std::string> FamilyNames() {
    std::vector<std::string> names;
    for (int f = 0; f < static_cast<int>(Family::kCount); ++f) names.push_back(Name(static_cast<Family>(f)));
    return names;
}

struct RationalPairCase {
    RationalPairFamily family;
    RationalInput left;
    RationalInput right;
};

struct RationalScalarCase {
    RationalScalarFamily family;
    RationalInput rational;
    double scalar;
};

struct QuadraticScalarCase {
    QuadraticScalarFamily family;
    QuadraticInput q;
    double scalar;
};

// A quadratic number against num/den, derived from a scalar case: the rational
// is the scalar written with a denominator (a power of two, a small integer,
// 0.1, a random value, rarely zero), exact where the product allows.
struct QuadraticRationalCase {
    QuadraticScalarFamily family;
    QuadraticInput q;
    RationalInput rational;
};

struct QuadraticPairCase {
    QuadraticPairFamily family;
    QuadraticInput left;
    QuadraticInput right;
};

// The doubles around a real number x: below <= x <= above, equal when x is a
// double, otherwise consecutive doubles (below may be -inf, above +inf, for x
// beyond the finite doubles).
struct DoubleBracket {
    double below;
    double above;
};

// The bracket of the number of a record (finite, a != 0, D >= 0), found with
// the exact oracle.
DoubleBracket BracketRoot(const QuadraticInput& q);

// x moved by n steps along the ordered doubles (n may be negative); stops at
// +-inf.
double StepUlps(double x, std::int64_t n);

class SampleGenerator {
public:
    explicit SampleGenerator(std::uint64_t seed);

    // Raw material.
    std::uint64_t Bits();
    std::uint64_t Below(std::uint64_t n);  // uniform in [0, n), n > 0
    int Between(int lo, int hi);           // uniform in [lo, hi]
    bool Coin();
    bool OneIn(int n);
    // +-m * 2^e: a random full mantissa and a binary exponent uniform in
    // [minExponent, maxExponent] (values below the normal range round to
    // subnormals or to zero).
    double RandomDouble(int minExponent, int maxExponent);
    double PositiveDouble(int minExponent, int maxExponent);
    // An integer m with 1 <= |m| < 2^bits, random sign, times 2^exponent.
    double Dyadic(int bits, int exponent);
    double AnyFinite();   // any finite bit pattern, subnormals and zeros included
    double Subnormal();   // a random subnormal, random sign
    double NonFinite();   // NaN, +inf or -inf

    // Building blocks for quadratic numbers.
    // a*(x - r1)*(x - r2): a, a*(r1 + r2)/2, a*r1*r2, rounded (exact for the
    // dyadic roots and factors that the generators use).
    static QuadraticInput WithRoots(double r1, double r2, double a, bool lowerRoot);
    // Random finite coefficients with a > 0 and D > 0 (checked exactly);
    // coefficients' exponents around [minExponent, maxExponent].
    QuadraticInput RandomQuadratic(int minExponent, int maxExponent);
    // Distinct dyadic roots r1 < r2 < ... of at most `bits` (<= 24) bits of
    // mantissa at 2^exponent, in increasing order.
    void DyadicRoots(int bits, int exponent, double* roots, int count);
    // A small positive leading coefficient: 1, 3, 5, ... times 2^j.
    double LeadingCoefficient();
    // The record with each coefficient multiplied by 2^e, or by 2^m, 2^(2m)
    // for its roots multiplied by 2^m.
    static QuadraticInput ScaleCoefficients(const QuadraticInput& q, int e);
    static QuadraticInput ScaleRoots(const QuadraticInput& q, int m);

    RationalPairCase RationalPair(RationalPairFamily family);
    RationalScalarCase RationalScalar(RationalScalarFamily family);
    QuadraticScalarCase QuadraticScalar(QuadraticScalarFamily family);
    QuadraticRationalCase QuadraticRational(QuadraticScalarFamily family);
    QuadraticPairCase QuadraticPair(QuadraticPairFamily family);

    // The next case, cycling through the families in order; with finiteOnly
    // the NaN-and-infinity family is left out of the cycle.
    RationalPairCase NextRationalPair(bool finiteOnly = false);
    RationalScalarCase NextRationalScalar(bool finiteOnly = false);
    QuadraticScalarCase NextQuadraticScalar(bool finiteOnly = false);
    QuadraticRationalCase NextQuadraticRational(bool finiteOnly = false);
    QuadraticPairCase NextQuadraticPair(bool finiteOnly = false);

    // Coefficients drawn from the whole exponent range, subnormals included,
    // with a > 0 and D > 0.
    QuadraticInput ExtremeQuadratic();
    // A record that breaks a precondition: a < 0, a = 0, D = 0 or D < 0.
    QuadraticInput OutsidePreconditions();

private:
    RationalPairCase DrawRationalPair(RationalPairFamily family);
    RationalScalarCase DrawRationalScalar(RationalScalarFamily family);
    QuadraticScalarCase DrawQuadraticScalar(QuadraticScalarFamily family);
    QuadraticRationalCase DrawQuadraticRational(QuadraticScalarFamily family);
    QuadraticPairCase DrawQuadraticPair(QuadraticPairFamily family);
    double RationalValue(RationalPairFamily family);
    QuadraticScalarCase ExactScalarCase();
    QuadraticPairCase AdversarialPair();
    RationalInput WithDenominator(double s);

    std::mt19937_64 engine_;
    int nextRationalPair_ = 0;
    int nextRationalScalar_ = 0;
    int nextQuadraticScalar_ = 0;
    int nextQuadraticRational_ = 0;
    int nextQuadraticPair_ = 0;
};

}  // namespace zelexp_test

#endif
