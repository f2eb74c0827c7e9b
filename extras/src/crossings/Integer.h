#ifndef ZELEXP_CROSSINGS_INTEGER_H
#define ZELEXP_CROSSINGS_INTEGER_H

// A GMP integer with value semantics, so that the construction of crossing
// records reads like its formulas. Only the crossings' own sources use it; it
// is neither installed nor exported.
//
// mpz_init allocates nothing (GMP 6.2 and later); a value grows on the heap
// through GMP's allocation functions, so a failed allocation is whatever
// those do (abort by default, or an exception they throw).

#include <gmp.h>

#include <cstdint>

#include <ZELExpCrossings.h>

namespace ZELExpCascade {
namespace crossings {

class Integer {
public:
    Integer() { mpz_init(value_); }
    Integer(long v) { mpz_init_set_si(value_, v); }  // NOLINT: implicit, for small constants
    Integer(const Integer& other) { mpz_init_set(value_, other.value_); }
    Integer(Integer&& other) noexcept {
        mpz_init(value_);
        mpz_swap(value_, other.value_);
    }
    Integer& operator=(const Integer& other) {
        mpz_set(value_, other.value_);
        return *this;
    }
    Integer& operator=(Integer&& other) noexcept {
        mpz_swap(value_, other.value_);
        return *this;
    }
    ~Integer() { mpz_clear(value_); }

    mpz_ptr get() { return value_; }
    mpz_srcptr get() const { return value_; }

    int Sign() const { return mpz_sgn(value_); }
    bool IsZero() const { return Sign() == 0; }
    // The number of significant bits of |value| (0 for zero).
    std::size_t Bits() const { return IsZero() ? 0 : mpz_sizeinbase(value_, 2); }
    // The number of trailing zero bits (0 for zero).
    std::size_t TrailingZeros() const { return IsZero() ? 0 : mpz_scan1(value_, 0); }

private:
    mpz_t value_;
};

inline Integer operator+(const Integer& x, const Integer& y) {
    Integer r;
    mpz_add(r.get(), x.get(), y.get());
    return r;
}
inline Integer operator-(const Integer& x, const Integer& y) {
    Integer r;
    mpz_sub(r.get(), x.get(), y.get());
    return r;
}
inline Integer operator-(const Integer& x) {
    Integer r;
    mpz_neg(r.get(), x.get());
    return r;
}
inline Integer operator*(const Integer& x, const Integer& y) {
    Integer r;
    mpz_mul(r.get(), x.get(), y.get());
    return r;
}
inline int Compare(const Integer& x, const Integer& y) {
    const int c = mpz_cmp(x.get(), y.get());
    return (c > 0) - (c < 0);
}
inline bool operator==(const Integer& x, const Integer& y) { return Compare(x, y) == 0; }
// x * 2^n for n >= 0.
inline Integer ShiftLeft(const Integer& x, std::size_t n) {
    Integer r;
    mpz_mul_2exp(r.get(), x.get(), n);
    return r;
}
// x / 2^n for n >= 0, where 2^n divides x.
inline Integer ExactShiftRight(const Integer& x, std::size_t n) {
    Integer r;
    mpz_tdiv_q_2exp(r.get(), x.get(), n);
    return r;
}

// The integers that one construction computes in. An Integer keeps its
// storage when it is assigned again, so the temporaries of every
// coordinate of a crossing reuse a few allocations instead of making their
// own.
struct Scratch {
    Integer A, B, C, D;
    Integer root, rest, denominator, closed, open;
    Integer quotient, remainder;
};

// A read-only view of |x|, without a copy: GMP's mpz_roinit_n on x's limbs.
class Magnitude {
public:
    explicit Magnitude(const Integer& x)
        : view_(mpz_roinit_n(storage_, mpz_limbs_read(x.get()), static_cast<mp_size_t>(mpz_size(x.get())))) {}
    Magnitude(const Magnitude&) = delete;  // the view points into this object
    Magnitude& operator=(const Magnitude&) = delete;
    mpz_srcptr get() const { return view_; }

private:
    mpz_t storage_;
    mpz_srcptr view_;
};

// A finite double as integer * 2^exponent, exactly; zero as 0 * 2^0.
struct ScaledInteger {
    Integer value;
    long exponent;
};
ScaledInteger FromDouble(double x);

// The integer's limbs as the public record holds them, and back.
ExactInteger ToExact(const Integer& x);
Integer FromExact(const ExactInteger& x);

}  // namespace crossings
}  // namespace ZELExpCascade

#endif
