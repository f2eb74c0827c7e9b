#ifndef ZELEXP_CASCADE_H
#define ZELEXP_CASCADE_H

// The certified cascade: a certain answer, fast.
//
// For quadratic numbers held with double coefficients, each predicate is asked
// first in the filtered kind, then in the interval kind, then in the exact
// kind, and the first certain answer is returned with the kind that gave it.
// The comparison of two records asks a semi-static first stage before all
// three (detail/SemiStatic.h), compiled into the cascade's library.
// For finite inputs that meet the comparisons' preconditions (a > 0, two
// distinct roots) the answer is never ZELExpSignUnknown.
//
// Built on the module's exported predicates; the module itself never retries
// in another kind. The first stage and the batch comparisons live in the
// cascade's shared library (ZELExp::Cascade); the rest is inline here.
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

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include <ZELExpCascade/detail/SemiStatic.h>
#include <ZELExpCascadeExport.h>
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

// SemiStatic: the first stage of the comparison of two records.
enum class Kind { Dynamic, Interval, Exact, SemiStatic };

struct Decision {
    ZELExpSign_t sign;
    Kind kind;  // the kind that decided
};

// "dynamic", "interval", "exact" or "semi-static".
inline const char* KindName(Kind kind);

// The code the first stage runs: Automatic takes AVX2 and FMA where the
// processor has both (x86-64, built with GCC or Clang), generic code
// otherwise. Generic forces the generic code; Avx2Fma on a processor (or a
// build) without it falls back to Generic. The answers are the same for every
// choice; only their speed differs.
enum class InstructionSet { Automatic, Generic, Avx2Fma };

// What Automatic resolves to on this processor.
ZELEXP_CASCADE_API InstructionSet SelectedInstructionSet();

// The sign of left - right. When left.conjugate is &right, the records of every
// kind are linked the same way (the left record's conjugate is the address of
// the right record), so that the flags alone answer, as in the module.
// The first stage answers with kind Kind::SemiStatic; set chooses its code.
Decision Compare(const Quadratic& left, const Quadratic& right, InstructionSet set = InstructionSet::Automatic);

// signs[i] = the sign of left[i] - right[i]: -1, 0, +1, or -2 exactly where
// Compare(left[i], right[i]) answers ZELExpSignUnknown (non-finite input).
// Equal to the per-pair answers. The first stage runs on blocks of pairs (four
// a step with AVX2, two with generic x86-64 code), and the pairs it leaves
// open go through the rest of the cascade one by one. n may be 0; neither
// input array may overlap signs.
ZELEXP_CASCADE_API void CompareBatch(const Quadratic* left, const Quadratic* right, std::size_t n,
                                     std::int8_t* signs, InstructionSet set = InstructionSet::Automatic);
// signs[i] = the sign of q[i] - s[i], as Compare(q[i], s[i]) answers it.
ZELEXP_CASCADE_API void CompareBatch(const Quadratic* q, const double* s, std::size_t n, std::int8_t* signs,
                                     InstructionSet set = InstructionSet::Automatic);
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

// ---------------------------------------------------------------------------
// Sort keys.
//
// A sort asks about n*log2(n) comparisons of its n numbers, nearly all of them
// between numbers that lie far apart, and each Compare of two records does the
// filtered kind's work on both records again. A sort key does that work once
// per number: it holds a certified enclosure of the number in doubles, so that
// two keys whose enclosures are disjoint compare with two double comparisons.
// Only where two enclosures overlap (equal numbers, or numbers closer than the
// enclosures are wide) is the cascade's Compare of the two records asked.
//
// The enclosure. lo <= x <= hi, where lo == hi when x is known to equal that
// double (IsExact()) and lo < x < hi otherwise. A bound may be infinite, and
// -inf < x < +inf holds for every number: a key with lo = -inf and hi = +inf
// has no enclosure, and each comparison with it goes to the cascade.
//
// The record. A key holds the record's address, never a copy: the record must
// stay at that address, unchanged, while its key is in use. Conjugate links are
// addresses too, so they keep their meaning; a link is read only where the two
// enclosures overlap, and then the cascade's Compare of the records answers
// from the flags. For a link that names the other root of the same polynomial
// (as the module's preconditions require) the flags and the enclosures order
// the two roots alike.
//
// How MakeSortKey certifies the enclosure. It starts from the estimate e that
// ToNearestDouble starts from (free of cancellation) and probes lo = e - w and
// hi = e + w in the filtered kind. With a > 0, P(s) = a*s^2 - 2*b*s + c is
// negative exactly strictly between the two roots, so P certainly negative at
// the probe on the other root's side and certainly positive at the probe
// beyond the root enclose it (FilterCertifies). The filter certifies the sign
// of P(s) once |P(s)| exceeds 6*2^-53*M, M the sum of the magnitudes of the
// terms of P(s), and near the root |P(s)| is about 2*sqrt(D)*|s - x|: the
// probes must lie about 3*2^-53*M/sqrt(D) from the root, and the error of e is
// of the same order (a quarter of that). So the first half-width is
// w = 8*2^-53*M/sqrt(D), from the doubles of the estimate (D = b^2 - a*c),
// plus a few ulps of e. Measured on 2*10^5 x-coordinates of circle crossings
// with integer data and on the property records within the preconditions: at
// 4*2^-53*M/sqrt(D) the filter certifies every key of the first set and all
// but 0.015% of the second (records of extreme size), at 2*2^-53 it fails
// nearly all, as the reasoning predicts; 8 leaves a factor of two. The
// enclosures stay narrow, about 5*10^-13 of the number on the benchmark's
// circles (the widest 5*10^-9, for nearly tangent circles), so that distinct
// numbers rarely overlap. Where the two probes are not certified, the module's own
// scalar comparison in the filtered kind is asked at that width and then at
// 64 and 4096 times it, and a probe still open then goes to the whole cascade
// (interval kind, then exact kind), which decides it for every record within
// the preconditions. Coefficients beyond 2^450 or below 2^-450 in magnitude
// take the estimate from BalancedRoot and a first width of 2^-40 of it.
//
// Exact keys. An estimate with a short significand (at most 36 significant
// bits: integers, short binary fractions, the usual exact roots of integer
// data) is first compared with the number through the whole cascade, and
// when they are equal the key is exact. A random estimate has such a
// significand once in 2^17. A number that equals a double with a longer
// significand gets an open enclosure: correct, only its ties go to the
// cascade.
//
// Costs. On the benchmark's 10^6 x-coordinates of circle crossings (bench/,
// sort/circles/cascade-keys) a key costs about 23 ns: a square root and two
// quotients for the estimate and the width, two evaluations of P in the
// filtered kind. The filter alone certifies all keys but 45, the estimates
// with a short significand (37 of them exact), and no comparison of the sort
// falls back to the cascade. SortKeys then costs about what std::sort of
// 10^6 doubles costs.
//
// The order. Within the preconditions Compare(x, y) is the sign of the
// cascade's Compare(*x.record, *y.record): the true sign of x - y, or the
// flags' answer for linked conjugates. Less is therefore a strict weak
// ordering (equal numbers are equivalent, whatever records hold them), as
// std::sort and its kin require. Records with a NaN or an infinite coefficient
// get keys without an enclosure; their comparisons give the cascade's answer
// for such input, ZELExpSignUnknown with Kind::Interval, and Less false, which
// is no strict weak ordering: partition such records out before sorting.
// Records outside the preconditions (a <= 0, b^2 - a*c <= 0) get some
// enclosure and no meaningful order, as with Compare of the records.
//
// Exceptions. A failed allocation in the exact kind passes through, from
// MakeSortKey and from comparisons that fall back to the cascade.
struct SortKey {
    double lo;
    double hi;
    const Quadratic* record;

    // Whether the number is known to equal the double lo (== hi).
    bool IsExact() const { return lo == hi; }
};

// The key of q, which must outlive it.
SortKey MakeSortKey(const Quadratic& q);
// The same; *kind (when not null) receives the strongest kind that the
// certification asked: Kind::Dynamic when the filter certified every bound
// (or nothing was asked), Kind::Interval for a record that is not finite (the
// key has no enclosure), otherwise the kind that decided the last probe.
SortKey MakeSortKey(const Quadratic& q, Kind* kind);

// The sign of x - y, from the enclosures where they decide it (kind
// Kind::Dynamic: plain double comparisons of certified bounds), otherwise
// zero for records with equal coefficients and flags, and otherwise the
// cascade's Compare(*x.record, *y.record).
Decision Compare(const SortKey& x, const SortKey& y);

// Whether Compare(x, y) is negative.
bool Less(const SortKey& x, const SortKey& y);

// Whether the enclosures alone decide Compare(x, y): they are disjoint, they
// touch (x.hi == y.lo, say), or both keys are exact.
bool EnclosuresDecide(const SortKey& x, const SortKey& y);

// Less as a function object, for std::sort and the ordered containers: a
// comparator type that the compiler inlines, where a function pointer would
// stay an indirect call.
struct SortKeyLess {
    bool operator()(const SortKey& x, const SortKey& y) const { return Less(x, y); }
};

// Sorts the keys in [first, last) (random-access iterators to SortKey) into
// the order of their numbers: the result is one that std::sort(first, last,
// SortKeyLess()) could give, with less work. The keys are sorted by their
// lower bounds alone, a sort of doubles, and then each run of keys whose
// enclosures overlap is sorted with Less. After the first sort a run ends
// before a key whose lo is at or above the highest hi of the run: every key
// of the run is then at most that key, and at most every later key, whose lo
// is higher still. So runs are in order among themselves, and within a run
// Less puts them in order. Not stable. Keys without an enclosure (lo = -inf,
// hi = +inf) make one run of everything after them: correct, as slow as
// std::sort with Less. The requirements on the keys are those of Less.
template <class RandomIt>
void SortKeys(RandomIt first, RandomIt last);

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

// A starting estimate of the root and, where the closed form below computed
// it, the width of the enclosure that the filter is expected to certify around
// it, relative to the estimate (NaN otherwise); see relativeWidth below.
struct RootEstimate {
    double value;
    double relativeWidth;
};

// The first enclosure of a sort key is e -+ w with w = kFirstWidthFactor*M/r
// (plus a few ulps of e), M the sum of the magnitudes of the terms of
// P(e) = a*e^2 - 2*b*e + c and r = sqrt(b^2 - a*c); see SortKey.
constexpr double kFirstWidthFactor = 8 * 0x1p-53;

// For coefficients of moderate size (each 0 or of magnitude in [2^-450, 2^450],
// so that no square, product or quotient below overflows or underflows) the
// closed form in doubles, arranged so that it never subtracts nearly equal
// numbers: S = b + sgn(b)*sqrt(b^2 - a*c) adds two numbers of one sign, the
// root on b's side is S/a (the closed form's own value, bit for bit) and the
// other one is c/S, since the roots multiply to c/a. The closed form itself,
// (b -+ sqrt(D))/a, subtracts two nearly equal numbers for the root on the
// side opposite to b. Coefficients outside that range go to BalancedRoot. A
// negative discriminant counts as zero. For records outside the preconditions
// (a = 0, say) the value may be infinite or NaN, which the users cope with.
//
// The relative width: for either root x, M/|x| = |S| + 2*|b| + a*|c|/|S| (the
// roots are S/a and c/S), so kFirstWidthFactor*M/(r*|x|) is
// kFirstWidthFactor*(S^2 + 2*|b*S| + a*|c|)/(|S|*r), a quotient that does not
// wait for the estimate's own division.
inline RootEstimate EstimateRoot(const Quadratic& q) {
    constexpr double kLow = 0x1p-450;
    constexpr double kHigh = 0x1p450;
    // Bitwise operators: one branch for the three tests.
    auto inRange = [](double v) {
        const double m = std::fabs(v);
        return (m == 0.0) | ((m >= kLow) & (m <= kHigh));
    };
    if (inRange(q.a) & inRange(q.b) & inRange(q.c)) {
        const double disc = q.b * q.b - q.a * q.c;
        const double r = disc > 0 ? std::sqrt(disc) : 0.0;
        const double s = q.b + std::copysign(r, q.b);
        if (s == 0.0) return RootEstimate{0.0, std::numeric_limits<double>::quiet_NaN()};
        // For b >= +0 the root on b's side is the upper one, for b <= -0 the
        // lower. One quotient, its operands selected: the flags of a sort's
        // input follow no pattern, and a branch on them would be mispredicted
        // half the time.
        const bool onSideOfB = q.lowerRoot == std::signbit(q.b);
        const double numerator = onSideOfB ? s : q.c;
        const double denominator = onSideOfB ? q.a : s;
        const double as = std::fabs(s);
        const double terms = as * as + 2 * std::fabs(q.b) * as + std::fabs(q.a * q.c);
        return RootEstimate{numerator / denominator, kFirstWidthFactor * terms / (as * r)};
    }
    return RootEstimate{BalancedRoot(q.a, q.b, q.c, q.lowerRoot), std::numeric_limits<double>::quiet_NaN()};
}

inline double Estimate(const Quadratic& q) { return EstimateRoot(q).value; }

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
        case Kind::SemiStatic: return "semi-static";
    }
    return "?";
}

namespace detail {

// The comparison of two records after the first stage: the filtered, the
// interval and the exact kind.
inline Decision CompareInKinds(const Quadratic& left, const Quadratic& right) {
    const ZELExpSign_t d = detail::ComparePair<ZELExpDynamic>(left, right);
    if (d != ZELExpSignUnknown) return Decision{d, Kind::Dynamic};
    const ZELExpSign_t i = detail::ComparePair<ZELExpInterval>(left, right);
    if (i != ZELExpSignUnknown || !detail::IsFinite(left) || !detail::IsFinite(right))
        return Decision{i, Kind::Interval};
    return Decision{detail::ComparePair<ZELExpFloatRingExtensionTS>(left, right), Kind::Exact};
}

}  // namespace detail

inline Decision Compare(const Quadratic& left, const Quadratic& right, InstructionSet set) {
    const int first = detail::SemiStaticCompare(left, right, set);
    if (first != ZELExpSignUnknown) return Decision{static_cast<ZELExpSign_t>(first), Kind::SemiStatic};
    return detail::CompareInKinds(left, right);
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

// ---------------------------------------------------------------------------
// Sort keys: the definitions.

namespace detail {

// After the first width the width grows by kWiden for each of the later
// filter rounds, kFilterRounds in all, before the whole cascade is asked.
constexpr double kWiden = 64;
constexpr int kFilterRounds = 3;

// Estimates whose significand ends in this many zero bits (at most 36
// significant bits) are compared with the number first.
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

// The comparison of two keys whose enclosures overlap. Kept out of line, so
// that the sort's comparator stays two double comparisons and a call.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
inline Decision CompareRecordsOfKeys(const Quadratic& l, const Quadratic& r) {
    // Equal coefficients and flags hold one number; the cascade would reach
    // zero only in the exact kind. Links do not matter here: a link between
    // two such records could only answer zero as well.
    if (l.a == r.a && l.b == r.b && l.c == r.c && l.lowerRoot == r.lowerRoot && IsFinite(l))
        return Decision{ZELExpSignZero, Kind::Dynamic};
    return ZELExpCascade::Compare(l, r);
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
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
inline SortKey CertifyKey(const Quadratic& q, Kind* kind) {
    SortKey key{-HUGE_VAL, HUGE_VAL, &q};
    Kind used = Kind::Dynamic;
    auto finish = [&]() {
        if (kind) *kind = used;
        return key;
    };
    if (!IsFinite(q)) {
        used = Kind::Interval;
        return finish();
    }
    const RootEstimate estimate = EstimateRoot(q);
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
        const Decision d = ZELExpCascade::Compare(q, s);
        if (static_cast<int>(d.kind) > static_cast<int>(used)) used = d.kind;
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
            if (filterRound ? take(s, CompareScalar<ZELExpDynamic>(q, s)) : askCascade(s)) return finish();
        }
    }
    return finish();
}

}  // namespace detail

// The fast path. A finite relative width comes only from the closed form for
// coefficients of moderate size, which are finite, with r > 0; the estimate
// may still be infinite (a = 0), but then no probe is certified. A certified
// probe is finite (the filter certifies no sign of an infinite value), and an
// estimate with a short significand goes to CertifyKey to be tested for
// equality.
inline SortKey MakeSortKey(const Quadratic& q, Kind* kind) {
    const detail::RootEstimate estimate = detail::EstimateRoot(q);
    if (estimate.relativeWidth < HUGE_VAL) {
        const double e = estimate.value;
        const double w = detail::FirstWidth(e, estimate.relativeWidth);
        const double lo = e - w, hi = e + w;
        if (detail::FilterCertifies(q, lo, hi) && !detail::HasShortSignificand(e)) {
            if (kind) *kind = Kind::Dynamic;
            return SortKey{lo, hi, &q};
        }
    }
    return detail::CertifyKey(q, kind);
}

inline SortKey MakeSortKey(const Quadratic& q) { return MakeSortKey(q, nullptr); }

// With x.hi <= y.lo the bounds are ordered x.lo <= x.hi <= y.lo <= y.hi, and x
// < y unless all four are equal: both keys exact at one double. Past that
// test, y.hi <= x.lo means y < x: all four equal would have met the first.
inline Decision Compare(const SortKey& x, const SortKey& y) {
    if (x.hi <= y.lo) return Decision{x.lo < y.hi ? ZELExpSignNegative : ZELExpSignZero, Kind::Dynamic};
    if (y.hi <= x.lo) return Decision{ZELExpSignPositive, Kind::Dynamic};
    return detail::CompareRecordsOfKeys(*x.record, *y.record);
}

inline bool Less(const SortKey& x, const SortKey& y) {
    if (x.hi <= y.lo) return x.lo < y.hi;
    if (y.hi <= x.lo) return false;  // y < x
    return detail::CompareRecordsOfKeys(*x.record, *y.record).sign == ZELExpSignNegative;
}

inline bool EnclosuresDecide(const SortKey& x, const SortKey& y) { return x.hi <= y.lo || y.hi <= x.lo; }

template <class RandomIt>
void SortKeys(RandomIt first, RandomIt last) {
    std::sort(first, last, [](const SortKey& x, const SortKey& y) { return x.lo < y.lo; });
    RandomIt run = first;
    double runHi = -HUGE_VAL;
    for (RandomIt it = first; it != last; ++it) {
        if (it->lo < runHi) {
            if (it->hi > runHi) runHi = it->hi;
            continue;
        }
        if (it - run > 1) std::sort(run, it, SortKeyLess());
        run = it;
        runHi = it->hi;
    }
    if (last - run > 1) std::sort(run, last, SortKeyLess());
}

}  // namespace ZELExpCascade

#endif
