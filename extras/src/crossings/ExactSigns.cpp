#include "crossings/ExactSigns.h"

#include <gmp.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include <ZELExpAssert.h>

#include "ZELExpCascade/detail/Trees.h"

namespace ZELExpCascade {
namespace crossings {
namespace {

static_assert(std::is_same<mp_limb_t, std::uint64_t>::value && GMP_NAIL_BITS == 0,
              "the records' 64-bit limbs are read as GMP limbs");

// A signed integer in limbs that someone else owns: n limbs, the highest
// nonzero (n = 0 for zero).
struct Span {
    const mp_limb_t* d;
    mp_size_t n;
    bool negative;
};

Span View(const ExactInteger& x) {
    return {x.Limbs(), static_cast<mp_size_t>(x.Size()), x.IsNegative()};
}

int SignOf(const Span& x) { return x.n == 0 ? 0 : x.negative ? -1 : 1; }

Span Negated(Span x) {
    x.negative = !x.negative;
    return x;
}

// A bump allocator over one buffer: every result of the arithmetic below
// lives here until the comparison ends.
class Scratch {
public:
    Scratch(mp_limb_t* begin, std::size_t limbs) : next_(begin), end_(begin + limbs) {}
    mp_limb_t* Take(mp_size_t n) {
        mp_limb_t* p = next_;
        next_ += n;
        ZELEXP_ASSERT(next_ <= end_);
        return p;
    }

private:
    mp_limb_t* next_;
    mp_limb_t* end_;
};

Span Trimmed(mp_limb_t* d, mp_size_t n, bool negative) {
    while (n > 0 && d[n - 1] == 0) --n;
    return {d, n, negative && n > 0};
}

Span Mul(const Span& x, const Span& y, Scratch& scratch) {
    if (x.n == 0 || y.n == 0) return {nullptr, 0, false};
    mp_limb_t* out = scratch.Take(x.n + y.n);
    if (x.n >= y.n)
        mpn_mul(out, x.d, x.n, y.d, y.n);
    else
        mpn_mul(out, y.d, y.n, x.d, x.n);
    return Trimmed(out, x.n + y.n, x.negative != y.negative);
}

// |x| compared with |y|.
int CompareMagnitudes(const Span& x, const Span& y) {
    if (x.n != y.n) return x.n < y.n ? -1 : 1;
    const int c = mpn_cmp(x.d, y.d, x.n);
    return (c > 0) - (c < 0);
}

Span Add(const Span& x, const Span& y, Scratch& scratch) {
    if (y.n == 0) return x;
    if (x.n == 0) return y;
    const bool xLarger = CompareMagnitudes(x, y) >= 0;
    const Span& big = xLarger ? x : y;
    const Span& small = xLarger ? y : x;
    if (x.negative == y.negative) {
        mp_limb_t* out = scratch.Take(big.n + 1);
        out[big.n] = mpn_add(out, big.d, big.n, small.d, small.n);
        return Trimmed(out, big.n + 1, big.negative);
    }
    mp_limb_t* out = scratch.Take(big.n);
    mpn_sub(out, big.d, big.n, small.d, small.n);
    return Trimmed(out, big.n, big.negative);
}

Span Sub(const Span& x, const Span& y, Scratch& scratch) { return Add(x, Negated(y), scratch); }

// x * 2^bits, 0 < bits < 64.
Span Shifted(const Span& x, unsigned bits, Scratch& scratch) {
    if (x.n == 0) return x;
    mp_limb_t* out = scratch.Take(x.n + 1);
    out[x.n] = mpn_lshift(out, x.d, x.n, bits);
    return Trimmed(out, x.n + 1, x.negative);
}

// The module's grouping of the six determinants (Trees.h), exactly; with J
// = 0 only L, the others left at 0, which the trees do not read there.
detail::PairSigns PairSigns(const Coordinate& left, const Coordinate& right, Scratch& s) {
    const Span a1 = View(left.a), b1 = View(left.b), c1 = View(left.c);
    const Span a2 = View(right.a), b2 = View(right.b), c2 = View(right.c);
    const Span J = Sub(Mul(a1, b2, s), Mul(a2, b1, s), s);
    if (J.n == 0) return {0, 0, SignOf(Sub(Mul(a1, c2, s), Mul(a2, c1, s), s)), 0, 0, 0};
    const Span twoB1 = Shifted(b1, 1, s);
    const Span K = Sub(Add(Mul(a1, c2, s), Mul(a2, c1, s), s), Mul(twoB1, b2, s), s);
    const Span L = Sub(Mul(a1, c2, s), Mul(a2, c1, s), s);
    const Span M = Sub(Mul(twoB1, J, s), Mul(a1, L, s), s);
    const Span N = Sub(Mul(b1, c2, s), Mul(b2, c1, s), s);
    const Span R = Sub(Mul(Shifted(J, 2, s), N, s), Mul(L, L, s), s);
    return {SignOf(J), SignOf(K), SignOf(L), SignOf(M), SignOf(N), SignOf(R)};
}

// The sign of q - B/A for a quadratic record q and a rational B/A (A > 0):
// V = a*s - b and P = a*s^2 - 2*b*s + c at s = B/A, times A and A^2.
int QuadraticAgainstRational(const Coordinate& q, const Coordinate& r, Scratch& s) {
    const Span a = View(q.a), b = View(q.b), c = View(q.c);
    const Span A = View(r.a), B = View(r.b);
    const int v = SignOf(Sub(Mul(a, B, s), Mul(b, A, s), s));
    return detail::ScalarTreeAnswer(q.lowerRoot, v, [&] {
        const Span aBB = Mul(Mul(a, B, s), B, s);
        const Span twoBBA = Shifted(Mul(Mul(b, B, s), A, s), 1, s);
        const Span cAA = Mul(Mul(c, A, s), A, s);
        return SignOf(Add(Sub(aBB, twoBBA, s), cAA, s));
    });
}

// B1/A1 - B2/A2 has the sign of B1*A2 - B2*A1.
int RationalAgainstRational(const Coordinate& left, const Coordinate& right, Scratch& s) {
    return SignOf(Sub(Mul(View(left.b), View(right.a), s), Mul(View(right.b), View(left.a), s), s));
}

int Decide(const Coordinate& left, const Coordinate& right, Scratch& s) {
    const bool leftRational = left.form == CoordinateForm::Rational;
    const bool rightRational = right.form == CoordinateForm::Rational;
    if (leftRational && rightRational) return RationalAgainstRational(left, right, s);
    if (rightRational) return QuadraticAgainstRational(left, right, s);
    if (leftRational) return -QuadraticAgainstRational(right, left, s);
    return detail::PairTreeAnswer(PairSigns(left, right, s), left.lowerRoot, right.lowerRoot);
}

std::size_t Limbs(const Coordinate& x) { return std::max({x.a.Size(), x.b.Size(), x.c.Size()}); }

constexpr std::size_t kStackLimbs = 640;

}  // namespace

ExactOrder CompareExactly(const Coordinate& left, const Coordinate& right) {
    // Room for every intermediate of PairSigns, the largest case: 52 limbs
    // per limb of the longest coefficient and 16 more, with a margin.
    const std::size_t n = std::max(Limbs(left), Limbs(right));
    const std::size_t needed = 56 * n + 32;
    if (needed <= kStackLimbs) {
        mp_limb_t buffer[kStackLimbs];
        Scratch scratch(buffer, kStackLimbs);
        return {Decide(left, right, scratch), true};
    }
    std::vector<mp_limb_t> heap(needed);
    Scratch scratch(heap.data(), heap.size());
    return {Decide(left, right, scratch), false};
}

}  // namespace crossings
}  // namespace ZELExpCascade
