#ifndef ZELEXP_BIG_INTEGER_TS_H
#define ZELEXP_BIG_INTEGER_TS_H

// ZELExpBigIntegerTS: an integer of arbitrary size, a thin owner of a GMP
// integer. Its storage is allocated and released inside the exact library.
//
// Integers of up to kBufferLimbs limbs (384 bits with 64-bit limbs: products
// and determinants of doubles) live in a buffer inside the object and need no
// allocation; longer ones live in storage allocated through GMP's allocation
// functions.

#include <gmp.h>

#include <cstdint>

#include "ZELExpExactExport.h"
#include "ZELExpSign.h"

class ZELEXP_EXACT_API ZELExpBigIntegerTS {
public:
    ZELExpBigIntegerTS() : value_{{kBufferLimbs, 0, buffer_}} {}  // zero, in the buffer; allocates nothing
    ZELExpBigIntegerTS(const ZELExpBigIntegerTS& other);
    ZELExpBigIntegerTS(ZELExpBigIntegerTS&& other) noexcept;  // leaves other zero
    ZELExpBigIntegerTS& operator=(const ZELExpBigIntegerTS& other);
    ZELExpBigIntegerTS& operator=(ZELExpBigIntegerTS&& other) noexcept;
    ~ZELExpBigIntegerTS() {
        if (!InBuffer()) Release();
    }

    // m * 2^e approximates the integer: m is 0 for zero, otherwise
    // 0.5 <= |m| < 1 carries the integer's sign and its leading 53 bits
    // (truncated toward zero), so the relative error is below 2^-53.
    void ConvertToDouble(double& m, int& e) const;

    ZELExpSign_t Sign() const;

    // The GMP integer itself, for tests and other code that reads or writes it
    // with GMP's functions. Reading allocates nothing. The writable integer is
    // one that any GMP function may grow, so a value held in the buffer is
    // first moved to GMP-managed storage (one allocation, none for zero;
    // std::bad_alloc from a failing allocation leaves the value in place). A
    // non-const integer gives the writable one even to code that only reads,
    // so read through a const reference to keep a value in its buffer. The
    // writable pointer stays valid until the integer is next assigned to or
    // moved from, which may bring it back into the buffer: ask again after.
    mpz_srcptr Get() const { return value_; }
    mpz_ptr Get() {
        if (value_->_mp_d == buffer_) LeaveBuffer();
        return value_;
    }

private:
    // The exact library's own access (exact/src/ZELExpBigIntegerStorage.h):
    // the integer in place, and room reserved before GMP computes into it.
    friend struct ZELExpBigIntegerStorage;

    static constexpr int kBufferLimbs = 6;

    bool InBuffer() const { return value_->_mp_d == buffer_; }
    void LeaveBuffer();
    void Release() noexcept;  // frees GMP-managed storage
    void Grow(std::uint64_t limbs);  // room for more limbs than allocated
    void TakeFrom(ZELExpBigIntegerTS& other) noexcept;  // when *this owns nothing

    mpz_t value_;
    mp_limb_t buffer_[kBufferLimbs] = {};  // every limb always initialised, so it copies whole
};

#endif
