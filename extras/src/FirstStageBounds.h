#ifndef ZELEXP_CASCADE_FIRST_STAGE_BOUNDS_H
#define ZELEXP_CASCADE_FIRST_STAGE_BOUNDS_H

// The first stage's arithmetic: the determinants of a pair and the two values
// of a number against a double, each with its a-priori error bound, once for
// every lane type (a double, or a vector of doubles); the range gate; and the
// proof of the bounds, beside their constants. What the signs decide is in
// FirstStageTable.h.
//
// Part of the kernel (FirstStage.h), under its linkage rule.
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
// environment only. The one-question entry points (FirstStageThen in
// FirstStage.h, and the number against a double in FirstStage.cpp) take an
// answer of the stage only where the environment probe passes, tested beside
// the stage rather than in front of it, and otherwise hand the question on;
// the blocks of a batch run with the default environment switched in.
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

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

enum Determinant { kJ, kL, kN, kK, kM, kR, kDeterminants };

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

// E_R alone, in the operations and grouping of Evaluate, so that it is the
// same double: for a pair whose state was not kept (FirstStageTies.h).
template <class V>
inline V BoundOfR(const Coefficients<V>& q) {
    const V hJ = Magnitude(q.a1 * q.b2) + Magnitude(q.a2 * q.b1);
    const V hL = Magnitude(q.a1 * q.c2) + Magnitude(q.a2 * q.c1);
    const V hN = Magnitude(q.b1 * q.c2) + Magnitude(q.b2 * q.c1);
    return ((hJ * 4.0) * hN + hL * hL) * kBound6;
}

// A magnitude zero or at least kSmallest: false for NaN.
template <class V>
inline auto NotTiny(V m) {
    return (m >= kSmallest) | (m == 0.0);
}

// Whether a coefficient passes the range gate (false for NaN and infinities).
template <class V>
inline auto InRange(V x) {
    const V m = Magnitude(x);
    return (m <= kLargest) & NotTiny(m);
}
template <class V>
inline V Larger(V x, V y) {
    return x > y ? x : y;
}

// The six coefficients' gate, with one test on the largest magnitude against
// kLargest (an infinity fails it) instead of six; a NaN, which the maximum may
// drop, fails its own NotTiny. The same predicate as six InRange.
template <class V>
inline auto PairInRange(const Coefficients<V>& q) {
    const V m1 = Magnitude(q.a1), m2 = Magnitude(q.b1), m3 = Magnitude(q.c1);
    const V m4 = Magnitude(q.a2), m5 = Magnitude(q.b2), m6 = Magnitude(q.c2);
    const V largest = Larger(Larger(Larger(m1, m2), Larger(m3, m4)), Larger(m5, m6));
    return (largest <= kLargest) & NotTiny(m1) & NotTiny(m2) & NotTiny(m3) & NotTiny(m4) & NotTiny(m5) &
           NotTiny(m6);
}

// The scalar values' bits (without the root flag): 1 for V certain, 2 for P
// certain, 4 for V < 0 and 8 for P < 0, the certain bits cleared when the
// gate turns a, b, c or s away. One template for the one-record code (V a
// double, the bits an unsigned) and the blocks (the bits a lane mask).
inline unsigned Bits(int holds, unsigned bits) { return (0u - static_cast<unsigned>(holds)) & bits; }
#if defined(ZELEXP_SEMI_STATIC_LANES)
inline Mask2 Bits(Mask2 holds, std::int64_t bits) { return holds & bits; }
#if defined(__AVX2__)
inline Mask4 Bits(Mask4 holds, std::int64_t bits) { return holds & bits; }
#endif
#endif

#if defined(__SSE2__)
// A constant in both lanes of a register, for the one-question code. For
// SSE2 alone GCC 12 builds _mm_set1_pd of a constant as a scalar load and an
// unpack, two instructions where one aligned load of the pair does, and a
// question's kernel meets half a dozen such constants on its path; the load
// is spelled out there. With AVX the compiler's own broadcast is one
// instruction already (and an SSE-encoded load would mix encodings).
struct alignas(16) BothLanes {
    double lane[2];
};
inline __m128d Load(const BothLanes& pair) {
#if (defined(__GNUC__) || defined(__clang__)) && !defined(__AVX__)
    __m128d v;
    __asm__("movapd %1, %0" : "=x"(v) : "m"(pair));
    return v;
#else
    return _mm_load_pd(pair.lane);
#endif
}
constexpr BothLanes kSignBits{{-0.0, -0.0}};
constexpr BothLanes kLargestBoth{{kLargest, kLargest}};
constexpr BothLanes kSmallestBoth{{kSmallest, kSmallest}};
#endif

// The gate on a number and a double: a, b, c and s each pass InRange. Lanes
// of blocks test their own values; one question's four doubles are tested two
// to a register where the target has SSE2, without the scalar code's test
// for an unordered (NaN) comparison on each.
template <class V>
inline auto ScalarInRange(V a, V b, V c, V s) {
    return InRange(a) & InRange(b) & InRange(c) & InRange(s);
}
#if defined(__SSE2__)
inline int ScalarInRange(double a, double b, double c, double s) {
    const __m128d magnitude = Load(kSignBits);
    const __m128d ab = _mm_andnot_pd(magnitude, _mm_set_pd(b, a)), cs = _mm_andnot_pd(magnitude, _mm_set_pd(s, c));
    const __m128d notHuge = _mm_cmple_pd(_mm_max_pd(ab, cs), Load(kLargestBoth));  // an infinity fails
    const __m128d zero = _mm_setzero_pd(), smallest = Load(kSmallestBoth);
    const __m128d notTiny = _mm_and_pd(_mm_or_pd(_mm_cmpge_pd(ab, smallest), _mm_cmpeq_pd(ab, zero)),
                                       _mm_or_pd(_mm_cmpge_pd(cs, smallest), _mm_cmpeq_pd(cs, zero)));  // a NaN fails
    return _mm_movemask_pd(_mm_and_pd(notHuge, notTiny)) == 3;
}
#endif

template <class V>
inline auto ScalarBits(V a, V b, V c, V s) {
    const V as = a * s;
    const V v = as - b;
    const V p = (as - b * 2.0) * s + c;
    const V hV = Magnitude(as) + Magnitude(b);
    const V hP = (Magnitude(as) + Magnitude(b * 2.0)) * Magnitude(s) + Magnitude(c);
    const auto certain = (Bits(Magnitude(v) > hV * kBound2, 1) | Bits(Magnitude(p) > hP * kBound4, 2)) &
                         Bits(ScalarInRange(a, b, c, s), 3);
    return certain | Bits(v < 0.0, 4) | Bits(p < 0.0, 8);
}

}  // namespace
}  // namespace semistatic
}  // namespace ZELExpCascade

#endif
