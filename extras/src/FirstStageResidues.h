#ifndef ZELEXP_CASCADE_FIRST_STAGE_RESIDUES_H
#define ZELEXP_CASCADE_FIRST_STAGE_RESIDUES_H

// Exact signs for pairs that the first stage leaves open, from the residues
// of the determinants modulo 2^128 and the stage's own bounds.
//
// The idea. Where the range gate passes, every determinant X comes with a
// bound E_X >= |X~ - X| (FirstStageBounds.h). Where X is left uncertain,
// |X~| <= E_X, so |X| <= 2*E_X: the stage that could not tell X's sign still
// bounds its size. Scale each record by a power of two, q_i times 2^s_i, so
// that its coefficients are integers. Every determinant is homogeneous in
// each record (J, K, L, N of degree one in each, M of degree two in q1 and
// one in q2, R of degree two in each), so it is multiplied by 2^sigma_X,
//   sigma = s1 + s2 for J, K, L, N,   2*s1 + s2 for M,   2*s1 + 2*s2 for R,
// and keeps its sign. The scaled determinant is an integer polynomial in the
// scaled coefficients, so its residue modulo 2^128 follows from them by ring
// operations in unsigned 128-bit arithmetic, where wrapping is defined: no
// product needs more than 128 bits, whatever the size of the true value.
// Where 2*E_X*2^sigma_X < 2^127, the scaled X lies inside (-2^127, 2^127) and
// is its residue read in two's complement: its sign is the residue's top
// bit, and it is zero exactly when the residue is.
//
// The sizes. A record is taken when the span from its lowest set bit to the
// top of its largest coefficient is at most 62 bits, so that each scaled
// coefficient is below 2^62. Then J, L and N (below 2^125) and K (below
// 2^126) are exact in 128 bits and need no bound; M and R, where the stage
// left them uncertain, are read from their residues where E_M and E_R pass
// the test above. The certain ones keep the stage's signs.
//
// The answer. The module's trees read the six signs (Trees.h), so the answer
// is the exact one, ties, shared roots and equal numbers included, as the
// fixed-width stage would give it (kind FixedWidth). Short dyadic records,
// which near-degenerate data and exact constructions produce, pass; records
// with full 53-bit mantissas at spread exponents mostly do not (their spans,
// or their uncertain M or R, are too wide) and go on to that stage.
//
// The scaling is read from the bit patterns, with integer operations only;
// the bounds are the stage's doubles, so the caller must be in the default
// floating-point environment, as for every answer the stage takes
// (FirstStage.h).
//
// Part of the kernel (FirstStage.h), under its linkage rule: it calls only
// forced-inline helpers of the cascade's detail headers.

#include <cstdint>
#include <cstring>

#include <ZELExpCascadeTypes.h>
#include <ZELExpCascade/detail/Config.h>
#include <ZELExpCascade/detail/Int128.h>
#include <ZELExpCascade/detail/FixedWidthArithmetic.h>
#include <ZELExpCascade/detail/Trees.h>

#include "FirstStageBounds.h"
#include "FirstStagePair.h"
#include "FirstStageTable.h"

namespace ZELExpCascade {
namespace semistatic {
namespace {

#if defined(ZELEXP_CASCADE_HAVE_INT128)

using detail::Int128;
using detail::UInt128;

// One coefficient read from its bits: m*2^low with m odd (0 for a zero), the
// exponent top with |v| < 2^top, and whether it passes the range gate: zero,
// or normal of a magnitude in [2^-200, 2^200) (biased exponent field in
// [823, 1222]; 2^200 itself, which the gate admits, is declined here). Not
// the fixed-width stage's SplitDouble: within the gate every non-zero value
// is normal, so its hidden bit is set and its top follows from the exponent
// field, with no count of leading zeros, and a zero takes the free bounds
// here (kFreeHigh, kFreeLow) instead of in a select per use. On a pair's six
// values that saves about a fifth of the residues' instructions.
struct Part {
    std::int64_t m;
    int low, top;
    int inRange;
};

ZELEXP_CASCADE_ALWAYS_INLINE Part PartOf(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int zeros = __builtin_ctzll(significand);
    const bool zero = (bits << 1) == 0;
    const std::int64_t negative = static_cast<std::int64_t>(bits >> 63);
    const std::int64_t odd = static_cast<std::int64_t>(significand >> zeros);
    const std::int64_t m = zero ? 0 : (odd ^ -negative) + negative;
    const int inRange = zero | (static_cast<unsigned>(field - 823) <= 399u);
    return Part{m, zero ? detail::kFreeHigh : field - 1075 + zeros, zero ? detail::kFreeLow : field - 1022, inRange};
}

// A record times 2^shift: three integers, each below 2^62 in magnitude.
struct ScaledRecord {
    std::int64_t a, b, c;
    int shift;
};

// The record scaled so that its lowest set bit is bit 0; 0 where a
// coefficient fails the gate (non-finite values included) or the record
// spans more than 62 bits. A zero coefficient puts no bound on the scale.
ZELEXP_CASCADE_ALWAYS_INLINE int ScaledToIntegers(const Quadratic& q, ScaledRecord* out) {
    const Part a = PartOf(q.a), b = PartOf(q.b), c = PartOf(q.c);
    int low = a.low < b.low ? a.low : b.low;
    low = c.low < low ? c.low : low;
    int top = a.top > b.top ? a.top : b.top;
    top = c.top > top ? c.top : top;
    // Shifted as unsigned bits: for a record that does not fit (and is then
    // declined) the shift may push bits out, which must not be an overflow.
    auto scaled = [low](const Part& x) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(x.m) << ((x.low - low) & 63));
    };
    *out = ScaledRecord{scaled(a), scaled(b), scaled(c), -low};
    return a.inRange & b.inRange & c.inRange & (top - low <= 62);
}

// A residue modulo 2^128 read in two's complement: its sign.
ZELEXP_CASCADE_ALWAYS_INLINE int SignOfResidue(UInt128 r) {
    return static_cast<int>(r != 0) - 2 * static_cast<int>(r >> 127);
}

// Whether 2*bound*2^sigma < 2^127, read from the bound's exponent field f:
// a bound below 2^(f - 1022) (zero included, f = 0) gives
// 2*bound*2^sigma < 2^(f - 1021 + sigma), at most 2^127 when
// f + sigma <= 1148.
ZELEXP_CASCADE_ALWAYS_INLINE int WithinResidue(double bound, int sigma) {
    std::uint64_t bits;
    std::memcpy(&bits, &bound, sizeof bits);
    return static_cast<int>(bits >> 52) + sigma <= 1148;  // the bound is not negative
}

// The sign of a determinant the stage certified (bit x of index), else that
// of its residue; the residue's sign is the true one where WithinResidue holds.
ZELEXP_CASCADE_ALWAYS_INLINE int StageOrResidueSign(int index, int x, UInt128 residue) {
    const bool certain = (index >> x) & 1;
    const bool negative = (index >> (kSignShift + x)) & 1;
    return certain ? (negative ? -1 : 1) : SignOfResidue(residue);
}

// The sign of left - right where the residues settle it, else kOpen, for a
// pair the stage left open, unlinked, in the default environment, with the
// stage's index (certain and sign bits) and its bounds E_M and E_R.
//
// J, K, L and N need no bound: with every scaled coefficient below 2^62 each
// product is below 2^124, J, L and N below 2^125 and K below 2^126, so their
// 128-bit values are exact. M and R, where the stage left them uncertain,
// are read from their residues where their bounds allow.
ZELEXP_CASCADE_ALWAYS_INLINE int ResidueAnswer(const Quadratic& left, const Quadratic& right, int index,
                                               double boundOfM, double boundOfR) {
    ScaledRecord p, q;
    // The left record first: a pair of full mantissas is mostly declined on
    // its first record, before the second is read.
    if (!ScaledToIntegers(left, &p) || !ScaledToIntegers(right, &q)) return kOpen;
    const int sigma = p.shift + q.shift;
    const bool mKnown = ((index >> kM) & 1) | WithinResidue(boundOfM, sigma + p.shift);
    const bool rKnown = ((index >> kR) & 1) | WithinResidue(boundOfR, 2 * sigma);
    if (!(mKnown & rKnown)) return kOpen;

    using detail::Int128Of;
    const Int128 a1c2 = Int128Of(p.a) * q.c, a2c1 = Int128Of(q.a) * p.c;
    const Int128 j = Int128Of(p.a) * q.b - Int128Of(q.a) * p.b;
    const Int128 l = a1c2 - a2c1;
    const Int128 n = Int128Of(p.b) * q.c - Int128Of(q.b) * p.c;
    const Int128 k = (a1c2 + a2c1) - 2 * (Int128Of(p.b) * q.b);
    // M = (2*B1)*J - A1*L and R = (4*J)*N - L*L modulo 2^128.
    const UInt128 uj = static_cast<UInt128>(j), ul = static_cast<UInt128>(l), un = static_cast<UInt128>(n);
    const UInt128 m = static_cast<UInt128>(2 * Int128Of(p.b)) * uj - static_cast<UInt128>(Int128Of(p.a)) * ul;
    const UInt128 r = 4 * uj * un - ul * ul;
    using detail::SignOfInt;
    const detail::PairSigns s{SignOfInt(j), SignOfInt(k), SignOfInt(l), StageOrResidueSign(index, kM, m), SignOfInt(n),
                              StageOrResidueSign(index, kR, r)};
    return detail::PairTreeAnswer(s, left.lowerRoot, right.lowerRoot);
}

// The batch's copy, out of line (one pair's stage has its own, FirstStage.h).
ZELEXP_CASCADE_NOINLINE int SettledByResidues(const Quadratic& left, const Quadratic& right, int index,
                                              double boundOfM, double boundOfR) {
    return ResidueAnswer(left, right, index, boundOfM, boundOfR);
}

#else
inline int ResidueAnswer(const Quadratic&, const Quadratic&, int, double, double) { return kOpen; }
inline int SettledByResidues(const Quadratic&, const Quadratic&, int, double, double) { return kOpen; }
#endif

}  // namespace
}  // namespace semistatic
}  // namespace ZELExpCascade

#endif
