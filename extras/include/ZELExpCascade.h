#ifndef ZELEXP_CASCADE_H
#define ZELEXP_CASCADE_H

// The certified cascade: a certain answer, fast.
//
// For quadratic numbers held with double coefficients, each predicate is asked
// first in the filtered kind, then in the interval kind, then in the exact
// kind, and the first certain answer is returned with the kind that gave it.
// For finite inputs that meet the comparisons' preconditions (a > 0, two
// distinct roots) the answer is never ZELExpSignUnknown.
//
// Header-only, built on the module's exported predicates; the module itself
// never retries in another kind.
//
// Costs. The filtered records live on the stack and the first call goes
// straight to the module's exported comparison: a well-separated pair costs one
// filtered comparison and nothing else. The interval records are built only
// when the filter answers unknown, the exact records (which allocate) only
// when the interval kind answers unknown too.
//
// Non-finite input. A NaN or an infinity in any coefficient or scalar leaves
// the inexact kinds undecided, and the exact kind cannot hold such a value (its
// constructor would throw std::domain_error). The cascade then stops before the
// exact kind and returns the interval kind's answer: ZELExpSignUnknown, with
// kind Kind::Interval. Nothing is thrown for such input.
//
// Exceptions. A failed allocation in the exact kind passes through.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <ZELExpQuadraticNumber.h>

namespace ZELExpCascade {

// One root of a*x^2 - 2*b*x + c; lowerRoot selects (b - sqrt(b^2 - a*c))/a.
// conjugate, when not null, names the record of the other root of the same
// polynomial (compared by address, never followed).
struct Quadratic {
    double a;
    double b;
    double c;
    bool lowerRoot;
    const Quadratic* conjugate = nullptr;
};

enum class Kind { Dynamic, Interval, Exact };

struct Decision {
    ZELExpSign_t sign;
    Kind kind;  // the kind that decided
};

// "dynamic", "interval" or "exact".
inline const char* KindName(Kind kind);

// The sign of left - right. When left.conjugate is &right, the records of every
// kind are linked the same way (the left record's conjugate is the address of
// the right record), so that the flags alone answer, as in the module.
Decision Compare(const Quadratic& left, const Quadratic& right);
// The sign of q - s.
Decision Compare(const Quadratic& q, double s);
// The sign of q.
Decision Sign(const Quadratic& q);

// The double nearest to q (ties to even), certified by exact comparisons at the
// midpoints between neighbouring doubles.
//
// Round to nearest as the hardware does it: a root beyond DBL_MAX by half an
// ulp of DBL_MAX or more (at or beyond 2^1024 - 2^970) gives +inf, and
// symmetrically -inf; a root below the normal range gives the nearest
// subnormal; a negative root that rounds to zero gives -0.0, a positive one or
// an exact zero +0.0. A NaN or infinite coefficient gives NaN.
//
// Cost: a starting estimate in doubles, then exact comparisons of q with
// midpoints of neighbouring doubles. Where the estimate is the nearest double
// or its neighbour, two comparisons settle the answer; a wrong estimate costs
// a search with doubling steps along the ordered doubles and a bisection, at
// most kMaxNearestDoubleProbes comparisons in all, whatever the estimate. The
// call ends for every input; for records outside the preconditions (a <= 0,
// b^2 - a*c <= 0) the result is some double or infinity, not a meaningful one.
double ToNearestDouble(const Quadratic& q);
// The same; *probes (when not null) receives the number of exact comparisons.
double ToNearestDouble(const Quadratic& q, int* probes);

// The bound on the exact comparisons of one ToNearestDouble call: one probe at
// the estimate, at most 64 steps of the doubling search (the ordered doubles,
// infinities included, number fewer than 2^64), at most 63 bisection steps,
// and one sign test for a result of zero.
constexpr int kMaxNearestDoubleProbes = 1 + 64 + 63 + 1;

namespace detail {

using Exact = ZELExpFloatRingExtensionTS;

inline bool IsFinite(const Quadratic& q) {
    return std::isfinite(q.a) && std::isfinite(q.b) && std::isfinite(q.c);
}

template <class T>
inline ZELExpQuadraticNumber<T> Record(const Quadratic& q) {
    return ZELExpQuadraticNumber<T>(T(q.a), T(q.b), T(q.c), q.lowerRoot);
}

// The pair in kind T, linked as the caller linked it.
template <class T>
inline ZELExpSign_t ComparePair(const Quadratic& left, const Quadratic& right) {
    ZELExpQuadraticNumber<T> l = Record<T>(left);
    ZELExpQuadraticNumber<T> r = Record<T>(right);
    if (left.conjugate == &right) l.conjugate = &r;
    if (right.conjugate == &left) r.conjugate = &l;
    return ZELExpCompareNumbers(l, r);
}

template <class T>
inline ZELExpSign_t CompareScalar(const Quadratic& q, double s) {
    const ZELExpQuadraticNumber<T> record = Record<T>(q);
    return ZELExpCompareNumbers(record, T(s));
}

template <class T>
inline ZELExpSign_t SignIn(const Quadratic& q) {
    return SignOf(Record<T>(q));
}

// ---------------------------------------------------------------------------
// The ordered doubles.
//
// A key numbers the doubles in their order: +-0 is 0, the positive doubles
// are 1, 2, ... up to +inf, the negative ones mirror them. The search works on
// keys moved by 2^63 into unsigned integers (biased keys), so that every
// distance and midpoint between two keys is computed without overflow.

constexpr std::uint64_t kSignBit = 0x8000000000000000u;
constexpr std::uint64_t kBias = 0x8000000000000000u;
constexpr std::uint64_t kInfinityMagnitude = 0x7FF0000000000000u;  // the bit pattern of +inf
constexpr std::uint64_t kPlusInfinity = kBias + kInfinityMagnitude;
constexpr std::uint64_t kMinusInfinity = kBias - kInfinityMagnitude;

// The biased key of a double that is not NaN.
inline std::uint64_t KeyOf(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint64_t magnitude = bits & ~kSignBit;
    return (bits & kSignBit) ? kBias - magnitude : kBias + magnitude;
}

// The double of a biased key in [kMinusInfinity, kPlusInfinity]; key kBias is +0.
inline double DoubleOf(std::uint64_t key) {
    const std::uint64_t bits = key >= kBias ? key - kBias : (kBias - key) | kSignBit;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Whether the double of a key has an even significand (its last bit 0). The
// infinities count as even, which makes a tie between DBL_MAX and 2^1024 go to
// the infinity, as round to nearest does.
inline bool IsEven(std::uint64_t key) {
    const std::uint64_t magnitude = key >= kBias ? key - kBias : kBias - key;
    return (magnitude & 1u) == 0;
}

// The exact midpoint between the doubles of key and key + 1, for key in
// [kMinusInfinity, kPlusInfinity - 1]. Beyond +-DBL_MAX the next "double" is
// +-2^1024, so those midpoints are +-(DBL_MAX + 2^970): the thresholds of
// overflow to infinity.
inline Exact MidpointAbove(std::uint64_t key) {
    if (key == kPlusInfinity - 1) return Exact(DBL_MAX) + Exact(0x1p970);
    if (key == kMinusInfinity) return Exact(-DBL_MAX) + Exact(-0x1p970);
    const Exact sum = Exact(DoubleOf(key)) + Exact(DoubleOf(key + 1));
    return sum * Exact(0.5);
}

// ---------------------------------------------------------------------------
// The starting estimate.

// The root from mantissas with the exponents kept apart, without cancellation:
// with t the larger of b's exponent and half of a*c's, b' = b/2^t and
// p' = a*c/2^(2t) are at most 1 in magnitude, so b'^2 - p' neither overflows
// nor loses all its digits. S = b' + sgn(b')*sqrt(b'^2 - p') adds two numbers
// of one sign; the root on b's side is S*2^t/a and the other one is
// c/(S*2^t) (the roots multiply to c/a). Each is one quotient scaled by one
// power of two: finite whenever the root lies within the doubles. A negative
// discriminant counts as zero. For records outside the preconditions the value
// is some double, an infinity or NaN, which the search copes with.
inline double BalancedRoot(double a, double b, double c, bool lowerRoot) {
    int ea = 0, eb = 0, ec = 0;
    const double ma = std::frexp(a, &ea);
    const double mb = std::frexp(b, &eb);
    const double mc = std::frexp(c, &ec);
    const bool haveB = mb != 0.0;
    const bool haveAC = ma != 0.0 && mc != 0.0;
    if (!haveB && !haveAC) return 0.0;
    long t = haveB ? eb : std::numeric_limits<int>::min();
    if (haveAC) {
        const long sum = static_cast<long>(ea) + ec;
        const long half = sum >= 0 ? (sum + 1) / 2 : -((-sum) / 2);  // ceil(sum / 2)
        if (half > t) t = half;
    }
    const double bs = haveB ? std::ldexp(mb, static_cast<int>(eb - t)) : 0.0;
    const double ps = haveAC ? std::ldexp(ma * mc, static_cast<int>(ea + ec - 2 * t)) : 0.0;
    const double disc = bs * bs - ps;
    const double r = disc > 0 ? std::sqrt(disc) : 0.0;
    const bool bNonNegative = bs >= 0;
    const double s = bNonNegative ? bs + r : bs - r;
    if (s == 0.0) return 0.0;
    // For b >= 0 the root on b's side is the upper one, for b < 0 the lower.
    if (lowerRoot == bNonNegative) return std::ldexp(mc / s, static_cast<int>(ec - t));
    return std::ldexp(s / ma, static_cast<int>(t - ea));
}

// The filtered estimate, ToDouble of the filtered record (the closed form in
// doubles), where it is reliable; otherwise BalancedRoot. The closed form
// subtracts two nearly equal numbers for the root on the side opposite to b
// (the lower root for b > 0, the upper one for b < 0), and its squares may
// overflow or underflow for coefficients far from 1.
inline double Estimate(const Quadratic& q) {
    constexpr double kLow = 0x1p-450;
    constexpr double kHigh = 0x1p450;
    auto inRange = [](double v) {
        const double m = std::fabs(v);
        return m == 0.0 || (m >= kLow && m <= kHigh);
    };
    const bool cancels = q.lowerRoot ? q.b > 0 : q.b < 0;
    if (!cancels && inRange(q.a) && inRange(q.b) && inRange(q.c)) {
        const double closed = ToDouble(Record<ZELExpDynamic>(q));
        if (std::isfinite(closed)) return closed;
    }
    return BalancedRoot(q.a, q.b, q.c, q.lowerRoot);
}

// ---------------------------------------------------------------------------
// The certified rounding.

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

}  // namespace detail

// ---------------------------------------------------------------------------
// Definitions.

inline const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Dynamic: return "dynamic";
        case Kind::Interval: return "interval";
        case Kind::Exact: return "exact";
    }
    return "?";
}

inline Decision Compare(const Quadratic& left, const Quadratic& right) {
    const ZELExpSign_t d = detail::ComparePair<ZELExpDynamic>(left, right);
    if (d != ZELExpSignUnknown) return Decision{d, Kind::Dynamic};
    const ZELExpSign_t i = detail::ComparePair<ZELExpInterval>(left, right);
    if (i != ZELExpSignUnknown || !detail::IsFinite(left) || !detail::IsFinite(right))
        return Decision{i, Kind::Interval};
    return Decision{detail::ComparePair<ZELExpFloatRingExtensionTS>(left, right), Kind::Exact};
}

inline Decision Compare(const Quadratic& q, double s) {
    const ZELExpSign_t d = detail::CompareScalar<ZELExpDynamic>(q, s);
    if (d != ZELExpSignUnknown) return Decision{d, Kind::Dynamic};
    const ZELExpSign_t i = detail::CompareScalar<ZELExpInterval>(q, s);
    if (i != ZELExpSignUnknown || !detail::IsFinite(q) || !std::isfinite(s)) return Decision{i, Kind::Interval};
    return Decision{detail::CompareScalar<ZELExpFloatRingExtensionTS>(q, s), Kind::Exact};
}

inline Decision Sign(const Quadratic& q) {
    const ZELExpSign_t d = detail::SignIn<ZELExpDynamic>(q);
    if (d != ZELExpSignUnknown) return Decision{d, Kind::Dynamic};
    const ZELExpSign_t i = detail::SignIn<ZELExpInterval>(q);
    if (i != ZELExpSignUnknown || !detail::IsFinite(q)) return Decision{i, Kind::Interval};
    return Decision{detail::SignIn<ZELExpFloatRingExtensionTS>(q), Kind::Exact};
}

inline double ToNearestDouble(const Quadratic& q, int* probes) {
    if (!detail::IsFinite(q)) {
        if (probes) *probes = 0;
        return std::numeric_limits<double>::quiet_NaN();
    }
    return detail::NearestDoubleFrom(q, detail::Estimate(q), probes);
}

inline double ToNearestDouble(const Quadratic& q) { return ToNearestDouble(q, nullptr); }

}  // namespace ZELExpCascade

#endif
