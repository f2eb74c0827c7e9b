#ifndef ZELEXP_CASCADE_SEMI_STATIC_FILTER_H
#define ZELEXP_CASCADE_SEMI_STATIC_FILTER_H

// The cascade's first stage: a semi-static filter on the six determinants of a
// pair of quadratic numbers with double coefficients, straight-line, with the
// answer read from a table.
//
// This file is included only by the cascade library's own sources, each built
// for one instruction set (SemiStaticGeneric.cpp, SemiStaticAvx2.cpp). Every
// name here has internal linkage, so that no function compiled for AVX2 can be
// merged by the linker into the generic code; for the same reason it calls no
// inline function of another header (no std::abs, no std::array).
//
// The determinants, for q1 = (a1, b1, c1) and q2 = (a2, b2, c2), in the
// grouping the module's trees evaluate them in:
//   J = a1*b2 - a2*b1
//   K = (a1*c2 + a2*c1) - (2*b1)*b2
//   L = a1*c2 - a2*c1
//   M = (2*b1)*J - a1*L
//   N = b1*c2 - b2*c1
//   R = (4*J)*N - L*L
//
// Certification. Each computed value X~ comes with a bound E_X >= |X~ - X|;
// when |X~| > E_X the sign of X is that of X~ and X is not zero. The filter
// never certifies a zero.
//
// The model. Binary64, round to nearest, u = 2^-53. Where no operation
// overflows or underflows, fl(x op y) = (x op y)(1 + d) with |d| <= u for
// op in {+, -, *}, and multiplying by 2 or 4 is exact.
//
// The range gate. The filter decides only when every coefficient of the pair
// is zero or has a magnitude in [2^-200, 2^200] (kSmallest, kLargest). Then no
// operation below overflows or underflows, so the model holds for every one
// of them without an absolute term:
//  * above: every |coefficient| <= 2^200 gives products <= 2^400, sums of two
//    of them < 2^402, and the largest quantity, H_R = 4*H_J*H_N + H_L^2, stays
//    below 2^807;
//  * below: a non-zero coefficient is at least 2^-200 and a multiple of
//    2^-252 (its ulp). A non-zero product of two is at least 2^-400 and, once
//    rounded, a multiple of 2^-452; a sum or difference of such values is zero
//    or at least 2^-452, and so on up the grouping: the values of K are zero
//    or at least 2^-504, of M at least 2^-704, of R at least 2^-956, every
//    bound at least 2^-960 unless it is zero. All of them are normal.
// So the filter's own intermediates never reach the subnormal range, where
// each operation would cost a microcode assist, and the proof needs no
// underflow term. NaN and infinities fail the gate (a comparison with NaN is
// false, and inf > 2^200): a pair with a non-finite coefficient is never
// decided here, as the cascade's rule for such input requires. Pairs outside
// the gate go on down the cascade.
//
// The environment. The model is that of the default floating-point
// environment (ZELExpFloatEnvironment.h): under directed rounding |d| reaches
// 2u, and with denormals-are-zero a subnormal coefficient reads as zero and
// passes the range gate as one. So the stage's answers hold in the default
// environment only. The one-question entry points (ComparePairDecision below,
// and the scalar ones in SemiStaticGeneric.cpp) take an answer of the stage
// only where the environment probe passes, as one more condition of the
// branch that takes it, and otherwise hand the question on: nothing is asked
// in front of the stage, and the probe's few operations run beside it. The other functions here (ComparePair,
// CompareScalar, the blocks) are called only where the default environment
// is switched in.
//
// The bound (per-term sums). With p1..p7 the computed products a1*b2, a2*b1,
// a1*c2, a2*c1, (2*b1)*b2, b1*c2, b2*c1:
//   H_J = |p1| + |p2|,   H_L = |p3| + |p4|,   H_N = |p6| + |p7|,
//   H_K = H_L + |p5|,    H_M = |2*b1|*H_J + |a1|*H_L,   H_R = (4*H_J)*H_N + H_L*H_L,
//   E_X = e_d * H_X,     e_d = d*u*(1 + 2^-40),
// all evaluated in doubles. d is the rounding count of X: along every path
// from a coefficient to the result a product carries the counts of both
// operands plus one, a sum the larger count plus one: d = 2 for J, L, N, 3 for
// K, 4 for M, 6 for R (R's product J~*N~ carries 2 + 2 + 1, its difference 6).
// Proof, for each X:
//  1. Expanding X~ into its terms, each term t of X gets a factor
//     (1 + theta_t) with |theta_t| <= gamma_d = d*u/(1 - d*u), so
//     |X~ - X| <= gamma_d * X^, where X^ is the same expression on the
//     magnitudes of the exact products (every minus made a plus).
//  2. H_X evaluates X^ from the magnitudes of the computed products, with
//     only sums and products of non-negative numbers, and each leaf-to-root
//     path of H_X meets d roundings (the product's rounding counted in |p|).
//     Each rounding loses at most a factor (1 - u) and rounding is monotone,
//     so H_X >= X^ * (1 - u)^d.
//  3. E_X = fl(e_d * H_X) >= e_d * (1 - u)^(d+1) * X^, and
//     e_d * (1 - u)^(d+1) >= gamma_d exactly when
//     (1 + 2^-40) >= 1 / ((1 - d*u)(1 - u)^(d+1)), whose right side is below
//     1 + 14u for d <= 6: the margin 2^-40 is ample. The comparison
//     |X~| > E_X is exact.
//  The constants e_d are exact doubles (d*(1 + 2^-40) needs at most 43 bits).
//  Zero coefficients give zero products exactly; a bound of zero means every
//  term is zero, X = X~ = 0, and 0 > 0 certifies nothing.
//
// Contraction. The bound assumes every multiplication and addition is rounded
// on its own: a fused multiply-add in a determinant would change the rounding
// count argument (and at the gate's edges the ordering |X~| <= H_X that keeps
// the values finite). The library is built with -ffp-contract=off, in every
// instruction set, and the code asks for no fused operation.
//
// The decision. Each determinant gives two bits: certain (|X~| > E_X) and
// negative (X~ < 0; read only when certain). With the root flags they index a
// table of 4 * 4096 answers (-1, 0, +1, or -2 for open):
//   index = type * 4096 + negative bits * 64 + certain bits,
//   type  = 2 * (left is an upper root) + (right is an upper root),
// bit k of the masks for J, L, N, K, M, R in that order (k = 0..5: the order
// in which the packed code below holds them two to a register). An entry
// is the answer of the module's tree for the pair's flags when that answer is
// the same for every completion of the uncertain signs to -1, 0 or +1, and
// open otherwise. The true signs are one such completion and the tree is exact
// on true signs, so a decided entry is the exact kind's answer for the pair,
// whatever the coefficients (also outside the comparisons' preconditions).

#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <ZELExpCascade.h>
#include <ZELExpCascade/detail/SemiStatic.h>
#include <ZELExpFloatEnvironment.h>

#include "SemiStaticEntry.h"

namespace ZELExpCascade {
namespace semistatic {
namespace {

// A test shrinks every bound by this factor, in its own copy of this file, to
// show that its check against the exact oracle catches a bound that is too
// small. The library itself never sets it (checked below).
#ifndef ZELEXP_SEMI_STATIC_TEST_BOUND_SCALE
#define ZELEXP_SEMI_STATIC_TEST_BOUND_SCALE 1
#endif
#if defined(ZELEXP_CASCADE_BUILDING)
static_assert(ZELEXP_SEMI_STATIC_TEST_BOUND_SCALE == 1, "the library's bounds are never scaled");
#endif

constexpr double kUnit = 0x1p-53;
constexpr double kMargin = 1 + 0x1p-40;
constexpr double kScale = ZELEXP_SEMI_STATIC_TEST_BOUND_SCALE;
constexpr double kBound2 = 2 * kUnit * kMargin * kScale;  // J, L, N
constexpr double kBound3 = 3 * kUnit * kMargin * kScale;  // K
constexpr double kBound4 = 4 * kUnit * kMargin * kScale;  // M
constexpr double kBound6 = 6 * kUnit * kMargin * kScale;  // R

// The range gate: every coefficient zero or of a magnitude in [kSmallest, kLargest].
constexpr double kLargest = 0x1p200;
constexpr double kSmallest = 0x1p-200;

// The answer for an open pair.
constexpr int kOpen = -2;

enum Determinant { kJ, kL, kN, kK, kM, kR, kDeterminants };

// ---------------------------------------------------------------------------
// The module's trees, on the signs s[kJ..kR] (each -1, 0 or +1), of which
// only those in the mask `known` may be read. Each returns answer + 1 (0, 1
// or 2), or -1 - k when it needs the sign of determinant k, which is not
// known: the enumeration below then tries each of its three values, so that
// only the signs a path of the tree reads are ever enumerated.

constexpr int Needed(int k) { return -1 - k; }

// Two lower roots (tau = +1) or two upper roots (tau = -1).
constexpr int SameRootsStep(const int* s, int known, int tau) {
    if (!(known & (1 << kJ))) return Needed(kJ);
    if (s[kJ] == 0) {  // equal vertices
        if (!(known & (1 << kL))) return Needed(kL);
        return -tau * s[kL] + 1;
    }
    const int sigma = s[kJ];
    if (!(known & (1 << kK))) return Needed(kK);
    if (s[kK] >= 0) return -sigma + 1;  // the vertices lie far apart
    if (!(known & (1 << kM))) return Needed(kM);
    if (s[kM] != tau * sigma) return -sigma + 1;
    if (!(known & (1 << kN))) return Needed(kN);
    if (s[kN] == -sigma) return sigma + 1;  // J*N < 0, hence R < 0
    if (!(known & (1 << kR))) return Needed(kR);
    return -sigma * s[kR] + 1;  // R = 0: a shared root
}

// The tree for type = 2 * (left upper) + (right upper).
constexpr int TreeStep(int type, const int* s, int known) {
    if (type == 0) return SameRootsStep(s, known, +1);
    if (type == 3) return SameRootsStep(s, known, -1);
    // Lower against upper (type 1), and upper against lower (type 2), its
    // mirror image.
    const int flip = type == 1 ? 1 : -1;
    if (!(known & (1 << kJ))) return Needed(kJ);
    if (flip * s[kJ] >= 0) return -flip + 1;
    if (!(known & (1 << kK))) return Needed(kK);
    if (s[kK] <= 0) return -flip + 1;
    if (!(known & (1 << kN))) return Needed(kN);
    if (flip * s[kN] > 0) return flip + 1;
    if (!(known & (1 << kR))) return Needed(kR);
    return -flip * s[kR] + 1;
}

// The answers (bit answer + 1) the tree gives over every completion of the
// signs outside `known`; it stops once two differ.
constexpr int PossibleAnswers(int type, int* s, int known) {
    const int step = TreeStep(type, s, known);
    if (step >= 0) return 1 << step;
    const int k = -1 - step;
    int seen = 0;
    for (int v = -1; v <= 1 && (seen & (seen - 1)) == 0; ++v) {
        s[k] = v;
        seen |= PossibleAnswers(type, s, known | (1 << k));
    }
    s[k] = 0;
    return seen;
}

constexpr int kTypeShift = 12;
constexpr int kSignShift = 6;
constexpr int kTableSize = 4 << kTypeShift;

// A bound on R for the exact stage behind this one. Where the gate passes and
// R is left uncertain, |R~| <= E_R and |R - R~| <= E_R, so |R| <= 2*E_R; with
// E_R <= 2^125 that is |R| <= 2^126 < 2^127, and R is the two's-complement
// reading of R modulo 2^128, which 128-bit integer arithmetic gets exactly
// from the exact J, L, N of integer coefficients (ComparePairSettlingR below).
// IndexOfPairWithR sets the bit kSmallRShift, above the table's bits, for
// E_R <= kSmallRBound.
constexpr double kSmallRBound = 0x1p125;
constexpr int kSmallRShift = 14;
static_assert((kTableSize - 1) < (1 << kSmallRShift), "the bound's bit lies above the table index");

struct DecisionTable {
    std::int8_t answer[kTableSize];
};

// The entry for one type, certain bits and sign bits (sign bits of uncertain
// determinants clear): the answer when every completion gives the same one.
constexpr int TableAnswer(int type, int certain, int negative) {
    int s[kDeterminants] = {};
    for (int k = 0; k < kDeterminants; ++k) {
        if (certain & (1 << k)) s[k] = (negative & (1 << k)) ? -1 : 1;
    }
    switch (PossibleAnswers(type, s, certain)) {
        case 1: return -1;
        case 2: return 0;
        case 4: return 1;
        default: return kOpen;
    }
}

constexpr DecisionTable MakeDecisionTable() {
    DecisionTable table{};
    for (int index = 0; index < kTableSize; ++index) {
        const int type = index >> kTypeShift;
        const int certain = index & 63;
        const int negative = (index >> kSignShift) & 63;
        const int known = negative & certain;
        if (known != negative) {
            // The sign bits of uncertain determinants do not matter: the
            // entry with them cleared comes earlier.
            table.answer[index] = table.answer[(type << kTypeShift) | (known << kSignShift) | certain];
        } else {
            table.answer[index] = static_cast<std::int8_t>(TableAnswer(type, certain, negative));
        }
    }
    return table;
}

constexpr DecisionTable kDecisions = MakeDecisionTable();

// Nothing certain decides nothing, for every type: a pair the gate turns away
// (its certain bits cleared) is always open.
static_assert(kDecisions.answer[0 << kTypeShift] == kOpen && kDecisions.answer[1 << kTypeShift] == kOpen &&
                  kDecisions.answer[2 << kTypeShift] == kOpen && kDecisions.answer[3 << kTypeShift] == kOpen,
              "an entry without a certain sign must be open");

inline int TypeOf(const Quadratic& left, const Quadratic& right) {
    // The same as (left.lowerRoot ? 0 : 2) | (right.lowerRoot ? 0 : 1), in
    // fewer instructions on the path of every pair.
    return (2 * static_cast<int>(left.lowerRoot) + static_cast<int>(right.lowerRoot)) ^ 3;
}

// ---------------------------------------------------------------------------
// The arithmetic, once for every lane type V: double, or a vector of doubles
// (GCC and Clang vector extensions), whose operators act lane by lane.

#if defined(__GNUC__) || defined(__clang__)
inline double Magnitude(double x) { return __builtin_fabs(x); }
#else
// Other compilers build no AVX2 copy of this file, so the inline std::fabs
// is safe there.
inline double Magnitude(double x) { return std::fabs(x); }
#endif

#if defined(__GNUC__) || defined(__clang__)
#define ZELEXP_SEMI_STATIC_LANES 1
// Two doubles a step (SSE2, every x86-64 processor; or the target's own
// vectors elsewhere), and four with AVX2. A comparison gives a lane mask:
// all bits set where it holds, zero elsewhere.
typedef double Lanes2 __attribute__((vector_size(16)));
typedef std::int64_t Mask2 __attribute__((vector_size(16)));
inline Lanes2 Magnitude(Lanes2 x) { return reinterpret_cast<Lanes2>(reinterpret_cast<Mask2>(x) & INT64_MAX); }
#if defined(__AVX2__)
typedef double Lanes4 __attribute__((vector_size(32)));
typedef std::int64_t Mask4 __attribute__((vector_size(32)));
inline Lanes4 Magnitude(Lanes4 x) { return reinterpret_cast<Lanes4>(reinterpret_cast<Mask4>(x) & INT64_MAX); }
#endif
#endif

template <class V>
struct Coefficients {
    V a1, b1, c1, a2, b2, c2;
};

template <class V>
struct Determinants {
    V value[kDeterminants];
    V bound[kDeterminants];
};

// The values and bounds of the six determinants, straight-line.
template <class V>
inline Determinants<V> Evaluate(const Coefficients<V>& q) {
    const V twoB1 = q.b1 * 2.0;
    const V p1 = q.a1 * q.b2, p2 = q.a2 * q.b1;
    const V p3 = q.a1 * q.c2, p4 = q.a2 * q.c1;
    const V p5 = twoB1 * q.b2;
    const V p6 = q.b1 * q.c2, p7 = q.b2 * q.c1;

    Determinants<V> d;
    const V j = p1 - p2;
    const V l = p3 - p4;
    const V n = p6 - p7;
    d.value[kJ] = j;
    d.value[kK] = (p3 + p4) - p5;
    d.value[kL] = l;
    d.value[kN] = n;
    d.value[kM] = twoB1 * j - q.a1 * l;
    d.value[kR] = (j * 4.0) * n - l * l;

    const V hJ = Magnitude(p1) + Magnitude(p2);
    const V hL = Magnitude(p3) + Magnitude(p4);
    const V hN = Magnitude(p6) + Magnitude(p7);
    d.bound[kJ] = hJ * kBound2;
    d.bound[kL] = hL * kBound2;
    d.bound[kN] = hN * kBound2;
    d.bound[kK] = (hL + Magnitude(p5)) * kBound3;
    d.bound[kM] = (Magnitude(twoB1) * hJ + Magnitude(q.a1) * hL) * kBound4;
    d.bound[kR] = ((hJ * 4.0) * hN + hL * hL) * kBound6;
    return d;
}

// Whether a coefficient passes the range gate (false for NaN and infinities).
template <class V>
inline auto InRange(V x) {
    const V m = Magnitude(x);
    return (m <= kLargest) & ((m >= kSmallest) | (m == 0.0));
}

template <class V>
inline auto PairInRange(const Coefficients<V>& q) {
    return InRange(q.a1) & InRange(q.b1) & InRange(q.c1) & InRange(q.a2) & InRange(q.b2) & InRange(q.c2);
}

// ---------------------------------------------------------------------------
// One pair.

inline Coefficients<double> CoefficientsOf(const Quadratic& left, const Quadratic& right) {
    return Coefficients<double>{left.a, left.b, left.c, right.a, right.b, right.c};
}

// The table index of one pair (without its type bits): certain bits and
// sign bits, the certain bits cleared when the pair fails the range gate.
// With WithR, bit kSmallRShift of the result tells that E_R <= kSmallRBound
// (see below); without it the bit is clear.
template <bool WithR>
inline int IndexOfPairPlainWith(const Quadratic& left, const Quadratic& right) {
    const Coefficients<double> q = CoefficientsOf(left, right);
    const Determinants<double> d = Evaluate(q);
    unsigned certain = 0, negative = 0;
    for (int k = 0; k < kDeterminants; ++k) {
        certain |= static_cast<unsigned>(Magnitude(d.value[k]) > d.bound[k]) << k;
        negative |= static_cast<unsigned>(d.value[k] < 0.0) << k;
    }
    certain &= 0u - static_cast<unsigned>(PairInRange(q));
    const unsigned smallR = WithR ? static_cast<unsigned>(d.bound[kR] <= kSmallRBound) << kSmallRShift : 0u;
    return static_cast<int>((negative << kSignShift) | certain | smallR);
}
inline int IndexOfPairPlain(const Quadratic& left, const Quadratic& right) { return IndexOfPairPlainWith<false>(left, right); }
inline int IndexOfPairPlainWithR(const Quadratic& left, const Quadratic& right) {
    return IndexOfPairPlainWith<true>(left, right);
}

#if defined(__SSE2__)
// One pair with the determinants two to a register: the same products, sums
// and differences, in the same grouping, as Evaluate; only their places in
// registers differ. Lane 0 of A, B, C holds the left record's coefficient,
// lane 1 the right one's. Certain and sign bits come out of movmskpd.
inline __m128d Packed(__m128d low, __m128d high) { return _mm_unpacklo_pd(low, high); }
inline __m128d High(__m128d x) { return _mm_unpackhi_pd(x, x); }
inline __m128d PackedMagnitude(__m128d x) { return _mm_andnot_pd(_mm_set1_pd(-0.0), x); }
inline __m128d PackedInRange(__m128d x) {
    const __m128d m = PackedMagnitude(x);
    const __m128d inside = _mm_or_pd(_mm_cmpge_pd(m, _mm_set1_pd(kSmallest)), _mm_cmpeq_pd(m, _mm_setzero_pd()));
    return _mm_and_pd(_mm_cmple_pd(m, _mm_set1_pd(kLargest)), inside);
}

inline unsigned CertainBits(__m128d values, __m128d bounds) {
    return static_cast<unsigned>(_mm_movemask_pd(_mm_cmpgt_pd(PackedMagnitude(values), bounds)));
}
inline unsigned SignBits(__m128d values) { return static_cast<unsigned>(_mm_movemask_pd(values)); }

// The index (certain and sign bits, as IndexOfPairPlain) and the bounds of M
// and R, (E_M, E_R), from which the bit for E_R <= kSmallRBound is read only
// where it is needed.
struct PackedIndex {
    int index;
    __m128d eMR;
    bool tieLikely;  // |R~| < 2^-30 * L~^2: no certificate, a hint for the branch (see ComparePairSettlingR)
};

// The hint's threshold: a tie's R~ is rounding noise, at most E_R, about
// 2^-50 * L~^2 where J and N do not cancel; other pairs' R is rarely within
// 2^-30 of L^2.
constexpr double kTieHint = 0x1p-30;

inline int SmallRBit(__m128d eMR) {
    // E_R is lane 1.
    return (_mm_movemask_pd(_mm_cmple_pd(eMR, _mm_set1_pd(kSmallRBound))) >> 1) << kSmallRShift;
}

inline PackedIndex IndexAndBoundsOfPair(const Quadratic& left, const Quadratic& right) {
    const __m128d A = _mm_set_pd(right.a, left.a);  // (a1, a2)
    const __m128d B = _mm_set_pd(right.b, left.b);
    const __m128d C = _mm_set_pd(right.c, left.c);
    const __m128d swappedB = _mm_shuffle_pd(B, B, 1);  // (b2, b1)
    const __m128d swappedC = _mm_shuffle_pd(C, C, 1);
    const __m128d pab = _mm_mul_pd(A, swappedB);       // (p1, p2) = (a1*b2, a2*b1)
    const __m128d pac = _mm_mul_pd(A, swappedC);       // (p3, p4) = (a1*c2, a2*c1)
    const __m128d pbc = _mm_mul_pd(B, swappedC);       // (p6, p7) = (b1*c2, b2*c1)
    const __m128d twoB1 = _mm_add_sd(B, B);            // (2*b1, b2)
    const __m128d p5 = _mm_mul_sd(twoB1, swappedB);    // lane 0: (2*b1)*b2

    const __m128d first = Packed(pab, pac), second = _mm_unpackhi_pd(pab, pac);
    const __m128d jl = _mm_sub_pd(first, second);                              // (J, L)
    const __m128d hJL = _mm_add_pd(PackedMagnitude(first), PackedMagnitude(second));      // (H_J, H_L)
    const __m128d sum34 = _mm_add_sd(pac, High(pac));                          // lane 0: p3 + p4
    const __m128d nk = _mm_sub_pd(Packed(pbc, sum34), Packed(High(pbc), p5));  // (N, K)
    const __m128d absBC = PackedMagnitude(pbc);
    const __m128d hNK = _mm_add_pd(Packed(absBC, High(hJL)), Packed(High(absBC), PackedMagnitude(p5)));  // (H_N, H_K)
    const __m128d four = _mm_set1_pd(4.0);
    const __m128d aLL = _mm_mul_pd(Packed(A, High(jl)), High(jl));  // (a1*L, L*L)
    const __m128d mr = _mm_sub_pd(_mm_mul_pd(Packed(twoB1, _mm_mul_pd(jl, four)), Packed(jl, nk)), aLL);  // (M, R)
    const __m128d hMR = _mm_add_pd(_mm_mul_pd(Packed(PackedMagnitude(twoB1), _mm_mul_pd(hJL, four)), Packed(hJL, hNK)),
                                   _mm_mul_pd(Packed(PackedMagnitude(A), High(hJL)), High(hJL)));  // (H_M, H_R)

    const __m128d eJL = _mm_mul_pd(hJL, _mm_set1_pd(kBound2));
    const __m128d eNK = _mm_mul_pd(hNK, _mm_set_pd(kBound3, kBound2));
    const __m128d eMR = _mm_mul_pd(hMR, _mm_set_pd(kBound6, kBound4));
    unsigned certain = CertainBits(jl, eJL) | CertainBits(nk, eNK) << 2 | CertainBits(mr, eMR) << 4;
    const unsigned negative = SignBits(jl) | SignBits(nk) << 2 | SignBits(mr) << 4;
    const __m128d gate = _mm_and_pd(_mm_and_pd(PackedInRange(A), PackedInRange(B)), PackedInRange(C));
    certain &= 0u - static_cast<unsigned>(_mm_movemask_pd(gate) == 3);
    const bool tieLikely =
        (_mm_movemask_pd(_mm_cmplt_pd(PackedMagnitude(mr), _mm_mul_pd(aLL, _mm_set1_pd(kTieHint)))) & 2) != 0;
    return PackedIndex{static_cast<int>((negative << kSignShift) | certain), eMR, tieLikely};
}
inline int IndexOfPair(const Quadratic& left, const Quadratic& right) {
    return IndexAndBoundsOfPair(left, right).index;
}
inline int IndexOfPairWithR(const Quadratic& left, const Quadratic& right) {
    const PackedIndex p = IndexAndBoundsOfPair(left, right);
    return p.index | SmallRBit(p.eMR);
}

#else
inline int IndexOfPair(const Quadratic& left, const Quadratic& right) { return IndexOfPairPlain(left, right); }
inline int IndexOfPairWithR(const Quadratic& left, const Quadratic& right) { return IndexOfPairPlainWithR(left, right); }

#endif

// The sign of left - right, or kOpen. A left record linked to the right one
// is left to the module's kinds, which answer it from the flags.
inline int ComparePair(const Quadratic& left, const Quadratic& right) {
    const int answer = kDecisions.answer[(TypeOf(left, right) << kTypeShift) | IndexOfPair(left, right)];
    return left.conjugate == &right ? kOpen : answer;
}

// ---------------------------------------------------------------------------
// Exact ties of integer records, settled in the same call.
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
// and positive holds.
//
// The path. Where ties come at random, the branch that sends a tie to the
// integer arithmetic is mispredicted on each of them, and what that costs
// grows with the time the branch waits for its condition: the pairs already
// started behind the tie are lost. So the branch does not wait for R's
// certain bit (whose bound E_R is the longest chain of the stage) nor for the
// table: it reads a hint, |R~| < 2^-30 * L~^2 (kTieHint), known as soon as
// R~ is. The hint certifies nothing. Where it is clear, the table's answer is
// returned when it decides; where it is set, or the answer is open,
// SettledOnR settles or returns the table's answer. The integer arithmetic
// done for every pair of integer records instead, without a branch, cost
// more than the mispredictions on circle data, since its latency then lands
// on every pair; so it sits out of line, behind the branch.

#if defined(__SIZEOF_INT128__)
#define ZELEXP_SEMI_STATIC_SETTLES_R 1

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

struct IntegerPair {
    std::int64_t a1, b1, c1, a2, b2, c2;
};

// v truncated to a 64-bit integer; for NaN, infinities and magnitudes of 2^63
// and more some integer that does not convert back to v. On x86-64 the
// instruction gives INT64_MIN there (-2^63 converts back to v only for
// v = -2^63, which it is); elsewhere such v are replaced by 0 first, so that
// the conversion is always defined.
inline std::int64_t Truncated(double v) {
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

// x*y - z*w modulo 2^128.
inline UInt128 CrossDifference(std::int64_t x, std::int64_t y, std::int64_t z, std::int64_t w) {
    return static_cast<UInt128>(static_cast<Int128>(x) * y) - static_cast<UInt128>(static_cast<Int128>(z) * w);
}

// The sign of the residue read in two's complement: -1, 0 or +1. It is the
// sign of R when |R| < 2^127.
inline int SignOfResidueOfR(const IntegerPair& p) {
    const UInt128 j = CrossDifference(p.a1, p.b2, p.a2, p.b1);
    const UInt128 l = CrossDifference(p.a1, p.c2, p.a2, p.c1);
    const UInt128 n = CrossDifference(p.b1, p.c2, p.b2, p.c1);
    const UInt128 residue = 4 * j * n - l * l;
    return static_cast<int>(residue != 0) - 2 * static_cast<int>(residue >> 127);
}
#endif

constexpr int kCertainMask = (1 << kDeterminants) - 1;
constexpr int kAllButR = kCertainMask & ~(1 << kR);

// A pair with its state (IndexOfPairWithR), type bits and the table's
// answer: for integer records open on R alone with the bound's bit set, the
// settled sign + kSettledInIntegers; otherwise the table's answer (decided
// or open). Out of line, so that the pairs decided on doubles keep a short
// path.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
int SettledOnR(const Quadratic& left, const Quadratic& right, int typeBits, int state, int answer) {
#if defined(ZELEXP_SEMI_STATIC_SETTLES_R)
    constexpr int kNeeded = kAllButR | (1 << kSmallRShift);
    IntegerPair p;
    if (answer != kOpen || (state & (kCertainMask | (1 << kSmallRShift))) != kNeeded || !IntegersOf(left, right, &p))
        return answer;
    const int positiveR = (state & (kTableSize - 1) & ~(1 << (kSignShift + kR))) | (1 << kR);
    return kDecisions.answer[typeBits | positiveR] * SignOfResidueOfR(p) + detail::kSettledInIntegers;
#else
    (void)left, (void)right, (void)typeBits, (void)state;
    return answer;
#endif
}

// ComparePair, and a pair of integer records open on R alone with
// E_R <= kSmallRBound settled exactly: its sign + kSettledInIntegers.
inline int ComparePairSettlingR(const Quadratic& left, const Quadratic& right) {
#if defined(__SSE2__)
    const PackedIndex packed = IndexAndBoundsOfPair(left, right);
    const int index = packed.index;
#else
    const int index = IndexOfPair(left, right);
#endif
    const int typeBits = TypeOf(left, right) << kTypeShift;
    const int answer = kDecisions.answer[typeBits | index];
    if (left.conjugate == &right) return kOpen;
#if defined(__SSE2__)
    if (!packed.tieLikely) {
        if (answer != kOpen) return answer;
    }
    return SettledOnR(left, right, typeBits, index | SmallRBit(packed.eMR), answer);
#else
    if (answer != kOpen) return answer;
    return SettledOnR(left, right, typeBits, IndexOfPairPlainWithR(left, right), answer);
#endif
}

// A Decision put together in one integer register: built field by field,
// GCC packs the two fields through a vector register, three instructions more
// on every decided question.
inline Decision DecisionOf(int sign, Kind kind) {
    static_assert(sizeof(Decision) == 8 && offsetof(Decision, sign) == 0 && offsetof(Decision, kind) == 4 &&
                      sizeof(ZELExpSign_t) == 4 && sizeof(Kind) == 4,
                  "Decision is two 32-bit fields, sign first");
    const std::uint64_t fields =
        static_cast<std::uint32_t>(sign) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(kind)) << 32);
    Decision d;
    __builtin_memcpy(&d, &fields, sizeof d);
    return d;
}

// The pair's first-stage answer as a Decision: a sign it certified (kind
// Kind::SemiStatic), or one that it settled in integers, which comes back as
// sign + kSettledInIntegers (kind Kind::FixedWidth). Selected, not branched
// on: on tie-heavy data the two kinds alternate at random. For an answer
// other than kOpen.
inline Decision FirstStageDecision(int first) {
    const bool settled = first > ZELExpSignPositive;
    return DecisionOf(settled ? first - detail::kSettledInIntegers : first,
                      settled ? Kind::FixedWidth : Kind::SemiStatic);
}

// What the pair meets where the table's answer is not taken at once: a
// linked pair, one open or with a likely tie, or any pair outside the default
// environment. Its tie settled in integers (which reads the stage's certain
// signs, so only in the default environment), or else the rest of the cascade
// (PairLeftOpen). Out of line, so that the kernel's own path keeps no stack
// frame.
template <InstructionSet Set>
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
Decision SettledOrLeftOpen(const Quadratic& left, const Quadratic& right, int typeBits, int state, int answer) {
    if (left.conjugate != &right && ZELExpFloatEnvironment::IsDefault()) {
        const int settled = SettledOnR(left, right, typeBits, state, answer);
        if (settled != kOpen) return FirstStageDecision(settled);
    }
    return PairLeftOpen(left, right, Set);
}

// The whole cascade for one pair, in any environment: the first stage, and
// what it leaves open handed on as a tail call (PairLeftOpen runs it all again
// in the default environment where the caller's is another one). Set names
// the code this copy is compiled for.
template <InstructionSet Set>
inline Decision ComparePairDecision(const Quadratic& left, const Quadratic& right) {
#if defined(__SSE2__)
    const PackedIndex packed = IndexAndBoundsOfPair(left, right);
    const int typeBits = TypeOf(left, right) << kTypeShift;
    const int answer = kDecisions.answer[typeBits | packed.index];
    if (ZELExpFloatEnvironment::IsDefault() && !packed.tieLikely && answer != kOpen && left.conjugate != &right)
        return DecisionOf(answer, Kind::SemiStatic);
    return SettledOrLeftOpen<Set>(left, right, typeBits, packed.index | SmallRBit(packed.eMR), answer);
#else
    const int index = IndexOfPairPlainWithR(left, right);
    const int typeBits = TypeOf(left, right) << kTypeShift;
    const int answer = kDecisions.answer[typeBits | (index & ~(1 << kSmallRShift))];
    if (ZELExpFloatEnvironment::IsDefault() && answer != kOpen && left.conjugate != &right)
        return DecisionOf(answer, Kind::SemiStatic);
    return SettledOrLeftOpen<Set>(left, right, typeBits, index, answer);
#endif
}

// ---------------------------------------------------------------------------
// A number against a double, q - s, and the sign of q (s = 0).
//
// The module's scalar comparison reads two signs, in its grouping:
//   V = (a*s) - b                  the side of the vertex b/a that s lies on,
//   P = ((a*s) - (2*b))*s + c      the polynomial at s.
// The bounds follow the pair's derivation. V: d = 2, H_V = |a*s| + |b|.
// P: a*s carries 1, the difference 2, its product with s 2 + 0 + 1 = 3, the
// sum 4, so d = 4 and H_P = ((|a*s| + |2*b|)*|s|) + |c|, whose leaf-to-root
// paths meet 4 roundings too. The gate is the pair's, on a, b, c and s:
// products of two are at most 2^400, H_P stays below 2^603; a non-zero a*s
// is at least 2^-400 and a multiple of 2^-452, so V and a*s - 2*b are zero or
// at least 2^-452, their product with s zero or at least 2^-652 (a multiple
// of 2^-704 once rounded), and P zero or at least 2^-704: all normal.
//
// The decision. Bits: certain V, certain P, V < 0, P < 0, and the flag; the
// entry is the module's answer for every completion of the uncertain signs,
// or open. For example a certain P < 0 (s strictly between the roots)
// decides whatever V is.

constexpr int kScalarTableSize = 32;

// The module's scalar tree on the signs v = sign(V), p = sign(P).
constexpr int ScalarTreeAnswer(bool lowerRoot, int v, int p) {
    if (v > 0) return lowerRoot ? -1 : -p;  // s above the vertex
    if (v < 0) return lowerRoot ? p : +1;   // s below the vertex
    return lowerRoot ? -1 : +1;             // s is the vertex, strictly between the roots
}

struct ScalarDecisionTable {
    std::int8_t answer[kScalarTableSize];
};

// index = 16 * (upper root) + 8 * (P < 0) + 4 * (V < 0) + 2 * (P certain) + (V certain).
constexpr ScalarDecisionTable MakeScalarDecisionTable() {
    ScalarDecisionTable table{};
    for (int index = 0; index < kScalarTableSize; ++index) {
        const bool lowerRoot = (index & 16) == 0;
        const bool certainV = (index & 1) != 0, certainP = (index & 2) != 0;
        int seen = 0;
        for (int v = -1; v <= 1; ++v) {
            for (int p = -1; p <= 1; ++p) {
                if (certainV && v != ((index & 4) ? -1 : 1)) continue;
                if (certainP && p != ((index & 8) ? -1 : 1)) continue;
                seen |= 1 << (ScalarTreeAnswer(lowerRoot, v, p) + 1);
            }
        }
        table.answer[index] = static_cast<std::int8_t>(seen == 1 ? -1 : seen == 2 ? 0 : seen == 4 ? 1 : kOpen);
    }
    return table;
}

constexpr ScalarDecisionTable kScalarDecisions = MakeScalarDecisionTable();
static_assert(kScalarDecisions.answer[0] == kOpen && kScalarDecisions.answer[16] == kOpen,
              "an entry without a certain sign must be open");

// The sign of q - s, or kOpen.
inline int CompareScalar(const Quadratic& q, double s) {
    const double as = q.a * s;
    const double v = as - q.b;
    const double p = (as - q.b * 2.0) * s + q.c;
    const double hV = Magnitude(as) + Magnitude(q.b);
    const double hP = (Magnitude(as) + Magnitude(q.b * 2.0)) * Magnitude(s) + Magnitude(q.c);
    const bool inRange = InRange(q.a) & InRange(q.b) & InRange(q.c) & InRange(s);
    const unsigned certain =
        (static_cast<unsigned>(Magnitude(v) > hV * kBound2) | static_cast<unsigned>(Magnitude(p) > hP * kBound4) << 1) &
        (0u - static_cast<unsigned>(inRange));
    const unsigned negative = static_cast<unsigned>(v < 0.0) << 2 | static_cast<unsigned>(p < 0.0) << 3;
    return kScalarDecisions.answer[(q.lowerRoot ? 0 : 16) | static_cast<int>(negative | certain)];
}

#if defined(ZELEXP_SEMI_STATIC_LANES)
// ---------------------------------------------------------------------------
// Blocks of W pairs, V a vector of W doubles and Mask its lane masks: the
// same arithmetic and the same table, one lane per pair.

template <class V, class Mask, int W>
inline V Lane(const Quadratic* records, double Quadratic::*field) {
    V v;
    for (int l = 0; l < W; ++l) v[l] = records[l].*field;
    return v;
}

// signs[0..W) for the pairs left[0..W), right[0..W).
template <class V, class Mask, int W>
inline void CompareBlock(const Quadratic* left, const Quadratic* right, std::int8_t* signs) {
    const Coefficients<V> q{Lane<V, Mask, W>(left, &Quadratic::a),  Lane<V, Mask, W>(left, &Quadratic::b),
                            Lane<V, Mask, W>(left, &Quadratic::c),  Lane<V, Mask, W>(right, &Quadratic::a),
                            Lane<V, Mask, W>(right, &Quadratic::b), Lane<V, Mask, W>(right, &Quadratic::c)};
    const Determinants<V> d = Evaluate(q);
    Mask certain = (Magnitude(d.value[0]) > d.bound[0]) & 1;
    Mask negative = (d.value[0] < 0.0) & (1 << kSignShift);
    for (int k = 1; k < kDeterminants; ++k) {
        certain |= (Magnitude(d.value[k]) > d.bound[k]) & (1 << k);
        negative |= (d.value[k] < 0.0) & (1 << (kSignShift + k));
    }
    const Mask index = (certain & PairInRange(q)) | negative;
    for (int l = 0; l < W; ++l) {
        const int answer = kDecisions.answer[(TypeOf(left[l], right[l]) << kTypeShift) | static_cast<int>(index[l])];
        signs[l] = static_cast<std::int8_t>(left[l].conjugate == &right[l] ? kOpen : answer);
    }
}

// signs[0..W) for the numbers q[0..W) against s[0..W): the scalar stage,
// lane by lane, in CompareScalar's grouping.
template <class V, class Mask, int W>
inline void CompareScalarBlock(const Quadratic* q, const double* s, std::int8_t* signs) {
    const V a = Lane<V, Mask, W>(q, &Quadratic::a), b = Lane<V, Mask, W>(q, &Quadratic::b);
    const V c = Lane<V, Mask, W>(q, &Quadratic::c);
    V x;
    for (int l = 0; l < W; ++l) x[l] = s[l];
    const V as = a * x;
    const V v = as - b;
    const V p = (as - b * 2.0) * x + c;
    const V hV = Magnitude(as) + Magnitude(b);
    const V hP = (Magnitude(as) + Magnitude(b * 2.0)) * Magnitude(x) + Magnitude(c);
    const Mask certain = (((Magnitude(v) > hV * kBound2) & 1) | ((Magnitude(p) > hP * kBound4) & 2)) &
                         (InRange(a) & InRange(b) & InRange(c) & InRange(x));
    const Mask index = certain | ((v < 0.0) & 4) | ((p < 0.0) & 8);
    for (int l = 0; l < W; ++l)
        signs[l] = kScalarDecisions.answer[(q[l].lowerRoot ? 0 : 16) | static_cast<int>(index[l])];
}

template <class V, class Mask, int W>
inline void CompareScalarBlocks(const Quadratic* q, const double* s, std::size_t n, std::int8_t* signs) {
    std::size_t i = 0;
    for (; i + W <= n; i += W) CompareScalarBlock<V, Mask, W>(q + i, s + i, signs + i);
    for (; i < n; ++i) signs[i] = static_cast<std::int8_t>(CompareScalar(q[i], s[i]));
}

// signs[i] for i < n: the filter's answer, kOpen where it leaves the pair.
template <class V, class Mask, int W>
inline void CompareBlocks(const Quadratic* left, const Quadratic* right, std::size_t n, std::int8_t* signs) {
    std::size_t i = 0;
    for (; i + W <= n; i += W) CompareBlock<V, Mask, W>(left + i, right + i, signs + i);
    for (; i < n; ++i) signs[i] = static_cast<std::int8_t>(ComparePair(left[i], right[i]));
}
#endif

}  // namespace
}  // namespace semistatic
}  // namespace ZELExpCascade

#endif
