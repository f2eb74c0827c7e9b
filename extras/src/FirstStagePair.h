#ifndef ZELEXP_CASCADE_FIRST_STAGE_PAIR_H
#define ZELEXP_CASCADE_FIRST_STAGE_PAIR_H

// The first stage on one pair: its state (the table index without the type
// bits, the tie hint and the bound E_R), from the packed SSE2 code where the
// target has SSE2 and from the plain code (Evaluate on doubles) elsewhere.
// Both compute the same values with the same roundings, so they give the
// same state; the tests compare them.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <ZELExpCascadeTypes.h>

#include "FirstStageBounds.h"
#include "FirstStageTable.h"

namespace ZELExpCascade {
namespace semistatic {
namespace {

// What the stage knows of a pair.
// (The hint comes last, apart from the index: next to it, GCC packs the two
// into one register and unpacks them again on the kernel's path.)
struct PairState {
    int index;        // certain bits | sign bits << kSignShift (the type bits apart)
    double boundOfR;  // E_R
    bool tieLikely;   // |R~| < 2^-30 * L~^2: no certificate, a hint for the branch (FirstStageTies.h)
};

// The hint's threshold: a tie's R~ is rounding noise, at most E_R, about
// 2^-50 * L~^2 where J and N do not cancel; other pairs' R is rarely within
// 2^-30 of L^2.
constexpr double kTieHint = 0x1p-30;

#if defined(__SSE2__)
constexpr BothLanes kFourBoth{{4.0, 4.0}};
constexpr BothLanes kBound2Both{{kBound2, kBound2}};
constexpr BothLanes kTieHintBoth{{kTieHint, kTieHint}};
#endif

inline Coefficients<double> CoefficientsOf(const Quadratic& left, const Quadratic& right) {
    return Coefficients<double>{left.a, left.b, left.c, right.a, right.b, right.c};
}

// The plain code: the index with the certain bits cleared when the pair fails
// the range gate. It computes no tie hint.
inline PairState PlainStateOfPair(const Quadratic& left, const Quadratic& right) {
    const Coefficients<double> q = CoefficientsOf(left, right);
    const Determinants<double> d = Evaluate(q);
    unsigned certain = 0, negative = 0;
    for (int k = 0; k < kDeterminants; ++k) {
        certain |= static_cast<unsigned>(Magnitude(d.value[k]) > d.bound[k]) << k;
        negative |= static_cast<unsigned>(d.value[k] < 0.0) << k;
    }
    certain &= 0u - static_cast<unsigned>(PairInRange(q));
    return PairState{static_cast<int>((negative << kSignShift) | certain), d.bound[kR], false};
}

#if defined(__SSE2__)
// One pair with the determinants two to a register: the same products, sums
// and differences, in the same grouping, as Evaluate; only their places in
// registers differ. Lane 0 of A, B, C holds the left record's coefficient,
// lane 1 the right one's. Certain and sign bits come out of movmskpd.
inline __m128d Packed(__m128d low, __m128d high) { return _mm_unpacklo_pd(low, high); }
inline __m128d High(__m128d x) { return _mm_unpackhi_pd(x, x); }
inline __m128d PackedMagnitude(__m128d x) { return _mm_andnot_pd(Load(kSignBits), x); }
// The range gate on the pair's six coefficients, lane by lane (lane 0 the left
// record's, lane 1 the right one's): every magnitude at most kLargest (one
// test on the largest; an infinity fails it) and each zero or at least
// kSmallest (a NaN fails that, whatever the maximum made of it).
inline __m128d NotTiny(__m128d m) {
    return _mm_or_pd(_mm_cmpge_pd(m, Load(kSmallestBoth)), _mm_cmpeq_pd(m, _mm_setzero_pd()));
}
inline __m128d PackedInRange(__m128d A, __m128d B, __m128d C) {
    const __m128d mA = PackedMagnitude(A), mB = PackedMagnitude(B), mC = PackedMagnitude(C);
    const __m128d notHuge = _mm_cmple_pd(_mm_max_pd(_mm_max_pd(mA, mB), mC), Load(kLargestBoth));
    return _mm_and_pd(notHuge, _mm_and_pd(_mm_and_pd(NotTiny(mA), NotTiny(mB)), NotTiny(mC)));
}

inline unsigned CertainBits(__m128d values, __m128d bounds) {
    return static_cast<unsigned>(_mm_movemask_pd(_mm_cmpgt_pd(PackedMagnitude(values), bounds)));
}
inline unsigned SignBits(__m128d values) { return static_cast<unsigned>(_mm_movemask_pd(values)); }

inline PairState PackedStateOfPair(const Quadratic& left, const Quadratic& right) {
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
    const __m128d four = Load(kFourBoth);
    const __m128d aLL = _mm_mul_pd(Packed(A, High(jl)), High(jl));  // (a1*L, L*L)
    const __m128d mr = _mm_sub_pd(_mm_mul_pd(Packed(twoB1, _mm_mul_pd(jl, four)), Packed(jl, nk)), aLL);  // (M, R)
    const __m128d hMR = _mm_add_pd(_mm_mul_pd(Packed(PackedMagnitude(twoB1), _mm_mul_pd(hJL, four)), Packed(hJL, hNK)),
                                   _mm_mul_pd(Packed(PackedMagnitude(A), High(hJL)), High(hJL)));  // (H_M, H_R)

    const __m128d eJL = _mm_mul_pd(hJL, Load(kBound2Both));
    const __m128d eNK = _mm_mul_pd(hNK, _mm_set_pd(kBound3, kBound2));
    const __m128d eMR = _mm_mul_pd(hMR, _mm_set_pd(kBound6, kBound4));
    unsigned certain = CertainBits(jl, eJL) | CertainBits(nk, eNK) << 2 | CertainBits(mr, eMR) << 4;
    const unsigned negative = SignBits(jl) | SignBits(nk) << 2 | SignBits(mr) << 4;
    const __m128d gate = PackedInRange(A, B, C);
    certain &= 0u - static_cast<unsigned>(_mm_movemask_pd(gate) == 3);
    const bool tieLikely =
        (_mm_movemask_pd(_mm_cmplt_pd(PackedMagnitude(mr), _mm_mul_pd(aLL, Load(kTieHintBoth)))) & 2) != 0;
    return PairState{static_cast<int>((negative << kSignShift) | certain), _mm_cvtsd_f64(High(eMR)), tieLikely};
}

inline PairState StateOfPair(const Quadratic& left, const Quadratic& right) { return PackedStateOfPair(left, right); }
#else
inline PairState StateOfPair(const Quadratic& left, const Quadratic& right) { return PlainStateOfPair(left, right); }
#endif

// The table's answer for the pair's state: -1, 0, +1, or an open mark
// (kOpen, kOpenOnR, kOpenOnRNegated).
inline int TableAnswer(const Quadratic& left, const Quadratic& right, const PairState& state) {
    return kDecisions.answer[(TypeOf(left, right) << kTypeShift) | state.index];
}

}  // namespace
}  // namespace semistatic
}  // namespace ZELExpCascade

#endif
