/*
 * Turns a harness's raw bytes into doubles, rationals and quadratic records, and writes chosen
 * operands back as such bytes. Decoder reads a selector from its ByteStream, then the operands
 * that selector calls for, so its reads must keep the order in which Encoder writes. Results feed
 * later operations through shared state: a value enters the pool, and a finished rational or
 * record passes through Remember(), which stores it for later lookups and pushes values derived
 * from it. The same bytes can therefore decode differently after another history, and adding or
 * reordering a push changes what stored inputs mean.
 */
#include "FuzzInput.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "ExactOracle.h"
#include "QuadraticSamples.h"

namespace zelexp_fuzz {

namespace {

// History limits: 32 doubles in the pool, and 4 entries each for records and rationals. Lookups
// reduce their index byte modulo the current size, so changing either number can change which
// entry a stored input selects.
constexpr std::size_t kPoolSize = 32;
constexpr std::size_t kRecordMemory = 4;

double FromBits(std::uint64_t bits) {
    double v;
    // Copying the bytes keeps the exact pattern, NaN payloads and the sign of zero included, and
    // avoids the undefined behaviour of reading an integer through a double pointer.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::uint64_t ToBits(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// An exponent from a signed word, spread over (-limit, limit).
int Exponent(std::int16_t w, int limit) { return static_cast<int>(w) % limit; }

}  // namespace

double SpecialValue(std::uint8_t index) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The order is part of the input format, since inputs store an index into this table. An
    // initializer list shorter than kSpecialCount would compile and leave zeros at the end.
    const double table[kSpecialCount] = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        2.0,
        0.5,
        3.0,
        0.1,
        DBL_MIN,
        -DBL_MIN,
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        DBL_MAX,
        -DBL_MAX,
        HUGE_VAL,
        -HUGE_VAL,
        nan,
        -nan,
        DBL_EPSILON,
        1.0 + DBL_EPSILON,
        1.0 - DBL_EPSILON / 2,
        0x1p-969,                 // the filtered kind's underflow magnitude
        0x1p-1022 - 0x1p-1074,    // the largest subnormal
        0x1p511,                  // squares near the top of the range
        0x1p512,
        0x1p-537,                 // squares near the subnormal range
        0x1p996,                  // the interval kind's splitting threshold
        0x1.fffffffffffffp1023 / 2,
        1.0 / 3,
        -2.0 / 3,
        0x1p53,
        0x1p53 + 2,
    };
    return table[index % kSpecialCount];
}

std::int16_t ByteStream::SignedWord() {
    // The two reads are separate statements because operands of one expression have no fixed
    // evaluation order, and the low byte must come first. Bytes 0xFD 0xFF combine to 0xFFFD, which
    // converts to -3.
    const std::uint16_t lo = Byte();
    const std::uint16_t hi = Byte();
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

std::uint64_t ByteStream::Bits64() {
    std::uint64_t bits = 0;
    // The byte is widened before the shift: shifting a promoted int by 32 or more would be
    // undefined.
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(Byte()) << (8 * i);
    return bits;
}

Decoder::Decoder(const std::uint8_t* data, std::size_t size, bool bracketRoots)
    : in_(data, size), bracketRoots_(bracketRoots) {}

double Decoder::Pool(std::uint8_t back) const {
    // An empty pool yields 1.0, which also keeps the modulo below from dividing by zero.
    if (pool_.empty()) return 1.0;
    // Index 0 is the newest value and larger indices wrap around. With 3 values, back = 4 becomes
    // 1 and selects the middle one.
    return pool_[pool_.size() - 1 - back % pool_.size()];
}

void Decoder::Push(double v) {
    // The oldest value is dropped first, so the newest keeps index 0 and a full pool holds the
    // last 32 pushes.
    if (pool_.size() == kPoolSize) pool_.erase(pool_.begin());
    pool_.push_back(v);
}

double Decoder::Value() {
    // With 13 operations, selector 17 means 4, kCopy. An exhausted stream gives selector 0,
    // kRawBits, and eight zero bytes, so the value is 0.0.
    const auto op = static_cast<ValueOp>(in_.Byte() % static_cast<std::uint8_t>(ValueOp::kCount));
    double v = 0.0;
    switch (op) {
        case ValueOp::kRawBits:
            v = FromBits(in_.Bits64());
            break;
        case ValueOp::kSpecial:
            v = SpecialValue(in_.Byte());
            break;
        case ValueOp::kDyadic: {
            // The mantissa is read into a local first because the evaluation order of function
            // arguments is unspecified. The two-operand cases below name their first operand for
            // the same reason.
            const int m = in_.SignedByte();
            v = std::ldexp(static_cast<double>(m), Exponent(in_.SignedWord(), 1100));
            break;
        }
        case ValueOp::kInteger:
            v = static_cast<double>(in_.SignedWord());
            break;
        case ValueOp::kCopy:
            v = Pool(in_.Byte());
            break;
        case ValueOp::kNegate:
            v = -Pool(in_.Byte());
            break;
        case ValueOp::kScale: {
            const double x = Pool(in_.Byte());
            v = std::ldexp(x, Exponent(in_.SignedWord(), 1100));
            break;
        }
        case ValueOp::kStepUlps: {
            const double x = Pool(in_.Byte());
            v = zelexp_test::StepUlps(x, in_.SignedByte());
            break;
        }
        case ValueOp::kProduct: {
            const double x = Pool(in_.Byte());
            v = x * Pool(in_.Byte());
            break;
        }
        case ValueOp::kSum: {
            const double x = Pool(in_.Byte());
            v = x + Pool(in_.Byte());
            break;
        }
        case ValueOp::kDifference: {
            const double x = Pool(in_.Byte());
            v = x - Pool(in_.Byte());
            break;
        }
        case ValueOp::kQuotient: {
            const double x = Pool(in_.Byte());
            v = x / Pool(in_.Byte());
            break;
        }
        case ValueOp::kSquare: {
            const double x = Pool(in_.Byte());
            v = x * x;
            break;
        }
        // The modulo leaves selectors 0 to 12, so this label is not reached.
        case ValueOp::kCount:
            break;
    }
    // Pushed whatever the operation, so a NaN or an infinity can also become the operand of a
    // later one.
    Push(v);
    return v;
}

RationalInput Decoder::PreviousRational() {
    // The index byte is consumed even when there is no earlier rational, so the number of bytes
    // read does not depend on the history.
    const std::uint8_t back = in_.Byte();
    if (rationals_.empty()) return RationalInput{1.0, 3.0};
    return rationals_[rationals_.size() - 1 - back % rationals_.size()];
}

void Decoder::Remember(const RationalInput& r) {
    if (rationals_.size() == kRecordMemory) rationals_.erase(rationals_.begin());
    rationals_.push_back(r);
    // The quotient goes last and is therefore index 0. After kFraction with 5 and 7 the pool ends
    // in 5, 7, 5, 7, 5/7, because Value() has already pushed both parts once.
    Push(r.numerator);
    Push(r.denominator);
    Push(r.numerator / r.denominator);
}

RationalInput Decoder::Rational() {
    const auto op = static_cast<RationalOp>(in_.Byte() % static_cast<std::uint8_t>(RationalOp::kCount));
    RationalInput r{0.0, 0.0};
    switch (op) {
        case RationalOp::kFraction: {
            const double n = Value();
            const double d = Value();
            r = RationalInput{n, d};
            break;
        }
        case RationalOp::kScaled: {
            const RationalInput p = PreviousRational();
            const double k = Value();
            r = RationalInput{p.numerator * k, p.denominator * k};
            break;
        }
        case RationalOp::kNearby: {
            r = PreviousRational();
            const bool denominator = (in_.Byte() & 1) != 0;
            const int n = in_.SignedByte();
            // A reference into r, so the step below changes one part and leaves the other as it
            // was.
            double& part = denominator ? r.denominator : r.numerator;
            part = zelexp_test::StepUlps(part, n);
            break;
        }
        case RationalOp::kNegated: {
            const RationalInput p = PreviousRational();
            r = RationalInput{-p.numerator, -p.denominator};
            break;
        }
        case RationalOp::kSame:
            r = PreviousRational();
            break;
        case RationalOp::kCount:
            break;
    }
    Remember(r);
    return r;
}

const DecodedRecord& Decoder::Previous() {
    static const DecodedRecord kUnitRoots = [] {
        // The coefficients follow the convention a*x^2 - 2*b*x + c, whose roots are (b -+ sqrt(b*b
        // - a*c)) / a. Here that is (0 -+ 1) / 1, the stored -1 and 1.
        DecodedRecord r;
        r.q = QuadraticInput{1.0, 0.0, -1.0, true};
        r.rootsKnown = true;
        r.r1 = -1.0;
        r.r2 = 1.0;
        return r;
    }();
    const std::uint8_t back = in_.Byte();
    if (records_.empty()) return kUnitRoots;
    // This refers into records_, where the next Remember() may move or erase the entry. The
    // callers in Record() copy the result before they go on.
    return records_[records_.size() - 1 - back % records_.size()];
}

QuadraticInput Decoder::Record() {
    using zelexp_test::SampleGenerator;
    const auto op = static_cast<RecordOp>(in_.Byte() % static_cast<std::uint8_t>(RecordOp::kCount));
    const bool lower = (in_.Byte() & kLowerRootFlag) != 0;
    DecodedRecord out;
    // An alias of out.q: cases that assign the whole of out change q as well, and cases that fill
    // q leave rootsKnown false unless they set it.
    QuadraticInput& q = out.q;
    switch (op) {
        case RecordOp::kCoefficients: {
            const double a = Value();
            const double b = Value();
            const double c = Value();
            q = QuadraticInput{a, b, c, lower};
            break;
        }
        case RecordOp::kRoots: {
            const double r1 = Value();
            const double r2 = Value();
            const double a = Value();
            q = SampleGenerator::WithRoots(r1, r2, a, lower);
            out.rootsKnown = true;
            out.r1 = r1;
            out.r2 = r2;
            break;
        }
        case RecordOp::kDoubleRoot: {
            const double r = Value();
            const double a = Value();
            q = SampleGenerator::WithRoots(r, r, a, lower);
            out.rootsKnown = true;
            out.r1 = out.r2 = r;
            break;
        }
        case RecordOp::kZeroC: {
            const double a = Value();
            const double b = Value();
            q = QuadraticInput{a, b, 0.0, lower};
            break;
        }
        case RecordOp::kZeroB: {
            const double a = Value();
            const double c = Value();
            q = QuadraticInput{a, 0.0, c, lower};
            break;
        }
        case RecordOp::kProportional: {
            const DecodedRecord p = Previous();
            const double k = Value();
            // The three products round separately, so the result may be only nearly proportional.
            // The known roots are not carried over.
            q = QuadraticInput{k * p.q.a, k * p.q.b, k * p.q.c, lower};
            break;
        }
        case RecordOp::kEqualVertex: {
            const DecodedRecord p = Previous();
            const int e = Exponent(in_.SignedWord(), 1100);
            const double c = Value();
            // Scaling a and b by the same power of two keeps b/a, barring overflow or loss of
            // subnormal bits. From a = 1, b = 2, e = 2 comes 4 and 8, vertex still 2.
            q = QuadraticInput{std::ldexp(p.q.a, e), std::ldexp(p.q.b, e), c, lower};
            break;
        }
        case RecordOp::kSharedRoot: {
            const DecodedRecord p = Previous();
            const bool first = (in_.Byte() & 1) != 0;
            double shared;
            if (p.rootsKnown) {
                shared = first ? p.r1 : p.r2;
            } else {
                // The closed form of the previous record: a shared root when
                // that root is a double, a root one rounding away otherwise.
                const double disc = p.q.b * p.q.b - p.q.a * p.q.c;
                // A negative or NaN discriminant gives r = 0, which makes the shared value the
                // vertex b/a. For (1, 2, 3) the discriminant is 1, so the two choices are 1 and 3.
                const double r = disc > 0 ? std::sqrt(disc) : 0.0;
                shared = first ? (p.q.b - r) / p.q.a : (p.q.b + r) / p.q.a;
            }
            const double other = Value();
            const double a = Value();
            q = SampleGenerator::WithRoots(shared, other, a, lower);
            out.rootsKnown = true;
            out.r1 = shared;
            out.r2 = other;
            break;
        }
        case RecordOp::kSamePolynomial: {
            // Copying the whole record keeps its known roots, which do not depend on the root flag
            // replaced below.
            out = Previous();
            out.q.lowerRoot = lower;
            break;
        }
        case RecordOp::kNearby: {
            const DecodedRecord p = Previous();
            const int which = in_.Byte() % 3;
            const int n = in_.SignedByte();
            q = p.q;
            q.lowerRoot = lower;
            // Moving one coefficient moves the roots, so out.rootsKnown stays false here.
            double& field = which == 0 ? q.a : (which == 1 ? q.b : q.c);
            field = zelexp_test::StepUlps(field, n);
            break;
        }
        case RecordOp::kScaledRoots: {
            const DecodedRecord p = Previous();
            const int m = Exponent(in_.SignedWord(), 600);
            q = SampleGenerator::ScaleRoots(p.q, m);
            // Set after the call, since the scaled record replaces all of q.
            q.lowerRoot = lower;
            if (p.rootsKnown) {
                out.rootsKnown = true;
                out.r1 = std::ldexp(p.r1, m);
                out.r2 = std::ldexp(p.r2, m);
            }
            break;
        }
        case RecordOp::kNonPositiveA: {
            out = Previous();
            out.q.lowerRoot = lower;
            if ((in_.Byte() & 1) != 0) {
                out.q.a = 0.0;
                // With a = 0 the polynomial no longer has two roots, so the stored pair must not
                // reach the pool.
                out.rootsKnown = false;
            } else {
                out.q.a = -out.q.a;
            }
            break;
        }
        case RecordOp::kZeroDiscriminant: {
            const double a = Value();
            const double b = Value();
            // Makes b*b - a*c vanish up to rounding: a = 4, b = 2 gives c = 1 and 4 - 4*1 = 0.
            q = QuadraticInput{a, b, b * b / a, lower};
            break;
        }
        case RecordOp::kCount:
            break;
    }
    Remember(out);
    return out.q;
}

void Decoder::Remember(const DecodedRecord& r) {
    if (records_.size() == kRecordMemory) records_.erase(records_.begin());
    records_.push_back(r);
    const QuadraticInput& q = r.q;
    // This push order fixes the indices later operations use. Going back from the newest come the
    // bracket values if requested, the known roots if any, the closed-form roots, the vertex, then
    // c, b and a.
    Push(q.a);
    Push(q.b);
    Push(q.c);
    Push(q.b / q.a);
    const double disc = q.b * q.b - q.a * q.c;
    // The comparison is false for NaN too, so both closed-form pushes then use root = 0 instead of
    // the square root of a negative number.
    const double root = disc > 0 ? std::sqrt(disc) : 0.0;
    Push((q.b - root) / q.a);
    Push((q.b + root) / q.a);
    if (r.rootsKnown) {
        Push(r.r1);
        Push(r.r2);
    }
    // The tests run in this order so that the costly exact discriminant is computed just for
    // finite records with a nonzero a. The rounded disc above could have the wrong sign near zero
    // and would not do here.
    if (bracketRoots_ && zelexp_test::IsFinite(q) && q.a != 0 && zelexp_test::oracle::SignOfDiscriminant(q) >= 0) {
        // The upper root goes last, so directly after this loop indices 0 and 1 are the doubles
        // above and below it, and 2 and 3 those around the lower root.
        for (const bool lower : {true, false}) {
            QuadraticInput side = q;
            side.lowerRoot = lower;
            const zelexp_test::DoubleBracket bracket = zelexp_test::BracketRoot(side);
            Push(bracket.below);
            Push(bracket.above);
        }
    }
}

Encoder& Encoder::Word(std::int16_t w) {
    // The unsigned copy gives plain bit patterns to split, low byte first as SignedWord() reads
    // them: -3 is written as 0xFD 0xFF.
    const auto u = static_cast<std::uint16_t>(w);
    return Byte(static_cast<std::uint8_t>(u & 0xFF)).Byte(static_cast<std::uint8_t>(u >> 8));
}

Encoder& Encoder::Raw(double v) {
    // Nine bytes in all, the selector and the pattern. They read back bit for bit, unlike kDyadic
    // or kInteger, which reach few doubles.
    Op(ValueOp::kRawBits);
    const std::uint64_t bits = ToBits(v);
    for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
    return *this;
}

Encoder& Encoder::Fraction(double numerator, double denominator) {
    return Rational(RationalOp::kFraction).Raw(numerator).Raw(denominator);
}

Encoder& Encoder::Coefficients(double a, double b, double c, bool lowerRoot) {
    return Record(RecordOp::kCoefficients, lowerRoot).Raw(a).Raw(b).Raw(c);
}

}  // namespace zelexp_fuzz
