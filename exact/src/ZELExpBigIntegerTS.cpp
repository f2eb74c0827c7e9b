#include "ZELExpBigIntegerTS.h"

#include <climits>
#include <stdexcept>

// Allocation behaviour, which the exact number type builds on:
//  - mpz_init allocates nothing since GMP 6.2 (it points the integer at a
//    shared read-only limb, with zero allocated limbs), so a default-built or
//    moved-from integer owns no storage and mpz_clear frees nothing.
//  - Copying zero does not allocate either; any other copy is one allocation
//    of exactly the limbs the value needs.
//  - Copy assignment reuses the target's storage when it is large enough and
//    otherwise builds the copy first and swaps it in, so a failed allocation
//    leaves the target unchanged.

static_assert(__GNU_MP_VERSION > 6 || (__GNU_MP_VERSION == 6 && __GNU_MP_VERSION_MINOR >= 2),
              "the move operations rely on mpz_init not allocating (GMP 6.2 or later)");

namespace {

// GMP has no accessor for the number of limbs an integer has allocated; the
// field is part of the integer's structure in gmp.h.
mp_size_t AllocatedLimbs(mpz_srcptr z) { return z->_mp_alloc; }

}  // namespace

ZELExpBigIntegerTS::ZELExpBigIntegerTS() { mpz_init(value_); }

ZELExpBigIntegerTS::ZELExpBigIntegerTS(const ZELExpBigIntegerTS& other) {
    if (mpz_sgn(other.value_) == 0) {
        mpz_init(value_);
    } else {
        mpz_init_set(value_, other.value_);
    }
}

ZELExpBigIntegerTS::ZELExpBigIntegerTS(ZELExpBigIntegerTS&& other) noexcept {
    value_[0] = other.value_[0];
    mpz_init(other.value_);
}

ZELExpBigIntegerTS& ZELExpBigIntegerTS::operator=(const ZELExpBigIntegerTS& other) {
    if (this == &other) return *this;
    if (AllocatedLimbs(value_) >= static_cast<mp_size_t>(mpz_size(other.value_))) {
        mpz_set(value_, other.value_);  // fits: no allocation
    } else {
        ZELExpBigIntegerTS copy(other);
        mpz_swap(value_, copy.value_);
    }
    return *this;
}

ZELExpBigIntegerTS& ZELExpBigIntegerTS::operator=(ZELExpBigIntegerTS&& other) noexcept {
    if (this == &other) return *this;
    mpz_clear(value_);
    value_[0] = other.value_[0];
    mpz_init(other.value_);
    return *this;
}

ZELExpBigIntegerTS::~ZELExpBigIntegerTS() { mpz_clear(value_); }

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
