#ifndef ZELEXP_CASCADE_FIRST_STAGE_TABLE_H
#define ZELEXP_CASCADE_FIRST_STAGE_TABLE_H

// The first stage's decision tables: what the certain signs decide, for a
// pair and for a number against a double, built at compile time from the
// cascade's one copy of the module's trees (ZELExpCascade/detail/Trees.h).
//
// The decision. Each determinant gives two bits: certain (|X~| > E_X) and
// negative (X~ < 0; read only when certain). With the root flags they index a
// table of 4 * 4096 answers (-1, 0, +1, or -2 for open):
//   index = type * 4096 + negative bits * 64 + certain bits,
//   type  = 2 * (left is an upper root) + (right is an upper root),
// bit k of the masks for J, L, N, K, M, R in that order (k = 0..5: the order
// in which the packed code below holds them two to a register). An entry
// is the answer of the module's tree for the pair's flags when that answer is
// the same for every completion of the uncertain signs to -1, 0 or +1, and
// open otherwise. The true signs are one such completion and the tree is exact
// on true signs, so a decided entry is the exact kind's answer for the pair,
// whatever the coefficients (also outside the comparisons' preconditions).
//
// A number against a double: bits 1 and 2 tell that V and P are certain, 4 and
// 8 that they are negative, 16 that the number is an upper root; the entry is
// the module's answer for every completion of the uncertain signs, or open.
// For example a certain P < 0 (s strictly between the roots) decides whatever
// V is.
//
// The tables are constants: the trees run only in constant evaluation here,
// so the kernel's objects hold no code of theirs.

#include <cstdint>

#include <ZELExpCascadeTypes.h>
#include <ZELExpCascade/detail/Trees.h>

#include "FirstStageBounds.h"

namespace ZELExpCascade {
namespace semistatic {
namespace {

// The answer for an open question. In the table, two more mark the open
// entries whose every sign but R's is certain, the only ones the tie settling
// can decide (FirstStageTies.h): kOpenOnR where the answer is sign(R),
// kOpenOnRNegated where it is -sign(R). So a batch finds its candidates, and
// what their answer is made of, in the answers of its blocks, without keeping
// the blocks' states. Anything below -1 is open.
constexpr int kOpen = -2;
constexpr int kOpenOnR = -3;
constexpr int kOpenOnRNegated = -4;
constexpr bool IsOpen(int answer) { return answer < -1; }
constexpr bool IsOpenOnR(int answer) { return answer <= kOpenOnR; }

constexpr int kTypeShift = 12;
constexpr int kSignShift = 6;
constexpr int kTableSize = 4 << kTypeShift;
constexpr int kCertainMask = (1 << kDeterminants) - 1;
constexpr int kAllButR = kCertainMask & ~(1 << kR);

struct DecisionTable {
    std::int8_t answer[kTableSize];
};

// The tree's answer for type = 2 * (left upper) + (right upper) on signs
// s[kJ..kR].
constexpr int PairAnswer(int type, const int* s) {
    const detail::PairSigns signs{s[kJ], s[kK], s[kL], s[kM], s[kN], s[kR]};
    return detail::PairTreeAnswer(signs, (type & 2) == 0, (type & 1) == 0);
}

// -1, 0 or +1 where every completion of the uncertain signs to -1, 0 or +1
// gives that answer, kOpen where two give different ones. A certain sign is
// not zero (the stage never certifies a zero).
constexpr int AnswerOverCompletions(int type, int certain, int negative) {
    int s[kDeterminants] = {};
    int uncertain[kDeterminants] = {};
    int count = 0;
    for (int k = 0; k < kDeterminants; ++k) {
        if (certain & (1 << k)) {
            s[k] = (negative & (1 << k)) ? -1 : 1;
        } else {
            s[k] = -1;
            uncertain[count++] = k;
        }
    }
    int seen = 0;  // bit answer + 1 for each answer met
    for (;;) {
        seen |= 1 << (PairAnswer(type, s) + 1);
        if ((seen & (seen - 1)) != 0) return kOpen;
        // The next completion, the uncertain signs counted in base 3.
        int i = 0;
        while (i < count && s[uncertain[i]] == 1) s[uncertain[i++]] = -1;
        if (i == count) break;
        ++s[uncertain[i]];
    }
    return seen == 1 ? -1 : seen == 2 ? 0 : 1;
}

constexpr DecisionTable MakeDecisionTable() {
    DecisionTable table{};
    for (int index = 0; index < kTableSize; ++index) {
        const int type = index >> kTypeShift;
        const int certain = index & kCertainMask;
        const int negative = (index >> kSignShift) & kCertainMask;
        const int known = negative & certain;
        if (known != negative) {
            // The sign bits of uncertain determinants do not matter: the
            // entry with them cleared comes earlier.
            table.answer[index] = table.answer[(type << kTypeShift) | (known << kSignShift) | certain];
        } else {
            int answer = AnswerOverCompletions(type, certain, negative);
            if (answer == kOpen && certain == kAllButR) {
                // The answer with R certain and positive: +-1, as the
                // static_assert below checks.
                const int positiveR = AnswerOverCompletions(type, kCertainMask, negative & ~(1 << kR));
                answer = positiveR == 1 ? kOpenOnR : kOpenOnRNegated;
            }
            table.answer[index] = static_cast<std::int8_t>(answer);
        }
    }
    return table;
}

constexpr DecisionTable kDecisions = MakeDecisionTable();

// Whether every entry whose certain bits are `certain` satisfies the test.
template <class Test>
constexpr bool EveryEntryWith(int certain, Test test) {
    for (int index = 0; index < kTableSize; ++index) {
        if ((index & kCertainMask) == certain && !test(kDecisions.answer[index])) return false;
    }
    return true;
}

// Nothing certain decides nothing, for every type: a pair the gate turns away
// (its certain bits cleared) is always open.
static_assert(EveryEntryWith(0, [](int answer) { return answer == kOpen; }),
              "an entry without a certain sign must be open");
// Six certain signs decide every type: the tree reads nothing else. The tie
// settling relies on it (FirstStageTies.h): with R made certain, the entry
// of a pair open on R alone holds the answer for R > 0.
static_assert(EveryEntryWith(kCertainMask, [](int answer) { return !IsOpen(answer); }),
              "an entry with every sign certain must be decided");
// kOpenOnR and kOpenOnRNegated mark exactly the open entries with every sign
// but R's certain, and say the sign of the entry with R made certain and
// positive, which is never 0 (the numbers differ where R does not vanish).
constexpr bool OpenOnRMarksJustThoseEntries() {
    for (int index = 0; index < kTableSize; ++index) {
        const int answer = kDecisions.answer[index];
        if (IsOpenOnR(answer) != (IsOpen(answer) && (index & kCertainMask) == kAllButR)) return false;
        if (!IsOpenOnR(answer)) continue;
        const int positiveR = kDecisions.answer[(index & ~(1 << (kSignShift + kR))) | (1 << kR)];
        if (positiveR != (answer == kOpenOnR ? 1 : -1)) return false;
    }
    return true;
}
static_assert(OpenOnRMarksJustThoseEntries(), "the marks of open entries certain but on R must be right");

inline int TypeOf(const Quadratic& left, const Quadratic& right) {
    // The same as (left.lowerRoot ? 0 : 2) | (right.lowerRoot ? 0 : 1), in
    // fewer instructions on the path of every pair.
    return (2 * static_cast<int>(left.lowerRoot) + static_cast<int>(right.lowerRoot)) ^ 3;
}

// ---------------------------------------------------------------------------
// A number against a double.

constexpr int kScalarTableSize = 32;
constexpr int kScalarUpperRoot = 16;

struct ScalarDecisionTable {
    std::int8_t answer[kScalarTableSize];
};

constexpr ScalarDecisionTable MakeScalarDecisionTable() {
    ScalarDecisionTable table{};
    for (int index = 0; index < kScalarTableSize; ++index) {
        const bool lowerRoot = (index & kScalarUpperRoot) == 0;
        const bool certainV = (index & 1) != 0, certainP = (index & 2) != 0;
        int seen = 0;
        for (int v = -1; v <= 1; ++v) {
            for (int p = -1; p <= 1; ++p) {
                if (certainV && v != ((index & 4) ? -1 : 1)) continue;
                if (certainP && p != ((index & 8) ? -1 : 1)) continue;
                seen |= 1 << (detail::ScalarTreeAnswer(lowerRoot, v, [p] { return p; }) + 1);
            }
        }
        table.answer[index] = static_cast<std::int8_t>(seen == 1 ? -1 : seen == 2 ? 0 : seen == 4 ? 1 : kOpen);
    }
    return table;
}

constexpr ScalarDecisionTable kScalarDecisions = MakeScalarDecisionTable();
static_assert(kScalarDecisions.answer[0] == kOpen && kScalarDecisions.answer[kScalarUpperRoot] == kOpen,
              "an entry without a certain sign must be open");

}  // namespace
}  // namespace semistatic
}  // namespace ZELExpCascade

#endif
