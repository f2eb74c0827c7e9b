#ifndef ZELEXP_CASCADE_DETAIL_TREES_H
#define ZELEXP_CASCADE_DETAIL_TREES_H

// The module's decision trees, once for the whole cascade: the answer of a
// pair comparison from the signs of its six determinants, and of a number
// against a double from the signs of V and P. Every stage of the cascade
// computes some of these signs (certainly, or exactly) and reads them here:
// the first stage's tables are built from these functions at compile time,
// the fixed-width stage calls them on its exact signs. The module's own trees
// (src/compare/) are the reference; the cascade's tests check these against
// them.
//
// Written in select form: every exit is an expression of signs that are all
// given, with no order of evaluation. On exact signs the answers are the
// module's, ties, shared roots and equal numbers included, and for records
// outside the comparisons' preconditions as well.

#include <ZELExpCascade/detail/Config.h>

namespace ZELExpCascade {
namespace detail {

// Forced inline: the fixed-width stage calls them on every pair, and they are
// a few selects each.

// The determinants of q1 = (a1, b1, c1) and q2 = (a2, b2, c2), in the
// module's grouping:
//   J = a1*b2 - a2*b1                K = (a1*c2 + a2*c1) - (2*b1)*b2
//   L = a1*c2 - a2*c1                M = (2*b1)*J - a1*L
//   N = b1*c2 - b2*c1                R = (4*J)*N - L*L
// Each sign is -1, 0 or +1.
struct PairSigns {
    int j, k, l, m, n, r;
};

// Two lower roots (tau = +1) or two upper roots (tau = -1).
ZELEXP_CASCADE_ALWAYS_INLINE constexpr int SameRootsAnswer(const PairSigns& s, int tau) {
    const int sigma = s.j;
    int answer = s.n == -sigma ? sigma : -sigma * s.r;  // J*N < 0 forces R < 0; R = 0: a shared root
    answer = s.m != tau * sigma ? -sigma : answer;      // one interval reaches past the other
    answer = s.k >= 0 ? -sigma : answer;                // vertices far apart
    return s.j == 0 ? -tau * s.l : answer;              // equal vertices: the wider pair of roots
}

// x1 = w1 - h1 (lower) against x2 = w2 + h2 (upper).
ZELEXP_CASCADE_ALWAYS_INLINE constexpr int LowerWithUpperAnswer(const PairSigns& s) {
    int answer = s.n > 0 ? 1 : -s.r;  // J*N < 0: disjoint; R = 0: the lower root of q1 is the upper root of q2
    answer = s.k <= 0 ? -1 : answer;  // vertices close: the intervals overlap
    return s.j >= 0 ? -1 : answer;    // w1 <= w2
}

// x1 = w1 + h1 (upper) against x2 = w2 - h2 (lower).
ZELEXP_CASCADE_ALWAYS_INLINE constexpr int UpperWithLowerAnswer(const PairSigns& s) {
    int answer = s.n < 0 ? -1 : s.r;  // J*N < 0: disjoint; R = 0: the upper root of q1 is the lower root of q2
    answer = s.k <= 0 ? 1 : answer;   // vertices close: the intervals overlap
    return s.j <= 0 ? 1 : answer;     // w1 >= w2
}

// The sign of left - right for the pair's root flags, from the six signs.
// (A left record linked to the right one is answered from the flags alone,
// before any sign; that rule stays with each stage.) Both trees are evaluated
// and one is selected, without a branch on the flags, which come at random.
ZELEXP_CASCADE_ALWAYS_INLINE constexpr int PairTreeAnswer(const PairSigns& s, bool leftLower, bool rightLower) {
    const int same = SameRootsAnswer(s, leftLower ? 1 : -1);
    const int opposite = leftLower ? LowerWithUpperAnswer(s) : UpperWithLowerAnswer(s);
    return leftLower == rightLower ? same : opposite;
}

// The same answers read from a table of every sign pattern and both flags,
// 3^6 * 4 entries: no branch at all. GCC compiles the select form above into
// branches on the flags and on some signs, which mispredict where both come
// at random, as in the exact stages' near-degenerate pairs.
struct PairTreeTable {
    signed char answer[729 * 4];
};

// sum over the signs of (s + 1)*3^k, in Horner's form (a multiplication by 3
// is one address computation), the offset 364 = sum of 3^k folded in.
ZELEXP_CASCADE_ALWAYS_INLINE constexpr int PairTreeIndex(const PairSigns& s, bool leftLower, bool rightLower) {
    const int flags = (leftLower ? 2 : 0) + (rightLower ? 1 : 0);
    return ((((s.r * 3 + s.n) * 3 + s.m) * 3 + s.l) * 3 + s.k) * 3 + s.j + 364 + 729 * flags;
}

constexpr PairTreeTable MakePairTreeTable() {
    PairTreeTable t{};
    for (int i = 0; i < 729 * 4; ++i) {
        const int flags = i / 729, code = i % 729;
        const PairSigns s{code % 3 - 1, code / 3 % 3 - 1, code / 9 % 3 - 1, code / 27 % 3 - 1, code / 81 % 3 - 1,
                          code / 243 - 1};
        t.answer[i] = static_cast<signed char>(PairTreeAnswer(s, (flags & 2) != 0, (flags & 1) != 0));
    }
    return t;
}

constexpr PairTreeTable kPairTree = MakePairTreeTable();

ZELEXP_CASCADE_ALWAYS_INLINE int PairTableAnswer(const PairSigns& s, bool leftLower, bool rightLower) {
    return kPairTree.answer[PairTreeIndex(s, leftLower, rightLower)];
}

// The index is the table's own order: every pattern and both flags read back
// the answer of the trees.
constexpr bool TableReadsTheTrees() {
    for (int flags = 0; flags < 4; ++flags)
        for (int code = 0; code < 729; ++code) {
            const PairSigns s{code % 3 - 1, code / 3 % 3 - 1, code / 9 % 3 - 1, code / 27 % 3 - 1, code / 81 % 3 - 1,
                              code / 243 - 1};
            const bool leftLower = (flags & 2) != 0, rightLower = (flags & 1) != 0;
            if (kPairTree.answer[PairTreeIndex(s, leftLower, rightLower)] != PairTreeAnswer(s, leftLower, rightLower))
                return false;
        }
    return true;
}
static_assert(TableReadsTheTrees(), "the table must answer as the trees do");

// With J = 0 (the vertices b/a coincide) the trees read L alone: the roots
// are then ordered by the widths of their pairs, which L compares. Checked
// below over every completion of the other signs; a stage that knows J = 0
// exactly needs only L (the crossings' exact signs take that shortcut).
constexpr bool TreesReadOnlyLWhereJIsZero() {
    for (int flags = 0; flags < 4; ++flags)
        for (int l = -1; l <= 1; ++l) {
            const bool leftLower = (flags & 1) != 0, rightLower = (flags & 2) != 0;
            const int answer = PairTreeAnswer({0, 0, l, 0, 0, 0}, leftLower, rightLower);
            for (int k = -1; k <= 1; ++k)
                for (int m = -1; m <= 1; ++m)
                    for (int n = -1; n <= 1; ++n)
                        for (int r = -1; r <= 1; ++r)
                            if (PairTreeAnswer({0, k, l, m, n, r}, leftLower, rightLower) != answer) return false;
        }
    return true;
}
static_assert(TreesReadOnlyLWhereJIsZero(), "with J = 0 the trees must read L alone");

// The sign of q - s from v = sign(V), V = a*s - b (the side of the vertex
// b/a that s lies on), and p = sign(P), P = a*s^2 - 2*b*s + c (the
// polynomial at s). The sign of P is read only on two exits, so it comes as
// a function: SignOfP() is called only there.
template <class SignOfP>
ZELEXP_CASCADE_ALWAYS_INLINE constexpr int ScalarTreeAnswer(bool lowerRoot, int v, SignOfP signOfP) {
    if (v > 0) return lowerRoot ? -1 : -signOfP();  // s above the vertex
    if (v < 0) return lowerRoot ? signOfP() : 1;    // s below the vertex
    return lowerRoot ? -1 : 1;                      // s is the vertex, strictly between the roots
}

}  // namespace detail
}  // namespace ZELExpCascade

#endif
