#ifndef ZELEXP_BIG_INTEGER_TS_H
#define ZELEXP_BIG_INTEGER_TS_H

// ZELExpBigIntegerTS: an integer of arbitrary size, a thin owner of a GMP
// integer. Its storage is allocated and released inside the exact library.

#include <gmp.h>

#include "ZELExpExactExport.h"
#include "ZELExpSign.h"

class ZELEXP_EXACT_API ZELExpBigIntegerTS {
public:
    ZELExpBigIntegerTS();  // zero; allocates nothing
    ZELExpBigIntegerTS(const ZELExpBigIntegerTS& other);
    ZELExpBigIntegerTS(ZELExpBigIntegerTS&& other) noexcept;  // leaves other zero
    ZELExpBigIntegerTS& operator=(const ZELExpBigIntegerTS& other);
    ZELExpBigIntegerTS& operator=(ZELExpBigIntegerTS&& other) noexcept;
    ~ZELExpBigIntegerTS();

    // m * 2^e approximates the integer: m is 0 for zero, otherwise
    // 0.5 <= |m| < 1 carries the integer's sign and its leading 53 bits
    // (truncated toward zero), so the relative error is below 2^-53.
    void ConvertToDouble(double& m, int& e) const;

    ZELExpSign_t Sign() const;

    // The GMP integer itself, for the exact library and for tests.
    mpz_srcptr Get() const { return value_; }
    mpz_ptr Get() { return value_; }

private:
    mpz_t value_;
};

#endif
