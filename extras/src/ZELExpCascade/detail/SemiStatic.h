#ifndef ZELEXP_CASCADE_DETAIL_SEMI_STATIC_H
#define ZELEXP_CASCADE_DETAIL_SEMI_STATIC_H

// The cascade's first stage, as the header sees it: compiled into the
// cascade's library, not inline.
//
// The stage is a semi-static filter on the six determinants of a pair, all
// computed straight-line with an a-priori error bound per determinant, and the
// answer read from a table (its derivation sits beside its constants, in
// extras/src/SemiStaticFilter.h). Its bounds require every multiplication and
// addition to be rounded on its own; compiled in a caller's translation unit
// the caller's flags could fuse them (GCC in GNU mode contracts by default),
// so the library builds it with contraction off, once for generic code and,
// on x86-64 with GCC or Clang, once for AVX2 and FMA, chosen at call time.
//
// It decides a pair only when every coefficient is zero or of a magnitude in
// [2^-200, 2^200] (so no NaN or infinity is ever decided here) and the left
// record is not linked to the right one; everything else goes on down the
// cascade. A number against a double (and the sign of a number, against 0)
// has the same stage on the two signs the module's scalar comparison reads,
// with the same gate on the coefficients and the double.

#include <ZELExpCascade.h>
#include <ZELExpCascadeExport.h>

namespace ZELExpCascade {
namespace detail {

// The public predicates' bodies, for a caller already in the default
// floating-point environment: the first stage, then the rest of the cascade.
// Hidden in the library, where the sort keys and the rounding call them
// directly; the exported predicates run them in the default environment.
Decision ComparePairInDefault(const Quadratic& left, const Quadratic& right, InstructionSet set);
Decision CompareScalarInDefault(const Quadratic& q, double s);
Decision SignInDefault(const Quadratic& q);

// The sign of left - right (-1, 0, +1) when the first stage certifies it,
// otherwise -2. An unavailable instruction set falls back to the generic code.
ZELEXP_CASCADE_API int SemiStaticCompare(const Quadratic& left, const Quadratic& right, InstructionSet set);

// An answer s that the exact R of integer records settled comes back from
// SemiStaticCompareSettlingR as s + kSettledInIntegers (2, 3 or 4).
constexpr int kSettledInIntegers = 3;

// SemiStaticCompare, and where it leaves a pair of records of integers (of
// 64-bit range) open only on the sign of R, with every other sign certain and
// |R| bounded by 2^126 through its error bound, the exact sign of R from R
// modulo 2^128 in 128-bit integer arithmetic: equal numbers and shared roots,
// which no rounded value decides, settled in the same call.
ZELEXP_CASCADE_API int SemiStaticCompareSettlingR(const Quadratic& left, const Quadratic& right, InstructionSet set);

// The sign of q - s (-1, 0, +1) when the first stage certifies it from the
// signs of V(s) = a*s - b and P(s) = a*s^2 - 2*b*s + c, otherwise -2; the same
// gate on a, b, c and s. Generic code: two values gain nothing from AVX2.
ZELEXP_CASCADE_API int SemiStaticCompareScalar(const Quadratic& q, double s);

}  // namespace detail
}  // namespace ZELExpCascade

#endif
