// Writes the harnesses' seed corpus: one small file per documented edge case,
// in the input format of FuzzInput.h, into <dir>/<harness>/<case name>.
//
//   zelexp_corpus_writer fuzz/corpus
//
// The cases are the hard inputs named in the library's headers and tests: exact
// ties (a scalar on a root or on the vertex, equal rationals written
// differently, equal vertices, shared roots, proportional records), values one
// ulp from a tie, c = 0 and b = 0, double roots, a <= 0, D < 0, coefficients
// scaled by 2^+-600, subnormal and huge coefficients, zero denominators,
// NaN and infinities, every sign that MultiplyByScalar accepts, and ToDouble's
// special paths (the second estimate, a root beyond DBL_MAX, the neighbours'
// case), and the crossings' degenerate pairs of circles and lines.

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "FuzzInput.h"

namespace {

using zelexp_fuzz::Encoder;
using zelexp_fuzz::RationalOp;
using zelexp_fuzz::RecordOp;
using zelexp_fuzz::ValueOp;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = HUGE_VAL;
// The smallest positive double, 2^-1074. Twice or 25 times it is still exact, but a third of it
// rounds to zero.
const double kTiny = std::numeric_limits<double>::denorm_min();

// One corpus file. The name becomes the file name, so it must be unique within its harness: a
// repeated name would overwrite the earlier file.
struct Seed {
    std::string name;
    Encoder bytes;
};

// Writes each seed to its own file and ends the process with status 1 on an open or write error.
// Files of the same name are replaced, while files left from earlier runs under other names stay
// in the folder.
void Write(const std::string& dir, const std::string& harness, const std::vector<Seed>& seeds) {
    const std::string folder = dir + "/" + harness;
    // The result is ignored because an existing folder is the normal case on a second run. If the
    // folder really could not be created, the fopen below fails and reports it.
    mkdir(folder.c_str(), 0755);  // may exist already
    for (const Seed& seed : seeds) {
        const std::string path = folder + "/" + seed.name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) {
            std::perror(path.c_str());
            std::exit(1);
        }
        const std::vector<std::uint8_t>& b = seed.bytes.Bytes();
        if (std::fwrite(b.data(), 1, b.size(), f) != b.size()) {
            std::perror(path.c_str());
            std::exit(1);
        }
        std::fclose(f);
    }
    std::printf("%s: %zu files\n", folder.c_str(), seeds.size());
}

// Action selectors of the harnesses.
constexpr std::uint8_t kRationalPair = 0, kRationalScalar = 1;
// In the rational and scalar seeds this selector byte starts each action, so one file can hold
// several actions back to back.
constexpr std::uint8_t kAgainstScalar = 0, kAgainstRational = 1, kSignOf = 2, kMultiply = 3;

// The action byte comes first, then each fraction as a kFraction selector and two kRawBits values.
// The numbers are therefore stored bit for bit, including NaN and the sign of zero.
Encoder Pair(double n1, double d1, double n2, double d2) {
    Encoder e;
    e.Byte(kRationalPair).Fraction(n1, d1).Fraction(n2, d2);
    return e;
}

// Same layout as Pair, but the second operand is a single raw value without a rational selector.
Encoder Versus(double n, double d, double s) {
    Encoder e;
    e.Byte(kRationalScalar).Fraction(n, d).Raw(s);
    return e;
}

// Blocks that start from Pair or Versus append further actions to the returned encoder, so their
// first action is the one those helpers wrote.
std::vector<Seed> RationalSeeds() {
    std::vector<Seed> seeds;
    seeds.push_back({"equal-one-third-two-sixths", Pair(1, 3, 2, 6)});
    // Multiplying by 2^600 changes only the exponents, so both parts stay exact and the quotients
    // are truly equal.
    seeds.push_back({"equal-scaled-by-2-600", Pair(3, 7, std::ldexp(3.0, 600), std::ldexp(7.0, 600))});
    seeds.push_back({"equal-negated-both", Pair(-1, -3, 1, 3)});
    {
        // 5/7 against (5*2^10)/(7*2^10), built from the pool.
        Encoder e;
        e.Byte(kRationalPair).Fraction(5, 7).Rational(RationalOp::kFraction);
        // A scale by a power of two is exact: 5 * 1024 = 5120 and 7 * 1024 = 7168, and 5 * 7168 =
        // 7 * 5120 = 35840.
        e.Op(ValueOp::kScale).Byte(2).Word(10);  // 5 * 2^10
        e.Op(ValueOp::kScale).Byte(2).Word(10);  // 7 * 2^10
        seeds.push_back({"equal-from-pool-relations", e});
    }
    {
        // 0.1/0.7 against (0.1*3)/(0.7*3), both products rounded; then a
        // denominator one ulp off.
        Encoder e;
        // The byte 0 after kScaled picks which earlier rational to scale; Raw(3) is the factor k.
        e.Byte(kRationalPair).Fraction(0.1, 0.7).Rational(RationalOp::kScaled).Byte(0).Raw(3);
        // The three bytes after kNearby are, in order, the choice of earlier rational, the part to
        // move (bit 0 set means the denominator) and the step of one ulp.
        e.Byte(kRationalPair).Rational(RationalOp::kSame).Byte(1).Rational(RationalOp::kNearby).Byte(1).Byte(1).Byte(1);
        seeds.push_back({"rounded-multiples", e});
    }
    seeds.push_back({"one-ulp-off", Pair(0.1, 0.3, std::nextafter(0.1, 1.0), 0.3)});
    // Both cross products overflow to infinity in double arithmetic, yet the quotients differ
    // because the second denominator is one ulp larger.
    seeds.push_back({"cross-products-overflow", Pair(DBL_MAX, 3, DBL_MAX, std::nextafter(3.0, 4.0))});
    // The quotients are equal, and each is a third of the smallest double, so dividing in doubles
    // would give zero on both sides.
    seeds.push_back({"subnormal-quotients", Pair(kTiny, 3, 2 * kTiny, 6)});
    {
        Encoder e = Pair(1, 0, 2, 3);
        e.Byte(kRationalPair).Fraction(0.0, -0.0).Fraction(0.0, 0.0);
        seeds.push_back({"zero-denominators", e});
    }
    {
        Encoder e = Pair(kNaN, 1, 1, 1);
        e.Byte(kRationalPair).Fraction(kInf, 2).Fraction(1, -kInf);
        seeds.push_back({"nan-and-infinities", e});
    }
    // 1.0 / 3 is the double nearest to one third, not one third itself, so the exact answer is not
    // a tie: the double lies slightly below.
    seeds.push_back({"scalar-rounded-quotient", Versus(1, 3, 1.0 / 3)});
    {
        Encoder e = Versus(6, 3, 2);
        // The negated rational is -6/-3, still exactly 2, and it now meets the next double above
        // 2.
        e.Byte(kRationalScalar).Rational(RationalOp::kNegated).Byte(0).Raw(std::nextafter(2.0, 3.0));
        seeds.push_back({"scalar-exact-quotient-and-ulp", e});
    }
    {
        Encoder e = Versus(1, 0, 5);
        e.Byte(kRationalScalar).Fraction(-0.0, -0.0).Raw(-0.0);
        seeds.push_back({"scalar-zero-denominator", e});
    }
    {
        // The quotient is close to 2^2046, far beyond the range of a double, while the scalar is
        // still finite.
        Encoder e = Versus(DBL_MAX, DBL_MIN, DBL_MAX);
        e.Byte(kRationalScalar).Fraction(kInf, 1).Raw(kInf);
        seeds.push_back({"scalar-extremes", e});
    }
    return seeds;
}

// Appends one action to e, so calls can be stacked in one seed. Coefficients (a, b, c) stand for
// a*x^2 - 2*b*x + c: b is half the middle coefficient with its sign turned. Hence (1, 2, 3) has
// vertex b/a = 2, D = b*b - a*c = 1 and roots (2 - 1)/1 = 1 and (2 + 1)/1 = 3.
Encoder& AgainstScalar(Encoder& e, double a, double b, double c, bool lower, double s) {
    e.Byte(kAgainstScalar).Coefficients(a, b, c, lower).Raw(s);
    return e;
}

// Appends one multiply action. The sign travels in one of two forms: a byte 0 asks for the true
// sign of s, while a byte 255 announces that an explicit sign byte follows.
Encoder& Multiply(Encoder& e, double a, double b, double c, bool lower, double s, double t, int sign) {
    e.Byte(kMultiply).Coefficients(a, b, c, lower).Raw(s).Raw(t);
    if (sign == 2) {
        e.Byte(0);  // the true sign of s
    } else {
        // Going through int8_t keeps the two's complement bits of a negative sign: -5 is written
        // as 251, which reads back as -5 through a signed byte.
        e.Byte(255).Byte(static_cast<std::uint8_t>(static_cast<std::int8_t>(sign)));
    }
    return e;
}

// Must stay equal to the literal 2 tested in Multiply. As a result an explicit sign of +2 cannot
// be written, whereas -2 can.
constexpr int kTrueSign = 2;

std::vector<Seed> QuadraticScalarSeeds() {
    std::vector<Seed> seeds;
    // x^2 - 4x + 3: roots 1 and 3, vertex 2.
    {
        Encoder e;
        AgainstScalar(e, 1, 2, 3, true, 1);
        AgainstScalar(e, 1, 2, 3, false, 3);
        // The vertex lies strictly between the roots, so the same scalar 2 is above the lower root
        // here and below the upper root in the next action.
        AgainstScalar(e, 1, 2, 3, true, 2);
        AgainstScalar(e, 1, 2, 3, false, 2);
        seeds.push_back({"scalar-on-roots-and-vertex", e});
    }
    {
        Encoder e;
        AgainstScalar(e, 1, 2, 3, true, std::nextafter(1.0, 2.0));
        AgainstScalar(e, 1, 2, 3, true, std::nextafter(1.0, 0.0));
        AgainstScalar(e, 1, 2, 3, false, std::nextafter(3.0, 4.0));
        AgainstScalar(e, 1, 2, 3, false, std::nextafter(3.0, 2.0));
        seeds.push_back({"scalar-one-ulp-from-roots", e});
    }
    {
        // x^2 - 2 against the doubles around sqrt(2), taken from the pool
        // (the decoder adds each root's bracket after the record).
        Encoder e;
        e.Byte(kAgainstScalar).Coefficients(1, 0, -2, false).Op(ValueOp::kCopy).Byte(0);
        // After the record's selector and flag, the byte 0 picks the earlier record to repeat. The
        // copy that follows is the scalar, taken from the pool instead of being written out.
        e.Byte(kAgainstScalar).Record(RecordOp::kSamePolynomial, false).Byte(0).Op(ValueOp::kCopy).Byte(1);
        // The flag now selects the lower root, and the scalar is a pool value moved one double
        // along.
        e.Byte(kAgainstScalar).Record(RecordOp::kSamePolynomial, true).Byte(0).Op(ValueOp::kStepUlps).Byte(3).Byte(1);
        seeds.push_back({"scalar-bracketing-irrational-root", e});
    }
    {
        Encoder e;
        // A common factor leaves the roots at 1 and 3, but b*b would be 2^1202 here and 2^-1198 in
        // the next action, so D overflows or vanishes if computed directly in doubles.
        AgainstScalar(e, std::ldexp(1.0, 600), std::ldexp(2.0, 600), std::ldexp(3.0, 600), true, 1);
        AgainstScalar(e, std::ldexp(1.0, -600), std::ldexp(2.0, -600), std::ldexp(3.0, -600), false, 3);
        seeds.push_back({"scalar-scaled-coefficients", e});
    }
    {
        Encoder e;
        // This and the next action are multiples of x^2 - 2x - 1, with roots 1 - sqrt(2) and 1 +
        // sqrt(2), at the two ends of the exponent range.
        AgainstScalar(e, kTiny, kTiny, -kTiny, true, -1);
        AgainstScalar(e, DBL_MAX, DBL_MAX, -DBL_MAX, false, 1);
        // Here b*b = 2^-2000 is far below the smallest double, and the lower root is about
        // -2^-535, so it is negative although tiny.
        AgainstScalar(e, 1, 0x1p-1000, -0x1p-1070, true, 0);
        seeds.push_back({"scalar-extreme-coefficients", e});
    }
    {
        Encoder e;
        e.Byte(kSignOf).Coefficients(1, 1, 0, true);   // roots 0 and 2
        e.Byte(kSignOf).Coefficients(1, 1, 0, false);
        e.Byte(kSignOf).Coefficients(1, 0, -4, true);  // roots -2 and 2
        // The polynomial is x^2 + 2x with roots -2 and 0, so the selected upper root is zero while
        // c carries a negative sign bit.
        e.Byte(kSignOf).Coefficients(1, -1, -0.0, false);
        seeds.push_back({"sign-zero-c-and-zero-b", e});
    }
    {
        Encoder e;
        AgainstScalar(e, 1, 1, 1, true, 1);    // D = 0, on the vertex
        AgainstScalar(e, -1, 2, 3, true, 1);   // a < 0
        AgainstScalar(e, 0, 2, 3, false, 1);   // a = 0
        AgainstScalar(e, 1, 1, 5, true, 0.5);  // D < 0
        seeds.push_back({"scalar-outside-preconditions", e});
    }
    {
        Encoder e;
        AgainstScalar(e, kNaN, 2, 3, true, 1);
        AgainstScalar(e, 1, kInf, 3, false, 1);
        AgainstScalar(e, 1, 2, -kInf, true, 1);
        AgainstScalar(e, 1, 2, 3, true, kNaN);
        seeds.push_back({"scalar-nan-and-infinities", e});
    }
    {
        Encoder e;
        // 3/3 equals the lower root 1, and -9/-3 in the next action equals the upper root 3
        // through a negative denominator.
        e.Byte(kAgainstRational).Coefficients(1, 2, 3, true).Fraction(3, 3);
        e.Byte(kAgainstRational).Coefficients(1, 2, 3, false).Fraction(-9, -3);
        e.Byte(kAgainstRational).Coefficients(1, 2, 3, true).Fraction(2, 0);
        // The quotient comes close to sqrt(2) but can never equal it, since a ratio of two doubles
        // is rational.
        e.Byte(kAgainstRational).Coefficients(1, 0, -2, false).Fraction(std::sqrt(2.0) * 0.1, 0.1);
        seeds.push_back({"rational-exact-and-zero-denominator", e});
    }
    {
        Encoder e;
        Multiply(e, 1, 2, 3, true, 2, 2, kTrueSign);
        Multiply(e, 1, 2, 3, true, -3, -3, kTrueSign);
        Multiply(e, 1, 2, 3, false, 0.1, 0.3, kTrueSign);
        Multiply(e, 1, 0, -2, false, 0x1p-700, 0x1p-700, kTrueSign);
        seeds.push_back({"multiply-true-signs", e});
    }
    {
        Encoder e;
        // The explicit signs 0, 7, -5 and -2 are sent as given, although s is 5 in all four
        // actions.
        Multiply(e, 1, 2, 3, true, 5, 1, 0);
        Multiply(e, 1, 2, 3, true, 5, -1, 7);
        Multiply(e, 1, 2, 3, false, 5, 1, -5);
        Multiply(e, 1, 2, 3, false, 5, 1, -2);
        seeds.push_back({"multiply-zero-unknown-and-outside-signs", e});
    }
    {
        Encoder e;
        Multiply(e, 1, 2, 3, true, kInf, 1, kTrueSign);
        Multiply(e, 1, 2, 3, true, kNaN, 1, kTrueSign);
        Multiply(e, DBL_MAX, DBL_MAX, -DBL_MAX, true, DBL_MAX, 1, kTrueSign);
        seeds.push_back({"multiply-extremes", e});
    }
    return seeds;
}

// Two records, then the control byte. Whatever a control bit calls for must be appended after this
// returns, as the scaled-operands seed does.
Encoder Plain(double a1, double b1, double c1, bool l1, double a2, double b2, double c2, bool l2,
              std::uint8_t control = 0) {
    Encoder e;
    e.Coefficients(a1, b1, c1, l1).Coefficients(a2, b2, c2, l2).Byte(control);
    return e;
}

// WithRoots' coefficients for roots r1, r2 and leading coefficient a.
Encoder FromRoots(double r1, double r2, bool l1, double s1, double s2, bool l2) {
    Encoder e;
    e.Record(RecordOp::kRoots, l1).Raw(r1).Raw(r2).Raw(1);
    e.Record(RecordOp::kRoots, l2).Raw(s1).Raw(s2).Raw(1);
    e.Byte(0);
    return e;
}

// Bits of the control byte that ends a pair input; they combine with |, so linking both sides is 1
// | 2 = 3.
constexpr std::uint8_t kLinkLeft = 1, kLinkRight = 2, kSelf = 4, kScaleLeft = 8, kScaleRight = 16;

std::vector<Seed> QuadraticPairSeeds() {
    std::vector<Seed> seeds;
    // Both vertices are 2, but D is 1 on the left and 4 + 5 = 9 on the right, so the lower roots
    // are 1 and -1.
    seeds.push_back({"equal-vertices", Plain(1, 2, 3, true, 1, 2, -5, true)});
    seeds.push_back({"equal-vertices-scaled", Plain(1, 2, 3, false, 4, 8, -5, false, kSelf)});
    seeds.push_back({"shared-root", FromRoots(1, 3, false, 3, 5, true)});
    seeds.push_back({"touching-and-disjoint", FromRoots(0, 1, false, 1.5, 2, true)});
    seeds.push_back({"nested", FromRoots(0, 10, true, 4, 5, true)});
    seeds.push_back({"proportional", Plain(1, 2, 3, true, 3, 6, 9, true)});
    seeds.push_back({"same-polynomial-linked", Plain(1, 2, 3, true, 1, 2, 3, false, kLinkLeft | kLinkRight)});
    seeds.push_back({"same-polynomial-unlinked", Plain(1, 0, -2, true, 1, 0, -2, true, kSelf)});
    // The constant terms are one ulp (2^-51) apart. The roots then differ by about 1.6e-16, less
    // than the spacing of 2.2e-16 between doubles near 1.41.
    seeds.push_back({"roots-one-ulp-apart", Plain(1, 0, -2, false, 1, 0, -std::nextafter(2.0, 3.0), false)});
    // Once the factors are removed, both vertices are 2 and the selected roots are 1 and 5; only
    // the scales of the coefficients are 2^1200 apart.
    seeds.push_back({"scaled-by-2-600",
                     Plain(std::ldexp(1.0, 600), std::ldexp(2.0, 600), std::ldexp(3.0, 600), true,
                           std::ldexp(1.0, -600), std::ldexp(2.0, -600), std::ldexp(-5.0, -600), false)});
    seeds.push_back({"extreme", Plain(kTiny, kTiny, -kTiny, true, DBL_MAX, DBL_MAX, -DBL_MAX, false)});
    seeds.push_back({"outside-preconditions", Plain(-1, 2, 3, true, 1, 1, 5, false)});
    seeds.push_back({"nan-and-infinity", Plain(1, kNaN, 3, true, kInf, 2, 3, false)});
    {
        Encoder e = Plain(1, 2, 3, true, 1, 0, -2, false, kScaleLeft | kScaleRight);
        // One raw factor for each of the two scale bits, placed after the control byte that Plain
        // has already written.
        e.Raw(-3).Raw(0.1);
        seeds.push_back({"scaled-operands", e});
    }
    {
        // The right record built from the left one.
        Encoder e;
        e.Coefficients(1, 2, 3, true);
        // kSharedRoot reads the choice of record, the choice of its root, then the new root 7 and
        // the leading coefficient 2.
        e.Record(RecordOp::kSharedRoot, false).Byte(0).Byte(1).Raw(7).Raw(2);
        e.Byte(kSelf);
        seeds.push_back({"related-shared-root", e});
    }
    {
        Encoder e;
        e.Coefficients(0.1, 0.3, 0.2, false);
        e.Record(RecordOp::kNearby, false).Byte(0).Byte(1).Byte(1);
        e.Byte(0);
        seeds.push_back({"related-nearby-coefficient", e});
    }
    return seeds;
}

// The closing byte 0 means that no factor follows. The scaled seeds write 1 there and then a raw
// factor, so they cannot use this helper.
Encoder ToDoubleOf(double a, double b, double c, bool lower) {
    Encoder e;
    e.Coefficients(a, b, c, lower).Byte(0);
    return e;
}

std::vector<Seed> ToDoubleSeeds() {
    std::vector<Seed> seeds;
    seeds.push_back({"exact-root", ToDoubleOf(1, 2, 3, true)});
    seeds.push_back({"square-root-of-two", ToDoubleOf(1, 0, -2, false)});
    // a*c is only 1e-17 of b*b, so in doubles D rounds to b*b and b - sqrt(D) cancels to nothing,
    // while the true lower root is about c/(2b) = 50000.
    seeds.push_back({"neighbours", ToDoubleOf(1e-27, 1e-5, 1, true)});
    seeds.push_back({"second-estimate", ToDoubleOf(1, 1e150, 1e-200, false)});
    // The upper root is close to 2/2^-1074 = 2^1075, beyond the largest double.
    seeds.push_back({"root-beyond-dbl-max", ToDoubleOf(kTiny, 1, 1, false)});
    // With c = 0 the upper root is 2*b/a, here exactly DBL_MAX.
    seeds.push_back({"root-at-dbl-max", ToDoubleOf(1, DBL_MAX / 2, 0, false)});
    // The upper root is sqrt(2^-1074) = 2^-537, an exact and normal double although c is the
    // smallest subnormal.
    seeds.push_back({"tiny-root", ToDoubleOf(1, 0, -kTiny, false)});
    seeds.push_back({"huge-coefficients", ToDoubleOf(DBL_MAX, DBL_MAX, -DBL_MAX, true)});
    seeds.push_back({"zero-a", ToDoubleOf(0, 1, 1, true)});
    seeds.push_back({"double-root", ToDoubleOf(1, 1, 1, false)});
    seeds.push_back({"no-real-root", ToDoubleOf(1, 1, 5, true)});
    seeds.push_back({"nan", ToDoubleOf(kNaN, 1, 1, true)});
    {
        Encoder e;
        e.Coefficients(1, 0, -2, true).Byte(1).Raw(0.1);
        seeds.push_back({"scaled-by-a-tenth", e});
    }
    {
        Encoder e;
        e.Coefficients(3, 1, -7, false).Byte(1).Raw(-0x1.3p-500);
        seeds.push_back({"scaled-negative-tiny", e});
    }
    return seeds;
}

// Control byte 0: two circles, 1: a circle and a line; then six raw values.
Encoder CrossInput(bool line, std::vector<double> values) {
    Encoder e;
    e.Byte(line ? 1 : 0);
    for (double v : values) e.Raw(v);
    return e;
}

std::vector<Seed> CrossSeeds() {
    // Squared radii one ulp either side of 25. With centres (0, 0) and (6, 8) at distance 10, the
    // radii 5 + 5 just touch; up25 makes the circles overlap and down25 separates them.
    const double up25 = std::nextafter(25.0, kInf), down25 = std::nextafter(25.0, -kInf);
    return {
        {"external-tangency", CrossInput(false, {0, 0, 25, 6, 8, 25})},
        {"internal-tangency", CrossInput(false, {0, 0, 100, 3, 4, 25})},
        {"tangency-one-ulp-in", CrossInput(false, {0, 0, 25, 6, 8, up25})},
        {"tangency-one-ulp-out", CrossInput(false, {0, 0, 25, 6, 8, down25})},
        {"lattice-points", CrossInput(false, {0, 0, 25, 7, 1, 25})},
        {"irrational-points", CrossInput(false, {0, 0, 2, 1, 1, 3})},
        {"centres-on-a-horizontal", CrossInput(false, {0, 0, 25, 6, 0, 25})},
        {"concentric", CrossInput(false, {2, 3, 4, 2, 3, 9})},
        {"identical-signed-zeros", CrossInput(false, {0.0, -0.0, 4, -0.0, 0.0, 4})},
        {"point-circle-on-a-circle", CrossInput(false, {0, 0, 0, 3, 4, 25})},
        {"subnormal-radii", CrossInput(false, {0, 0, kTiny, 0x1p-537, 0, kTiny})},
        {"near-tangent-far-out", CrossInput(false, {0x1p40, 0, 1, 0x1p40 + 2, 0x1p-20, 1 + 0x1p-30})},
        {"near-dbl-max", CrossInput(false, {DBL_MAX, 0, 0x1p1000, DBL_MAX, 0x1p500, 0x1p1000})},
        {"spread-exponents", CrossInput(false, {0x1p200, 0x1p-200, 0x1p400, 0x1p200 + 0x1p160, 0x1p-200, 0x1p398})},
        {"negative-radius", CrossInput(false, {0, 0, -1, 1, 1, 1})},
        {"nan", CrossInput(false, {0, kNaN, 25, 6, 8, 25})},
        {"infinity", CrossInput(false, {0, 0, 25, 6, 8, kInf})},
        {"vertical-line", CrossInput(true, {0, 0, 25, 1, 0, -3})},
        {"tangent-line", CrossInput(true, {0, 0, 25, 0, 1, -5})},
        {"tangent-line-no-double", CrossInput(true, {0, 0, 1, 3, 4, 5})},
        {"line-through-centre", CrossInput(true, {0, 0, 25, 1, -1, 0})},
        {"line-without-normal", CrossInput(true, {0, 0, 25, 0, -0.0, 1})},
        {"subnormal-normal", CrossInput(true, {0, 0, 25, kTiny, -7 * kTiny, 25 * kTiny})},
        {"line-nan", CrossInput(true, {0, 0, 25, 1, 0, kNaN})},
    };
}

}  // namespace

// Returns 2 for wrong usage; a failed write exits with 1 from inside Write, leaving the files
// written so far.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // mkdir creates a single level, so the corpus directory must exist before Write makes the
    // harness folders inside it, and its own parent must exist already.
    mkdir(dir.c_str(), 0755);
    Write(dir, "fuzz_rational", RationalSeeds());
    Write(dir, "fuzz_quadratic_scalar", QuadraticScalarSeeds());
    Write(dir, "fuzz_quadratic_pair", QuadraticPairSeeds());
    Write(dir, "fuzz_to_double", ToDoubleSeeds());
    Write(dir, "fuzz_cross", CrossSeeds());
    return 0;
}
