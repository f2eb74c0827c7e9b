#ifndef ZELEXP_CASCADE_DETAIL_FIXED_WIDTH_EXACT_H
#define ZELEXP_CASCADE_DETAIL_FIXED_WIDTH_EXACT_H

// Exact signs in fixed-width integers, for records whose coefficients fit.
//
// Every finite double is m*2^e with an integer m, |m| < 2^53. When the
// coefficients of a pair, each brought to one exponent per letter, fit in
// integers of at most kMantissaBits bits, the determinants that the module's
// trees read are integers times one power of two each, and their signs come
// from integer arithmetic in __int128 and in products of up to four 64-bit
// limbs (FixedWidthArithmetic.h): no allocation, no normalisation, no
// rounding. The module's decision trees (Trees.h) are read on those exact
// signs, so every answer is the
// one the module's exact kind gives for the same doubles (ties, shared roots
// and equal numbers included, and for records outside the comparisons'
// preconditions as well, since the same tree runs on the same true signs).
//
// Each function answers -1, 0 or +1, or ZELExpSignUnknown when the record or
// the pair does not fit (a coefficient that is not finite, or exponents spread
// too far apart for the bit budget); the caller then asks a general kind.
//
// Integer arithmetic only: the answers do not depend on the caller's
// floating-point rounding mode or flags. A double is taken apart through its
// bit pattern, never through floating-point operations.
//
// Compilers without __int128 (MSVC) get the same functions answering
// ZELExpSignUnknown for everything: the stage is skipped there.

#include <cstdint>

#include <ZELExpAssert.h>
#include <ZELExpSign.h>

#include <ZELExpCascade/detail/Config.h>
#include <ZELExpCascade/detail/FixedWidthArithmetic.h>
#include <ZELExpCascade/detail/Int128.h>
#include <ZELExpCascade/detail/Trees.h>

namespace ZELExpCascade {
namespace detail {

#if defined(ZELEXP_CASCADE_HAVE_INT128)

// ---------------------------------------------------------------------------
// The bit budget.
//
// Every scaled coefficient X of a pair satisfies |X| < 2^w, w = kMantissaBits.
// The determinants of two records (q1 = (A1, B1, C1), q2 = (A2, B2, C2)):
//   J = A1*B2 - A2*B1              |J| < 2*2^(2w)  = 2^(2w+1)
//   L = A1*C2 - A2*C1              |L| < 2^(2w+1)
//   N = B1*C2 - B2*C1              |N| < 2^(2w+1)
//   K = (A1*C2 + A2*C1) - 2*B1*B2  |K| < 4*2^(2w)  = 2^(2w+2)
//   M = (2*B1)*J - A1*L            |2*B1*J| < 2^(3w+2), |A1*L| < 2^(3w+1)
//   R = (4*J)*N - L*L              |4*J*N| < 2^(4w+4), L*L < 2^(4w+2)
// With w = 62: J, L, N < 2^125 and K < 2^126 fit a signed __int128 (below
// 2^127); 2*B1 < 2^63 and 4*J < 2^127 fit as factors; the products of M and
// R, below 2^188 and 2^252, are formed as magnitudes of four 64-bit limbs and
// compared there, so that neither difference is ever formed. Where J, L and
// N lie in [-2^62, 2^62) (close records, whose minors cancel) M and R are
// formed in 128 bits instead (SignsOf).
//
// A quadratic number q = (A, B, C) against a scalar S. Here the letters get
// budgets of their own, since s^2 alone spans twice the bits of s: A and S
// below 2^w, B below 2^(2w), C below 2^(3w):
//   V = A*S - B                    |A*S| < 2^(2w), |V| < 2^(2w+1)
//   P = (A*S - 2*B)*S + C          |A*S - 2*B| < 2^(2w) + 2^(2w+1) < 2^(2w+2),
//                                  |(A*S - 2*B)*S| < 2^(3w+2), |C| < 2^(3w)
// With w = 62, V and A*S - 2*B (below 2^126) fit __int128, B is held in one
// (below 2^124), and (A*S - 2*B)*S (below 2^188) is a four-limb magnitude
// compared with C's four limbs (below 2^186).
constexpr int kMantissaBits = 62;
constexpr int kScalarBBits = 2 * kMantissaBits;
constexpr int kScalarCBits = 3 * kMantissaBits;

// ---------------------------------------------------------------------------
// Two records at one balanced scale.
//
// Per letter x in {a, b, c} one exponent E_x with 2*E_b = E_a + E_c; then
// a_i = A_i*2^E_a, b_i = B_i*2^E_b, c_i = C_i*2^E_c and every term of each
// determinant carries the same power of two:
//   J: 2^(E_a+E_b)   K, L: 2^(E_a+E_c) = 2^(2*E_b)   N: 2^(E_b+E_c)
//   M: 2^(E_a+2*E_b) (2*b1*J and a1*L)                R: 2^(2*E_a+2*E_c)
// so each has the sign of the same expression in the integers A, B, C.
//
// The fit test. The second record is first taken at the first one's scale
// (below). Then each E_x must lie in its letter's range [lo_x, hi_x]. Such
// exponents exist exactly when some E_b in [lo_b, hi_b] has 2*E_b in
// [lo_a + lo_c, hi_a + hi_c]; the largest such E_b is taken, and 2*E_b is
// split into E_a (as large as lo_c allows, at most hi_a) and E_c = 2*E_b - E_a,
// which then lies in [lo_c, hi_c].
struct FixedPair {
    std::int64_t a1, b1, c1, a2, b2, c2;
};

// Every determinant is a sum of terms of one degree in each record (J, K, L,
// N of degree one in each, M of degree two in q1 and one in q2, R of degree
// two in each), so multiplying all coefficients of one record by 2^k
// multiplies each determinant by a power of two and keeps its sign; it keeps
// the record's number too (the roots of a polynomial and of its multiples
// are the same). So each record may be taken at its own scale before the
// letters are brought to common exponents: pairs of records of one shape at
// different scales (proportional records, scaled copies) fit as well as
// records of one scale.
//
// The top of a record: the largest top of its non-zero coefficients (a zero
// one counts as kFreeLow).
ZELEXP_CASCADE_ALWAYS_INLINE int TopOf(const FixedDouble& a, const FixedDouble& b, const FixedDouble& c) {
    const int ta = a.m != 0 ? a.top : kFreeLow, tb = b.m != 0 ? b.top : kFreeLow, tc = c.m != 0 ? c.top : kFreeLow;
    const int tab = ta > tb ? ta : tb;
    return tab > tc ? tab : tc;
}

// The record times 2^shift: its coefficients' exponents moved. A record of
// zeros has the top kFreeLow; its shift is then large, but its values stay 0
// and their exponents unused.
ZELEXP_CASCADE_ALWAYS_INLINE void ShiftRecord(FixedDouble* a, FixedDouble* b, FixedDouble* c, int shift) {
    a->low += shift, a->top += shift;
    b->low += shift, b->top += shift;
    c->low += shift, c->top += shift;
}

// How a pair went: a coefficient is not finite, the coefficients do not fit,
// or they fit and the scaled integers are written.
enum class PairFit { kNotFinite, kTooWide, kFits };

ZELEXP_CASCADE_ALWAYS_INLINE PairFit ScalePair(double a1, double b1, double c1, double a2, double b2, double c2, FixedPair* out) {
    FixedDouble da1{}, db1{}, dc1{}, da2{}, db2{}, dc2{};
    const bool finite = (SplitDouble(a1, &da1) & SplitDouble(b1, &db1) & SplitDouble(c1, &dc1) &
                         SplitDouble(a2, &da2) & SplitDouble(b2, &db2) & SplitDouble(c2, &dc2)) != 0;
    // Each record at its own scale: the second one's exponents moved so that
    // its largest coefficient lies where the first one's does.
    const int shift = TopOf(da1, db1, dc1) - TopOf(da2, db2, dc2);
    ShiftRecord(&da2, &db2, &dc2, shift);
    ExponentRange ra, rb, rc;
    ra.Admit(da1, kMantissaBits), ra.Admit(da2, kMantissaBits);
    rb.Admit(db1, kMantissaBits), rb.Admit(db2, kMantissaBits);
    rc.Admit(dc1, kMantissaBits), rc.Admit(dc2, kMantissaBits);
    int eb = FloorHalf(ra.hi + rc.hi);
    eb = rb.hi < eb ? rb.hi : eb;
    int ea = 2 * eb - rc.lo;
    ea = ra.hi < ea ? ra.hi : ea;
    const int ec = 2 * eb - ea;
    const bool fits = (ra.lo <= ra.hi) & (rb.lo <= rb.hi) & (rc.lo <= rc.hi) & (eb >= rb.lo) &
                      (2 * eb >= ra.lo + rc.lo);
    if (!(finite & fits)) return finite ? PairFit::kTooWide : PairFit::kNotFinite;
    *out = FixedPair{ScaledMantissa(da1, ea), ScaledMantissa(db1, eb), ScaledMantissa(dc1, ec),
                     ScaledMantissa(da2, ea), ScaledMantissa(db2, eb), ScaledMantissa(dc2, ec)};
    return PairFit::kFits;
}

// The six signs of a pair that fits, in integers: all formed first, without
// branches, and the tree's exits then selected from them (Trees.h): on fresh
// data a lazy order would pay a mispredicted branch at nearly every level,
// which costs more than the few products it saves.
ZELEXP_CASCADE_ALWAYS_INLINE PairSigns SignsOf(const FixedPair& p) {
    const Int128 a1c2 = Int128Of(p.a1) * p.c2, a2c1 = Int128Of(p.a2) * p.c1;
    const Int128 j = Int128Of(p.a1) * p.b2 - Int128Of(p.a2) * p.b1;
    const Int128 l = a1c2 - a2c1;
    const Int128 n = Int128Of(p.b1) * p.c2 - Int128Of(p.b2) * p.c1;
    const Int128 k = (a1c2 + a2c1) - 2 * (Int128Of(p.b1) * p.b2);
    // M = (2*B1)*J - A1*L and R = (4*J)*N - L*L. Where J, L and N lie in
    // [-2^62, 2^62), as where the records are close and the minors cancel,
    // both are exact in 128 bits: |2*B1*J| < 2^125, |A1*L| < 2^124,
    // |4*J*N| <= 2^126 and L*L <= 2^124. Otherwise they are differences of
    // wide products.
    int m, r;
    if (FitsIn62Bits(j) & FitsIn62Bits(l) & FitsIn62Bits(n)) {
        // Their low halves, formed again in 64-bit arithmetic: taken from the
        // 128-bit values, GCC widens them back and multiplies in 128 bits.
        const std::int64_t j64 = LowCrossDifference(p.a1, p.b2, p.a2, p.b1);
        const std::int64_t l64 = LowCrossDifference(p.a1, p.c2, p.a2, p.c1);
        const std::int64_t n64 = LowCrossDifference(p.b1, p.c2, p.b2, p.c1);
        m = SignOfInt(Int128Of(2 * p.b1) * j64 - Int128Of(p.a1) * l64);
        r = SignOfInt(4 * (Int128Of(j64) * n64) - Int128Of(l64) * l64);
    } else {
        m = SignOfDifference(WideMultiply(2 * p.b1, j), WideMultiply(p.a1, l));
        r = SignOfDifference(WideMultiply(4 * j, n), WideSquare(l));
    }
    return PairSigns{SignOfInt(j), SignOfInt(k), SignOfInt(l), m, SignOfInt(n), r};
}

// The sign of left - right for records with fields a, b, c, lowerRoot and
// conjugate (an address compared, never followed), or ZELExpSignUnknown when
// a coefficient is not finite or the pair does not fit. A left record linked
// to the right one answers from the flags, as in the module, whatever the
// finite coefficients.
template <class Record>
inline ZELExpSign_t FixedWidthCompare(const Record& left, const Record& right) {
    FixedPair p;
    const PairFit fit = ScalePair(left.a, left.b, left.c, right.a, right.b, right.c, &p);
    if (left.conjugate == &right) {
        if (fit == PairFit::kNotFinite) return ZELExpSignUnknown;
        if (left.lowerRoot == right.lowerRoot) return ZELExpSignZero;
        return left.lowerRoot ? ZELExpSignNegative : ZELExpSignPositive;
    }
    if (fit != PairFit::kFits) return ZELExpSignUnknown;
    return static_cast<ZELExpSign_t>(PairTreeAnswer(SignsOf(p), left.lowerRoot, right.lowerRoot));
}

// ---------------------------------------------------------------------------
// One record against a scalar.
//
// Exponents E_a, E_s with E_b = E_a + E_s and E_c = E_a + 2*E_s: then V(s) =
// a*s - b carries 2^(E_a+E_s) in both terms and P(s) = (a*s - 2*b)*s + c
// carries 2^(E_a+2*E_s) in all three. Each of the four exponents must lie in
// its value's range, which for a fixed E_s bounds E_a by
//   max(lo_a, lo_b - E_s, lo_c - 2*E_s) <= E_a <= min(hi_a, hi_b - E_s, hi_c - 2*E_s).
// For integer E_s the bounds are integers, so an E_a exists exactly when each
// lower bound is at most each upper bound; the nine pairs give bounds on E_s,
// (k_up - k_low)*E_s <= hi_up - lo_low with slopes k in {0, 1, 2}. The
// largest E_s that meets them all is taken, and the largest E_a for it.
struct FixedScalar {
    std::int64_t a, s;
    Int128 b;
    WideProduct c;  // C as a sign and a magnitude
};

// m*2^(low - exponent) in __int128, for B (below 2^124).
inline Int128 ScaledWide(const FixedDouble& d, int exponent) {
    if (d.m == 0) return 0;
    ZELEXP_ASSERT(d.low - exponent >= 0 && d.top - exponent <= kScalarBBits);
    const UInt128 magnitude = static_cast<UInt128>(d.m < 0 ? -d.m : d.m) << (d.low - exponent);
    return d.m < 0 ? -static_cast<Int128>(magnitude) : static_cast<Int128>(magnitude);
}

// m*2^(low - exponent) as a wide magnitude, for C (below 2^186).
inline WideProduct ScaledLimbs(const FixedDouble& d, int exponent) {
    WideProduct w{(d.m > 0) - (d.m < 0), 0, 0};
    if (d.m == 0) return w;
    const UInt128 magnitude = static_cast<std::uint64_t>(d.m < 0 ? -d.m : d.m);
    const int shift = d.low - exponent;
    ZELEXP_ASSERT(shift >= 0 && d.top - exponent <= kScalarCBits);
    if (shift >= 128) {
        w.high = magnitude << (shift - 128);
    } else {
        w.low = magnitude << shift;
        // The bits shifted past 128: |m| < 2^53, so they fit the high half.
        if (shift > 64) w.high = magnitude >> (128 - shift);
    }
    return w;
}

inline bool ScaleScalar(double a, double b, double c, double s, FixedScalar* out) {
    FixedDouble da{}, db{}, dc{}, ds{};
    if (!(SplitDouble(a, &da) & SplitDouble(b, &db) & SplitDouble(c, &dc) & SplitDouble(s, &ds))) return false;
    ExponentRange ra, rb, rc, rs;
    ra.Admit(da, kMantissaBits), rb.Admit(db, kScalarBBits), rc.Admit(dc, kScalarCBits), rs.Admit(ds, kMantissaBits);
    // The bounds on E_a: offsets and slopes in E_s.
    const int lowOffset[3] = {ra.lo, rb.lo, rc.lo};
    const int highOffset[3] = {ra.hi, rb.hi, rc.hi};
    const int slope[3] = {0, 1, 2};
    int sLo = rs.lo, sHi = rs.hi;
    for (int lower = 0; lower < 3; ++lower) {
        for (int upper = 0; upper < 3; ++upper) {
            // lowOffset[lower] - slope[lower]*E_s <= highOffset[upper] - slope[upper]*E_s
            const int k = slope[upper] - slope[lower];
            const int room = highOffset[upper] - lowOffset[lower];
            if (k == 0) {
                if (room < 0) return false;
            } else if (k > 0) {
                const int bound = k == 1 ? room : FloorHalf(room);
                if (bound < sHi) sHi = bound;
            } else {
                const int bound = k == -1 ? -room : CeilHalf(-room);
                if (bound > sLo) sLo = bound;
            }
        }
    }
    if (sLo > sHi) return false;
    const int es = sHi;
    int ea = ra.hi;
    if (rb.hi - es < ea) ea = rb.hi - es;
    if (rc.hi - 2 * es < ea) ea = rc.hi - 2 * es;
    *out = FixedScalar{ScaledMantissa(da, ea), ScaledMantissa(ds, es), ScaledWide(db, ea + es),
                       ScaledLimbs(dc, ea + 2 * es)};
    return true;
}

// sign(P(s)) = sign((A*S - 2*B)*S + C), as (A*S - 2*B)*S against -C.
inline int SignOfPolynomialValue(const FixedScalar& f) {
    const Int128 linear = Int128Of(f.a) * f.s - 2 * f.b;
    WideProduct minusC = f.c;
    minusC.sign = -minusC.sign;
    return SignOfDifference(WideMultiply(linear, Int128Of(f.s)), minusC);
}

// The module's scalar comparison on exact signs: the side of the vertex,
// V(s) = A*S - B, and where the tree reads it the sign of P(s).
template <class Record>
inline ZELExpSign_t FixedWidthCompare(const Record& q, double s) {
    FixedScalar f;
    if (!ScaleScalar(q.a, q.b, q.c, s, &f)) return ZELExpSignUnknown;
    const int v = SignOfInt(Int128Of(f.a) * f.s - f.b);
    return static_cast<ZELExpSign_t>(ScalarTreeAnswer(q.lowerRoot, v, [&f] { return SignOfPolynomialValue(f); }));
}

// The sign of q: the comparison with 0, where V(0) = -b and P(0) = c, so the
// signs of b and c decide it for every finite record.
template <class Record>
inline ZELExpSign_t FixedWidthSign(const Record& q) {
    FixedDouble a{}, b{}, c{};
    if (!(SplitDouble(q.a, &a) & SplitDouble(q.b, &b) & SplitDouble(q.c, &c))) return ZELExpSignUnknown;
    const int v = (b.m < 0) - (b.m > 0);
    const int p = (c.m > 0) - (c.m < 0);
    return static_cast<ZELExpSign_t>(ScalarTreeAnswer(q.lowerRoot, v, [p] { return p; }));
}

#else  // no 128-bit integers: the stage is skipped

template <class Record>
inline ZELExpSign_t FixedWidthCompare(const Record&, const Record&) {
    return ZELExpSignUnknown;
}

template <class Record>
inline ZELExpSign_t FixedWidthCompare(const Record&, double) {
    return ZELExpSignUnknown;
}

template <class Record>
inline ZELExpSign_t FixedWidthSign(const Record&) {
    return ZELExpSignUnknown;
}

#endif

}  // namespace detail
}  // namespace ZELExpCascade

#endif
