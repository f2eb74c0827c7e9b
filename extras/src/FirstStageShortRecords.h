#ifndef ZELEXP_CASCADE_FIRST_STAGE_SHORT_RECORDS_H
#define ZELEXP_CASCADE_FIRST_STAGE_SHORT_RECORDS_H

// Exact answers for pairs that the first stage leaves open, where both
// records scale to short integers.
//
// The idea. Scale each record by a power of two, q_i times 2^s_i, so that its
// coefficients are integers. Every determinant is homogeneous in each record
// (J, K, L, N of degree one in each, M of degree two in q1 and one in q2, R
// of degree two in each), so the scaling multiplies it by a power of two and
// keeps its sign; it keeps the record's number too. Where the span from a
// record's lowest set bit to the top of its largest coefficient is at most
// 62 bits, each scaled coefficient is below 2^62, which is the fixed-width
// stage's budget (FixedWidthExact.h): its integer signs (SignsOf) are then
// exact, J, K, L, N in 128 bits, and M and R in 128 bits too where J, L and
// N lie below 2^62 (near-degenerate pairs, whose minors cancel), else as
// differences of wide products. The module's trees read those six signs
// (Trees.h, from their table), so the answer is the exact one, ties, shared
// roots and equal numbers included, as the fixed-width stage would give it
// (kind FixedWidth).
//
// Why here and not only in that stage. Its scaling brings each letter of the
// two records to a common exponent, which takes a dozen exponent bounds and
// selects per pair; a record scaled on its own needs its largest magnitude,
// three products and a test that they are integers. Short dyadic records,
// which near-degenerate data and exact constructions produce, and full
// 53-bit mantissas at nearby exponents pass; records whose coefficients lie
// far apart in magnitude do not and go on to that stage, whose letter-wise
// scaling fits more of them.
//
// The environment. The scaling multiplies by powers of two and truncates,
// which is exact in the default floating-point environment (no flush of
// subnormal values to zero); this path runs only there, after the stage's
// probe or inside a batch's switch to it. The signs come from integer
// products.
//
// Part of the kernel (FirstStage.h), under its linkage rule: it calls only
// forced-inline helpers of the cascade's detail headers.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <ZELExpCascadeTypes.h>
#include <ZELExpCascade/detail/Config.h>
#include <ZELExpCascade/detail/Int128.h>
#include <ZELExpCascade/detail/FixedWidthArithmetic.h>
#include <ZELExpCascade/detail/FixedWidthExact.h>
#include <ZELExpCascade/detail/Trees.h>

#include "FirstStageTable.h"
#include "FirstStageTies.h"

namespace ZELExpCascade {
namespace semistatic {
namespace {

#if defined(ZELEXP_CASCADE_HAVE_INT128)

// The biased exponent field of the record's largest coefficient, from the
// bit patterns with the signs cleared (ordered as the magnitudes are, an
// infinity or a NaN above every finite value).
ZELEXP_CASCADE_ALWAYS_INLINE int TopField(const Quadratic& q) {
    std::uint64_t a, b, c;
    std::memcpy(&a, &q.a, sizeof a);
    std::memcpy(&b, &q.b, sizeof b);
    std::memcpy(&c, &q.c, sizeof c);
    const std::uint64_t magnitude = ~std::uint64_t{0} >> 1;
    a &= magnitude, b &= magnitude, c &= magnitude;
    std::uint64_t top = a > b ? a : b;
    top = c > top ? c : top;
    return static_cast<int>(top >> 52);
}

// v*scale truncated, and whether that is v*scale exactly: the product by a
// power of two is exact where it is not below 1, and the truncation converts
// back exactly (it has at most the 53 bits of v). A non-zero v whose product
// is below 1 (or rounds to 0) is no integer at that scale: declined.
ZELEXP_CASCADE_ALWAYS_INLINE int ScaledPart(double v, double scale, std::int64_t* out) {
    const double product = v * scale;
    const std::int64_t x = Truncated(product);
    *out = x;
    return (static_cast<double>(x) == product) & ((x != 0) | (v == 0.0));
}

#if defined(__SSE2__)
// The products of a lane pair truncated, and each lane's test that its
// truncation converts back to the product and is not 0 unless the
// coefficient v is: ScaledPart on two lanes.
ZELEXP_CASCADE_ALWAYS_INLINE std::int64_t LowLane(__m128d v) { return Truncated(_mm_cvtsd_f64(v)); }
ZELEXP_CASCADE_ALWAYS_INLINE std::int64_t HighLane(__m128d v) { return Truncated(_mm_cvtsd_f64(_mm_unpackhi_pd(v, v))); }
ZELEXP_CASCADE_ALWAYS_INLINE __m128d ExactLanes(__m128d v, __m128d product, std::int64_t x1, std::int64_t x2) {
    const __m128d zero = _mm_setzero_pd();
    const __m128d back = _mm_set_pd(static_cast<double>(x2), static_cast<double>(x1));
    return _mm_and_pd(_mm_cmpeq_pd(back, product), _mm_or_pd(_mm_cmpneq_pd(back, zero), _mm_cmpeq_pd(v, zero)));
}
#endif

// 2^(62 - top) for top = field - 1022, the field of the largest coefficient
// (TopField): the field 2107 - field, normal for a field in [61, 2106].
ZELEXP_CASCADE_ALWAYS_INLINE double ScaleOf(int top) {
    const std::uint64_t bits = static_cast<std::uint64_t>((2107 - top) & 0x7FF) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return scale;
}

// The trailing zeros common to x, y and z (63 where all three are 0, whose
// shift then leaves them 0).
ZELEXP_CASCADE_ALWAYS_INLINE int CommonZeros(std::int64_t x, std::int64_t y, std::int64_t z) {
    return __builtin_ctzll(static_cast<std::uint64_t>(x | y | z) | (std::uint64_t{1} << 63));
}

// The two records scaled so that the coefficients of each are integers with
// no common factor of two, each below 2^62; 0 where that cannot be (in a
// record, a coefficient spread more than 62 bits below the top of the
// largest, or not finite, or a record below 2^-962). First every
// coefficient times 2^(62 - top), with 2^top the power of two just above the
// record's largest: each product is below 2^62, and an integer exactly where
// the record spans at most 62 bits. Then each record's common trailing
// zeros are shifted out, so that short dyadic records give short integers
// and their minors stay small.
//
// Floating-point operations, exact in the default environment, which the
// callers are in: one pair's stage takes this path after its probe, and a
// batch runs in that environment (FirstStage.h). With SSE2 the two records
// go two lanes a step.
ZELEXP_CASCADE_ALWAYS_INLINE int ScaledPair(const Quadratic& left, const Quadratic& right, detail::FixedPair* out) {
    const int top1 = TopField(left), top2 = TopField(right);
    const double scale1 = ScaleOf(top1), scale2 = ScaleOf(top2);
    std::int64_t a1, b1, c1, a2, b2, c2;
#if defined(__SSE2__)
    const __m128d scale = _mm_set_pd(scale2, scale1);
    const __m128d A = _mm_set_pd(right.a, left.a), B = _mm_set_pd(right.b, left.b), C = _mm_set_pd(right.c, left.c);
    const __m128d pa = _mm_mul_pd(A, scale), pb = _mm_mul_pd(B, scale), pc = _mm_mul_pd(C, scale);
    a1 = LowLane(pa), a2 = HighLane(pa), b1 = LowLane(pb), b2 = HighLane(pb), c1 = LowLane(pc), c2 = HighLane(pc);
    const __m128d all = _mm_and_pd(_mm_and_pd(ExactLanes(A, pa, a1, a2), ExactLanes(B, pb, b1, b2)),
                                   ExactLanes(C, pc, c1, c2));
    const int integers = _mm_movemask_pd(all) == 3;
#else
    const int integers = ScaledPart(left.a, scale1, &a1) & ScaledPart(left.b, scale1, &b1) &
                         ScaledPart(left.c, scale1, &c1) & ScaledPart(right.a, scale2, &a2) &
                         ScaledPart(right.b, scale2, &b2) & ScaledPart(right.c, scale2, &c2);
#endif
    const int zeros1 = CommonZeros(a1, b1, c1), zeros2 = CommonZeros(a2, b2, c2);
    *out = detail::FixedPair{a1 >> zeros1, b1 >> zeros1, c1 >> zeros1, a2 >> zeros2, b2 >> zeros2, c2 >> zeros2};
    return integers & (top1 >= 61) & (top2 >= 61);
}

// The sign of left - right where both records scale to short integers, else
// kOpen, for an unlinked pair.
ZELEXP_CASCADE_ALWAYS_INLINE int ShortRecordsAnswer(const Quadratic& left, const Quadratic& right) {
    detail::FixedPair pair;
    if (!ScaledPair(left, right, &pair)) return kOpen;
    return detail::PairTableAnswer(detail::SignsOf(pair), left.lowerRoot, right.lowerRoot);
}

// The batch's copy, out of line (one pair's stage has its own, FirstStage.h).
ZELEXP_CASCADE_NOINLINE int SettledAsShortRecords(const Quadratic& left, const Quadratic& right) {
    return ShortRecordsAnswer(left, right);
}

// Two pairs of a batch side by side, *first and *second each the answer or
// kOpen: the two chains of dependent operations interleave, where one pair
// at a time leaves the processor waiting on each (near-degenerate batches
// about 10% faster). A pair that is not taken is formed on zeros, so that
// whatever its truncations gave, no product overflows.
ZELEXP_CASCADE_NOINLINE void SettledAsShortRecords(const Quadratic& left0, const Quadratic& right0,
                                                   const Quadratic& left1, const Quadratic& right1, int* first,
                                                   int* second) {
    detail::FixedPair p0, p1;
    const int taken0 = ScaledPair(left0, right0, &p0), taken1 = ScaledPair(left1, right1, &p1);
    if (!taken0) p0 = detail::FixedPair{0, 0, 0, 0, 0, 0};
    if (!taken1) p1 = detail::FixedPair{0, 0, 0, 0, 0, 0};
    const int answer0 = detail::PairTableAnswer(detail::SignsOf(p0), left0.lowerRoot, right0.lowerRoot);
    const int answer1 = detail::PairTableAnswer(detail::SignsOf(p1), left1.lowerRoot, right1.lowerRoot);
    *first = taken0 ? answer0 : kOpen;
    *second = taken1 ? answer1 : kOpen;
}

#else
inline int ShortRecordsAnswer(const Quadratic&, const Quadratic&) { return kOpen; }
inline int SettledAsShortRecords(const Quadratic&, const Quadratic&) { return kOpen; }
inline void SettledAsShortRecords(const Quadratic&, const Quadratic&, const Quadratic&, const Quadratic&, int* first,
                                  int* second) {
    *first = kOpen, *second = kOpen;
}
#endif

}  // namespace
}  // namespace semistatic
}  // namespace ZELExpCascade

#endif
