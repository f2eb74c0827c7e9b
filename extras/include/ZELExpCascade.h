#ifndef ZELEXP_CASCADE_H
#define ZELEXP_CASCADE_H

// The certified cascade: a certain answer, fast.
//
// For quadratic numbers held with double coefficients, each predicate is asked
// in stages, and the first certain answer is returned with the stage that gave
// it: a semi-static first stage in doubles, a fixed-width stage in integers,
// then the filtered kind and the exact kind. For finite inputs that meet the
// comparisons' preconditions (a > 0, two distinct roots) the answer is never
// ZELExpSignUnknown.
//
// Built on the module's exported predicates; the module itself never retries
// in another kind. This header holds the contract: the functions and what
// each promises (the records and enumerations are in ZELExpCascadeTypes.h).
// Every function that computes is compiled into the cascade's shared library
// (ZELExp::Cascade) with the project's flags, so a caller's -ffast-math,
// -ffp-contract=fast or -mfpmath=387 cannot reach the arithmetic that
// certifies a sign. The header defines inline only what does no
// floating-point arithmetic: KindName, the comparisons of two sort keys'
// enclosures (integer comparisons of the bounds' ordered bit patterns, which
// no flag or environment touches), SortKeyLess and the SortKeys template's
// forwarding. The definitions are in the library's sources, extras/src/.
//
// The floating-point environment. The answers are those of the default
// environment, round-to-nearest with gradual underflow, whatever the
// caller's: under directed rounding, flush-to-zero or denormals-are-zero (as
// set by an object linked with -ffast-math) a question that needs floating
// point is asked with the default environment switched in for the call, and
// the caller's environment is given back (ZELExpFloatEnvironment.h).
// Floating-point exceptions must stay masked (the default): with a trap
// enabled a call may trap.
//
// The stages.
//  * The first stage (Compare and Sign): all six determinants of a pair (or
//    the two values of a number against a double) in straight-line double
//    code with error bounds fixed in advance, the answer read from a table;
//    AVX2 and FMA code where the processor has both. It decides operands
//    whose coefficients (and scalar) are zero or lie in [2^-200, 2^200] in
//    magnitude and are not too close; CompareBatch runs it on blocks. Pairs
//    it leaves open are settled exactly in the same call where both records
//    are short: each scaled by a power of two to integers below 2^62 (short
//    dyadic coefficients, integer records, full mantissas at nearby
//    exponents), the six determinants are formed exactly in integers, as
//    the fixed-width stage forms them. Equal numbers and shared roots (where
//    R = 0 and no rounded value decides) and other near-degenerate pairs of
//    such records are settled that way; ties of integer records left open on
//    R alone take a shorter path of the same kind. Compare gives those
//    answers with kind Kind::FixedWidth.
//  * The fixed-width stage takes each coefficient apart into an integer and
//    a power of two, brings the integers of a pair to one balanced scale and
//    decides the module's trees on exact integer signs in __int128 and
//    four-limb products: no allocation, and ties cost no more than any other
//    pair. Every pair of records with integer coefficients below 2^53 fits,
//    as do most pairs whose coefficients lie within a few bits of each
//    other's scale, each record taken at its own.
//  * A question that does not fit goes to the kinds: the filtered kind (its
//    records on the stack), and only when it answers unknown the exact kind
//    (which allocates). The interval kind is not asked: behind the first two
//    stages it decides too few of the remaining pairs to pay for itself.
// What each costs on the benchmark's workloads is in bench/README.md.
//
// Non-finite input. A NaN or an infinity in any coefficient or scalar gives
// ZELExpSignUnknown, with kind Kind::NotFinite, from Compare and Sign,
// whatever the other operands are: such a record holds no number, though the
// filtered kind alone might give it a sign from the coefficients it reads.
// Nothing is thrown for such input. ToNearestDouble gives NaN for it.
//
// Exceptions. A failed allocation in the exact kind passes through.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include <ZELExpAssert.h>
#include <ZELExpCascadeExport.h>
#include <ZELExpCascadeTypes.h>
// The module's header, for callers that use its kinds beside the cascade; the
// cascade's own declarations need only the sign enumeration.
#include <ZELExpQuadraticNumber.h>

namespace ZELExpCascade {

// What Automatic resolves to on this processor.
ZELEXP_CASCADE_API InstructionSet SelectedInstructionSet();

// The sign of left - right. When left.conjugate is &right, the records of every
// kind are linked the same way (the left record's conjugate is the address of
// the right record), so that the flags alone answer, as in the module.
// The first stage answers with kind Kind::SemiStatic; set chooses its code.
ZELEXP_CASCADE_API Decision Compare(const Quadratic& left, const Quadratic& right,
                                   InstructionSet set = InstructionSet::Automatic);

// signs[i] = the sign of left[i] - right[i]: -1, 0, +1, or -2 exactly where
// Compare(left[i], right[i]) answers ZELExpSignUnknown (non-finite input).
// Equal to the per-pair answers. The first stage runs on blocks of pairs (four
// a step with AVX2, two with generic x86-64 code); after the blocks, the
// pairs they leave open are settled as the per-pair stage settles them (ties
// of integer records, then the short records), and the others go through the rest
// of the cascade one by one. n may be 0 (then the
// pointers may be null); neither input array may overlap signs. A null array
// with n > 0 throws std::invalid_argument before anything is read or written.
ZELEXP_CASCADE_API void CompareBatch(const Quadratic* left, const Quadratic* right, std::size_t n,
                                     std::int8_t* signs, InstructionSet set = InstructionSet::Automatic);
// signs[i] = the sign of q[i] - s[i], as Compare(q[i], s[i]) answers it: the
// first stage on blocks as for pairs, then the rest of the cascade.
ZELEXP_CASCADE_API void CompareBatch(const Quadratic* q, const double* s, std::size_t n, std::int8_t* signs,
                                     InstructionSet set = InstructionSet::Automatic);
// The sign of q - s. The first stage (the semi-static filter on V(s) and P(s))
// answers with kind Kind::SemiStatic.
ZELEXP_CASCADE_API Decision Compare(const Quadratic& q, double s);
// The sign of q, as Compare(q, 0.0) decides it.
ZELEXP_CASCADE_API Decision Sign(const Quadratic& q);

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
ZELEXP_CASCADE_API double ToNearestDouble(const Quadratic& q);
// The same; *probes (when not null) receives the number of exact comparisons.
ZELEXP_CASCADE_API double ToNearestDouble(const Quadratic& q, int* probes);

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
// How MakeSortKey certifies the enclosure (two filtered evaluations of the
// polynomial at the ends of a narrow interval around a starting estimate, then
// wider probes and the whole cascade), and why the first width is what it is:
// extras/src/ZELExpCascade/detail/SortKeys.h. An estimate with a short significand is
// first compared with the number, so that the usual exact roots of integer
// data get exact keys. The costs on the benchmark's workloads are in the
// README's benchmark section.
//
// The order. Within the preconditions Compare(x, y) is the sign of the
// cascade's Compare(*x.record, *y.record): the true sign of x - y, or the
// flags' answer for linked conjugates. Less is therefore a strict weak
// ordering (equal numbers are equivalent, whatever records hold them), as
// std::sort and its kin require. Records with a NaN or an infinite coefficient
// get keys without an enclosure; their comparisons give the cascade's answer
// for such input, ZELExpSignUnknown with Kind::NotFinite, and Less false, which
// is no strict weak ordering: partition such records out before sorting.
// Records outside the preconditions (a <= 0, b^2 - a*c <= 0) get some
// enclosure and no meaningful order, as with Compare of the records.
//
// Exceptions. A failed allocation in the exact kind passes through, from
// MakeSortKey and from comparisons that fall back to the cascade.
namespace detail {

constexpr std::uint64_t kSignBit = 0x8000000000000000u;
constexpr std::uint64_t kBias = 0x8000000000000000u;

// The doubles that are not NaN, numbered in their order as unsigned integers
// (biased keys): -inf, ..., -0 and +0 alike at kBias, ..., +inf. Comparing
// keys compares the doubles as the default environment does, in integer
// instructions that no floating-point flag or environment touches (with
// denormals-are-zero a comparison of doubles would tie two subnormals). So
// the enclosures' comparisons below are inline, compiled with the caller's
// flags, and still exact.
inline std::uint64_t KeyOf(double x) {
    ZELEXP_ASSERT(x == x);
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint64_t magnitude = bits & ~kSignBit;
    return (bits & kSignBit) ? kBias - magnitude : kBias + magnitude;
}

}  // namespace detail

struct SortKey {
    double lo;
    double hi;
    const Quadratic* record;

    // Whether the number is known to equal the double lo (== hi).
    bool IsExact() const { return detail::KeyOf(lo) == detail::KeyOf(hi); }
};

// The key of q, which must outlive it.
ZELEXP_CASCADE_API SortKey MakeSortKey(const Quadratic& q);
// The same; *kind (when not null) receives the strongest kind that the
// certification asked: Kind::Dynamic when the filter (or the cascade's first
// stage) certified every bound (or nothing was asked), Kind::NotFinite for a
// record that is not finite (the key has no enclosure), otherwise the
// costliest stage that decided a probe (fixed-width below the interval kind,
// below the exact kind).
ZELEXP_CASCADE_API SortKey MakeSortKey(const Quadratic& q, Kind* kind);

// The sign of x - y, from the enclosures where they decide it (kind
// Kind::Dynamic: plain double comparisons of certified bounds), otherwise
// zero for records with equal coefficients and flags, and otherwise the
// cascade's Compare(*x.record, *y.record).
ZELEXP_CASCADE_API Decision Compare(const SortKey& x, const SortKey& y);

// Whether Compare(x, y) is negative. With x.hi <= y.lo the bounds are ordered
// x.lo <= x.hi <= y.lo <= y.hi, and x < y unless all four are equal (both
// keys exact at one double); past that test, y.hi <= x.lo means y < x. Only
// overlapping enclosures ask the library's Compare.
inline bool Less(const SortKey& x, const SortKey& y) {
    using detail::KeyOf;
    ZELEXP_ASSERT(KeyOf(x.lo) <= KeyOf(x.hi) && KeyOf(y.lo) <= KeyOf(y.hi));
    if (KeyOf(x.hi) <= KeyOf(y.lo)) return KeyOf(x.lo) < KeyOf(y.hi);
    if (KeyOf(y.hi) <= KeyOf(x.lo)) return false;
    return Compare(x, y).sign == ZELExpSignNegative;
}

// Whether the enclosures alone decide Compare(x, y): they are disjoint, they
// touch (x.hi == y.lo, say), or both keys are exact.
inline bool EnclosuresDecide(const SortKey& x, const SortKey& y) {
    using detail::KeyOf;
    return KeyOf(x.hi) <= KeyOf(y.lo) || KeyOf(y.hi) <= KeyOf(x.lo);
}

// Less as a function object, for std::sort and the ordered containers: a
// comparator type whose call is a direct call of Less, where a function
// pointer would stay an indirect one.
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
// The sort runs in the library on contiguous keys: pointers and the iterators
// of std::vector<SortKey> are passed as they are, other iterators through a
// copy of the keys.
ZELEXP_CASCADE_API void SortKeys(SortKey* first, SortKey* last);

template <class RandomIt>
void SortKeys(RandomIt first, RandomIt last) {
    if constexpr (std::is_same<RandomIt, std::vector<SortKey>::iterator>::value) {
        SortKey* const begin = first == last ? nullptr : &*first;
        SortKeys(begin, begin + (last - first));
    } else {
        std::vector<SortKey> keys(first, last);
        SortKeys(keys.data(), keys.data() + keys.size());
        for (const SortKey& key : keys) *first++ = key;
    }
}

}  // namespace ZELExpCascade

#endif
