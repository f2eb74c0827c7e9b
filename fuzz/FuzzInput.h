#ifndef ZELEXP_FUZZ_INPUT_H
#define ZELEXP_FUZZ_INPUT_H

// How the harnesses read their raw bytes, and how the seed-corpus writer
// produces bytes that read back as chosen operands.
//
// A harness input is a stream of operations. A double is one value operation:
// a selector byte, then its arguments. Some operations take any bit pattern
// (NaN, infinities, subnormals, signed zeros, the whole exponent range); most
// relate the new value to values read before it, kept in a pool: a copy, a
// negation, a scaling by 2^k, a step of a few ulps, a sum, product or quotient
// of two earlier values. A rational is one rational operation: two values, or
// an earlier rational scaled by a value (each part rounded), one part a few
// ulps off, negated or repeated. A quadratic record is one record operation: a
// selector byte, a flag byte, then value operations; its operations build
// coefficients that are related to each other or to earlier records (roots
// given as values, a double root, c = 0, b = 0, proportional records, equal
// vertices, a shared root, one coefficient a few ulps off, a <= 0), so that
// degenerate inputs are frequent rather than rare. After each record its
// coefficients, its vertex b/a, the closed-form roots and (on request) the
// two doubles around each root are added to the pool, so that later scalars
// can land on a root, on the vertex, or one ulp beside either.
//
// A stream that runs out reads as zero bytes: every input, however short, is
// decodable, and decoding is a pure function of the bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "InputRecords.h"

namespace zelexp_fuzz {

using zelexp_test::QuadraticInput;
using zelexp_test::RationalInput;

// The selectors of value operations: the selector byte modulo kCount.
enum class ValueOp : std::uint8_t {
    kRawBits,     // 8 bytes, little-endian: the double with that bit pattern
    kSpecial,     // 1 byte: an entry of SpecialValue()
    kDyadic,      // 1 byte m (signed), 2 bytes e (signed, reduced to |e| < 1100): m * 2^e
    kInteger,     // 2 bytes (signed): that integer
    kCopy,        // 1 byte i: the i-th most recent pool value
    kNegate,      // 1 byte i: its negation
    kScale,       // 1 byte i, 2 bytes e (|e| < 1100): pool value * 2^e
    kStepUlps,    // 1 byte i, 1 byte n (signed): pool value moved n doubles along
    kProduct,     // 1 byte i, 1 byte j: pool values multiplied (rounded)
    kSum,         // 1 byte i, 1 byte j
    kDifference,  // 1 byte i, 1 byte j
    kQuotient,    // 1 byte i, 1 byte j
    kSquare,      // 1 byte i: its square (rounded)
    kCount
};

// The selectors of record operations: the selector byte modulo kCount. "The
// previous record" is one of the last few records, chosen by one more byte
// (x^2 - 1 when there is none yet).
enum class RecordOp : std::uint8_t {
    kCoefficients,     // values a, b, c
    kRoots,            // values r1, r2, a: a*(x - r1)*(x - r2)
    kDoubleRoot,       // values r, a: a*(x - r)^2, D = 0
    kZeroC,            // values a, b; c = 0
    kZeroB,            // values a, c; b = 0
    kProportional,     // previous record, value k: (k*a, k*b, k*c)
    kEqualVertex,      // previous record, 2 bytes e, value c: (a*2^e, b*2^e, c)
    kSharedRoot,       // previous record, 1 byte (which root), values r, a: roots shared and r
    kSamePolynomial,   // previous record: the same coefficients
    kNearby,           // previous record, 1 byte (which coefficient), 1 byte n: that one n ulps off
    kScaledRoots,      // previous record, 2 bytes m (|m| < 600): roots times 2^m
    kNonPositiveA,     // previous record, 1 byte: a negated, or a = 0 (odd byte)
    kZeroDiscriminant, // values a, b; c = b*b/a (rounded: D = 0 or nearly)
    kCount
};

// The selectors of rational operations: the selector byte modulo kCount.
// "The previous rational" is one of the last few, chosen by one more byte
// (1/3 when there is none yet).
enum class RationalOp : std::uint8_t {
    kFraction,  // values n, d
    kScaled,    // previous rational, value k: (n*k, d*k), each rounded: equal or nearly
    kNearby,    // previous rational, 1 byte (bit 0: the denominator), 1 byte n: that one n ulps off
    kNegated,   // previous rational: (-n, -d)
    kSame,      // previous rational
    kCount
};

// The record flag byte: bit 0 set selects the lower root.
constexpr std::uint8_t kLowerRootFlag = 1;

// A table of doubles worth hitting on purpose: zeros, small integers, the
// edges of the normal and subnormal ranges, DBL_MAX, the infinities, NaN,
// powers of two at the thresholds of the arithmetic kinds.
constexpr int kSpecialCount = 32;
double SpecialValue(std::uint8_t index);  // index modulo kSpecialCount

// The raw bytes of one input.
class ByteStream {
public:
    ByteStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Exhausted() const { return position_ >= size_; }
    std::uint8_t Byte() { return Exhausted() ? 0 : data_[position_++]; }
    std::int8_t SignedByte() { return static_cast<std::int8_t>(Byte()); }
    std::int16_t SignedWord();  // 2 bytes, little-endian
    std::uint64_t Bits64();     // 8 bytes, little-endian

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// A quadratic record with what its construction knows about its roots.
struct DecodedRecord {
    QuadraticInput q;
    bool rootsKnown = false;  // built from roots r1, r2 (exact or rounded)
    double r1 = 0.0;
    double r2 = 0.0;
};

class Decoder {
public:
    // With bracketRoots, the doubles around each root of every record whose
    // roots exist (finite, a != 0, D >= 0) join the pool, found with the exact
    // oracle: costly, so only the harnesses that compare with scalars ask.
    Decoder(const std::uint8_t* data, std::size_t size, bool bracketRoots);

    bool Exhausted() const { return in_.Exhausted(); }
    std::uint8_t Byte() { return in_.Byte(); }
    std::int8_t SignedByte() { return in_.SignedByte(); }

    double Value();
    RationalInput Rational();
    QuadraticInput Record();

private:
    double Pool(std::uint8_t back) const;  // the back-th most recent value
    void Push(double v);
    const DecodedRecord& Previous();
    void Remember(const DecodedRecord& r);
    RationalInput PreviousRational();
    void Remember(const RationalInput& r);

    ByteStream in_;
    bool bracketRoots_;
    std::vector<double> pool_;
    std::vector<DecodedRecord> records_;
    std::vector<RationalInput> rationals_;
};

// Bytes that the decoder reads back as the given operations, for the seed
// corpus. Raw() is the exact way to write a chosen double.
class Encoder {
public:
    Encoder& Byte(std::uint8_t b) {
        bytes_.push_back(b);
        return *this;
    }
    Encoder& Word(std::int16_t w);
    Encoder& Raw(double v);                               // kRawBits
    Encoder& Op(ValueOp op) { return Byte(static_cast<std::uint8_t>(op)); }
    Encoder& Record(RecordOp op, bool lowerRoot) {
        return Byte(static_cast<std::uint8_t>(op)).Byte(lowerRoot ? kLowerRootFlag : 0);
    }
    // kCoefficients with three raw values.
    Encoder& Coefficients(double a, double b, double c, bool lowerRoot);
    Encoder& Rational(RationalOp op) { return Byte(static_cast<std::uint8_t>(op)); }
    // kFraction with two raw values.
    Encoder& Fraction(double numerator, double denominator);

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace zelexp_fuzz

#endif
