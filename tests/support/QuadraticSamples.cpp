/*
 * Draws test inputs made of rational and quadratic numbers, grouped in families that aim at one
 * difficulty such as cancellation, coinciding roots or extreme exponents. A quadratic number is a,
 * b, c and a flag, and stands for (b - sqrt(D))/a or (b + sqrt(D))/a with D = b^2 - a*c. Control
 * runs from the Next... methods, which turn a member counter into a family, through the public
 * draw of that family, which repeats a private Draw... step until the values are finite. The draws
 * share one random engine, so the order of calls decides the values. Questions of sign and
 * preconditions go to the oracle functions, not to floating-point estimates.
 */
#include "QuadraticSamples.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "ExactOracle.h"

namespace zelexp_test {

// ---------------------------------------------------------------------------
// Family names.

const char* Name(RationalPairFamily family) {
    // The switch has no default label, so a compiler that checks enum switches can point out an
    // enumerator without a name. kCount and values outside the enum end at the "?" below. The
    // results are string literals: callers may keep the pointers and must not free them.
    switch (family) {
        case RationalPairFamily::kRandom: return "random";
        case RationalPairFamily::kTiny: return "tiny";
        case RationalPairFamily::kHuge: return "huge";
        case RationalPairFamily::kSubnormal: return "subnormal";
        case RationalPairFamily::kFullRange: return "full range";
        case RationalPairFamily::kCancellation: return "cancellation";
        case RationalPairFamily::kEqualBuiltDifferently: return "equal, built differently";
        case RationalPairFamily::kSignsAndZeros: return "signs and zeros";
        case RationalPairFamily::kZeroDenominator: return "zero denominator";
        case RationalPairFamily::kNonFinite: return "NaN or infinity";
        case RationalPairFamily::kCount: break;
    }
    return "?";
}

const char* Name(RationalScalarFamily family) {
    switch (family) {
        case RationalScalarFamily::kRandom: return "random";
        case RationalScalarFamily::kExactQuotient: return "exact quotient";
        case RationalScalarFamily::kOneUlpFromQuotient: return "one ulp from quotient";
        case RationalScalarFamily::kExtreme: return "tiny, huge, subnormal";
        // The pair enum labels its own kCancellation "cancellation". Here the draw takes the
        // rounded quotient n/d, moved by at most one ulp, and the label says so.
        case RationalScalarFamily::kCancellation: return "rounded quotient";
        case RationalScalarFamily::kZeroDenominator: return "zero denominator";
        case RationalScalarFamily::kNonFinite: return "NaN or infinity";
        case RationalScalarFamily::kCount: break;
    }
    return "?";
}

const char* Name(QuadraticScalarFamily family) {
    switch (family) {
        case QuadraticScalarFamily::kRandomCoefficients: return "random coefficients";
        case QuadraticScalarFamily::kDyadicRoots: return "dyadic roots";
        case QuadraticScalarFamily::kExactRoot: return "scalar is a root";
        case QuadraticScalarFamily::kExactVertex: return "scalar is the vertex";
        case QuadraticScalarFamily::kOneUlpFromRoot: return "one ulp from a root";
        case QuadraticScalarFamily::kBracketedRoot: return "doubles around an irrational root";
        case QuadraticScalarFamily::kScaledCoefficients: return "coefficients scaled 2^e";
        case QuadraticScalarFamily::kScaledRoots: return "roots scaled 2^m";
        case QuadraticScalarFamily::kExtreme: return "tiny, huge, subnormal";
        case QuadraticScalarFamily::kZeroScalar: return "zero scalar";
        case QuadraticScalarFamily::kOutsidePreconditions: return "outside preconditions";
        case QuadraticScalarFamily::kNonFinite: return "NaN or infinity";
        case QuadraticScalarFamily::kCount: break;
    }
    return "?";
}

const char* Name(QuadraticPairFamily family) {
    switch (family) {
        case QuadraticPairFamily::kRandomCoefficients: return "random coefficients";
        case QuadraticPairFamily::kDyadicRoots: return "dyadic roots";
        case QuadraticPairFamily::kEqualVertices: return "equal vertices";
        case QuadraticPairFamily::kSharedRoot: return "shared root";
        case QuadraticPairFamily::kProportional: return "proportional coefficients";
        case QuadraticPairFamily::kSamePolynomial: return "same polynomial, unlinked";
        case QuadraticPairFamily::kRootsOneUlpApart: return "roots one ulp apart";
        case QuadraticPairFamily::kNearbyCoefficients: return "coefficients ulps apart";
        case QuadraticPairFamily::kNested: return "nested root intervals";
        case QuadraticPairFamily::kDisjoint: return "disjoint root intervals";
        case QuadraticPairFamily::kScaledCoefficients: return "coefficients scaled 2^e";
        case QuadraticPairFamily::kScaledRoots: return "roots scaled 2^m";
        case QuadraticPairFamily::kExtreme: return "tiny, huge, subnormal";
        case QuadraticPairFamily::kOutsidePreconditions: return "outside preconditions";
        case QuadraticPairFamily::kNonFinite: return "NaN or infinity";
        case QuadraticPairFamily::kCount: break;
    }
    return "?";
}

// ---------------------------------------------------------------------------
// Ordered doubles.

namespace {

// Copying the bytes is the defined way to read the representation; a pointer cast would break the
// aliasing rules.
std::uint64_t BitsOf(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

double FromBits(std::uint64_t u) {
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

constexpr std::uint64_t kSignBit = 0x8000000000000000ull;

// A key whose unsigned order is the order of the doubles (-0 just below +0).
std::uint64_t OrderKey(double v) {
    const std::uint64_t u = BitsOf(v);
    // The bits of negative doubles grow with the magnitude, so inverting them reverses their order
    // and clears the top bit. The others get the top bit set and so land above. -0 becomes
    // 0x7FFFFFFFFFFFFFFF and +0 becomes 0x8000000000000000, one key apart.
    return (u & kSignBit) ? ~u : (u | kSignBit);
}

double FromOrderKey(std::uint64_t k) {
    // Inverse of OrderKey: a key with the top bit set came from a double without a sign bit, and a
    // key without it from an inverted negative one.
    return FromBits((k & kSignBit) ? (k & ~kSignBit) : ~k);
}

// A double near the number of q (finite, a != 0, D >= 0) from the closed form
// in long double, whose wider exponent range (where the platform has one)
// keeps b^2 and a*c from overflowing; the form avoids cancellation between b
// and sqrt(D). Any double is acceptable: the bracket search corrects it.
double EstimateRoot(const QuadraticInput& q) {
    const long double a = q.a, b = q.b, c = q.c;
    // With a > 0 this is a quarter of the usual discriminant, because the polynomial is a*x^2 -
    // 2*b*x + c. For a = 1, b = 2, c = 3 it gives 1, and the roots are 2 - 1 = 1 and 2 + 1 = 3.
    long double d = b * b - a * c;
    // Rounding can push a tiny D below zero, and inf - inf gives NaN. The negated test catches
    // both, so sqrt gets a valid argument.
    if (!(d > 0)) d = 0;
    const long double r = std::sqrt(d);
    const bool lowerFormula = q.lowerRoot;
    long double x;
    // (b - r)/a = c/(b + r), and (b + r)/a = c/(b - r).
    if (lowerFormula) x = (b > 0 && b + r != 0) ? c / (b + r) : (b - r) / a;
    else x = (b < 0 && b - r != 0) ? c / (b - r) : (b + r) / a;
    const double e = static_cast<double>(x);
    // The caller turns the estimate into an order key, so it has to be finite. An infinity becomes
    // the largest double of its sign, and NaN, which fails both comparisons, becomes 0.
    return std::isfinite(e) ? e : (e > 0 ? DBL_MAX : (e < 0 ? -DBL_MAX : 0.0));
}

}  // namespace

// Moves along the order keys, so a step crosses powers of two, the subnormals and zero without
// special handling. The two zeros have keys of their own: one step down from +0 gives -0, which
// compares equal to it. Going past the largest finite double gives the infinity on that side.
double StepUlps(double x, std::int64_t n) {
    if (std::isnan(x)) return x;
    if (std::isinf(x)) return x;
    const std::uint64_t lowest = OrderKey(-DBL_MAX), highest = OrderKey(DBL_MAX);
    const std::uint64_t k = OrderKey(x);
    if (n >= 0) {
        const std::uint64_t step = static_cast<std::uint64_t>(n);
        // Compares the room left below DBL_MAX with step, since k + step could wrap around in 64
        // bits. A step that lands exactly on DBL_MAX is still allowed.
        if (highest - k < step) return HUGE_VAL;
        return FromOrderKey(k + step);
    }
    // Negates n without overflow, as -n does not exist for the smallest int64. For n = -1: -(n +
    // 1) = 0, plus 1 gives 1. For the smallest n it gives 2^63.
    const std::uint64_t step = static_cast<std::uint64_t>(-(n + 1)) + 1;
    if (k - lowest < step) return -HUGE_VAL;
    return FromOrderKey(k - step);
}

// Finds the neighbouring doubles around the number of q by asking the oracle for signs: first an
// estimate, then a search with doubling steps, then bisection on the order keys. Both ends are the
// same double when the number is itself a double. Beyond the finite range one end is infinite,
// which callers have to check. q must be finite with a != 0 and D >= 0.
DoubleBracket BracketRoot(const QuadraticInput& q) {
    // The sign of x - d for the double with key k.
    const auto side = [&q](std::uint64_t k) { return oracle::SignOfQuadraticMinusScalar(q, FromOrderKey(k)); };
    const std::uint64_t lowest = OrderKey(-DBL_MAX), highest = OrderKey(DBL_MAX);
    std::uint64_t start = OrderKey(EstimateRoot(q));
    const int s0 = side(start);
    if (s0 == 0) return {FromOrderKey(start), FromOrderKey(start)};

    // Gallop away from the estimate until the sign changes: then x lies
    // strictly between the doubles of keys lo and hi.
    std::uint64_t lo, hi;
    // The step doubles after a failed probe, so the probes lie 1, 3, 7, 15 keys from the estimate.
    // A good estimate costs a few oracle calls, and a bad one still needs at most about 64 probes.
    std::uint64_t step = 1;
    if (s0 > 0) {
        lo = start;
        for (;;) {
            // The next probe would reach or pass DBL_MAX, so the end of the range is tested in its
            // place. This also keeps lo + step from leaving the keys of finite doubles.
            if (highest - lo <= step) {
                // Still above the largest double: the upper neighbour is infinity. A sign of 0
                // here is not returned at once but found by the check of hi after the search.
                if (side(highest) > 0) return {DBL_MAX, HUGE_VAL};
                hi = highest;
                break;
            }
            const std::uint64_t probe = lo + step;
            const int s = side(probe);
            if (s == 0) return {FromOrderKey(probe), FromOrderKey(probe)};
            if (s < 0) {
                hi = probe;
                break;
            }
            // The number is above this probe too, so the probe becomes the new lower end and the
            // final interval spans just the last step.
            lo = probe;
            step *= 2;
        }
    } else {
        hi = start;
        for (;;) {
            // Mirror of the upward search: the subtraction hi - step must not go below the key of
            // -DBL_MAX.
            if (hi - lowest <= step) {
                if (side(lowest) < 0) return {-HUGE_VAL, -DBL_MAX};
                lo = lowest;
                break;
            }
            const std::uint64_t probe = hi - step;
            const int s = side(probe);
            if (s == 0) return {FromOrderKey(probe), FromOrderKey(probe)};
            if (s > 0) {
                lo = probe;
                break;
            }
            hi = probe;
            step *= 2;
        }
    }
    // The ends of the finite range were taken over above without a test for equality, so a number
    // equal to -DBL_MAX or DBL_MAX is recognised here. The bisection needs strict signs at both
    // ends.
    if (side(lo) == 0) return {FromOrderKey(lo), FromOrderKey(lo)};
    if (side(hi) == 0) return {FromOrderKey(hi), FromOrderKey(hi)};
    // Invariant: the number is above the double of lo and below the double of hi. The loop stops
    // when the keys are adjacent, so no double lies between the two results.
    while (hi - lo > 1) {
        // Halving the difference avoids the overflow of lo + hi, as keys of positive doubles have
        // the top bit set.
        const std::uint64_t mid = lo + (hi - lo) / 2;
        const int s = side(mid);
        if (s == 0) return {FromOrderKey(mid), FromOrderKey(mid)};
        if (s > 0) lo = mid;
        else hi = mid;
    }
    return {FromOrderKey(lo), FromOrderKey(hi)};
}

// ---------------------------------------------------------------------------
// Raw material.

SampleGenerator::SampleGenerator(std::uint64_t seed) : engine_(seed) {}

std::uint64_t SampleGenerator::Bits() { return engine_(); }

// Uniform draw from 0 to n - 1; n must not be 0. Values at or above the largest suitable multiple
// of n are thrown away. For n = 10 the limit is 18446744073709551610, so the six highest 64-bit
// values are drawn again.
std::uint64_t SampleGenerator::Below(std::uint64_t n) {
    // Rejection keeps the draw uniform.
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % n;
    for (;;) {
        const std::uint64_t u = Bits();
        if (u < limit) return u % n;
    }
}

// Both ends are included: Between(-2, 2) is Below(5) - 2. It needs lo <= hi, and hi - lo must fit
// in an int.
int SampleGenerator::Between(int lo, int hi) {
    return lo + static_cast<int>(Below(static_cast<std::uint64_t>(hi - lo) + 1));
}

bool SampleGenerator::Coin() { return (Bits() >> 63) != 0; }

// True with probability 1/n; n must be positive, as Below divides by it.
bool SampleGenerator::OneIn(int n) { return Below(static_cast<std::uint64_t>(n)) == 0; }

double SampleGenerator::PositiveDouble(int minExponent, int maxExponent) {
    // The 52 random bits fill the fraction field of a double exactly, so neither the conversion
    // nor the sum rounds.
    const double mantissa = 1.0 + std::ldexp(static_cast<double>(Bits() >> 12), -52);  // [1, 2)
    // The exponent is drawn evenly, not the value, so small magnitudes come up as often as large
    // ones. With maxExponent 1023 the result stays finite, since the mantissa is below 2.
    const double v = std::ldexp(mantissa, Between(minExponent, maxExponent));
    // Keeps the result strictly positive when an exponent below the subnormal range rounds it to
    // 0. Callers divide by such values.
    return v == 0 ? std::ldexp(1.0, -1074) : v;
}

// Never returns zero, since PositiveDouble does not. Callers that want a zero put it in
// themselves.
double SampleGenerator::RandomDouble(int minExponent, int maxExponent) {
    const double v = PositiveDouble(minExponent, maxExponent);
    return Coin() ? -v : v;
}

double SampleGenerator::Dyadic(int bits, int exponent) {
    // An integer from 1 to 2^bits - 1, for example 1 to 15 with 4 bits, so the result is a nonzero
    // multiple of 2^exponent. The small bit count is what lets later products of such values be
    // exact.
    const double m = static_cast<double>(1 + Below((std::uint64_t{1} << bits) - 1));
    const double v = std::ldexp(m, exponent);
    return Coin() ? -v : v;
}

double SampleGenerator::AnyFinite() {
    for (;;) {
        // Random bits spread the draw evenly over the encodings, so the exponents cover the whole
        // range. About one pattern in 2048 is NaN or infinity and is drawn again; a zero of either
        // sign is possible.
        const double v = FromBits(Bits());
        if (std::isfinite(v)) return v;
    }
}

double SampleGenerator::Subnormal() {
    // Keeps the 52 fraction bits and leaves the exponent field at 0, which makes the value
    // subnormal. A fraction of 0 would be the number zero, so it becomes the smallest subnormal.
    std::uint64_t u = Bits() & ((std::uint64_t{1} << 52) - 1);
    if (u == 0) u = 1;
    if (Coin()) u |= kSignBit;
    return FromBits(u);
}

double SampleGenerator::NonFinite() {
    switch (Below(3)) {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return HUGE_VAL;
        default: return -HUGE_VAL;
    }
}

// ---------------------------------------------------------------------------
// Quadratic building blocks.

QuadraticInput SampleGenerator::WithRoots(double r1, double r2, double a, bool lowerRoot) {
    // Builds a*(x - r1)*(x - r2): roots 1 and 3 with a = 1 give b = 2, c = 3. The order of r1 and
    // r2 does not matter. For 24-bit roots on one grid and an a of at most 4 bits, c needs at most
    // 24 + 24 + 4 = 52 bits, so the coefficients are exact and the roots are truly r1 and r2.
    return QuadraticInput{a, a * ((r1 + r2) * 0.5), a * (r1 * r2), lowerRoot};
}

QuadraticInput SampleGenerator::RandomQuadratic(int minExponent, int maxExponent) {
    // The cases below may yield a D the oracle rejects; then all the coefficients are drawn again,
    // since changing one of them would skew the chosen case.
    for (;;) {
        const double a = PositiveDouble(minExponent, maxExponent);
        // One time in 16 the vertex lies at 0 and the two roots differ in sign alone.
        const double b = OneIn(16) ? 0.0 : RandomDouble(minExponent, maxExponent);
        double c;
        switch (Below(3)) {
            case 0:  // roots on both sides of 0
                // With a > 0 and c < 0, D = b^2 + a*|c| cannot be negative, so this case gives
                // real roots whatever b is.
                c = -PositiveDouble(minExponent, maxExponent);
                break;
            case 1:  // both roots on the side of b: c = (b^2/a)*u, 0 < u < 1
                // This makes D = b^2*(1 - u) up to rounding, so a u close to 1 brings the two
                // roots close together.
                c = (b * b / a) * std::ldexp(static_cast<double>(1 + (Bits() >> 12)), -52);
                break;
            default:
                c = RandomDouble(minExponent, maxExponent);
                break;
        }
        const QuadraticInput q{a, b, c, Coin()};
        if (oracle::SatisfiesPreconditions(q)) return q;
    }
}

// Fills roots with count distinct values in ascending order; the array must hold count doubles.
// They share one exponent and so lie on one grid, which keeps their sums and products short.
// Callers rely on the order to build nested and disjoint intervals.
void SampleGenerator::DyadicRoots(int bits, int exponent, double* roots, int count) {
    for (;;) {
        // Now and then a root is 0: c = 0, and the number may be the scalar 0.
        for (int i = 0; i < count; ++i) roots[i] = OneIn(8) ? 0.0 : Dyadic(bits, exponent);
        std::sort(roots, roots + count);
        // A repeated value would give a double root, D = 0, so the whole set is drawn again. With
        // 4 bits there are 31 possible values, and repeats are common.
        if (std::adjacent_find(roots, roots + count) == roots + count) return;
    }
}

double SampleGenerator::LeadingCoefficient() {
    // Either 1 or an odd number from 1 to 15, times a power of two. At most 4 significant bits
    // keep the products in WithRoots exact, while the odd factor stops a from being a plain power
    // of two.
    const double k = Coin() ? 1.0 : static_cast<double>(2 * Between(0, 7) + 1);
    return std::ldexp(k, Between(-8, 8));
}

QuadraticInput SampleGenerator::ScaleCoefficients(const QuadraticInput& q, int e) {
    // Multiplying a, b and c by 2^e leaves the number unchanged and multiplies D by 2^(2e). It is
    // exact while the results stay in the normal range; callers check what overflow or underflow
    // leaves behind.
    return QuadraticInput{std::ldexp(q.a, e), std::ldexp(q.b, e), std::ldexp(q.c, e), q.lowerRoot};
}

QuadraticInput SampleGenerator::ScaleRoots(const QuadraticInput& q, int m) {
    // The roots grow by 2^m while a stays the same, so b gets the factor 2^m and c gets 2^(2m).
    // With m = 1, (1, 2, 3) with roots 1 and 3 becomes (1, 4, 12) with roots 2 and 6.
    return QuadraticInput{q.a, std::ldexp(q.b, m), std::ldexp(q.c, 2 * m), q.lowerRoot};
}

QuadraticInput SampleGenerator::ExtremeQuadratic() {
    for (;;) {
        // Mixes the magnitudes independently for a, b and c, so one record can hold a subnormal
        // beside a huge value.
        const auto value = [this](bool positive) {
            double v;
            switch (Below(4)) {
                case 0: v = Subnormal(); break;
                case 1: v = RandomDouble(-1074, -900); break;
                case 2: v = RandomDouble(900, 1023); break;
                default: v = AnyFinite(); break;
            }
            return positive ? std::fabs(v) : v;
        };
        const double a = value(true);
        const double b = OneIn(8) ? 0.0 : value(false);
        // Half the draws force c <= 0 and the other half may be negative as well. With a > 0 that
        // gives real roots often enough for the loop to end soon.
        const double c = Coin() ? -std::fabs(value(false)) : value(false);
        const QuadraticInput q{a, b, c, Coin()};
        if (oracle::SatisfiesPreconditions(q)) return q;
    }
}

// Starts from valid records where possible and breaks one condition on purpose, so the result must
// not be passed on to code that needs real, distinct roots or a > 0.
QuadraticInput SampleGenerator::OutsidePreconditions() {
    switch (Below(5)) {
        case 0: {  // a < 0: the flags name the other roots
            QuadraticInput q = RandomQuadratic(-20, 20);
            // With the signs flipped D is the same, but (-b - sqrt(D))/(-a) equals (b +
            // sqrt(D))/a, so an unchanged flag selects the other root.
            return QuadraticInput{-q.a, -q.b, -q.c, q.lowerRoot};
        }
        case 1: {  // a = 0: a linear polynomial
            const QuadraticInput q = RandomQuadratic(-20, 20);
            return QuadraticInput{Coin() ? 0.0 : -0.0, q.b, q.c, q.lowerRoot};
        }
        case 2: {  // D = 0 exactly: a double root r, a = k, b = k*r, c = k*r^2
            // 24 bits for r and 4 for k keep k*r^2 within 52 bits, so D is exactly 0. For r = 3, k
            // = 5: b = 15, c = 45, and 15*15 - 5*45 = 0.
            const double r = Dyadic(24, Between(-30, 0));
            const double k = LeadingCoefficient();
            return WithRoots(r, r, k, Coin());
        }
        case 3: {  // D < 0: no real root
            const QuadraticInput q = RandomQuadratic(-20, 20);
            // Makes a*c at least about twice b^2. From (1, 2, 3) the new c is 4*2 + 3 = 11 and D =
            // 4 - 11 = -7. Adding |c| keeps D negative when b is 0.
            const double c = std::fabs(q.b * q.b / q.a) * 2 + std::fabs(q.c);
            return QuadraticInput{q.a, q.b, c, q.lowerRoot};
        }
        default: {  // the negated number (a < 0 with the same roots)
            const QuadraticInput q = RandomQuadratic(-20, 20);
            return QuadraticInput{-q.a, q.b, q.c, q.lowerRoot};
        }
    }
}

// ---------------------------------------------------------------------------
// Rational numbers.

double SampleGenerator::RationalValue(RationalPairFamily family) {
    switch (family) {
        case RationalPairFamily::kTiny: return RandomDouble(-1074, -900);
        case RationalPairFamily::kHuge: return RandomDouble(900, 1023);
        case RationalPairFamily::kSubnormal: return Subnormal();
        case RationalPairFamily::kFullRange: return AnyFinite();
        // The families built from relations start from moderate exponents, so their products and
        // scalings have room before overflow.
        default: return RandomDouble(-30, 30);
    }
}

// Fills the four fields with values typical of the family; the plain families keep them, and the
// others overwrite what their relation needs. An overflow here is left in place, because
// RationalPair draws again until the case is finite.
RationalPairCase SampleGenerator::DrawRationalPair(RationalPairFamily family) {
    RationalPairCase out{family, {RationalValue(family), RationalValue(family)},
                         {RationalValue(family), RationalValue(family)}};
    RationalInput& l = out.left;
    RationalInput& r = out.right;
    switch (family) {
        case RationalPairFamily::kCancellation: {
            if (Coin()) l = {RationalValue(RationalPairFamily::kFullRange), RationalValue(RationalPairFamily::kFullRange)};
            switch (Below(4)) {
                // The two quotients share a denominator and differ by one ulp in the numerator, so
                // the cross products n1*d2 and n2*d1 almost cancel.
                case 0: r = {StepUlps(l.numerator, Coin() ? 1 : -1), l.denominator}; break;
                case 1: r = {l.numerator, StepUlps(l.denominator, Coin() ? 1 : -1)}; break;
                case 2: {
                    static const double kFactors[] = {0.1, 3.0, 7.0, 1.0 / 3.0, 1e-5};
                    const double k = kFactors[Below(5)];
                    // The two products are rounded separately, so the new quotient may equal the
                    // old one or miss it by a few rounding errors.
                    r = {l.numerator * k, l.denominator * k};
                    break;
                }
                default: {
                    const double k = RandomDouble(-10, 10);
                    // Adds up to two ulps on top of the rounding. A step of 0 is possible, which
                    // leaves the plain rounded products.
                    r = {StepUlps(l.numerator * k, Between(-2, 2)), l.denominator * k};
                    break;
                }
            }
            break;
        }
        case RationalPairFamily::kEqualBuiltDifferently: {
            switch (Below(4)) {
                case 0:
                    l = {1.0, 3.0};
                    r = {2.0, 6.0};
                    break;
                case 1: {  // small integers n*k / d*k, exact
                    const double n = static_cast<double>(Between(-(1 << 20), 1 << 20));
                    double d = static_cast<double>(Between(1, 1 << 20));
                    if (Coin()) d = -d;
                    // |n| and |d| are at most 2^20 and |k| at most 2^10, so the products stay
                    // within 2^30 and are exact. A negative k flips both signs, and n may be 0.
                    const double k = static_cast<double>(Between(2, 1 << 10)) * (Coin() ? 1 : -1);
                    l = {n, d};
                    r = {n * k, d * k};
                    break;
                }
                case 2: {  // n*2^j / d*2^j, exact while in the normal range
                    // The starting values have exponents from -30 to 30, so after scaling they lie
                    // between -130 and 130, well inside the normal range.
                    const int j = Between(-100, 100);
                    r = {std::ldexp(l.numerator, j), std::ldexp(l.denominator, j)};
                    break;
                }
                default:
                    r = {-l.numerator, -l.denominator};
                    break;
            }
            if (Coin()) std::swap(l, r);
            break;
        }
        case RationalPairFamily::kSignsAndZeros:
            switch (Below(5)) {
                case 0: l.numerator = Coin() ? 0.0 : -0.0; break;
                case 1: r = {-l.numerator, l.denominator}; break;
                case 2: r = {l.numerator, -l.denominator}; break;
                case 3: r = {-l.numerator, -l.denominator}; break;
                default:
                    // Both numbers are zero with independent signs, so the pairs 0/d and -0/d also
                    // occur with denominators of either sign.
                    l.numerator = Coin() ? 0.0 : -0.0;
                    r.numerator = Coin() ? 0.0 : -0.0;
                    break;
            }
            break;
        case RationalPairFamily::kZeroDenominator:
            switch (Below(4)) {
                case 0: l.denominator = 0.0; break;
                case 1: r.denominator = -0.0; break;
                case 2: l.denominator = -0.0; r.denominator = 0.0; break;
                default: l = {0.0, 0.0}; break;
            }
            break;
        case RationalPairFamily::kNonFinite: {
            // The pointer table lets one draw choose the field to spoil. The second draw may hit
            // the same field, so a case has one or two bad values.
            double* fields[] = {&l.numerator, &l.denominator, &r.numerator, &r.denominator};
            *fields[Below(4)] = NonFinite();
            if (OneIn(4)) *fields[Below(4)] = NonFinite();
            break;
        }
        default:
            break;
    }
    return out;
}

RationalScalarCase SampleGenerator::DrawRationalScalar(RationalScalarFamily family) {
    RationalScalarCase out{family, {RandomDouble(-30, 30), RandomDouble(-30, 30)}, RandomDouble(-30, 30)};
    RationalInput& r = out.rational;
    double& s = out.scalar;
    switch (family) {
        case RationalScalarFamily::kExactQuotient:
        case RationalScalarFamily::kOneUlpFromQuotient: {
            if (Coin()) {  // two 26-bit factors: the product has at most 52 bits
                // These 52 bits fit in a double, so the numerator computed below is exact and the
                // quotient is s itself. A full 53-bit s could not be multiplied by such a
                // denominator without rounding.
                s = Dyadic(26, Between(-60, 10));
                r.denominator = Dyadic(26, Between(-60, 10));
            } else {  // a power of two as denominator, any scalar
                r.denominator = std::ldexp(Coin() ? 1.0 : -1.0, Between(-200, 200));
            }
            r.numerator = s * r.denominator;
            if (family == RationalScalarFamily::kOneUlpFromQuotient) {
                // Moves either the scalar or the numerator by one ulp, so the exact equality just
                // built becomes the smallest possible miss on that side.
                if (Coin()) s = StepUlps(s, Coin() ? 1 : -1);
                else r.numerator = StepUlps(r.numerator, Coin() ? 1 : -1);
            }
            break;
        }
        case RationalScalarFamily::kExtreme: {
            const auto value = [this]() {
                switch (Below(4)) {
                    case 0: return Subnormal();
                    case 1: return RandomDouble(-1074, -900);
                    case 2: return RandomDouble(900, 1023);
                    default: return AnyFinite();
                }
            };
            r = {value(), value()};
            s = value();
            // Puts the scalar at the rounded quotient in a third of the cases, as independent
            // extreme values would hardly ever lie close together. The quotient can overflow,
            // which the next line replaces by a fresh finite value.
            if (OneIn(3) && r.denominator != 0) s = r.numerator / r.denominator;
            if (!std::isfinite(s)) s = value();
            break;
        }
        case RationalScalarFamily::kCancellation:
            s = StepUlps(r.numerator / r.denominator, Between(-1, 1));
            break;
        case RationalScalarFamily::kZeroDenominator:
            r.denominator = Coin() ? 0.0 : -0.0;
            // A quarter of these cases become 0/0; the others have a nonzero numerator over zero.
            if (OneIn(4)) r.numerator = 0.0;
            break;
        case RationalScalarFamily::kNonFinite:
            switch (Below(3)) {
                case 0: r.numerator = NonFinite(); break;
                case 1: r.denominator = NonFinite(); break;
                default: s = NonFinite(); break;
            }
            break;
        default:
            break;
    }
    return out;
}

// ---------------------------------------------------------------------------
// A quadratic number against a scalar.

// A case whose relation between scalar and number is exact or one ulp off:
// the raw material of the scaled families.
QuadraticScalarCase SampleGenerator::ExactScalarCase() {
    // None of these families calls ExactScalarCase itself. Adding a scaled or the non-finite
    // family would make the draws recursive, and the bound in Below has to follow the length of
    // the list.
    static const QuadraticScalarFamily kExact[] = {
        QuadraticScalarFamily::kDyadicRoots, QuadraticScalarFamily::kExactRoot, QuadraticScalarFamily::kExactVertex,
        QuadraticScalarFamily::kOneUlpFromRoot, QuadraticScalarFamily::kBracketedRoot};
    return QuadraticScalar(kExact[Below(5)]);
}

QuadraticScalarCase SampleGenerator::DrawQuadraticScalar(QuadraticScalarFamily family) {
    QuadraticScalarCase out{family, {1.0, 0.0, -1.0, true}, 0.0};
    QuadraticInput& q = out.q;
    double& s = out.scalar;
    double roots[2];
    // Sets q and keeps its exact roots in the outer array, so the cases below can place the scalar
    // on, beside or between them without computing a root.
    const auto dyadic = [&](int bits) {
        DyadicRoots(bits, Between(-40, 0), roots, 2);
        q = WithRoots(roots[0], roots[1], LeadingCoefficient(), Coin());
    };
    switch (family) {
        case QuadraticScalarFamily::kRandomCoefficients: {
            q = RandomQuadratic(-30, 30);
            switch (Below(4)) {
                case 0: s = RandomDouble(-30, 30); break;
                case 1: {  // near the chosen root, a relative 2^-5 .. 2^-50 away
                    const double e = EstimateRoot(q);
                    // The offset is relative to the estimate, so the scalar sits close to the root
                    // at whatever scale the root has.
                    s = e + e * RandomDouble(-50, -5);
                    break;
                }
                case 2: {  // near the other root
                    const QuadraticInput other{q.a, q.b, q.c, !q.lowerRoot};
                    s = EstimateRoot(other);
                    break;
                }
                // Measures the offset from the vertex b/a, the midpoint of the two roots, so the
                // scalar falls on both sides of it.
                default: s = q.b / q.a + RandomDouble(-30, 30); break;
            }
            break;
        }
        case QuadraticScalarFamily::kDyadicRoots:
            dyadic(Coin() ? 24 : 4);
            // Either a short dyadic offset from a root, as small as 2^-44, or a scalar that has
            // nothing to do with the roots.
            s = Coin() ? roots[Below(2)] + Dyadic(4, Between(-44, 0)) : Dyadic(24, Between(-40, 0));
            break;
        case QuadraticScalarFamily::kExactRoot:
            dyadic(24);
            s = roots[Below(2)];
            break;
        case QuadraticScalarFamily::kExactVertex:
            if (Coin()) {
                dyadic(24);
                // The sum of two 24-bit roots on one grid needs at most 25 bits, so the midpoint
                // is exact and equals b/a.
                s = (roots[0] + roots[1]) * 0.5;
            } else {  // a power of two makes b/a exact
                const int j = Between(-30, 30);
                do {
                    q = RandomQuadratic(-30, 30);
                    // Replacing a changes D, as c was chosen for the old a, so the oracle has to
                    // accept the record again.
                    q.a = std::ldexp(1.0, j);
                } while (!oracle::SatisfiesPreconditions(q));
                s = std::ldexp(q.b, -j);
            }
            break;
        case QuadraticScalarFamily::kOneUlpFromRoot:
            dyadic(24);
            s = StepUlps(roots[Below(2)], Coin() ? 1 : -1);
            break;
        case QuadraticScalarFamily::kBracketedRoot: {
            q = RandomQuadratic(-30, 30);
            QuadraticInput target = q;
            // In a quarter of the cases the scalar lies beside the other root while q keeps its
            // flag, so closeness to a root does not mean closeness to the number.
            if (OneIn(4)) target.lowerRoot = !target.lowerRoot;
            const DoubleBracket br = BracketRoot(target);
            switch (Below(4)) {
                case 0: s = br.below; break;
                case 1: s = br.above; break;
                case 2: s = StepUlps(br.below, -1); break;
                default: s = StepUlps(br.above, 1); break;
            }
            // The step above or the bracket itself can reach infinity. The lower end is tried
            // next; if that is infinite too, the public draw starts again.
            if (!std::isfinite(s)) s = br.below;
            break;
        }
        case QuadraticScalarFamily::kScaledCoefficients:
            for (;;) {
                const QuadraticScalarCase base = ExactScalarCase();
                const int choice = static_cast<int>(Below(3));
                // With b near 1, b*b is near 2^1000 for e = 500 and still fits a double; for e =
                // 600 it would be near 2^1200 and overflow, although the coefficients themselves
                // are finite. Negative e does the same towards underflow.
                const int e = choice == 0 ? 500 : choice == 1 ? -500 : Between(-600, 600);
                q = ScaleCoefficients(base.q, e);
                s = base.scalar;
                // A scaling that overflows, flushes a to 0 or loses the positive D no longer
                // describes the same root, so a new base case is taken.
                if (IsFinite(q) && q.a > 0 && oracle::SignOfDiscriminant(q) > 0) break;
            }
            break;
        case QuadraticScalarFamily::kScaledRoots:
            for (;;) {
                const QuadraticScalarCase base = ExactScalarCase();
                const int choice = static_cast<int>(Below(3));
                const int m = choice == 0 ? 250 : choice == 1 ? -250 : Between(-250, 250);
                q = ScaleRoots(base.q, m);
                // The scalar gets the same power of two as the roots, so equal stays equal and the
                // side on which it lies is kept. At m = 250, c grows by 2^500.
                s = std::ldexp(base.scalar, m);
                if (IsFinite(q) && oracle::SignOfDiscriminant(q) > 0 && std::isfinite(s)) break;
            }
            break;
        case QuadraticScalarFamily::kExtreme: {
            q = ExtremeQuadratic();
            switch (Below(3)) {
                case 0: s = AnyFinite(); break;
                case 1: s = Subnormal(); break;
                default: {
                    const DoubleBracket br = BracketRoot(q);
                    s = Coin() ? br.below : br.above;
                    if (!std::isfinite(s)) s = AnyFinite();
                    break;
                }
            }
            break;
        }
        case QuadraticScalarFamily::kZeroScalar:
            s = Coin() ? 0.0 : -0.0;
            switch (Below(3)) {
                case 0: {  // a root at 0
                    DyadicRoots(24, Between(-40, 0), roots, 2);
                    roots[Below(2)] = 0.0;
                    // If the root that was kept is 0 as well, both are equal now, and 2^-10 takes
                    // the second place. The roots need not be sorted here, since WithRoots is
                    // symmetric in them.
                    if (roots[0] == roots[1]) roots[1] = std::ldexp(1.0, -10);
                    q = WithRoots(roots[0], roots[1], LeadingCoefficient(), Coin());
                    break;
                }
                case 1: dyadic(24); break;
                default: q = RandomQuadratic(-30, 30); break;
            }
            break;
        case QuadraticScalarFamily::kOutsidePreconditions:
            q = OutsidePreconditions();
            switch (Below(3)) {
                // The vertex, which for the exact double root is that root itself. With a equal to
                // 0 of either sign the quotient is not available and b is used.
                case 0: s = q.a != 0 ? q.b / q.a : q.b; break;
                case 1: s = RandomDouble(-30, 30); break;
                default: s = 0.0; break;
            }
            if (!std::isfinite(s)) s = 1.0;
            break;
        case QuadraticScalarFamily::kNonFinite: {
            const QuadraticScalarCase base = ExactScalarCase();
            q = base.q;
            s = base.scalar;
            double* fields[] = {&q.a, &q.b, &q.c, &s};
            *fields[Below(4)] = NonFinite();
            break;
        }
        // Not a real family: the starting values stay in place, the lower root of x^2 - 1, which
        // is -1, against 0.
        case QuadraticScalarFamily::kCount:
            break;
    }
    out.family = family;
    return out;
}

// The scalar written as n/d: d a power of two (exact), a small integer, 0.1 or
// a random double (n rounded), and now and then zero.
RationalInput SampleGenerator::WithDenominator(double s) {
    // One third of the cases use a power of two, where s*d is exact in the normal range and the
    // quotient is s again. With 3 or 0.1 the product is rounded, so n/d lands on s or very close
    // to it.
    double d;
    switch (Below(9)) {
        case 0:
        case 1:
        case 2: d = std::ldexp(Coin() ? 1.0 : -1.0, Between(-60, 60)); break;
        case 3: {
            static const double kSmall[] = {3.0, -3.0, 5.0, 7.0, -10.0};
            d = kSmall[Below(5)];
            break;
        }
        case 4: d = Coin() ? 0.1 : -0.1; break;
        case 5: d = RandomDouble(-20, 20); break;
        case 6: d = RandomDouble(-600, 600); break;
        case 7: d = 1.0; break;
        // One time in 36 overall the denominator is zero, which for a finite s gives a zero
        // numerator too.
        default: d = OneIn(4) ? (Coin() ? 0.0 : -0.0) : -1.0; break;
    }
    return RationalInput{s * d, d};
}

QuadraticRationalCase SampleGenerator::DrawQuadraticRational(QuadraticScalarFamily family) {
    // Takes a finished scalar case, so its relation to the root carries over to the rational as
    // far as the product s*d is exact. If that product overflows, QuadraticRational draws the
    // whole case again, including this base.
    const QuadraticScalarCase base = QuadraticScalar(family);
    QuadraticRationalCase out{family, base.q, WithDenominator(base.scalar)};
    if (family == QuadraticScalarFamily::kNonFinite && OneIn(3)) out.rational.denominator = NonFinite();
    return out;
}

// ---------------------------------------------------------------------------
// Two quadratic numbers.

// A pair from one of the families built on exact relations: the raw material
// of the scaled families.
QuadraticPairCase SampleGenerator::AdversarialPair() {
    // As with the scalar cases, no family in this list draws its base from AdversarialPair; one
    // that did would make the calls recursive. The 10 in Below is the length of the list.
    static const QuadraticPairFamily kExact[] = {
        QuadraticPairFamily::kDyadicRoots,      QuadraticPairFamily::kEqualVertices,
        QuadraticPairFamily::kSharedRoot,       QuadraticPairFamily::kProportional,
        QuadraticPairFamily::kSamePolynomial,   QuadraticPairFamily::kRootsOneUlpApart,
        QuadraticPairFamily::kNearbyCoefficients, QuadraticPairFamily::kNested,
        QuadraticPairFamily::kDisjoint,         QuadraticPairFamily::kRandomCoefficients};
    return QuadraticPair(kExact[Below(10)]);
}

QuadraticPairCase SampleGenerator::DrawQuadraticPair(QuadraticPairFamily family) {
    QuadraticPairCase out{family, {1.0, 0.0, -1.0, true}, {1.0, 0.0, -1.0, true}};
    QuadraticInput& l = out.left;
    QuadraticInput& r = out.right;
    double roots[4];
    switch (family) {
        case QuadraticPairFamily::kRandomCoefficients:
            l = RandomQuadratic(-20, 20);
            r = RandomQuadratic(-20, 20);
            break;
        case QuadraticPairFamily::kDyadicRoots: {
            // Few mantissa bits in a narrow range: roots coincide often.
            const int bits = Coin() ? 4 : 24;
            // Both records share bits and e, so their roots lie on the same grid. With 4 bits
            // there are few values, and equal roots turn up without being forced.
            const int e = Between(-30, 0);
            DyadicRoots(bits, e, roots, 2);
            l = WithRoots(roots[0], roots[1], LeadingCoefficient(), Coin());
            DyadicRoots(bits, e, roots, 2);
            r = WithRoots(roots[0], roots[1], LeadingCoefficient(), Coin());
            break;
        }
        case QuadraticPairFamily::kEqualVertices: {
            if (Coin()) {  // v -+ h1 and v -+ h2, dyadic
                const int e = Between(-30, 0);
                // With 20 bits, v - h and v + h need at most 21, so the vertex v*a and the
                // products stay exact. When h2 equals h1 both records have the same two roots,
                // though their leading coefficients may differ.
                const double v = Dyadic(20, e);
                const double h1 = std::fabs(Dyadic(20, e));
                const double h2 = OneIn(4) ? h1 : std::fabs(Dyadic(20, e));
                l = WithRoots(v - h1, v + h1, LeadingCoefficient(), Coin());
                r = WithRoots(v - h2, v + h2, LeadingCoefficient(), Coin());
            } else {  // (a, b, c1) and 2^j*(a, b, c2): the same vertex b/a
                l = RandomQuadratic(-20, 20);
                do {
                    // Just c and the flag survive from this draw. The oracle must check the new
                    // mix, as c was chosen for another a and b. A negative c fits whatever a > 0
                    // and b are, so the loop ends.
                    r = RandomQuadratic(-20, 20);
                    r.a = l.a;
                    r.b = l.b;
                } while (!oracle::SatisfiesPreconditions(r));
                r = ScaleCoefficients(r, Between(-40, 40));
            }
            break;
        }
        case QuadraticPairFamily::kSharedRoot: {
            DyadicRoots(24, Between(-30, 0), roots, 3);
            // roots[k] is shared; the other two are the partners.
            const int k = static_cast<int>(Below(3));
            const double shared = roots[k];
            // The remaining two indices, taken round the end: k = 2 gives partners 0 and 1. The
            // three roots are distinct, so neither record has a double root.
            const double p1 = roots[(k + 1) % 3], p2 = roots[(k + 2) % 3];
            l = WithRoots(std::min(shared, p1), std::max(shared, p1), LeadingCoefficient(), Coin());
            r = WithRoots(std::min(shared, p2), std::max(shared, p2), LeadingCoefficient(), Coin());
            if (Coin()) {  // both flags name the shared root: equal numbers
                // The shared root is the lower one exactly when its partner is larger. For roots
                // 1, 2, 5 with 2 shared, the record {2, 5} takes its lower root and {1, 2} its
                // upper one.
                l.lowerRoot = shared < p1;
                r.lowerRoot = shared < p2;
            }
            break;
        }
        case QuadraticPairFamily::kProportional: {
            static const double kFactors[] = {3.0, 0.1, 1.0};
            double k;
            if (Coin()) {
                // A power of two gives exactly proportional coefficients, hence the same roots.
                // The factor 0.1 rounds the three products separately, so the roots may move
                // slightly.
                k = std::ldexp(1.0, Between(-60, 60));
            } else {
                k = kFactors[Below(3)];
            }
            if (Coin()) {
                DyadicRoots(24, Between(-30, 0), roots, 2);
                // A power-of-two leading coefficient keeps 3*c within 53 bits.
                l = WithRoots(roots[0], roots[1], std::ldexp(1.0, Between(-8, 8)), Coin());
            } else {
                l = RandomQuadratic(-20, 20);
            }
            // The flags agree in three quarters of the cases: half by copying and half of the rest
            // by chance.
            r = QuadraticInput{k * l.a, k * l.b, k * l.c, Coin() ? l.lowerRoot : Coin()};
            break;
        }
        case QuadraticPairFamily::kSamePolynomial:
            if (Coin()) {
                DyadicRoots(24, Between(-30, 0), roots, 2);
                l = WithRoots(roots[0], roots[1], LeadingCoefficient(), Coin());
            } else {
                l = RandomQuadratic(-20, 20);
            }
            r = l;
            r.lowerRoot = Coin();
            break;
        case QuadraticPairFamily::kRootsOneUlpApart: {
            // A root x of the left record and a root one ulp beside it in the
            // right one; the partners are 0 or powers of two (exact c).
            const auto partner = [this]() { return Coin() ? 0.0 : std::ldexp(Coin() ? 1.0 : -1.0, Between(-30, 10)); };
            double y;
            if (Coin()) {  // x a double
                const double x = RandomDouble(-20, 20);
                const double t = partner();
                l = WithRoots(std::min(x, t), std::max(x, t), std::ldexp(1.0, Between(-8, 8)), x < t);
                // If x equals its partner the record would have a double root, so x + 1 serves as
                // the upper root and the flag selects x.
                if (x == t) l = WithRoots(x, x + 1, 1.0, true);
                y = StepUlps(x, Coin() ? 1 : -1);
            } else {  // x irrational: y is a double next to it
                l = RandomQuadratic(-20, 20);
                const DoubleBracket br = BracketRoot(l);
                y = Coin() ? br.below : br.above;
                // At the upper edge of the range the bracket can end in infinity; the double below
                // it is used then, so y can be moved and used as a root.
                if (!std::isfinite(y)) y = br.below;
                if (Coin()) y = StepUlps(y, Coin() ? 1 : -1);
            }
            const double t = partner();
            const double lo = std::min(y, t), hi = std::max(y, t);
            if (lo == hi) r = WithRoots(y, y + 1, 1.0, true);
            else r = WithRoots(lo, hi, std::ldexp(1.0, Between(-8, 8)), y < t);
            // Now and then the flag ends up at the partner, which gives far apart numbers from
            // records with neighbouring roots.
            if (Coin()) r.lowerRoot = Coin();
            break;
        }
        case QuadraticPairFamily::kNearbyCoefficients:
            l = RandomQuadratic(-20, 20);
            do {
                // Starts from l again on each pass, so a rejected step is undone and the steps
                // never add up beyond three ulps.
                r = l;
                double* fields[] = {&r.a, &r.b, &r.c};
                const std::int64_t n = Between(1, 3) * (Coin() ? 1 : -1);
                double& field = *fields[Below(3)];
                field = StepUlps(field, n);
                r.lowerRoot = Coin() ? l.lowerRoot : Coin();
            } while (!oracle::SatisfiesPreconditions(r));
            break;
        case QuadraticPairFamily::kNested: {
            DyadicRoots(24, Between(-30, 0), roots, 4);
            // The roots are sorted and distinct, so the outer pair encloses the inner one
            // strictly. The swap below lets either side be the outer record.
            l = WithRoots(roots[0], roots[3], LeadingCoefficient(), Coin());
            r = WithRoots(roots[1], roots[2], LeadingCoefficient(), Coin());
            if (Coin()) std::swap(l, r);
            break;
        }
        case QuadraticPairFamily::kDisjoint: {
            DyadicRoots(24, Between(-30, 0), roots, 4);
            // roots[3] is still above roots[1], so the right record keeps two distinct roots while
            // it touches the left interval.
            if (OneIn(4)) roots[2] = roots[1];  // touching: a shared root
            l = WithRoots(roots[0], roots[1], LeadingCoefficient(), Coin());
            r = WithRoots(roots[2], roots[3], LeadingCoefficient(), Coin());
            if (Coin()) std::swap(l, r);
            break;
        }
        case QuadraticPairFamily::kScaledCoefficients:
            for (;;) {
                const QuadraticPairCase base = AdversarialPair();
                // The two records get independent exponents, up to 2^1200 apart in size, because
                // scaling the coefficients leaves both numbers and hence their relation unchanged.
                const auto exponent = [this]() {
                    switch (Below(4)) {
                        case 0: return 0;
                        case 1: return 500;
                        case 2: return -500;
                        default: return Between(-600, 600);
                    }
                };
                l = ScaleCoefficients(base.left, exponent());
                r = ScaleCoefficients(base.right, exponent());
                if (oracle::SatisfiesPreconditions(l) && oracle::SatisfiesPreconditions(r)) break;
            }
            break;
        case QuadraticPairFamily::kScaledRoots:
            for (;;) {
                const QuadraticPairCase base = AdversarialPair();
                const int choice = static_cast<int>(Below(3));
                const int m = choice == 0 ? 250 : choice == 1 ? -250 : Between(-250, 250);
                // Here both records must use the same m: this scaling moves the roots, and
                // different factors would destroy the relation built into the base pair.
                l = ScaleRoots(base.left, m);
                r = ScaleRoots(base.right, m);
                if (oracle::SatisfiesPreconditions(l) && oracle::SatisfiesPreconditions(r)) break;
            }
            break;
        case QuadraticPairFamily::kExtreme:
            l = ExtremeQuadratic();
            r = Coin() ? ExtremeQuadratic() : RandomQuadratic(-1000, 1000);
            if (Coin()) std::swap(l, r);
            break;
        case QuadraticPairFamily::kOutsidePreconditions:
            l = OutsidePreconditions();
            r = Coin() ? OutsidePreconditions() : RandomQuadratic(-20, 20);
            if (Coin()) std::swap(l, r);
            break;
        case QuadraticPairFamily::kNonFinite: {
            const QuadraticPairCase base = AdversarialPair();
            l = base.left;
            r = base.right;
            // The base is a valid pair, so the one or two fields overwritten here are what makes
            // the case non-finite.
            double* fields[] = {&l.a, &l.b, &l.c, &r.a, &r.b, &r.c};
            *fields[Below(6)] = NonFinite();
            if (OneIn(4)) *fields[Below(6)] = NonFinite();
            break;
        }
        case QuadraticPairFamily::kCount:
            break;
    }
    out.family = family;
    return out;
}

// ---------------------------------------------------------------------------
// The public draws: every family but the NaN-and-infinity one promises finite
// values, so a draw that overflowed (a product of huge values, a scaling out
// of range) is drawn again.

namespace {

bool AllFinite(const RationalPairCase& c) { return IsFinite(c.left) && IsFinite(c.right); }
bool AllFinite(const RationalScalarCase& c) { return IsFinite(c.rational) && std::isfinite(c.scalar); }
bool AllFinite(const QuadraticScalarCase& c) { return IsFinite(c.q) && std::isfinite(c.scalar); }
bool AllFinite(const QuadraticRationalCase& c) { return IsFinite(c.q) && IsFinite(c.rational); }
bool AllFinite(const QuadraticPairCase& c) { return IsFinite(c.left) && IsFinite(c.right); }

// Repeats draw until the case is finite; for kNonFinite the first case is returned unchecked. It
// tests for finite values, not for preconditions, so the family outside them passes as well. draw
// is called before the function returns, so the callers' lambdas may capture by reference.
template <class Family, class Draw>
auto DrawFinite(Family family, Draw draw) -> decltype(draw()) {
    for (;;) {
        auto c = draw();
        if (family == Family::kNonFinite || AllFinite(c)) return c;
    }
}

}  // namespace

RationalPairCase SampleGenerator::RationalPair(RationalPairFamily family) {
    return DrawFinite(family, [&] { return DrawRationalPair(family); });
}

RationalScalarCase SampleGenerator::RationalScalar(RationalScalarFamily family) {
    return DrawFinite(family, [&] { return DrawRationalScalar(family); });
}

QuadraticScalarCase SampleGenerator::QuadraticScalar(QuadraticScalarFamily family) {
    return DrawFinite(family, [&] { return DrawQuadraticScalar(family); });
}

QuadraticRationalCase SampleGenerator::QuadraticRational(QuadraticScalarFamily family) {
    return DrawFinite(family, [&] { return DrawQuadraticRational(family); });
}

QuadraticPairCase SampleGenerator::QuadraticPair(QuadraticPairFamily family) {
    return DrawFinite(family, [&] { return DrawQuadraticPair(family); });
}

// ---------------------------------------------------------------------------
// Cycling through the families.

namespace {

// Returns the family at counter and moves the counter on, wrapping from the last family to 0, so
// repeated calls visit the families in enum order. This needs enumerators numbered from 0 without
// gaps and kCount at the end. A skipped kNonFinite still advances the counter, so finite and
// unrestricted calls can be mixed.
template <class Family>
Family NextFamily(int& counter, bool finiteOnly) {
    for (;;) {
        const Family f = static_cast<Family>(counter);
        counter = (counter + 1) % static_cast<int>(Family::kCount);
        if (!(finiteOnly && f == Family::kNonFinite)) return f;
    }
}

}  // namespace

RationalPairCase SampleGenerator::NextRationalPair(bool finiteOnly) {
    return RationalPair(NextFamily<RationalPairFamily>(nextRationalPair_, finiteOnly));
}

RationalScalarCase SampleGenerator::NextRationalScalar(bool finiteOnly) {
    return RationalScalar(NextFamily<RationalScalarFamily>(nextRationalScalar_, finiteOnly));
}

QuadraticScalarCase SampleGenerator::NextQuadraticScalar(bool finiteOnly) {
    return QuadraticScalar(NextFamily<QuadraticScalarFamily>(nextQuadraticScalar_, finiteOnly));
}

// Shares the family enum with NextQuadraticScalar but has a counter of its own, so calls to one do
// not make the other skip families.
QuadraticRationalCase SampleGenerator::NextQuadraticRational(bool finiteOnly) {
    return QuadraticRational(NextFamily<QuadraticScalarFamily>(nextQuadraticRational_, finiteOnly));
}

QuadraticPairCase SampleGenerator::NextQuadraticPair(bool finiteOnly) {
    return QuadraticPair(NextFamily<QuadraticPairFamily>(nextQuadraticPair_, finiteOnly));
}

}  // namespace zelexp_test
