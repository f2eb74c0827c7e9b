// Exact crossing points of circles (ZELExpCrossings.h): building them with
// Cross and comparing their x-coordinates with CompareX, on integer circles of
// k = 11, 16 and 26 bits (CrossingWorkloads.h). The CGAL peer on the same
// circles and pairs is crossings_cgal_bench.cpp.
//
// Names are crossings/<workload>-k<k>/<method> for the comparisons (10^5
// pairs a pass, each answer stored to an int8 array; workloads random,
// neighbours, ties and rational-ties, each from its whole pool of 2^15 points
// and, with the suffix -small, from 2^10 of them that stay in L2; see
// CrossingWorkloads.h) and cross/k<k>/<method>
// for the constructions (10^5 circle pairs that cross in two points):
//   compare-x   CompareX on the points Cross built;
//   cascade     the cascade's Compare on the x records in doubles
//               (Coordinate::record, copied to one compact array, as a caller
//               of the cascade keeps them): exact where both fit a double
//               (every record at k = 11; the rational coordinates of the
//               ties), rounded otherwise;
//   cascade-doubles  the same on records that a caller computes in doubles
//               from the circles: a rounded record stands for another
//               number, and the "wrong" counter shows how often that changes
//               the answer;
//   nearest     the two x.nearest doubles of the points compared: the
//               uncertified floor, reading the same points as compare-x;
//   cross       Cross(circle, circle);
//   cross-in-doubles  CrossInDoubles (k = 11 only, where it does not throw).
// Counters: per_op (per_call, per_point) is the time of one operation; wrong
// counts the answers that differ from the exact sign of the circles
// (ExactCompareX, GMP, computed once outside the timed loop); by_<kind> the
// shares of the kinds that decided (an untimed pass); for cascade and
// cascade-doubles, exact_records the share of pairs whose two coordinates fit
// doubles.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "CrossingWorkloads.h"
#include "ZELExpCascade.h"
#include "ZELExpCrossings.h"

namespace zelexp_bench {

namespace {

namespace zc = ZELExpCascade;

zc::Circle ToCircle(const IntCircle& c) {
    return zc::Circle{static_cast<double>(c.x), static_cast<double>(c.y), static_cast<double>(c.s)};
}

// The points of a set, built once with Cross.
const std::vector<zc::CrossingPoint>& PointsOf(int bits) {
    static std::map<int, std::vector<zc::CrossingPoint>> cache;
    auto found = cache.find(bits);
    if (found != cache.end()) return found->second;
    const CrossingSet& set = Crossings(bits);
    std::vector<zc::CrossingPoint> points;
    points.reserve(set.points.size());
    for (const PointSource& p : set.points) {
        const zc::Crossings c =
            zc::Cross(ToCircle(set.circles[p.circles.first]), ToCircle(set.circles[p.circles.second]));
        if (c.status != zc::CrossingStatus::Two) {
            throw std::logic_error(std::string("a crossing of the workload is ") + zc::CrossingStatusName(c.status));
        }
        points.push_back(c.points[p.index]);
    }
    return cache.emplace(bits, std::move(points)).first->second;
}

void PerOperation(benchmark::State& state, const char* name, double perIteration) {
    state.counters[name] = benchmark::Counter(
        perIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void CountWrong(benchmark::State& state, const std::vector<std::int8_t>& answers, const std::vector<int>& exact) {
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) wrong += answers[i] != exact[i];
    state.counters["wrong"] = static_cast<double>(wrong);
    state.counters["ops"] = static_cast<double>(answers.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * answers.size()));
    PerOperation(state, "per_op", static_cast<double>(answers.size()));
}

// The shares of the kinds that decided, from an untimed pass.
template <class Ask>
void CountKinds(benchmark::State& state, std::size_t n, Ask ask) {
    std::map<zc::Kind, std::size_t> kinds;
    for (std::size_t i = 0; i < n; ++i) ++kinds[ask(i).kind];
    for (const auto& k : kinds) {
        state.counters[std::string("by_") + zc::KindName(k.first)] =
            static_cast<double>(k.second) / static_cast<double>(n);
    }
}

void CompareXRow(benchmark::State& state, int bits, CrossingWorkload workload, PoolSize size) {
    const CrossingSet& set = Crossings(bits);
    const std::vector<zc::CrossingPoint>& points = PointsOf(bits);
    const std::vector<PointPair>& pairs = set.Pairs(workload, size);
    std::vector<std::int8_t> answers(pairs.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            answers[i] = static_cast<std::int8_t>(zc::CompareX(points[pairs[i].left], points[pairs[i].right]).sign);
        }
        benchmark::ClobberMemory();
    }
    CountWrong(state, answers, set.Signs(workload, size));
    CountKinds(state, pairs.size(),
               [&](std::size_t i) { return zc::CompareX(points[pairs[i].left], points[pairs[i].right]); });
}

// The x records of a set's points, one compact array: what a caller of the
// cascade keeps.
const std::vector<zc::Quadratic>& RecordsOf(int bits) {
    static std::map<int, std::vector<zc::Quadratic>> cache;
    auto found = cache.find(bits);
    if (found != cache.end()) return found->second;
    std::vector<zc::Quadratic> records;
    for (const zc::CrossingPoint& p : PointsOf(bits)) records.push_back(p.x.record);
    return cache.emplace(bits, std::move(records)).first->second;
}

// The x records as a caller computes them in doubles from the circles, the
// formula rounded at every operation: a = d2, b = x1*d2 + rho*dx, c = d2*x1^2 +
// 2*rho*dx*x1 + rho^2 - s1*dy^2, the flag from the point's sigma. Exact only
// where every step is; a rounded record stands for another number.
const std::vector<zc::Quadratic>& RecordsInDoublesOf(int bits) {
    static std::map<int, std::vector<zc::Quadratic>> cache;
    auto found = cache.find(bits);
    if (found != cache.end()) return found->second;
    const CrossingSet& set = Crossings(bits);
    const std::vector<zc::CrossingPoint>& points = PointsOf(bits);
    std::vector<zc::Quadratic> records;
    records.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const zc::Circle c1 = ToCircle(set.circles[set.points[i].circles.first]);
        const zc::Circle c2 = ToCircle(set.circles[set.points[i].circles.second]);
        const double dx = c2.x - c1.x, dy = c2.y - c1.y;
        const double d2 = dx * dx + dy * dy, rho = (d2 + c1.squaredRadius - c2.squaredRadius) / 2;
        const double a = d2, b = c1.x * d2 + rho * dx;
        const double c = d2 * c1.x * c1.x + 2 * rho * dx * c1.x + rho * rho - c1.squaredRadius * dy * dy;
        records.push_back(zc::Quadratic{a, b, c, points[i].sigma * dy > 0, nullptr});
    }
    return cache.emplace(bits, std::move(records)).first->second;
}

template <const std::vector<zc::Quadratic>& (*Records)(int)>
void CascadeRow(benchmark::State& state, int bits, CrossingWorkload workload, PoolSize size) {
    const CrossingSet& set = Crossings(bits);
    const std::vector<zc::CrossingPoint>& points = PointsOf(bits);
    const std::vector<zc::Quadratic>& records = Records(bits);
    const std::vector<PointPair>& pairs = set.Pairs(workload, size);
    std::vector<std::int8_t> answers(pairs.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            answers[i] = static_cast<std::int8_t>(zc::Compare(records[pairs[i].left], records[pairs[i].right]).sign);
        }
        benchmark::ClobberMemory();
    }
    CountWrong(state, answers, set.Signs(workload, size));
    std::size_t exactRecords = 0, unknown = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        exactRecords += points[pairs[i].left].x.fitsDouble && points[pairs[i].right].x.fitsDouble;
        unknown += answers[i] == ZELExpSignUnknown;
    }
    state.counters["exact_records"] = static_cast<double>(exactRecords) / static_cast<double>(pairs.size());
    state.counters["unknown"] = static_cast<double>(unknown);
    CountKinds(state, pairs.size(),
               [&](std::size_t i) { return zc::Compare(records[pairs[i].left], records[pairs[i].right]); });
}

void NearestRow(benchmark::State& state, int bits, CrossingWorkload workload, PoolSize size) {
    const CrossingSet& set = Crossings(bits);
    const std::vector<zc::CrossingPoint>& points = PointsOf(bits);
    const std::vector<PointPair>& pairs = set.Pairs(workload, size);
    std::vector<std::int8_t> answers(pairs.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const double u = points[pairs[i].left].x.nearest, v = points[pairs[i].right].x.nearest;
            answers[i] = static_cast<std::int8_t>((u > v) - (u < v));
        }
        benchmark::ClobberMemory();
    }
    CountWrong(state, answers, set.Signs(workload, size));
}

template <zc::Crossings (*Construct)(const zc::Circle&, const zc::Circle&)>
void ConstructRow(benchmark::State& state, int bits) {
    const CrossingSet& set = Crossings(bits);
    std::vector<zc::Circle> first, second;
    for (const CirclePair& c : set.crossings) {
        first.push_back(ToCircle(set.circles[c.first]));
        second.push_back(ToCircle(set.circles[c.second]));
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < first.size(); ++i) {
            zc::Crossings c = Construct(first[i], second[i]);
            benchmark::DoNotOptimize(c);
        }
    }
    // Untimed: every pair crosses in two points whose order is the workload's.
    std::size_t points = 0, wrong = 0, exactX = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const zc::Crossings c = Construct(first[i], second[i]);
        points += static_cast<std::size_t>(zc::PointCount(c.status));
        wrong += c.status != zc::CrossingStatus::Two || zc::CompareX(c.points[0], c.points[1]).sign != ZELExpSignNegative;
        exactX += c.points[0].x.fitsDouble;
    }
    state.counters["ops"] = static_cast<double>(first.size());
    state.counters["wrong"] = static_cast<double>(wrong);
    state.counters["exact_x_records"] = static_cast<double>(exactX) / static_cast<double>(first.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * first.size()));
    PerOperation(state, "per_call", static_cast<double>(first.size()));
    PerOperation(state, "per_point", static_cast<double>(points));
}

void RegisterCrossingBenchmarks() {
    for (int bits : kBitSizes) {
        const std::string k = "k" + std::to_string(bits);
        ForEachFamily(bits, [bits](const std::string& prefix, CrossingWorkload workload, PoolSize size) {
            benchmark::RegisterBenchmark((prefix + "compare-x").c_str(), CompareXRow, bits, workload, size);
            benchmark::RegisterBenchmark((prefix + "cascade").c_str(), CascadeRow<RecordsOf>, bits, workload, size);
            benchmark::RegisterBenchmark((prefix + "cascade-doubles").c_str(), CascadeRow<RecordsInDoublesOf>, bits,
                                         workload, size);
            benchmark::RegisterBenchmark((prefix + "nearest").c_str(), NearestRow, bits, workload, size);
        });
        benchmark::RegisterBenchmark(("cross/" + k + "/cross").c_str(), ConstructRow<zc::Cross>, bits);
        if (bits <= 11) {
            benchmark::RegisterBenchmark(("cross/" + k + "/cross-in-doubles").c_str(), ConstructRow<zc::CrossInDoubles>,
                                         bits);
        }
    }
}

}  // namespace

}  // namespace zelexp_bench

int main(int argc, char** argv) {
    zelexp_bench::RegisterCrossingBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
