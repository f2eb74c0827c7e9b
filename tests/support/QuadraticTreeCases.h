#ifndef ZELEXP_TEST_QUADRATIC_TREE_CASES_H
#define ZELEXP_TEST_QUADRATIC_TREE_CASES_H

// Worked cases of the comparison of two quadratic numbers: for each of the
// four decision trees, pairs that leave it at every one of its exits, with the
// answer, the step at which the tree stops and the value of the determinant
// that decides there. Every answer is the true order of the two roots (the
// tree tests check each against the rational oracle).
//
// Operands are written (a, b, c) for a*x^2 - 2*b*x + c.

namespace zelexp_test {
namespace tree_cases {

struct Coefficients {
    double a, b, c;
};

enum class Tree { kLowerLower, kLowerUpper, kUpperLower, kUpperUpper };

inline const char* TreeName(Tree t) {
    switch (t) {
        case Tree::kLowerLower: return "CompareLowerWithLower";
        case Tree::kLowerUpper: return "CompareLowerWithUpper";
        case Tree::kUpperLower: return "CompareUpperWithLower";
        default: return "CompareUpperWithUpper";
    }
}

inline bool LeftFlag(Tree t) { return t == Tree::kLowerLower || t == Tree::kLowerUpper; }
inline bool RightFlag(Tree t) { return t == Tree::kLowerLower || t == Tree::kUpperLower; }

// A tree's answer, the step it stops at and the deciding determinant's value.
struct TreeOutcome {
    int result;
    int step;
    double decidingValue;
};

// Roots of the same kind: CompareLowerWithLower and CompareUpperWithUpper on
// the same pair. Steps: 2 L (equal vertices), 3 K, 4 M, 5 N, 6 R.
struct SameRootRow {
    Coefficients q1, q2;
    TreeOutcome lower, upper;  // CompareLowerWithLower, CompareUpperWithUpper
};

inline const SameRootRow kSameRootRows[] = {
    {{1, -1, -3}, {1, -1, 0}, {-1, 2, 3}, {+1, 2, 3}},       // roots -3, 1 and -2, 0
    {{1, -1, 0}, {1, -1, -3}, {+1, 2, -3}, {-1, 2, -3}},     // the same exchanged
    {{1, 1, -3}, {1, 1, -3}, {0, 2, 0}, {0, 2, 0}},          // two records of one polynomial
    {{1, -1, 0}, {1, 1, 0}, {-1, 3, 2}, {-1, 3, 2}},         // roots -2, 0 and 0, 2
    {{1, 1, 0}, {1, -1, 0}, {+1, 3, 2}, {+1, 3, 2}},         // J = -2
    {{1, -2, 0}, {2, 1, -4}, {-1, 3, 0}, {-1, 3, 0}},        // K = 0
    {{1, 1, -3}, {2, 5, 0}, {-1, 4, 0}, {-1, 4, 0}},         // M = 0
    {{1, -1, 0}, {1, 0, -1}, {-1, 4, -1}, {-1, 6, 3}},       // roots -2, 0 and -1, 1
    {{1, 1, 0}, {1, 2, 0}, {0, 6, 0}, {-1, 4, 2}},           // a shared lower root 0
    {{2, 1, 0}, {1, 1, -3}, {+1, 5, -3}, {-1, 4, 14}},       // N < 0
    {{2, -1, 0}, {1, 0, -4}, {+1, 6, -48}, {-1, 4, 14}},     // nested roots
    {{1, 1, -3}, {1, 3, 0}, {-1, 6, 63}, {-1, 4, 1}},        // roots -1, 3 and 0, 6
    {{2, -1, 0}, {1, 0, -1}, {0, 6, 0}, {-1, 4, 2}},         // a shared lower root -1
    {{1, 0, -1}, {2, 1, 0}, {-1, 4, -2}, {0, 6, 0}},         // a shared upper root 1
    {{1, 1, -3}, {2, 1, 0}, {-1, 5, 3}, {+1, 4, -8}},        // J = -1, N > 0
    {{1, 0, -1}, {1, -1, 0}, {+1, 6, 3}, {+1, 4, -1}},       // J = -1, R > 0
    {{1, -1, -3}, {1, -3, 0}, {+1, 4, 1}, {+1, 6, 63}},      // J = -2, M > 0
};

// Opposite roots: one row per exit of CompareLowerWithUpper and
// CompareUpperWithLower. Steps: 1 J, 2 K, 3 N, 4 R.
struct OppositeRow {
    const char* what;
    Tree tree;
    Coefficients q1, q2;
    TreeOutcome outcome;
};

inline const OppositeRow kOppositeRows[] = {
    // CompareLowerWithUpper: left lower root, right upper root.
    {"J = 0", Tree::kLowerUpper, {1, -4, -4}, {1, -4, -4}, {-1, 1, 0}},
    {"J > 0", Tree::kLowerUpper, {1, -4, -4}, {1, -3, -4}, {-1, 1, 1}},
    {"J < 0, K < 0", Tree::kLowerUpper, {1, -3, -4}, {1, -4, -4}, {-1, 2, -32}},
    {"J < 0, K = 0", Tree::kLowerUpper, {1, 5, 16}, {1, 0, -16}, {-1, 2, 0}},
    {"N > 0", Tree::kLowerUpper, {1, 1, -1}, {1, -3, 4}, {+1, 3, 1}},
    {"N < 0, R > 0", Tree::kLowerUpper, {1, 0, -3}, {1, -4, 4}, {-1, 4, 143}},
    {"N < 0, R = 0", Tree::kLowerUpper, {1, 1.5, 2}, {1, 0, -1}, {0, 4, 0}},
    {"N < 0, R < 0", Tree::kLowerUpper, {1, 1, -2}, {1, -3, 4}, {+1, 4, -4}},
    {"N = 0, R = 0", Tree::kLowerUpper, {1, 4, 0}, {1, -1, 0}, {0, 4, 0}},
    {"N = 0, R < 0", Tree::kLowerUpper, {1, 4, 4}, {1, -1, -1}, {+1, 4, -25}},
    // CompareUpperWithLower: left upper root, right lower root.
    {"J = 0", Tree::kUpperLower, {1, -4, -4}, {1, -4, -4}, {+1, 1, 0}},
    {"J < 0", Tree::kUpperLower, {1, -3, -4}, {1, -4, -4}, {+1, 1, -1}},
    {"J > 0, K < 0", Tree::kUpperLower, {1, -4, -4}, {1, -3, -4}, {+1, 2, -32}},
    {"J > 0, K = 0", Tree::kUpperLower, {1, 0, -16}, {1, 5, 16}, {+1, 2, 0}},
    {"N < 0", Tree::kUpperLower, {1, -4, -4}, {1, 2, 3}, {-1, 3, -4}},
    {"N > 0, R > 0", Tree::kUpperLower, {1, -4, -4}, {1, 1, -3}, {+1, 4, 319}},
    {"N > 0, R = 0", Tree::kUpperLower, {1, -2, 3}, {1, 0, -1}, {0, 4, 0}},
    {"N > 0, R < 0", Tree::kUpperLower, {1, -4, -3}, {2, 3, 2}, {-1, 4, -20}},
    {"N = 0, R = 0", Tree::kUpperLower, {1, -4, 0}, {1, 1, 0}, {0, 4, 0}},
    {"N = 0, R < 0", Tree::kUpperLower, {1, -1, -1}, {1, 4, 4}, {-1, 4, -25}},
};

}  // namespace tree_cases
}  // namespace zelexp_test

#endif
