#include "ZELExpBigIntegerTS.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

// Storage
// -------
// The GMP integer value_ is in one of two states:
//  - in the buffer: its limb pointer is buffer_ and its allocated size
//    kBufferLimbs. GMP treats the buffer as allocated storage, so no GMP call
//    may ever need to grow or free it: the exact library reserves its room
//    before every call that writes (ZELExpBigIntegerStorage::Reserve), and the
//    public writable Get() moves the value out of the buffer first.
//  - GMP-managed: heap storage of GMP's allocation functions, or none at all
//    (mpz_init's shared read-only limb, with zero allocated limbs; GMP 6.2 and
//    later). mpz_clear releases it.
// Which one is recorded by the limb pointer alone. A default-built or
// moved-from integer is in the buffer, and so is a copy that fits it; an
// integer enters GMP-managed storage when it needs more than kBufferLimbs
// limbs, or through the writable Get(). Every limb of the buffer is always
// initialised (zero from the start), so a move copies the whole buffer.
//
// Allocation behaviour, which the exact number type builds on:
//  - Building, moving and move-assigning never allocate; a move of a value in
//    the buffer copies its limbs, and the moved-from integer is zero in its
//    own buffer.
//  - A copy of a value of at most kBufferLimbs limbs allocates nothing; a
//    longer copy is one allocation of exactly the limbs the value needs.
//  - Copy assignment reuses the target's storage (the buffer or its own heap
//    block) when it is large enough and otherwise builds the copy first and
//    moves it in, so a failed allocation leaves the target unchanged.
//  - Growing (Reserve) is one allocation, the old heap block being freed
//    after the value has been copied; a failure leaves the integer unchanged.

static_assert(__GNU_MP_VERSION > 6 || (__GNU_MP_VERSION == 6 && __GNU_MP_VERSION_MINOR >= 2),
              "the storage-free states rely on mpz_init not allocating (GMP 6.2 or later)");
static_assert(GMP_NAIL_BITS == 0, "limbs are copied as whole words");

namespace {

mp_size_t UsedLimbs(mpz_srcptr z) { return static_cast<mp_size_t>(mpz_size(z)); }

// The limbs of a value of n limbs, copied into storage of at least n limbs.
void CopyLimbs(mp_limb_t* to, const mp_limb_t* from, mp_size_t n) {
    std::copy(from, from + n, to);
}

}  // namespace

void ZELExpBigIntegerTS::TakeFrom(ZELExpBigIntegerTS& other) noexcept {
    if (other.InBuffer()) {
        std::memcpy(buffer_, other.buffer_, sizeof buffer_);  // fixed size: no call
        value_->_mp_alloc = kBufferLimbs;
        value_->_mp_size = other.value_->_mp_size;
        value_->_mp_d = buffer_;
        other.value_->_mp_size = 0;
    } else {
        value_[0] = other.value_[0];
        other.value_->_mp_alloc = kBufferLimbs;
        other.value_->_mp_size = 0;
        other.value_->_mp_d = other.buffer_;
    }
}

ZELExpBigIntegerTS::ZELExpBigIntegerTS(const ZELExpBigIntegerTS& other) {
    const mp_size_t n = UsedLimbs(other.value_);
    if (n <= kBufferLimbs) {
        CopyLimbs(buffer_, other.value_->_mp_d, n);
        value_->_mp_alloc = kBufferLimbs;
        value_->_mp_size = other.value_->_mp_size;
        value_->_mp_d = buffer_;
    } else {
        mpz_init_set(value_, other.value_);  // exactly n limbs
    }
}

ZELExpBigIntegerTS::ZELExpBigIntegerTS(ZELExpBigIntegerTS&& other) noexcept { TakeFrom(other); }

ZELExpBigIntegerTS& ZELExpBigIntegerTS::operator=(const ZELExpBigIntegerTS& other) {
    if (this == &other) return *this;
    if (value_->_mp_alloc >= UsedLimbs(other.value_)) {
        mpz_set(value_, other.value_);  // fits: no allocation
    } else {
        ZELExpBigIntegerTS copy(other);
        if (!InBuffer()) Release();
        TakeFrom(copy);
    }
    return *this;
}

ZELExpBigIntegerTS& ZELExpBigIntegerTS::operator=(ZELExpBigIntegerTS&& other) noexcept {
    if (this == &other) return *this;
    if (!InBuffer()) Release();
    TakeFrom(other);
    return *this;
}

void ZELExpBigIntegerTS::Release() noexcept { mpz_clear(value_); }

void ZELExpBigIntegerTS::LeaveBuffer() {
    if (value_->_mp_size == 0) {
        mpz_init(value_);  // no storage, no allocation
        return;
    }
    mpz_t heap;
    mpz_init_set(heap, value_);  // may throw: the value stays in the buffer
    value_[0] = heap[0];
}

// GMP aborts on integers of INT_MAX limbs or more and cannot count their bits
// beyond its bit-count type; such sizes are reported as an overflow instead.
void ZELExpBigIntegerTS::Grow(std::uint64_t limbs) {
    constexpr std::uint64_t kMaxLimbs =
        std::min<std::uint64_t>(INT_MAX, std::numeric_limits<mp_bitcnt_t>::max() / GMP_NUMB_BITS);
    if (limbs > kMaxLimbs) {
        throw std::overflow_error("exact number: the mantissa exceeds the size of a GMP integer");
    }
    mpz_t grown;
    mpz_init2(grown, static_cast<mp_bitcnt_t>(limbs * GMP_NUMB_BITS));  // exactly `limbs` limbs
    mpz_set(grown, value_);  // fits: no allocation
    if (!InBuffer()) Release();
    value_[0] = grown[0];
}

// mpz_get_d_2exp returns d with 0.5 <= |d| < 1 and the sign of the integer,
// truncating toward zero to the 53 bits of a double, and the exponent with
// d * 2^exp equal to the truncated value; for zero it returns 0.0 and 0. It
// allocates nothing. The exponent is the integer's bit length, which fits an
// int for any integer below 2^31 bits (256 MiB).
void ZELExpBigIntegerTS::ConvertToDouble(double& m, int& e) const {
    long exponent = 0;
    const double d = mpz_get_d_2exp(&exponent, value_);
    if (exponent > INT_MAX) {
        throw std::overflow_error("big integer too long: its bit length does not fit an int");
    }
    m = d;
    e = static_cast<int>(exponent);
}

ZELExpSign_t ZELExpBigIntegerTS::Sign() const {
    const int s = mpz_sgn(value_);
    return s > 0 ? ZELExpSignPositive : (s < 0 ? ZELExpSignNegative : ZELExpSignZero);
}
