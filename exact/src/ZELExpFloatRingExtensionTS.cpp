#include "ZELExpFloatRingExtensionTS.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "ZELExpAssert.h"
#include "ZELExpBigIntegerStorage.h"
#include "ZELExpFloatEnvironment.h"

// Allocation discipline
// ---------------------
// The GMP allocation functions may be replaced by ones that throw
// (std::bad_alloc), and every operation here must then either complete or
// throw with nothing leaked and no half-built object left behind. GMP itself
// gives no such guarantee: an exception thrown out of an allocation deep inside
// an arithmetic routine may skip the release of GMP's own temporaries, and a
// result that is reallocated halfway through may be left inconsistent. So the
// code never lets GMP allocate while it computes:
//
//  - Every integer is owned by a ZELExpBigIntegerTS, whose destructor releases
//    it, including scratch space. Mantissas of up to kBufferLimbs limbs
//    (ZELExpBigIntegerTS.h) live in a buffer inside the integer, longer ones
//    on the heap.
//  - A result starts as a default-built number: zero, in its buffer. Before
//    anything computes into it, Reserve() gives its mantissa all the limbs the
//    computation can need (see the bounds below). Up to the buffer's size that
//    is no allocation at all; beyond it, one allocation made at that
//    well-defined point. If it throws, the result is still a valid zero and
//    unwinding destroys it; if a later check throws (an exponent out of
//    range), its destructor releases the storage.
//  - The arithmetic itself is GMP's low-level mpn functions writing into the
//    reserved limbs (mpn_mul_1, mpn_mul, mpn_sqr, mpn_lshift, mpn_add,
//    mpn_sub), which never allocate, except for the multiplication scratch of
//    mpn_mul and mpn_sqr: GMP takes it from the stack as long as the smaller
//    operand has at most kDirectProductLimbs limbs (GMP 6.2 on x86-64 was
//    measured to switch to heap scratch from about 1500 limbs up). Larger
//    products are computed block by block with mpn_mul on pieces of that
//    size, into a scratch integer reserved beforehand. The few mpz functions
//    that write (mpz_tdiv_q_2exp and mpz_neg in place, mpz_set into storage
//    large enough) only ever shrink or keep the size, so GMP never has to
//    grow, move or free a mantissa, and a buffer is never handed to GMP's
//    allocation functions.
//  - Reading a value (Sign, NearestDouble) allocates nothing.
//  - Where the compiler has 128-bit integers, the commonest operations on
//    one-limb mantissas (products of two doubles, sums and differences of
//    such values at most 62 bits apart) are computed in them, with the
//    trailing zeros counted by one instruction, and written into the buffer:
//    no GMP call at all, the same normal form.
//  The tests check all of this by counting and failing the allocations of
//  every operation.
//
// Consequences: an operation allocates nothing when the room it reserves fits
// the buffer, and exactly once otherwise (twice for a product whose operands
// both exceed kDirectProductLimbs limbs). The room, in limbs, for operands of
// nx and ny limbs:
//   product                               nx + ny
//   sum or difference, equal exponents    max(nx, ny) + 1
//   sum or difference, exponents apart    max(nh + d / L + 1, nl) + 1
// with nh and nl the limbs of the operand with the higher and the lower
// exponent, d the exponents' distance and L the bits of a limb; a sum with a
// zero operand is a copy of the other. A conversion from a double never
// allocates; a copy allocates only for mantissas beyond the buffer (exactly
// their limbs). Copy assignment reuses the target's storage when it is large
// enough and keeps the target unchanged when the allocation fails.

namespace {

static_assert(GMP_NAIL_BITS == 0, "the limb access below assumes limbs without nail bits");
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "NearestDouble assumes IEEE binary64 doubles");

using Int64 = std::int64_t;

// Products whose smaller operand exceeds this many limbs are split into blocks
// of this many limbs of the smaller operand (see above).
constexpr mp_size_t kDirectProductLimbs = 512;

// IEEE binary64: 53 significant bits, the leading bit of a finite double at
// most at 2^1023, the last bit of a subnormal at 2^-1074.
constexpr int kDoubleDigits = std::numeric_limits<double>::digits;
constexpr Int64 kDoubleMaxLead = std::numeric_limits<double>::max_exponent - 1;
constexpr Int64 kDoubleMinQuantum =
    std::numeric_limits<double>::min_exponent - std::numeric_limits<double>::digits;

[[noreturn]] void ThrowExponentOverflow(const char* operation) {
    throw std::overflow_error(std::string("exact number: the exponent of a ") + operation +
                              " leaves the 32-bit range");
}

inline std::int32_t CheckedExponent(Int64 exponent, const char* operation) {
    if (exponent > std::numeric_limits<std::int32_t>::max() ||
        exponent < std::numeric_limits<std::int32_t>::min()) {
        ThrowExponentOverflow(operation);
    }
    return static_cast<std::int32_t>(exponent);
}

using Storage = ZELExpBigIntegerStorage;

// The longer, less common paths stay out of the operations' code, and their
// small steps go into it.
#if defined(__GNUC__) || defined(__clang__)
#  define ZELEXP_OUT_OF_LINE __attribute__((noinline))
#  define ZELEXP_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#  define ZELEXP_OUT_OF_LINE
#  define ZELEXP_ALWAYS_INLINE inline
#endif

static_assert(Storage::kBufferLimbs >= 2, "a product of two one-limb mantissas is computed in the buffer");

// Room for `limbs` limbs in a result's mantissa before anything computes into
// it: no allocation up to the integer's buffer, otherwise the one allocation
// of the result.
void Reserve(ZELExpBigIntegerTS& z, std::uint64_t limbs) { Storage::Reserve(z, limbs); }

// A result's mantissa, to compute into in place (within its reserved room).
// Never the public writable Get(), which would move it out of its buffer.
mpz_ptr Out(ZELExpBigIntegerTS& z) { return Storage::Value(z); }

// The checks of ZELEXP_ASSERT on the limb operations and the values.

// Whether z has room for `limbs` limbs without growing.
bool HasRoom(const ZELExpBigIntegerTS& z, mp_size_t limbs) { return z.Get()->_mp_alloc >= limbs; }

// Whether the limbs [p, p + pn) and [q, q + qn) share no address.
bool Disjoint(const mp_limb_t* p, mp_size_t pn, const mp_limb_t* q, mp_size_t qn) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const auto b = reinterpret_cast<std::uintptr_t>(q);
    const auto bytes = static_cast<std::uintptr_t>(sizeof(mp_limb_t));
    return a + static_cast<std::uintptr_t>(pn) * bytes <= b || b + static_cast<std::uintptr_t>(qn) * bytes <= a;
}

// The normal form: an odd mantissa, or zero with exponent 0.
bool IsNormal(const ZELExpFloatRingExtensionTS& x) {
    mpz_srcptr m = x.mantissa.Get();
    return mpz_sgn(m) == 0 ? x.exponent == 0 : mpz_odd_p(m) != 0;
}

// An operand's magnitude as GMP's low-level functions take it: its limbs and
// their number (0 for zero), and its sign.
struct Magnitude {
    const mp_limb_t* limbs;
    mp_size_t size;
    bool negative;
};

Magnitude MagnitudeOf(const ZELExpBigIntegerTS& z, bool negate = false) {
    mpz_srcptr v = z.Get();
    const mp_size_t signedSize = v->_mp_size;
    return {v->_mp_d, signedSize < 0 ? -signedSize : signedSize, (signedSize < 0) != negate};
}

// The limbs of a result's mantissa, and setting its final size (negative for
// a negative value) once they are written; its top limb must be nonzero.
mp_limb_t* LimbsOf(ZELExpBigIntegerTS& z) { return Storage::Value(z)->_mp_d; }
void SetSize(ZELExpBigIntegerTS& z, mp_size_t signedSize) {
    const mp_size_t n = signedSize < 0 ? -signedSize : signedSize;
    ZELEXP_ASSERT(HasRoom(z, n));
    ZELEXP_ASSERT(n == 0 || LimbsOf(z)[n - 1] != 0);
    Storage::Value(z)->_mp_size = static_cast<int>(signedSize);
}

// |a| and |b| compared, for sizes without leading zero limbs.
int CompareMagnitudes(const mp_limb_t* a, mp_size_t an, const mp_limb_t* b, mp_size_t bn) {
    if (an != bn) return an < bn ? -1 : 1;
    return mpn_cmp(a, b, an);
}

// rp = a + b as signed numbers given by magnitude and sign, both nonzero;
// returns the result's signed size. rp has room for max(an, bn) + 1 limbs and
// is either distinct from both operands or the very start of one of them (GMP's
// low-level functions work in place then).
ZELEXP_ALWAYS_INLINE mp_size_t SignedSum(mp_limb_t* rp, Magnitude a, Magnitude b) {
    ZELEXP_ASSERT(a.size > 0 && b.size > 0);
    ZELEXP_ASSERT(rp == a.limbs || Disjoint(rp, std::max(a.size, b.size) + 1, a.limbs, a.size));
    ZELEXP_ASSERT(rp == b.limbs || Disjoint(rp, std::max(a.size, b.size) + 1, b.limbs, b.size));
    if (a.negative == b.negative) {
        if (a.size < b.size) std::swap(a, b);
        const mp_limb_t carry = mpn_add(rp, a.limbs, a.size, b.limbs, b.size);
        rp[a.size] = carry;
        const mp_size_t n = a.size + (carry != 0 ? 1 : 0);
        return a.negative ? -n : n;
    }
    const int c = CompareMagnitudes(a.limbs, a.size, b.limbs, b.size);
    if (c == 0) return 0;
    if (c < 0) std::swap(a, b);  // now |a| > |b|, and a's sign is the result's
    mpn_sub(rp, a.limbs, a.size, b.limbs, b.size);
    mp_size_t n = a.size;
    while (rp[n - 1] == 0) --n;  // n stays positive: |a| > |b|
    return a.negative ? -n : n;
}

// Normalise for an even nonzero mantissa: its trailing zeros move into the
// exponent, the mantissa is shifted in place (no allocation).
ZELEXP_OUT_OF_LINE void RemoveTrailingZeros(ZELExpFloatRingExtensionTS& r, Int64 exponent, const char* operation) {
    mpz_ptr m = Out(r.mantissa);
    const mp_bitcnt_t zeros = mpz_scan1(m, 0);
    r.exponent = CheckedExponent(exponent + static_cast<Int64>(zeros), operation);
    mpz_tdiv_q_2exp(m, m, zeros);
}

// Brings r to normal form, given that its value is mantissa * 2^exponent:
// odd mantissa, or zero with exponent 0.
inline void Normalise(ZELExpFloatRingExtensionTS& r, Int64 exponent, const char* operation) {
    mpz_srcptr m = Out(r.mantissa);
    if (mpz_sgn(m) == 0) {
        r.exponent = 0;
    } else if (mpz_odd_p(m)) {
        r.exponent = CheckedExponent(exponent, operation);
    } else {
        RemoveTrailingZeros(r, exponent, operation);
    }
}

// Bits start .. start+63 of |z| (zeros beyond its length).
std::uint64_t BitsFrom(mpz_srcptr z, std::uint64_t start) {
    std::uint64_t result = 0;
    auto index = static_cast<mp_size_t>(start / GMP_NUMB_BITS);
    auto offset = static_cast<unsigned>(start % GMP_NUMB_BITS);
    for (unsigned got = 0; got < 64; ++index) {
        const auto limb = static_cast<std::uint64_t>(mpz_getlimbn(z, index) >> offset);
        result |= limb << got;
        got += GMP_NUMB_BITS - offset;
        offset = 0;
    }
    return result;
}

int TrailingZeros(std::uint64_t x) {  // x != 0
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(x);
#else
    int n = 0;
    for (; (x & 1) == 0; x >>= 1) ++n;
    return n;
#endif
}

#if GMP_NUMB_BITS < 53
// z = value for |value| < 2^53, into reserved storage, with limbs too short
// for a double's significand.
void SetSmall(mpz_ptr z, Int64 value) {
    if constexpr (sizeof(long) >= sizeof(Int64)) {
        mpz_set_si(z, static_cast<long>(value));
    } else {
        mpz_set_d(z, static_cast<double>(value));  // exact below 2^53
    }
}
#endif

// r = x * y where both operands exceed kDirectProductLimbs limbs. r has room
// for the full product and does not alias x or y. The larger operand is
// multiplied by blocks of kDirectProductLimbs limbs of the smaller one, each
// partial product added in at its offset.
ZELEXP_OUT_OF_LINE void BlockedProduct(mpz_ptr r, mpz_srcptr x, mpz_srcptr y) {
    const bool negative = (mpz_sgn(x) < 0) != (mpz_sgn(y) < 0);
    mpz_srcptr u = x;
    mpz_srcptr v = y;
    if (mpz_size(u) < mpz_size(v)) std::swap(u, v);
    const auto un = static_cast<mp_size_t>(mpz_size(u));
    const auto vn = static_cast<mp_size_t>(mpz_size(v));
    const mp_size_t block = kDirectProductLimbs;
    ZELEXP_ASSERT(vn > block && r->_mp_alloc >= un + vn);
    ZELEXP_ASSERT(Disjoint(r->_mp_d, un + vn, u->_mp_d, un) && Disjoint(r->_mp_d, un + vn, v->_mp_d, vn));

    ZELExpBigIntegerTS scratch;
    Reserve(scratch, static_cast<std::uint64_t>(un + block));

    const mp_limb_t* up = mpz_limbs_read(u);
    const mp_limb_t* vp = mpz_limbs_read(v);
    mp_limb_t* rp = mpz_limbs_write(r, un + vn);
    mp_limb_t* tp = mpz_limbs_write(Out(scratch), un + block);

    mpn_mul(rp, up, un, vp, block);
    mpn_zero(rp + un + block, vn - block);
    for (mp_size_t j = block; j < vn; j += block) {
        const mp_size_t b = std::min(block, vn - j);
        mpn_mul(tp, up, un, vp + j, b);
        // No carry leaves the top limb: the whole product fits un + vn limbs.
        mpn_add(rp + j, rp + j, un + vn - j, tp, un + b);
    }
    mp_size_t n = un + vn;
    while (n > 0 && rp[n - 1] == 0) --n;
    mpz_limbs_finish(r, negative ? -n : n);
}

#if defined(__SIZEOF_INT128__) && GMP_NUMB_BITS == 64
#define ZELEXP_EXACT_ONE_LIMB_PATHS 1
__extension__ typedef unsigned __int128 UInt128;

// The result r = (negative ? -1 : 1) * magnitude * 2^exponent for a magnitude
// below 2^128, written in normal form: the trailing zeros move into the
// exponent (checked), the odd rest fills one or two limbs of the buffer.
ZELEXP_ALWAYS_INLINE void SetTwoLimbs(ZELExpFloatRingExtensionTS& r, UInt128 magnitude, bool negative, Int64 exponent,
                                      const char* operation) {
    if (magnitude == 0) return;  // r stays the zero it was built as
    const auto low = static_cast<std::uint64_t>(magnitude);
    const int zeros = low != 0 ? TrailingZeros(low) : 64 + TrailingZeros(static_cast<std::uint64_t>(magnitude >> 64));
    r.exponent = CheckedExponent(exponent + zeros, operation);
    magnitude >>= zeros;
    Reserve(r.mantissa, 2);  // within the buffer: no allocation
    mp_limb_t* rp = LimbsOf(r.mantissa);
    rp[0] = static_cast<mp_limb_t>(magnitude);
    rp[1] = static_cast<mp_limb_t>(magnitude >> 64);
    const mp_size_t n = rp[1] != 0 ? 2 : 1;
    SetSize(r.mantissa, negative ? -n : n);
}

// x +- y for one-limb mantissas whose exponents lie at most 62 apart: the
// operand with the higher exponent shifted left is below 2^126, so the exact
// sum or difference of magnitudes fits 128 bits; false for other operands,
// which take the general path. ym carries the sign y has in the result.
ZELEXP_ALWAYS_INLINE bool OneLimbSum(ZELExpFloatRingExtensionTS& r, const ZELExpFloatRingExtensionTS& x,
                                     const ZELExpFloatRingExtensionTS& y, const Magnitude& xm, const Magnitude& ym,
                                     const char* operation) {
    if (xm.size != 1 || ym.size != 1) return false;
    const Int64 apart = static_cast<Int64>(x.exponent) - y.exponent;
    if (apart > 62 || apart < -62) return false;
    const bool xHigh = apart >= 0;
    const Magnitude& high = xHigh ? xm : ym;
    const Magnitude& low = xHigh ? ym : xm;
    const UInt128 shifted = static_cast<UInt128>(high.limbs[0]) << (xHigh ? apart : -apart);
    const UInt128 other = low.limbs[0];
    UInt128 magnitude;
    bool negative;
    if (high.negative == low.negative) {
        magnitude = shifted + other;
        negative = high.negative;
    } else if (shifted >= other) {
        magnitude = shifted - other;
        negative = high.negative;
    } else {
        magnitude = other - shifted;
        negative = low.negative;
    }
    SetTwoLimbs(r, magnitude, negative, xHigh ? y.exponent : x.exponent, operation);
    return true;
}
#endif

// r = x + y or x - y, into r default-built by the caller (which returns it,
// so that the result is built in place).
void AddOrSubtract(ZELExpFloatRingExtensionTS& r, const ZELExpFloatRingExtensionTS& x,
                   const ZELExpFloatRingExtensionTS& y, bool subtract) {
    const char* operation = subtract ? "difference" : "sum";
    ZELEXP_ASSERT(IsNormal(x) && IsNormal(y));
    if (mpz_sgn(y.mantissa.Get()) == 0) {
        r = x;
        return;
    }
    if (mpz_sgn(x.mantissa.Get()) == 0) {
        r = y;
        if (subtract) mpz_neg(Out(r.mantissa), Out(r.mantissa));
        return;
    }
    const Magnitude xm = MagnitudeOf(x.mantissa);
    const Magnitude ym = MagnitudeOf(y.mantissa, subtract);
#ifdef ZELEXP_EXACT_ONE_LIMB_PATHS
    // The most common case, sums of products of doubles: in 128-bit integers.
    if (OneLimbSum(r, x, y, xm, ym, operation)) return;
#endif

    if (x.exponent == y.exponent) {
        // Both on the same scale: no shifted copy. Odd +- odd is even, so the
        // result is shifted back to normal form.
        Reserve(r.mantissa, static_cast<std::uint64_t>(std::max(xm.size, ym.size)) + 1);
        ZELEXP_ASSERT(HasRoom(r.mantissa, std::max(xm.size, ym.size) + 1));
        SetSize(r.mantissa, SignedSum(LimbsOf(r.mantissa), xm, ym));
        Normalise(r, x.exponent, operation);
        return;
    }

    // Align to the smaller exponent: the operand with the larger one is
    // shifted left into the result, then the other is added or subtracted in
    // place. Odd plus even is odd, so the result is already normal for
    // normalised operands; Normalise then only checks the parity.
    const bool xHigh = x.exponent > y.exponent;
    const Magnitude high = xHigh ? xm : ym;
    const Magnitude low = xHigh ? ym : xm;
    const auto shift = static_cast<std::uint64_t>(static_cast<Int64>(xHigh ? x.exponent : y.exponent) -
                                                  (xHigh ? y.exponent : x.exponent));
    const std::uint64_t zeroLimbs = shift / GMP_NUMB_BITS;
    const auto bitShift = static_cast<unsigned>(shift % GMP_NUMB_BITS);
    const std::uint64_t shiftedLimbs = static_cast<std::uint64_t>(high.size) + zeroLimbs + 1;
    Reserve(r.mantissa, std::max(shiftedLimbs, static_cast<std::uint64_t>(low.size)) + 1);
    mp_limb_t* rp = LimbsOf(r.mantissa);
    const auto q = static_cast<mp_size_t>(zeroLimbs);
    std::fill(rp, rp + q, mp_limb_t{0});
    mp_size_t shiftedSize = q + high.size;
    if (bitShift != 0) {
        const mp_limb_t out = mpn_lshift(rp + q, high.limbs, high.size, bitShift);
        rp[shiftedSize] = out;
        if (out != 0) ++shiftedSize;
    } else {
        std::copy(high.limbs, high.limbs + high.size, rp + q);
    }
    ZELEXP_ASSERT(HasRoom(r.mantissa, std::max(shiftedSize, low.size) + 1));
    SetSize(r.mantissa, SignedSum(rp, Magnitude{rp, shiftedSize, high.negative}, low));
    Normalise(r, xHigh ? y.exponent : x.exponent, operation);
}

}  // namespace

ZELExpFloatRingExtensionTS::ZELExpFloatRingExtensionTS() : mantissa(), exponent(0) {}

// The encoding gives v exactly as an integer significand below 2^53 times a
// power of two: with the stored exponent field E and fraction F, a normal
// double is (2^52 + F) * 2^(E - 1075) and a subnormal (E = 0) F * 2^-1074.
// This is what frexp and ldexp would produce, without their calls. The
// significand's trailing zeros then move into the exponent.
ZELExpFloatRingExtensionTS::ZELExpFloatRingExtensionTS(double v) : mantissa(), exponent(0) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const auto field = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    if (field == 0x7FF) {
        if (significand != 0) throw std::domain_error("cannot build an exact number from NaN");
        throw std::domain_error("cannot build an exact number from an infinity");
    }
    int e = static_cast<int>(kDoubleMinQuantum);  // subnormal or zero
    if (field != 0) {
        significand |= std::uint64_t{1} << 52;
        e = field + static_cast<int>(kDoubleMinQuantum) - 1;
    }
    if (significand == 0) return;  // +-0
    const int zeros = TrailingZeros(significand);
    const auto odd = static_cast<Int64>(significand >> zeros);
    Reserve(mantissa, (kDoubleDigits + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS);  // the buffer holds it
#if GMP_NUMB_BITS >= 53
    LimbsOf(mantissa)[0] = static_cast<mp_limb_t>(odd);
    SetSize(mantissa, (bits >> 63) != 0 ? -1 : 1);
#else
    SetSmall(Out(mantissa), (bits >> 63) != 0 ? -odd : odd);
#endif
    exponent = e + zeros;
    ZELEXP_ASSERT(IsNormal(*this));
}

ZELExpFloatRingExtensionTS::ZELExpFloatRingExtensionTS(const ZELExpFloatRingExtensionTS& other)
    : mantissa(other.mantissa), exponent(other.exponent) {}

ZELExpFloatRingExtensionTS::ZELExpFloatRingExtensionTS(ZELExpFloatRingExtensionTS&& other) noexcept
    : mantissa(std::move(other.mantissa)), exponent(other.exponent) {
    other.exponent = 0;
}

ZELExpFloatRingExtensionTS& ZELExpFloatRingExtensionTS::operator=(const ZELExpFloatRingExtensionTS& other) {
    mantissa = other.mantissa;  // may throw, and then changes nothing
    exponent = other.exponent;
    return *this;
}

ZELExpFloatRingExtensionTS& ZELExpFloatRingExtensionTS::operator=(ZELExpFloatRingExtensionTS&& other) noexcept {
    if (this == &other) return *this;
    mantissa = std::move(other.mantissa);
    exponent = other.exponent;
    other.exponent = 0;
    return *this;
}

ZELExpFloatRingExtensionTS::~ZELExpFloatRingExtensionTS() = default;

ZELExpSign_t ZELExpFloatRingExtensionTS::Sign() const {
    const int s = mpz_sgn(mantissa.Get());
    return s > 0 ? ZELExpSignPositive : (s < 0 ? ZELExpSignNegative : ZELExpSignZero);
}

// Rounds with integer operations on the mantissa: the value lies in
// [2^lead, 2^(lead+1)); a double keeps its bits down to weight 2^quantum, with
// quantum = max(lead - 52, -1074), so subnormals keep fewer bits. The kept bits
// are read directly from the limbs, the first dropped bit decides together
// with the bits below it (sticky) and the parity of the kept ones, and the
// result kept * 2^quantum (kept <= 2^53) is exact in ldexp, or overflows to
// infinity exactly when the rounded value reaches 2^1024. ldexp rounds a
// subnormal result with a multiplication, which flush-to-zero would spoil:
// it runs in the default floating-point environment, whatever the caller's.
namespace {

double NearestDoubleInDefault(const ZELExpFloatRingExtensionTS& x) {
    mpz_srcptr m = x.mantissa.Get();
    const int sign = mpz_sgn(m);
    if (sign == 0) return 0.0;
    const auto bits = static_cast<Int64>(mpz_sizeinbase(m, 2));
    const Int64 lead = static_cast<Int64>(x.exponent) + bits - 1;
    double magnitude;
    if (lead > kDoubleMaxLead) {
        magnitude = HUGE_VAL;
    } else {
        const Int64 quantum = std::max(lead - (kDoubleDigits - 1), kDoubleMinQuantum);
        const Int64 dropped = quantum - x.exponent;
        std::uint64_t kept;
        int scale;
        if (dropped <= 0) {
            kept = BitsFrom(m, 0);  // at most 53 bits: exact
            scale = x.exponent;
        } else {
            kept = BitsFrom(m, static_cast<std::uint64_t>(dropped));
            const auto halfIndex = static_cast<std::uint64_t>(dropped - 1);
            const bool half = (BitsFrom(m, halfIndex) & 1) != 0;
            if (half) {
                const bool sticky = static_cast<std::uint64_t>(mpz_scan1(m, 0)) < halfIndex;
                if (sticky || (kept & 1) != 0) ++kept;
            }
            scale = static_cast<int>(quantum);
        }
        magnitude = std::ldexp(static_cast<double>(kept), scale);
    }
    return sign < 0 ? -magnitude : magnitude;
}

}  // namespace

double ZELExpFloatRingExtensionTS::NearestDouble() const {
    return ZELExpInDefaultFloatEnvironment<&NearestDoubleInDefault>(*this);
}

ZELExpFloatRingExtensionTS operator+(const ZELExpFloatRingExtensionTS& x, const ZELExpFloatRingExtensionTS& y) {
    ZELExpFloatRingExtensionTS r;
    AddOrSubtract(r, x, y, false);
    ZELEXP_ASSERT(IsNormal(r));
    return r;
}

ZELExpFloatRingExtensionTS operator-(const ZELExpFloatRingExtensionTS& x, const ZELExpFloatRingExtensionTS& y) {
    ZELExpFloatRingExtensionTS r;
    AddOrSubtract(r, x, y, true);
    ZELEXP_ASSERT(IsNormal(r));
    return r;
}

// Odd times odd is odd: the product of normal forms is normal.
ZELExpFloatRingExtensionTS operator*(const ZELExpFloatRingExtensionTS& x, const ZELExpFloatRingExtensionTS& y) {
    ZELExpFloatRingExtensionTS r;  // the only object returned: built in place
    ZELEXP_ASSERT(IsNormal(x) && IsNormal(y));
    Magnitude u = MagnitudeOf(x.mantissa);
    Magnitude v = MagnitudeOf(y.mantissa);
    if (u.size == 0 || v.size == 0) return r;
    const Int64 exponent = static_cast<Int64>(x.exponent) + y.exponent;
    // Normal operands give an odd product: its exponent is checked before
    // anything is allocated, and it needs no normalising.
    const bool odd = (u.limbs[0] & v.limbs[0] & 1) != 0;
    if (odd) r.exponent = CheckedExponent(exponent, "product");
    const bool negative = u.negative != v.negative;
    if (u.size == 1 && v.size == 1) {  // the most common case: products of doubles
        Reserve(r.mantissa, 2);  // within the buffer: no allocation
        mp_limb_t* rp = LimbsOf(r.mantissa);
#ifdef ZELEXP_EXACT_ONE_LIMB_PATHS
        const UInt128 product = static_cast<UInt128>(u.limbs[0]) * v.limbs[0];
        rp[0] = static_cast<mp_limb_t>(product);
        rp[1] = static_cast<mp_limb_t>(product >> 64);
#else
        rp[1] = mpn_mul_1(rp, u.limbs, 1, v.limbs[0]);
#endif
        const mp_size_t n = rp[1] == 0 ? 1 : 2;
        SetSize(r.mantissa, negative ? -n : n);
        if (!odd) Normalise(r, exponent, "product");
        ZELEXP_ASSERT(IsNormal(r));
        return r;
    }
    if (u.size < v.size) std::swap(u, v);
    const mp_size_t n = u.size + v.size;
    Reserve(r.mantissa, static_cast<std::uint64_t>(n));
    if (v.size <= kDirectProductLimbs) {
        mp_limb_t* rp = LimbsOf(r.mantissa);
        ZELEXP_ASSERT(HasRoom(r.mantissa, n) && u.size >= v.size);
        ZELEXP_ASSERT(Disjoint(rp, n, u.limbs, u.size) && Disjoint(rp, n, v.limbs, v.size));
        if (v.size == 1) {
            rp[u.size] = mpn_mul_1(rp, u.limbs, u.size, v.limbs[0]);
        } else if (u.limbs == v.limbs) {
            mpn_sqr(rp, u.limbs, u.size);
        } else {
            mpn_mul(rp, u.limbs, u.size, v.limbs, v.size);
        }
        const mp_size_t used = rp[n - 1] == 0 ? n - 1 : n;
        SetSize(r.mantissa, negative ? -used : used);
    } else {
        BlockedProduct(Out(r.mantissa), x.mantissa.Get(), y.mantissa.Get());
    }
    if (!odd) Normalise(r, exponent, "product");
    ZELEXP_ASSERT(IsNormal(r));
    return r;
}
