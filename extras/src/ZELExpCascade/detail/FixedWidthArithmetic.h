#ifndef ZELEXP_CASCADE_DETAIL_FIXED_WIDTH_ARITHMETIC_H
#define ZELEXP_CASCADE_DETAIL_FIXED_WIDTH_ARITHMETIC_H

// The fixed-width stage's arithmetic: a double taken apart by its bit pattern
// into an integer and a power of two, the exponents a letter may be brought
// to, the tests and low halves that let M and R stay in 128 bits, and
// products of 128-bit integers as a sign and four 64-bit limbs, with the sign
// of their difference. Integer operations only. Where the compiler has no
// 128-bit integers (ZELEXP_CASCADE_HAVE_INT128 undefined) this header is
// empty and the stage is skipped (FixedWidthExact.h).

#include <cstdint>
#include <cstring>

#include <ZELExpAssert.h>

#include <ZELExpCascade/detail/Config.h>
#include <ZELExpCascade/detail/Int128.h>

namespace ZELExpCascade {
namespace detail {

#if defined(ZELEXP_CASCADE_HAVE_INT128)

// Stand-in exponent bounds for a letter whose values are all zero: any
// exponent serves, and the bounds below keep every sum of a few of them far
// from overflowing an int (real exponents lie within [-1074, 1023]).
constexpr int kFreeLow = -(1 << 20);
constexpr int kFreeHigh = 1 << 20;

// A finite double as m*2^low with m odd (or m = 0), and top = low + (the bit
// length of |m|), so that 2^(top-1) <= |m|*2^low < 2^top.
struct FixedDouble {
    std::int64_t m;
    int low;
    int top;
};

// Splits a double by its bit pattern; returns 1, or 0 for an infinity or NaN
// (an int, so that several results combine with & and no branch). Written
// without branches (the pair's six values take the same path whatever they
// are): a subnormal has the field 0 and no hidden bit, and its exponent is
// that of the smallest normal; zero gets m = 0 (its exponents are unused).
ZELEXP_CASCADE_ALWAYS_INLINE int SplitDouble(double v, FixedDouble* out) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t normal = field != 0;
    std::uint64_t magnitude = (bits & ((std::uint64_t{1} << 52) - 1)) | (normal << 52);
    const int zeros = __builtin_ctzll(magnitude | (std::uint64_t{1} << 63));
    magnitude >>= zeros;
    const int low = field - 1075 + static_cast<int>(1 - normal) + zeros;
    const int length = 64 - __builtin_clzll(magnitude | 1);
    const std::int64_t negative = static_cast<std::int64_t>(bits >> 63);
    const std::int64_t m = (static_cast<std::int64_t>(magnitude) ^ -negative) + negative;
    *out = FixedDouble{m, low, low + length};
    return field != 0x7FF ? 1 : 0;
}

// The exponents E that one letter may be brought to: E <= every low (so that
// each value is an integer times 2^E) and E >= every top - bits (so that each
// integer stays below 2^bits, the letter's budget). A zero value admits every
// exponent, so a letter without a non-zero value is free.
struct ExponentRange {
    int lo = kFreeLow;
    int hi = kFreeHigh;

    ZELEXP_CASCADE_ALWAYS_INLINE void Admit(const FixedDouble& d, int bits) {
        const int valueLo = d.m != 0 ? d.top - bits : kFreeLow;
        const int valueHi = d.m != 0 ? d.low : kFreeHigh;
        lo = valueLo > lo ? valueLo : lo;
        hi = valueHi < hi ? valueHi : hi;
    }
};

ZELEXP_CASCADE_ALWAYS_INLINE int FloorHalf(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }
ZELEXP_CASCADE_ALWAYS_INLINE int CeilHalf(int v) { return -FloorHalf(-v); }

// m*2^(low - exponent), an integer below 2^w in magnitude when exponent lies
// in the letter's range (the shift is then between 0 and w - 1). For m = 0
// the shift is meaningless and masked into range: the product is 0.
ZELEXP_CASCADE_ALWAYS_INLINE std::int64_t ScaledMantissa(const FixedDouble& d, int exponent) {
    // Within the range: the shift is not negative and the result below 2^63.
    ZELEXP_ASSERT(d.m == 0 || (d.low - exponent >= 0 && d.top - exponent <= 63));
    return d.m * (std::int64_t{1} << ((d.low - exponent) & 63));
}

// From the halves: whether any bit is set, less twice the sign bit (fewer
// instructions than two 128-bit comparisons).
ZELEXP_CASCADE_ALWAYS_INLINE int SignOfInt(Int128 v) {
    const std::uint64_t high = static_cast<std::uint64_t>(static_cast<UInt128>(v) >> 64);
    const std::uint64_t low = static_cast<std::uint64_t>(v);
    return static_cast<int>((high | low) != 0) - 2 * static_cast<int>(high >> 63);
}

// A 64-bit integer widened, so that products with it are formed in 128 bits.
ZELEXP_CASCADE_ALWAYS_INLINE Int128 Int128Of(std::int64_t v) { return static_cast<Int128>(v); }

// ---------------------------------------------------------------------------
// Wide products, as a sign and a magnitude of two 128-bit halves. Written
// without branches: on fresh data the signs of the factors come at random,
// and a branch on them is mispredicted every other time. Their operands are
// below 2^127 in magnitude by the bit budget of their callers
// (FixedWidthExact.h), whose edges the tests cross; no assertion here, since
// the first stage's kernel calls them and may call nothing out of line
// (FirstStage.h).

struct WideProduct {
    int sign;
    UInt128 high;  // bits 128 to 255
    UInt128 low;   // bits 0 to 127
};

ZELEXP_CASCADE_ALWAYS_INLINE UInt128 MagnitudeOf(Int128 v) {
    const UInt128 mask = static_cast<UInt128>(v >> 127);  // all ones for v < 0
    return (static_cast<UInt128>(v) ^ mask) - mask;
}

ZELEXP_CASCADE_ALWAYS_INLINE std::uint64_t MagnitudeOf(std::int64_t v) {
    const std::uint64_t mask = static_cast<std::uint64_t>(v >> 63);
    return (static_cast<std::uint64_t>(v) ^ mask) - mask;
}

// x*y - z*w modulo 2^64, as a signed 64-bit integer: the low half of the
// 128-bit difference, and that difference itself where it lies in 64 bits.
ZELEXP_CASCADE_ALWAYS_INLINE std::int64_t LowCrossDifference(std::int64_t x, std::int64_t y, std::int64_t z,
                                                             std::int64_t w) {
    const std::uint64_t low = static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(y) -
                              static_cast<std::uint64_t>(z) * static_cast<std::uint64_t>(w);
    return static_cast<std::int64_t>(low);
}

// v in [-2^62, 2^62): then v + 2^62 lies in [0, 2^63).
ZELEXP_CASCADE_ALWAYS_INLINE int FitsIn62Bits(Int128 v) {
    return static_cast<int>((static_cast<UInt128>(v) + (UInt128{1} << 62)) >> 63 == 0);
}

// x*y for |x|, |y| < 2^127: the magnitude as x1*y1*2^128 + (x1*y0 + x0*y1)*2^64
// + x0*y0 on 64-bit halves, with the carries of the middle column.
ZELEXP_CASCADE_ALWAYS_INLINE WideProduct WideMultiply(Int128 x, Int128 y) {
    const UInt128 u = MagnitudeOf(x), v = MagnitudeOf(y);
    const std::uint64_t u0 = static_cast<std::uint64_t>(u), u1 = static_cast<std::uint64_t>(u >> 64);
    const std::uint64_t v0 = static_cast<std::uint64_t>(v), v1 = static_cast<std::uint64_t>(v >> 64);
    const UInt128 p00 = static_cast<UInt128>(u0) * v0;
    const UInt128 p01 = static_cast<UInt128>(u0) * v1;
    const UInt128 p10 = static_cast<UInt128>(u1) * v0;
    const UInt128 p11 = static_cast<UInt128>(u1) * v1;
    // The middle column: (p00 >> 64) + low(p01) + low(p10) < 3*2^64.
    const UInt128 middle = (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
    WideProduct p;
    p.sign = SignOfInt(x) * SignOfInt(y);
    p.low = (middle << 64) | static_cast<std::uint64_t>(p00);
    // The upper half: p11 + high(p01) + high(p10) + carry of the middle, below 2^128.
    p.high = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
    return p;
}

// x*y for a 64-bit x and |y| < 2^127: two products of halves, x*y1*2^64 + x*y0.
ZELEXP_CASCADE_ALWAYS_INLINE WideProduct WideMultiply(std::int64_t x, Int128 y) {
    const std::uint64_t u = MagnitudeOf(x);
    const UInt128 v = MagnitudeOf(y);
    const UInt128 p0 = static_cast<UInt128>(u) * static_cast<std::uint64_t>(v);
    const UInt128 p1 = static_cast<UInt128>(u) * static_cast<std::uint64_t>(v >> 64);
    const UInt128 middle = (p0 >> 64) + static_cast<std::uint64_t>(p1);  // below 2^65
    WideProduct p;
    p.sign = ((x > 0) - (x < 0)) * SignOfInt(y);
    p.low = (middle << 64) | static_cast<std::uint64_t>(p0);
    p.high = (p1 >> 64) + (middle >> 64);
    return p;
}

// x*x for |x| < 2^127: three products of halves, the middle one doubled.
ZELEXP_CASCADE_ALWAYS_INLINE WideProduct WideSquare(Int128 x) {
    const UInt128 u = MagnitudeOf(x);
    const std::uint64_t u0 = static_cast<std::uint64_t>(u), u1 = static_cast<std::uint64_t>(u >> 64);
    const UInt128 p00 = static_cast<UInt128>(u0) * u0;
    const UInt128 p01 = static_cast<UInt128>(u0) * u1;
    const UInt128 p11 = static_cast<UInt128>(u1) * u1;
    // The middle column: (p00 >> 64) + 2*low(p01) < 3*2^64.
    const UInt128 middle = (p00 >> 64) + 2 * static_cast<UInt128>(static_cast<std::uint64_t>(p01));
    WideProduct p;
    p.sign = x != 0;
    p.low = (middle << 64) | static_cast<std::uint64_t>(p00);
    p.high = p11 + 2 * (p01 >> 64) + (middle >> 64);
    return p;
}

// The sign of |p| - |q|: the borrow out of the difference of the magnitudes,
// and whether it is zero.
ZELEXP_CASCADE_ALWAYS_INLINE int CompareMagnitudes(const WideProduct& p, const WideProduct& q) {
    const UInt128 borrowLow = p.low < q.low;
    const UInt128 high = p.high - q.high - borrowLow;
    const int below = (p.high < q.high) | ((p.high == q.high) & (borrowLow != 0));
    const int equal = ((high | (p.low - q.low)) == 0);
    return (1 - equal) - 2 * below;
}

// The sign of p - q. With different signs the difference has the sign of
// p.sign - q.sign; with one sign s it is s times the order of the magnitudes.
// Both are formed, and one is taken by arithmetic on the flag.
ZELEXP_CASCADE_ALWAYS_INLINE int SignOfDifference(const WideProduct& p, const WideProduct& q) {
    const int apart = (p.sign > q.sign) - (p.sign < q.sign);
    const int same = p.sign == q.sign;
    return same * p.sign * CompareMagnitudes(p, q) + (1 - same) * apart;
}

#endif

}  // namespace detail
}  // namespace ZELExpCascade

#endif
