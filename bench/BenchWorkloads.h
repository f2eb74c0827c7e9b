#ifndef ZELEXP_BENCH_WORKLOADS_H
#define ZELEXP_BENCH_WORKLOADS_H

// The inputs of the comparison suite, as plain double records, each set a pure
// function of its seed. Every method of a workload (the three kinds, the
// cascade, the naive double comparison and the peers) is built from the same
// records, so their answers and times refer to the same numbers.
//
// The random source is std::mt19937_64, whose output the standard fixes, and
// every draw is formed here from its raw bits: the sets are the same with every
// standard library.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zelexp_bench {

// One root of a*x^2 - 2*b*x + c with a > 0 and b^2 - a*c > 0: (b - sqrt(D))/a
// when lowerRoot, else (b + sqrt(D))/a.
struct Record {
    double a;
    double b;
    double c;
    bool lowerRoot;
};

struct Pair {
    Record left;
    Record right;
};

// The pairs that every comparison method of the suite is timed on: 2*10^5
// pairs, 12.8 MB of records, more than the L2 cache holds, so that every pass
// reads fresh data and the branch predictor cannot learn the answers.
constexpr std::size_t kPairsPerWorkload = 200000;

// The pair workloads, in the order the table lists them.
enum class PairWorkload {
    kSeparated,         // independent random records: the numbers lie far apart
    kNearDegenerate,    // equal vertices, shared roots, roots one ulp apart, nearby coefficients
    kCircles,           // random pairs of x-coordinates of circle intersection points
    kCircleNeighbours,  // x-coordinates that are neighbours in sorted order: the sort's last comparisons
    kCircleTies,        // crossings of pencils of circles through common points: one pair in three an exact tie
    kCount
};

const char* Name(PairWorkload workload);

// The workload's pairs (generated once, then shared).
const std::vector<Pair>& Pairs(PairWorkload workload);

// The families of the first-stage suite, in sets of any size (the suite uses
// 4096 and 200 000 pairs): separated and near-degenerate pairs as above,
// records with random coefficients (each coefficient with its own exponent in
// [-30, 30]), random pairs of circle x-coordinates, and crossings of pencils
// of circles as in the circle-ties workload (one pair in three an exact tie).
enum class LargeFamily { kSeparated, kRandom, kCircles, kNearDegenerate, kCircleTies, kCount };

const char* Name(LargeFamily family);

// `count` pairs of the family, a pure function of the family and the count.
std::vector<Pair> LargePairs(LargeFamily family, std::size_t count);

// x-coordinates of the intersection points of random circles with integer
// centres in [0, 4096)^2 and integer radii in [64, 512), in a seeded random
// order. For circles (x - x1)^2 + (y - y1)^2 = r1^2 and (x - x2)^2 + (y - y2)^2
// = r2^2 that cross in two points with y1 != y2, the x-coordinates are the two
// roots of A*x^2 - 2*B*x + C with, for dx = x2 - x1, dy = y2 - y1,
// d2 = dx^2 + dy^2 and e = r1^2 - r2^2 + d2:
//   A = 4*d2,  B = A*x1 + 2*e*dx,  C = A*x1^2 + 4*e*dx*x1 + e^2 - 4*dy^2*r1^2.
// The integers are formed exactly and stay below 2^53, so the records hold them
// exactly. `count` is even: both roots of each crossing pair are kept.
const std::vector<Record>& CircleCoordinates(std::size_t count);

// The size of the sort workload: 10^6, or ZELEXP_BENCH_SORT_SIZE when set
// (compare.sh's quick mode sorts fewer).
std::size_t SortSize();

// The naive, uncertified value of a record and the comparison built on it:
// both roots in double through sqrt and division, the speed floor that every
// certified method is measured against.
inline double NaiveRoot(double a, double b, double c, bool lowerRoot) {
    const double s = std::sqrt(b * b - a * c);
    return (lowerRoot ? b - s : b + s) / a;
}

inline int NaiveCompare(const Record& x, const Record& y) {
    const double u = NaiveRoot(x.a, x.b, x.c, x.lowerRoot);
    const double v = NaiveRoot(y.a, y.b, y.c, y.lowerRoot);
    return (u > v) - (u < v);
}

// The exact sign of left - right, from the library's exact kind.
int ExactCompare(const Record& left, const Record& right);

// The exact signs of the workload's pairs (computed once, then shared).
const std::vector<int>& ExactSigns(PairWorkload workload);

}  // namespace zelexp_bench

#endif
