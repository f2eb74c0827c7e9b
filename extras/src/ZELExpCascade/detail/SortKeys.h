// Sort keys: how MakeSortKey certifies an enclosure of a root in doubles (a
// fast path of two filtered evaluations of the polynomial, then wider probes
// and the whole cascade), how two keys compare, and SortKeys.
//
#ifndef ZELEXP_CASCADE_DETAIL_SORT_KEYS_H
#define ZELEXP_CASCADE_DETAIL_SORT_KEYS_H

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <ZELExpAssert.h>
#include <ZELExpCascade.h>
#include <ZELExpCascade/detail/Cascade.h>
#include <ZELExpCascade/detail/Config.h>
#include <ZELExpCascade/detail/RootEstimate.h>

namespace ZELExpCascade {
namespace detail {

// The stages by their cost, for reporting the strongest one a key asked:
// the filter (or the semi-static stage), the fixed-width stage, the interval
// kind, the exact kind.
inline int CostRank(Kind kind) {
    switch (kind) {
        case Kind::Dynamic: return 0;
        case Kind::SemiStatic: return 0;
        case Kind::FixedWidth: return 1;
        case Kind::Interval: return 2;
        case Kind::Exact: return 3;
        case Kind::NotFinite: return 0;
    }
    return 3;
}

// The first half-width. MakeSortKey starts from the estimate e that
// ToNearestDouble starts from (free of cancellation) and probes lo = e - w and
// hi = e + w in the filtered kind. With a > 0, P(s) = a*s^2 - 2*b*s + c is
// negative exactly strictly between the two roots, so P certainly negative at
// the probe on the other root's side and certainly positive at the probe
// beyond the root enclose it (FilterCertifies). The filter certifies the sign
// of P(s) once |P(s)| exceeds 6*2^-53*M, M the sum of the magnitudes of the
// terms of P(s), and near the root |P(s)| is about 2*sqrt(D)*|s - x|: the
// probes must lie about 3*2^-53*M/sqrt(D) from the root, and the error of e is
// of the same order (a quarter of that). So the first half-width is
// w = kFirstWidthFactor*M/sqrt(D) with kFirstWidthFactor = 8*2^-53, from the
// doubles of the estimate (D = b^2 - a*c), plus a few ulps of e. The factor 8
// leaves a factor of two over the width at which the filter begins to fail,
// and keeps the enclosures narrow enough that distinct numbers rarely
// overlap (the measurements: bench/README.md, "Sort keys").
constexpr double kFirstWidthFactor = 8 * 0x1p-53;

// Where the two probes are not certified, the module's own scalar comparison
// in the filtered kind is asked at the first width and then at kWiden and
// kWiden^2 times it (kFilterRounds rounds in all), and a probe still open then
// goes to the whole cascade (its stages, then the kinds), which decides it
// for every record within the preconditions. Coefficients beyond 2^450 or
// below 2^-450 in magnitude take the estimate from BalancedRoot and a first
// width of 2^-40 of it.
constexpr double kWiden = 64;
constexpr int kFilterRounds = 3;

// Exact keys. An estimate with a short significand (at most 36 significant
// bits: its last kShortSignificandZeros bits are zero; integers, short binary
// fractions, the usual exact roots of integer data) is first compared with the
// number through the whole cascade, and when they are equal the key is exact.
// A random estimate has such a significand once in 2^17. A number that equals
// a double with a longer significand gets an open enclosure: correct, only its
// ties go to the cascade.
constexpr int kShortSignificandZeros = 17;

inline bool HasShortSignificand(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & ((std::uint64_t{1} << kShortSignificandZeros) - 1)) == 0;
}

// The first half-width of the enclosure around the finite estimate e, from
// the estimate's relative width; where that is not finite (r = 0, or the
// coefficients were not of moderate size) 2^-40 stands in. The added few ulps
// of e, and four of the smallest subnormals, keep the probes off e itself.
inline double FirstWidth(double e, double relativeWidth) {
    const double relative = relativeWidth < HUGE_VAL ? relativeWidth : 0x1p-40;
    return std::fabs(e) * (relative + 0x1p-51) + 0x1p-1072;
}

// Whether the record meets the comparisons' preconditions, a > 0 and
// b^2 - a*c > 0, decided exactly. For the checks below only.
inline bool MeetsPreconditions(const Quadratic& q) {
    if (!(q.a > 0)) return false;
    const Exact d = Exact(q.b) * Exact(q.b) - Exact(q.a) * Exact(q.c);
    return d.Sign() == ZELExpSignPositive;
}

// The enclosure invariant of every key made (ZELEXP_EXPENSIVE_ASSERT):
// bounds that are not NaN and are ordered; no enclosure for a record
// that is not finite; and, decided by the cascade where the record meets the
// preconditions, lo < x < hi, or x == lo for an exact key. Asks the exact kind:
// for checking builds only.
inline bool EnclosureHolds(const SortKey& key) {
    const Quadratic& q = *key.record;
    if (!(key.lo <= key.hi)) return false;
    if (!IsFinite(q)) return key.lo == -HUGE_VAL && key.hi == HUGE_VAL;
    if (!MeetsPreconditions(q)) return true;
    if (key.lo == key.hi) return CascadeCompare(q, key.lo).sign == ZELExpSignZero;
    const bool aboveLo = key.lo == -HUGE_VAL || CascadeCompare(q, key.lo).sign == ZELExpSignPositive;
    const bool belowHi = key.hi == HUGE_VAL || CascadeCompare(q, key.hi).sign == ZELExpSignNegative;
    return aboveLo && belowHi;
}

// The comparison of two keys whose enclosures overlap. Kept out of line, so
// that the sort's comparator stays two double comparisons and a call.
ZELEXP_CASCADE_NOINLINE inline Decision CompareRecordsOfKeys(const Quadratic& l, const Quadratic& r) {
    // Equal coefficients and flags hold one number; the cascade would reach
    // zero only in the exact kind. Links do not matter here: a link between
    // two such records could only answer zero as well.
    if (l.a == r.a && l.b == r.b && l.c == r.c && l.lowerRoot == r.lowerRoot && IsFinite(l))
        return Decision{ZELExpSignZero, Kind::Dynamic};
    return CascadeCompare(l, r, InstructionSet::Automatic);
}

// The sign of P(s) = ((a*s) - 2*b)*s + c, in the filtered kind (its inline
// operators, the grouping of the module's scalar comparison), as two flags:
// certainly negative, certainly positive.
struct FilteredSign {
    bool negative, positive;
};

inline FilteredSign PolynomialSignAt(const Quadratic& q, double s) {
    const ZELExpDynamic a(q.a), b(q.b), c(q.c), t(s);
    const ZELExpSign_t p = ((a * t - ZELExpDynamic(2.0) * b) * t + c).Sign();
    return FilteredSign{p == ZELExpSignNegative, p == ZELExpSignPositive};
}

// Whether the filter certifies lo < x < hi from the signs of P alone. With
// a > 0, P is negative exactly strictly between the roots x1 < x2. For the
// upper root take inner = lo, outer = hi: P(lo) < 0 puts lo in (x1, x2), and
// P(hi) > 0 with hi > lo puts hi beyond x2, so lo < x2 < hi. For the lower root
// inner = hi and outer = lo, the mirror image: lo < x1 < hi. The vertex test
// V(s) is not needed; where these two signs are not certain the module's own
// comparison decides (CertifyKey).
inline bool FilterCertifies(const Quadratic& q, double lo, double hi) {
    const double inner = q.lowerRoot ? hi : lo;
    const double outer = q.lowerRoot ? lo : hi;
    const FilteredSign in = PolynomialSignAt(q, inner), out = PolynomialSignAt(q, outer);
    return in.negative & out.positive;
}

// The key of a record that the fast path does not settle: the record is not
// finite, or its coefficients are not of moderate size, or its estimate has a
// short significand, or the filter leaves a first probe open. Then the probe
// at e for a short significand, up to kFilterRounds widths in the filtered
// kind (the module's own scalar comparison, which also reads answers on the
// far side of a probe), and the whole cascade. Out of line: the exception.
ZELEXP_CASCADE_NOINLINE inline SortKey CertifyKey(const Quadratic& q, Kind* kind) {
    SortKey key{-HUGE_VAL, HUGE_VAL, &q};
    Kind used = Kind::Dynamic;
    auto finish = [&]() {
        ZELEXP_EXPENSIVE_ASSERT(EnclosureHolds(key));
        if (kind) *kind = used;
        return key;
    };
    if (!IsFinite(q)) {
        used = Kind::NotFinite;
        return finish();
    }
    const RootEstimate estimate = EstimateRoot(q, kFirstWidthFactor);
    double e = estimate.value;
    if (std::isnan(e)) return finish();  // outside the preconditions: no enclosure
    if (e > DBL_MAX) e = DBL_MAX;        // a root beyond the doubles
    if (e < -DBL_MAX) e = -DBL_MAX;

    bool haveLo = false, haveHi = false;
    // Records the sign of q - s; true when q equals s. An answer on the far
    // side (q above e + w, say) is a bound as good as any. The filter answers
    // zero only for an exact zero, which is taken as well.
    auto take = [&](double s, ZELExpSign_t sign) {
        switch (sign) {
            case ZELExpSignPositive:
                if (s > key.lo) key.lo = s;
                haveLo = true;
                return false;
            case ZELExpSignNegative:
                if (s < key.hi) key.hi = s;
                haveHi = true;
                return false;
            case ZELExpSignZero:
                key.lo = key.hi = s;
                return true;
            default:
                return false;
        }
    };
    auto askCascade = [&](double s) {
        const Decision d = CascadeCompare(q, s);
        if (CostRank(d.kind) > CostRank(used)) used = d.kind;
        return take(s, d.sign);
    };

    if (HasShortSignificand(e) && askCascade(e)) return finish();
    double w = FirstWidth(e, estimate.relativeWidth);
    for (int round = 0; round <= kFilterRounds && !(haveLo && haveHi); ++round) {
        const bool filterRound = round < kFilterRounds;
        if (round > 0 && filterRound) w *= kWiden;
        for (int bound = 0; bound < 2; ++bound) {
            bool& have = bound == 0 ? haveLo : haveHi;
            if (have) continue;
            const double s = bound == 0 ? e - w : e + w;
            if (!(std::fabs(s) <= DBL_MAX)) {
                have = true;  // the infinite bound holds as it stands
                continue;
            }
            if (filterRound ? take(s, ScalarQuestion{q, s}.In<ZELExpDynamic>()) : askCascade(s)) return finish();
        }
    }
    return finish();
}


// The fast path. A finite relative width comes only from the closed form for
// coefficients of moderate size, which are finite, with r > 0; the estimate
// may still be infinite (a = 0), but then no probe is certified. A certified
// probe is finite (the filter certifies no sign of an infinite value), and an
// estimate with a short significand goes to CertifyKey to be tested for
// equality.
inline SortKey MakeSortKeyInDefault(const Quadratic& q, Kind* kind) {
    const RootEstimate estimate = EstimateRoot(q, kFirstWidthFactor);
    if (estimate.relativeWidth < HUGE_VAL) {
        const double e = estimate.value;
        const double w = FirstWidth(e, estimate.relativeWidth);
        const double lo = e - w, hi = e + w;
        if (FilterCertifies(q, lo, hi) && !HasShortSignificand(e)) {
            if (kind) *kind = Kind::Dynamic;
            const SortKey key{lo, hi, &q};
            ZELEXP_EXPENSIVE_ASSERT(EnclosureHolds(key));
            return key;
        }
    }
    return CertifyKey(q, kind);
}

// With x.hi <= y.lo the bounds are ordered x.lo <= x.hi <= y.lo <= y.hi, and x
// < y unless all four are equal: both keys exact at one double. Past that
// test, y.hi <= x.lo means y < x: all four equal would have met the first.
inline Decision CompareKeysInDefault(const SortKey& x, const SortKey& y) {
    ZELEXP_ASSERT(x.lo <= x.hi && y.lo <= y.hi);
    if (x.hi <= y.lo) return Decision{x.lo < y.hi ? ZELExpSignNegative : ZELExpSignZero, Kind::Dynamic};
    if (y.hi <= x.lo) return Decision{ZELExpSignPositive, Kind::Dynamic};
    return CompareRecordsOfKeys(*x.record, *y.record);
}

inline void SortKeysInDefault(SortKey* first, SortKey* last) {
    const SortKeyLess less;
    std::sort(first, last, [](const SortKey& x, const SortKey& y) { return x.lo < y.lo; });
    SortKey* run = first;
    double runHi = -HUGE_VAL;
    for (SortKey* it = first; it != last; ++it) {
        if (it->lo < runHi) {
            if (it->hi > runHi) runHi = it->hi;
            continue;
        }
        if (it - run > 1) std::sort(run, it, less);
        run = it;
        runHi = it->hi;
    }
    if (last - run > 1) std::sort(run, last, less);
}

}  // namespace detail
}  // namespace ZELExpCascade

#endif
