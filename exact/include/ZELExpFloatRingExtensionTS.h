#ifndef ZELEXP_FLOAT_RING_EXTENSION_TS_H
#define ZELEXP_FLOAT_RING_EXTENSION_TS_H

// ZELExpFloatRingExtensionTS: an exact binary floating-point number of
// unbounded precision, value = mantissa * 2^exponent.
//
// Invariant: the representation is normalised, so sizes stay minimal and equal
// values have equal representations: the mantissa is odd, or it is zero and the
// exponent is 0. Sums, differences and products are exact. Every constructor,
// operator and the destructor live inside the exact library, which owns the
// storage.
//
// Errors are never silent: a NaN or infinite double throws std::domain_error,
// a result whose exponent would leave the 32-bit range throws
// std::overflow_error, and a failed allocation lets its exception through.

#include <cstdint>

#include "ZELExpArithmeticKind.h"
#include "ZELExpBigIntegerTS.h"
#include "ZELExpExactExport.h"
#include "ZELExpSign.h"

class ZELEXP_EXACT_API ZELExpFloatRingExtensionTS {
public:
    ZELExpBigIntegerTS mantissa;
    std::int32_t exponent;

    ZELExpFloatRingExtensionTS();  // zero
    ZELExpFloatRingExtensionTS(double v);  // NOLINT: implicit on purpose; exact
    ZELExpFloatRingExtensionTS(const ZELExpFloatRingExtensionTS& other);
    ZELExpFloatRingExtensionTS(ZELExpFloatRingExtensionTS&& other) noexcept;
    ZELExpFloatRingExtensionTS& operator=(const ZELExpFloatRingExtensionTS& other);
    ZELExpFloatRingExtensionTS& operator=(ZELExpFloatRingExtensionTS&& other) noexcept;
    ~ZELExpFloatRingExtensionTS();

    // The exact sign: -1, 0 or +1, never Unknown.
    ZELExpSign_t Sign() const;

    // The double nearest to the value, ties to even; +-inf beyond the finite
    // doubles, correctly rounded subnormals below the normal range.
    double NearestDouble() const;
};

ZELEXP_EXACT_API ZELExpFloatRingExtensionTS operator+(const ZELExpFloatRingExtensionTS& x,
                                                       const ZELExpFloatRingExtensionTS& y);
ZELEXP_EXACT_API ZELExpFloatRingExtensionTS operator-(const ZELExpFloatRingExtensionTS& x,
                                                       const ZELExpFloatRingExtensionTS& y);
ZELEXP_EXACT_API ZELExpFloatRingExtensionTS operator*(const ZELExpFloatRingExtensionTS& x,
                                                       const ZELExpFloatRingExtensionTS& y);

// One of the three kinds the module is instantiated for.
template <>
struct ZELExpIsArithmeticKind<ZELExpFloatRingExtensionTS> : std::true_type {};

#endif
