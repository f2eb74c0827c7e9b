#ifndef ZELEXP_TEST_GMP_RATIONAL_H
#define ZELEXP_TEST_GMP_RATIONAL_H

// An exact rational number on GMP's mpq_t, the tests' independent reference
// for the values that the arithmetic kinds approximate or hold.

#include <gmp.h>

#include <cstdint>

#include "ZELExpFloatRingExtensionTS.h"

class Rational {
public:
    Rational() { mpq_init(value_); }
    explicit Rational(double d) {
        mpq_init(value_);
        mpq_set_d(value_, d);  // exact for every finite double
    }
    // The value mantissa * 2^exponent of an exact number.
    explicit Rational(const ZELExpFloatRingExtensionTS& x) {
        mpq_init(value_);
        mpq_set_z(value_, x.mantissa.Get());
        if (x.exponent >= 0)
            mpq_mul_2exp(value_, value_, static_cast<mp_bitcnt_t>(x.exponent));
        else
            mpq_div_2exp(value_, value_, static_cast<mp_bitcnt_t>(-static_cast<std::int64_t>(x.exponent)));
    }
    Rational(const Rational& other) {
        mpq_init(value_);
        mpq_set(value_, other.value_);
    }
    Rational& operator=(const Rational& other) {
        mpq_set(value_, other.value_);
        return *this;
    }
    ~Rational() { mpq_clear(value_); }

    friend Rational operator+(const Rational& x, const Rational& y) {
        Rational r;
        mpq_add(r.value_, x.value_, y.value_);
        return r;
    }
    friend Rational operator-(const Rational& x, const Rational& y) {
        Rational r;
        mpq_sub(r.value_, x.value_, y.value_);
        return r;
    }
    friend Rational operator*(const Rational& x, const Rational& y) {
        Rational r;
        mpq_mul(r.value_, x.value_, y.value_);
        return r;
    }
    Rational operator-() const {
        Rational r;
        mpq_neg(r.value_, value_);
        return r;
    }
    friend bool operator==(const Rational& x, const Rational& y) { return mpq_equal(x.value_, y.value_) != 0; }

    // The GMP rational itself, for code that computes with mpq functions.
    mpq_ptr get() { return value_; }
    mpq_srcptr get() const { return value_; }

    int Compare(const Rational& other) const { return mpq_cmp(value_, other.value_); }
    int Sign() const { return mpq_sgn(value_); }
    // The double nearest toward zero (mpq_get_d truncates).
    double Truncated() const { return mpq_get_d(value_); }

private:
    mpq_t value_;
};

#endif
