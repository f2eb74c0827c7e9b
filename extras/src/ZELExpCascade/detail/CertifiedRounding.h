// ToNearestDouble: the double nearest to a root, certified by exact
// comparisons of the root with midpoints between neighbouring doubles, found
// by a doubling search from the starting estimate and a bisection on the
// ordered doubles.
//
#ifndef ZELEXP_CASCADE_DETAIL_CERTIFIED_ROUNDING_H
#define ZELEXP_CASCADE_DETAIL_CERTIFIED_ROUNDING_H

#include <ZELExpCascade.h>
#include <ZELExpQuadraticNumber.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include <ZELExpAssert.h>
#include <ZELExpCascade/detail/Questions.h>
#include <ZELExpCascade/detail/OrderedDoubles.h>
#include <ZELExpCascade/detail/RootEstimate.h>

namespace ZELExpCascade {
namespace detail {

// The position of the root against midpoints: the sign of q - m.
class MidpointProber {
public:
    explicit MidpointProber(const ZELExpQuadraticNumber<Exact>& q) : q_(q) {}

    // The sign of q - (midpoint above key). The exact kind always decides; an
    // undecided answer (which it never gives) would count as a tie, so that
    // the search still ends.
    int Above(std::uint64_t key) {
        ++count_;
        const Exact midpoint = MidpointAbove(key);
        const int s = ZELExpCompareNumbers(q_, midpoint);
        return s == ZELExpSignUnknown ? 0 : s;
    }

    int SignOfRoot() {
        ++count_;
        const int s = SignOf(q_);
        return s == ZELExpSignUnknown ? 0 : s;
    }

    int Count() const { return count_; }

private:
    const ZELExpQuadraticNumber<Exact>& q_;
    int count_ = 0;
};

// The nearest double found from a given estimate (any double, NaN included).
//
// The answer is the double of key k with mid(k - 1) < x < mid(k), where mid(j)
// is the midpoint between the doubles of keys j and j + 1; x = mid(j) is a tie,
// settled for the even one of j and j + 1. The search keeps two keys lo < hi
// with x > mid(lo) and x < mid(hi), starting from the virtual midpoints below
// -inf and above +inf, and ends when hi = lo + 1 (the answer is hi) or on a
// tie. A finite estimate e starts a doubling search from key(e) (clamped to
// +-DBL_MAX) in the direction the first probe gives; NaN starts the bisection
// on the whole range. Every step either settles or shrinks the bracket, so the
// search ends after at most kMaxNearestDoubleProbes probes.
inline double NearestDoubleFrom(const Quadratic& q, double estimate, int* probes) {
    if (probes) *probes = 0;
    if (!IsFinite(q)) return std::numeric_limits<double>::quiet_NaN();
    const ZELExpQuadraticNumber<Exact> exact = Record<Exact>(q);
    MidpointProber probe(exact);

    std::uint64_t lo = kMinusInfinity - 1;  // mid(lo) below every root
    std::uint64_t hi = kPlusInfinity;       // mid(hi) above every root
    bool tie = false;
    std::uint64_t tieKey = 0;

    // Records the answer s of probe(key) in the bracket; true when it settles.
    auto settle = [&](std::uint64_t key, int s) {
        if (s == 0) {
            tie = true;
            tieKey = key;
            return true;
        }
        if (s > 0) lo = key;
        else hi = key;
        return false;
    };

    bool settled = false;
    if (!std::isnan(estimate)) {
        std::uint64_t start = KeyOf(estimate);
        if (start < kMinusInfinity + 1) start = kMinusInfinity + 1;  // -DBL_MAX
        if (start > kPlusInfinity - 1) start = kPlusInfinity - 1;    // +DBL_MAX
        const int first = probe.Above(start);
        settled = settle(start, first);
        // Doubling steps away from the first probe, toward the root, until the
        // bracket holds a midpoint on the other side.
        std::uint64_t step = 1;
        while (!settled && hi - lo > 1) {
            const std::uint64_t room = hi - lo - 1;  // keys strictly inside
            const std::uint64_t move = step < room ? step : room;
            const std::uint64_t key = first > 0 ? lo + move : hi - move;
            const int s = probe.Above(key);
            settled = settle(key, s);
            if (s != first) break;  // the bracket now has both sides
            step = step <= (std::uint64_t{1} << 62) ? 2 * step : step;
        }
    }
    while (!settled && hi - lo > 1) {
        const std::uint64_t key = lo + (hi - lo) / 2;
        settled = settle(key, probe.Above(key));
    }

    ZELEXP_ASSERT(tie || hi - lo == 1);  // settled on a tie, or on neighbouring midpoints
    std::uint64_t answer = hi;
    if (tie) answer = IsEven(tieKey) ? tieKey : tieKey + 1;
    double result = DoubleOf(answer);
    if (result == 0.0) {
        // The root lies within half the smallest subnormal of zero: its sign
        // gives the sign of the zero. A tie at the midpoint below zero is a
        // negative root, the one above a positive one.
        int s;
        if (tie) s = tieKey < kBias ? -1 : 1;
        else s = probe.SignOfRoot();
        result = s < 0 ? -0.0 : 0.0;
    }
    if (probes) *probes = probe.Count();
    return result;
}

inline double ToNearestDoubleInDefault(const Quadratic& q, int* probes) {
    if (!IsFinite(q)) {
        if (probes) *probes = 0;
        return std::numeric_limits<double>::quiet_NaN();
    }
    return NearestDoubleFrom(q, Estimate(q), probes);
}

}  // namespace detail

}  // namespace ZELExpCascade

#endif
