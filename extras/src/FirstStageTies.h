#ifndef ZELEXP_CASCADE_FIRST_STAGE_TIES_H
#define ZELEXP_CASCADE_FIRST_STAGE_TIES_H

// Exact ties of integer records, settled by the first stage in the same call:
// the sign of R in 128-bit integers for a pair that the doubles leave open on
// R alone. The general form, all six signs exact for any open pair whose
// records scale to short integers, is FirstStageShortRecords.h; this is the
// fast case on the path of integer ties, where six conversions test the
// records and only J, L, N and R's residue are formed.
//
// On a tie (equal numbers, a shared root) R = 0, and no rounded value
// certifies a zero: the stage certifies J, K, L, M, N and leaves the pair open
// on R alone. Where moreover E_R <= kSmallRBound, |R| < 2^127 (see the bound
// above). For records whose coefficients are integers of 64-bit range, R is
// an integer polynomial in them, so R modulo 2^128 follows from the
// coefficients modulo 2^128 by ring operations:
//   J, L, N = a1*b2 - a2*b1, a1*c2 - a2*c1, b1*c2 - b2*c1   (mod 2^128)
//   residue = 4*J*N - L*L                                  (mod 2^128)
// in unsigned 128-bit arithmetic, where wrapping is defined (each product of
// two 64-bit integers is below 2^126 in magnitude, exact in __int128). As
// |R| < 2^127, R is the residue read in two's complement: its top bit is the
// sign bit, and it is zero exactly when R is. No 256-bit product is formed,
// whatever the sizes of 4*J*N and L*L.
//
// The answer. With every sign but R's certain (and non-zero) the tree's path
// is fixed up to its reading of R, and an open entry means that it reads it:
// the answer is then c*sign(R) for the c = +-1 that the entry with R certain
// and positive holds. The table marks such entries with c built in
// (kOpenOnR for c = +1, kOpenOnRNegated for -1, FirstStageTable.h), so the
// settling reads c from the mark: in one pair's call, and in a batch after
// its blocks, which keep no state but their answers.
//
// The path. Where ties come at random, the branch that sends a tie to the
// integer arithmetic is mispredicted on each of them, and what that costs
// grows with the time the branch waits for its condition: the pairs already
// started behind the tie are lost. So the branch does not wait for R's
// certain bit (whose bound E_R is the longest chain of the stage) nor for the
// table: it reads a hint, |R~| < 2^-30 * L~^2 (kTieHint), known as soon as
// R~ is. The hint certifies nothing. Where it is clear, the table's answer is
// returned when it decides; where it is set, or the answer is open, a marked
// pair goes to SettledOnR. The integer arithmetic
// done for every pair of integer records instead, without a branch, cost
// more than the mispredictions on circle data, since its latency then lands
// on every pair; so it sits out of line, behind the branch.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <ZELExpCascadeTypes.h>
#include <ZELExpCascade/detail/Config.h>
#include <ZELExpCascade/detail/Int128.h>

#include "FirstStagePair.h"
#include "FirstStageTable.h"

namespace ZELExpCascade {
namespace semistatic {
namespace {

// A bound on R. Where the gate passes and R is left uncertain, |R~| <= E_R
// and |R - R~| <= E_R, so |R| <= 2*E_R; with E_R <= 2^125 that is
// |R| <= 2^126 < 2^127, and R is the two's-complement reading of R modulo
// 2^128, which 128-bit integer arithmetic gets exactly from the exact J, L, N
// of integer coefficients.
constexpr double kSmallRBound = 0x1p125;


// Whether E_R keeps |R| below 2^127, so that R is its residue modulo 2^128.
inline bool RFitsItsResidue(const PairState& state) { return state.boundOfR <= kSmallRBound; }

#if defined(ZELEXP_CASCADE_HAVE_INT128)
#define ZELEXP_SEMI_STATIC_SETTLES_R 1

using detail::Int128;
using detail::UInt128;

struct IntegerPair {
    std::int64_t a1, b1, c1, a2, b2, c2;
};

// v truncated to a 64-bit integer; for NaN, infinities and magnitudes of 2^63
// and more some integer that does not convert back to v. On x86-64 the
// instruction gives INT64_MIN there (-2^63 converts back to v only for
// v = -2^63, which it is); elsewhere such v are replaced by 0 first, so that
// the conversion is always defined.
ZELEXP_CASCADE_ALWAYS_INLINE std::int64_t Truncated(double v) {
#if defined(__SSE2__) && defined(__x86_64__)
    return _mm_cvttsd_si64(_mm_set_sd(v));
#else
    return (v >= -0x1p63) & (v < 0x1p63) ? static_cast<std::int64_t>(v) : 0;
#endif
}

// Whether every coefficient of the pair is an integer of 64-bit range: its
// truncation converts back to it exactly (the conversion back is exact for
// such integers, and no other value meets the test).
inline bool IntegersOf(const Quadratic& left, const Quadratic& right, IntegerPair* p) {
    *p = IntegerPair{Truncated(left.a), Truncated(left.b), Truncated(left.c),
                     Truncated(right.a), Truncated(right.b), Truncated(right.c)};
#if defined(__SSE2__)
    // Two comparisons a step (fewer instructions than six scalar ones, each
    // of which also has to test for NaN).
    auto back = [](std::int64_t low, std::int64_t high) {
        return _mm_set_pd(static_cast<double>(high), static_cast<double>(low));
    };
    const __m128d same = _mm_and_pd(
        _mm_and_pd(_mm_cmpeq_pd(back(p->a1, p->b1), _mm_set_pd(left.b, left.a)),
                   _mm_cmpeq_pd(back(p->c1, p->a2), _mm_set_pd(right.a, left.c))),
        _mm_cmpeq_pd(back(p->b2, p->c2), _mm_set_pd(right.c, right.b)));
    return _mm_movemask_pd(same) == 3;
#else
    return (static_cast<double>(p->a1) == left.a) & (static_cast<double>(p->b1) == left.b) &
           (static_cast<double>(p->c1) == left.c) & (static_cast<double>(p->a2) == right.a) &
           (static_cast<double>(p->b2) == right.b) & (static_cast<double>(p->c2) == right.c);
#endif
}

// A first look, inline, before the call to SettledOnR: whether b1 is an
// integer of 64-bit range (SettledOnR tests all six).
inline bool MaySettle(const Quadratic& left) { return static_cast<double>(Truncated(left.b)) == left.b; }

// x*y - z*w modulo 2^128.
inline UInt128 CrossDifference(std::int64_t x, std::int64_t y, std::int64_t z, std::int64_t w) {
    return static_cast<UInt128>(static_cast<Int128>(x) * y) - static_cast<UInt128>(static_cast<Int128>(z) * w);
}

// J, L and N modulo 2^128.
struct Minors {
    UInt128 j, l, n;
};

inline Minors MinorsOf(const IntegerPair& p) {
    return Minors{CrossDifference(p.a1, p.b2, p.a2, p.b1), CrossDifference(p.a1, p.c2, p.a2, p.c1),
                  CrossDifference(p.b1, p.c2, p.b2, p.c1)};
}

// The sign of the residue of R read in two's complement: -1, 0 or +1. It is
// the sign of R when |R| < 2^127.
inline int SignOfResidueOfR(const Minors& m) {
    const UInt128 r = 4 * m.j * m.n - m.l * m.l;
    return static_cast<int>(r != 0) - 2 * static_cast<int>(r >> 127);
}

#endif

// The sign of left - right for a pair whose table answer is `mark`
// (kOpenOnR or kOpenOnRNegated: open on R alone, the answer sign(R) or
// -sign(R), FirstStageTable.h) and whose R the caller found within its
// residue (RFitsItsResidue): where its records are integers of 64-bit range,
// the exact answer; otherwise kOpen. Out of line, so that the pairs decided
// on doubles keep a short path.
ZELEXP_CASCADE_NOINLINE int SettledOnR(const Quadratic& left, const Quadratic& right, int mark) {
#if defined(ZELEXP_SEMI_STATIC_SETTLES_R)
    // b1 first, as the batch does before the call (MaySettle): records with
    // fractions, short dyadic ones among them, go on to the short records
    // after a single conversion instead of six.
    IntegerPair p;
    if (!MaySettle(left) || !IntegersOf(left, right, &p)) return kOpen;
    const int signOfR = SignOfResidueOfR(MinorsOf(p));
    return mark == kOpenOnR ? signOfR : -signOfR;
#else
    (void)left, (void)right, (void)mark;
    return kOpen;
#endif
}

#if !defined(ZELEXP_SEMI_STATIC_SETTLES_R)
inline bool MaySettle(const Quadratic&) { return false; }
#endif

}  // namespace
}  // namespace semistatic
}  // namespace ZELExpCascade

#endif
