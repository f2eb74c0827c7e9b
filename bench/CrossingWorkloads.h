#ifndef ZELEXP_BENCH_CROSSING_WORKLOADS_H
#define ZELEXP_BENCH_CROSSING_WORKLOADS_H

// The inputs of the crossings benchmark (crossings_bench.cpp and its CGAL
// peer, crossings_cgal_bench.cpp): integer circles of k bits, the crossing
// points of pairs of them, and the pairs of points compared. Everything here
// is integers, a pure function of k, so that both executables build their own
// points from the same circles and compare the same pairs. The random source
// is std::mt19937_64, every draw formed from its raw bits.
//
// Circles of k bits: integer centres in [-(2^k - 1), 2^k - 1]^2 and squared
// radii s < 2^(2k), exact in doubles for k <= 26. A point is named by the two
// circles and its index in the order of x (0: the smaller x), which is the
// order of Cross's points[] and of CGAL's points once sorted by compare_xy.
// Pairs of circles whose centres share an x or a y are left out, so that every
// coordinate of every point is irrational or, for a pencil, a root of a record
// with a square discriminant: never a rational coordinate, and every point has
// a Quadratic x record for the cascade's rows.
//
// The tie workloads compare the x of h from two records. Through an integer h
// that x is a double, so its enclosure is that double (lo == hi) and the
// enclosures alone settle the tie; through h = (H + 3/5, W + 4/5), whose x no
// double holds, the enclosures overlap and the tie needs exact signs. Integer
// centres (H + a, W + b) with a = 2b (mod 5) keep s = |h - c|^2 an integer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelexp_bench {

// (x - cx)^2 + (y - cy)^2 = s.
struct IntCircle {
    std::int64_t x, y, s;
};

// Two circles (indices into CrossingSet::circles) that cross in two points.
struct CirclePair {
    std::uint32_t first, second;
};

// The point `index` (0: the smaller x) of the crossing of two circles.
struct PointSource {
    CirclePair circles;
    std::uint8_t index;
};

// Two points, indices into CrossingSet::points; left - right is compared.
struct PointPair {
    std::uint32_t left, right;
};

enum class CrossingWorkload {
    kRandom,         // random pairs of the crossing points of random circle pairs
    kNeighbours,     // consecutive points in the order of approximate x
    kTies,           // pencils through an integer point h: the crossing of (C1, C2) at h against that of (C1, C3) at h
    kRationalTies,   // the same through h = (H + 3/5, W + 4/5): tied x-coordinates that no double holds
    kCount
};

const char* Name(CrossingWorkload workload);

// The benchmark's sizes: 2000 random circles; 10^5 pairs of them that cross
// in two points (the construction rows), of which the first 2^14 give the
// pool of 2^15 points of the random and neighbours workloads; 2^14 pencils
// for each tie workload; 10^5 pairs of points per workload. A pool of 2^15
// points is about 14 MB of CrossingPoint: more than L2 holds, less than L3.
constexpr std::size_t kRandomCircles = 2000;
constexpr std::size_t kCrossingPairs = 100000;
constexpr std::size_t kPoolCrossings = std::size_t{1} << 14;
constexpr std::size_t kPencils = std::size_t{1} << 14;
constexpr std::size_t kComparedPairs = 100000;

// Each workload is drawn twice: from its whole pool (2^15 points, about
// 14 MB: each comparison reads its points from L3 or memory) and from a
// small pool of 2^10 of those points (about 450 KB, within L2), so that the
// rows show the cost of the arithmetic apart from that of the memory.
enum class PoolSize { kWhole, kSmall, kCount };
constexpr std::size_t kSmallPool = std::size_t{1} << 10;

// "" for the whole pool, "-small" for the small one.
const char* Suffix(PoolSize size);

// The bit sizes the benchmark runs.
constexpr int kBitSizes[] = {11, 16, 26};

// Calls row(prefix, workload, size) for every comparison family of k = bits,
// with the prefix "crossings/<workload><suffix>-k<bits>/" that names its rows
// in both benchmarks.
template <class Row>
void ForEachFamily(int bits, Row row) {
    for (int w = 0; w < static_cast<int>(CrossingWorkload::kCount); ++w) {
        const CrossingWorkload workload = static_cast<CrossingWorkload>(w);
        for (PoolSize size : {PoolSize::kWhole, PoolSize::kSmall})
            row(std::string("crossings/") + Name(workload) + Suffix(size) + "-k" + std::to_string(bits) + "/",
                workload, size);
    }
}

struct CrossingSet {
    int bits = 0;
    // The kRandomCircles random circles, then the pencils' circles.
    std::vector<IntCircle> circles;
    // kCrossingPairs pairs of the random circles that cross in two points.
    std::vector<CirclePair> crossings;
    // Every point the comparisons read: both points of each of the first
    // kPoolCrossings of `crossings` (2*i and 2*i + 1), then the point h of
    // each pencil's two crossings (integer pencils, then rational ones).
    std::vector<PointSource> points;
    // The pairs of each workload and pool size, and the true sign of
    // left.x - right.x for each (from ExactCompareX; 0 for every tie).
    std::vector<PointPair> pairs[static_cast<int>(CrossingWorkload::kCount)][static_cast<int>(PoolSize::kCount)];
    std::vector<int> signs[static_cast<int>(CrossingWorkload::kCount)][static_cast<int>(PoolSize::kCount)];

    const std::vector<PointPair>& Pairs(CrossingWorkload w, PoolSize size) const {
        return pairs[static_cast<int>(w)][static_cast<int>(size)];
    }
    const std::vector<int>& Signs(CrossingWorkload w, PoolSize size) const {
        return signs[static_cast<int>(w)][static_cast<int>(size)];
    }
};

// The set of k bits (built once, then shared). k is one of kBitSizes.
const CrossingSet& Crossings(int bits);

// The exact sign of x(left) - x(right), in GMP integers from the circles
// alone: x = (P - t*sqrt(D))/Q with Q = 2*d2, P = 2*x1*d2 + R*dx,
// D = 4*s1*d2 - R^2, R = d2 + s1 - s2, t = |dy| for index 0, -|dy| for 1.
// Slow; outside the timed loops only.
int ExactCompareX(const std::vector<IntCircle>& circles, const PointSource& left, const PointSource& right);

// An approximation of a point's x (long double): what orders the neighbours.
long double ApproximateX(const std::vector<IntCircle>& circles, const PointSource& point);

}  // namespace zelexp_bench

#endif
