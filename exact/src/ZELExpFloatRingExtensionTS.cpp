#include "ZELExpFloatRingExtensionTS.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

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
//  - Every integer is owned by a ZELExpBigIntegerTS, whose destructor clears
//    it, including scratch space.
//  - A result starts as a default-built (storage-free) number. Before any GMP
//    call computes into it, Reserve() gives its mantissa all the limbs the
//    computation can need, in one allocation made at that well-defined point.
//    If that allocation throws, the result is still an empty, valid object and
//    unwinding destroys it; if a later check throws (an exponent out of
//    range), its destructor releases the storage.
//  - With that room reserved, and with the result distinct from the operands
//    (it may be updated in place), mpz_add, mpz_sub, mpz_mul_2exp,
//    mpz_tdiv_q_2exp, mpz_set_si and mpz_limbs_write allocate nothing.
//    mpz_mul allocates nothing either as long as GMP can take its
//    multiplication scratch space from the stack, which holds when the
//    smaller operand has at most kDirectProductLimbs limbs (GMP 6.2 on x86-64
//    was measured to switch to heap scratch from about 1500 limbs up). Larger
//    products are computed block by block with mpn_mul on pieces of that
//    size, into a scratch integer reserved beforehand.
//  - Reading a value (Sign, NearestDouble) allocates nothing.
//  The tests check all of this by counting and failing the allocations of
//  every operation.
//
// Consequences: a nonzero sum, difference or product costs exactly one
// allocation (two for a product whose operands both exceed
// kDirectProductLimbs limbs), a conversion from a nonzero double one, a copy
// of a nonzero number one, and zero never allocates. Copy assignment reuses
// the target's storage when it is large enough and keeps the target unchanged
// when the allocation fails.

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

mp_size_t Limbs(const ZELExpBigIntegerTS& z) { return static_cast<mp_size_t>(mpz_size(z.Get())); }

// Gives a storage-free integer room for `limbs` limbs: the one allocation of a
// result. GMP aborts on integers of INT_MAX limbs or more; report those as an
// overflow instead.
void Reserve(ZELExpBigIntegerTS& z, std::uint64_t limbs) {
    constexpr std::uint64_t kMaxLimbs =
        std::min<std::uint64_t>(INT_MAX, std::numeric_limits<mp_bitcnt_t>::max() / GMP_NUMB_BITS);
    if (limbs > kMaxLimbs) {
        throw std::overflow_error("exact number: the mantissa exceeds the size of a GMP integer");
    }
    mpz_realloc2(z.Get(), static_cast<mp_bitcnt_t>(limbs * GMP_NUMB_BITS));
}

// Brings r to normal form, given that its value is mantissa * 2^exponent:
// odd mantissa, or zero with exponent 0. Shifts in place (no allocation).
void Normalise(ZELExpFloatRingExtensionTS& r, Int64 exponent, const char* operation) {
    mpz_ptr m = r.mantissa.Get();
    if (mpz_sgn(m) == 0) {
        r.exponent = 0;
        return;
    }
    if (mpz_odd_p(m)) {
        r.exponent = CheckedExponent(exponent, operation);
        return;
    }
    const mp_bitcnt_t zeros = mpz_scan1(m, 0);
    r.exponent = CheckedExponent(exponent + static_cast<Int64>(zeros), operation);
    mpz_tdiv_q_2exp(m, m, zeros);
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

// z = value for |value| < 2^53, into reserved storage.
void SetSmall(mpz_ptr z, Int64 value) {
    if constexpr (sizeof(long) >= sizeof(Int64)) {
        mpz_set_si(z, static_cast<long>(value));
    } else {
        mpz_set_d(z, static_cast<double>(value));  // exact below 2^53
    }
}

// r = x * y where both operands exceed kDirectProductLimbs limbs. r has room
// for the full product and does not alias x or y. The larger operand is
// multiplied by blocks of kDirectProductLimbs limbs of the smaller one, each
// partial product added in at its offset.
void BlockedProduct(mpz_ptr r, mpz_srcptr x, mpz_srcptr y) {
    const bool negative = (mpz_sgn(x) < 0) != (mpz_sgn(y) < 0);
    mpz_srcptr u = x;
    mpz_srcptr v = y;
    if (mpz_size(u) < mpz_size(v)) std::swap(u, v);
    const auto un = static_cast<mp_size_t>(mpz_size(u));
    const auto vn = static_cast<mp_size_t>(mpz_size(v));
    const mp_size_t block = kDirectProductLimbs;

    ZELExpBigIntegerTS scratch;
    Reserve(scratch, static_cast<std::uint64_t>(un + block));

    const mp_limb_t* up = mpz_limbs_read(u);
    const mp_limb_t* vp = mpz_limbs_read(v);
    mp_limb_t* rp = mpz_limbs_write(r, un + vn);
    mp_limb_t* tp = mpz_limbs_write(scratch.Get(), un + block);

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

ZELExpFloatRingExtensionTS AddOrSubtract(const ZELExpFloatRingExtensionTS& x,
                                         const ZELExpFloatRingExtensionTS& y, bool subtract) {
    const char* operation = subtract ? "difference" : "sum";
    if (mpz_sgn(y.mantissa.Get()) == 0) return x;
    if (mpz_sgn(x.mantissa.Get()) == 0) {
        ZELExpFloatRingExtensionTS r(y);
        if (subtract) mpz_neg(r.mantissa.Get(), r.mantissa.Get());
        return r;
    }

    ZELExpFloatRingExtensionTS r;
    mpz_ptr rm = r.mantissa.Get();
    mpz_srcptr xm = x.mantissa.Get();
    mpz_srcptr ym = y.mantissa.Get();

    if (x.exponent == y.exponent) {
        // Both on the same scale: no shifted copy. Odd +- odd is even, so the
        // result is shifted back to normal form.
        Reserve(r.mantissa, static_cast<std::uint64_t>(std::max(Limbs(x.mantissa), Limbs(y.mantissa))) + 1);
        if (subtract) {
            mpz_sub(rm, xm, ym);
        } else {
            mpz_add(rm, xm, ym);
        }
        Normalise(r, x.exponent, operation);
        return r;
    }

    // Align to the smaller exponent: the operand with the larger one is
    // shifted left into the result, then the other is added or subtracted in
    // place. Odd plus even is odd, so the result is already normal for
    // normalised operands; Normalise then only checks the parity.
    const bool xHigh = x.exponent > y.exponent;
    const ZELExpFloatRingExtensionTS& high = xHigh ? x : y;
    const ZELExpFloatRingExtensionTS& low = xHigh ? y : x;
    const auto shift = static_cast<std::uint64_t>(static_cast<Int64>(high.exponent) - low.exponent);
    const std::uint64_t shiftedLimbs =
        static_cast<std::uint64_t>(Limbs(high.mantissa)) + shift / GMP_NUMB_BITS + 1;
    Reserve(r.mantissa, std::max(shiftedLimbs, static_cast<std::uint64_t>(Limbs(low.mantissa))) + 1);
    mpz_mul_2exp(rm, high.mantissa.Get(), static_cast<mp_bitcnt_t>(shift));
    if (xHigh) {
        if (subtract) {
            mpz_sub(rm, rm, ym);
        } else {
            mpz_add(rm, rm, ym);
        }
    } else {
        if (subtract) {
            mpz_sub(rm, xm, rm);
        } else {
            mpz_add(rm, xm, rm);
        }
    }
    Normalise(r, low.exponent, operation);
    return r;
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
    Reserve(mantissa, (kDoubleDigits + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS);
    SetSmall(mantissa.Get(), (bits >> 63) != 0 ? -odd : odd);
    exponent = e + zeros;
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
// infinity exactly when the rounded value reaches 2^1024.
double ZELExpFloatRingExtensionTS::NearestDouble() const {
    mpz_srcptr m = mantissa.Get();
    const int sign = mpz_sgn(m);
    if (sign == 0) return 0.0;
    const auto bits = static_cast<Int64>(mpz_sizeinbase(m, 2));
    const Int64 lead = static_cast<Int64>(exponent) + bits - 1;
    double magnitude;
    if (lead > kDoubleMaxLead) {
        magnitude = HUGE_VAL;
    } else {
        const Int64 quantum = std::max(lead - (kDoubleDigits - 1), kDoubleMinQuantum);
        const Int64 dropped = quantum - exponent;
        std::uint64_t kept;
        int scale;
        if (dropped <= 0) {
            kept = BitsFrom(m, 0);  // at most 53 bits: exact
            scale = exponent;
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

ZELExpFloatRingExtensionTS operator+(const ZELExpFloatRingExtensionTS& x, const ZELExpFloatRingExtensionTS& y) {
    return AddOrSubtract(x, y, false);
}

ZELExpFloatRingExtensionTS operator-(const ZELExpFloatRingExtensionTS& x, const ZELExpFloatRingExtensionTS& y) {
    return AddOrSubtract(x, y, true);
}

// Odd times odd is odd: the product of normal forms is normal.
ZELExpFloatRingExtensionTS operator*(const ZELExpFloatRingExtensionTS& x, const ZELExpFloatRingExtensionTS& y) {
    if (mpz_sgn(x.mantissa.Get()) == 0 || mpz_sgn(y.mantissa.Get()) == 0) return ZELExpFloatRingExtensionTS();
    const Int64 exponent = static_cast<Int64>(x.exponent) + y.exponent;
    // Normal operands give an odd product: check its exponent before allocating.
    if (mpz_odd_p(x.mantissa.Get()) && mpz_odd_p(y.mantissa.Get())) CheckedExponent(exponent, "product");
    ZELExpFloatRingExtensionTS r;
    const mp_size_t xn = Limbs(x.mantissa);
    const mp_size_t yn = Limbs(y.mantissa);
    Reserve(r.mantissa, static_cast<std::uint64_t>(xn) + static_cast<std::uint64_t>(yn));
    if (std::min(xn, yn) <= kDirectProductLimbs) {
        mpz_mul(r.mantissa.Get(), x.mantissa.Get(), y.mantissa.Get());
    } else {
        BlockedProduct(r.mantissa.Get(), x.mantissa.Get(), y.mantissa.Get());
    }
    Normalise(r, exponent, "product");
    return r;
}
