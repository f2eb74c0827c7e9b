// The CGAL peer of crossings_bench.cpp: the same circles and pairs
// (CrossingWorkloads.h), with CGAL's exact circular kernel
// (CGAL::Exact_circular_kernel_2: CGAL::Gmpq coordinates, its algebraic
// kernel for circles, and its bounding-box filter on points). Its own
// executable, so that nothing else depends on CGAL.
//
// The workloads and their -small variants are crossings_bench.cpp's.
//
//   crossings/<workload>-k<k>/cgal       compare_x_2 on the points CGAL built,
//                                        compared pass after pass: after the
//                                        first pass every point's box and its
//                                        coordinates' intervals are cached;
//   crossings/<workload>-k<k>/cgal-cold  the same on fresh copies of never
//                                        compared points every pass (made
//                                        untimed), as a first comparison does;
//   cross/k<k>/cgal-intersection         CGAL::intersection of two Circle_2
//                                        (per call and per point);
//   cross/k<k>/cgal-solve                the algebraic kernel's Solve on the
//                                        two circles' equations, (x, y, s)
//                                        (per call and per root).
// A crossing's two points are put in the order of compare_xy, the order of
// the workload's point index. wrong counts the answers that differ from the
// exact sign of the circles (ExactCompareX).

#include <benchmark/benchmark.h>

#include <CGAL/Exact_circular_kernel_2.h>
#include <CGAL/intersections.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CrossingWorkloads.h"

namespace zelexp_bench {

namespace {

using Kernel = CGAL::Exact_circular_kernel_2;
using FT = Kernel::FT;
using Point = Kernel::Point_2;
using Circle = Kernel::Circle_2;
using ArcPoint = Kernel::Circular_arc_point_2;
using Roots = Kernel::Root_for_circles_2_2;
using RootOf2 = Kernel::Root_of_2;
using AlgebraicKernel = Kernel::Algebraic_kernel;
using Equation = AlgebraicKernel::Polynomial_for_circles_2_2;
using IntersectionResult = CGAL::CK2_Intersection_traits<Kernel, Circle, Circle>::type;

Circle ToCircle(const IntCircle& c) {
    return Circle(Point(FT(static_cast<double>(c.x)), FT(static_cast<double>(c.y))), FT(static_cast<double>(c.s)));
}

// The two points of a crossing, in the order of compare_xy.
std::pair<ArcPoint, ArcPoint> CrossingPoints(const Circle& first, const Circle& second) {
    std::vector<IntersectionResult> out;
    CGAL::intersection(first, second, std::back_inserter(out));
    std::vector<ArcPoint> points;
    for (const IntersectionResult& r : out) {
        const auto* p = boost::get<std::pair<ArcPoint, unsigned>>(&r);
        if (p == nullptr || p->second != 1) throw std::logic_error("a crossing of the workload is not two points");
        points.push_back(p->first);
    }
    if (points.size() != 2) throw std::logic_error("a crossing of the workload is not two points");
    if (Kernel().compare_xy_2_object()(points[0], points[1]) == CGAL::LARGER) std::swap(points[0], points[1]);
    return {points[0], points[1]};
}

// The points of one set at a time (the sets are large; the benchmarks of one
// k run one after another).
struct PeerPoints {
    int bits = 0;
    std::vector<ArcPoint> points;
};

const std::vector<ArcPoint>& PointsOf(int bits) {
    static std::unique_ptr<PeerPoints> current;
    if (current && current->bits == bits) return current->points;
    current.reset();
    const CrossingSet& set = Crossings(bits);
    auto built = std::make_unique<PeerPoints>();
    built->bits = bits;
    built->points.reserve(set.points.size());
    for (std::size_t i = 0; i < set.points.size(); ++i) {
        const PointSource& p = set.points[i];
        // The pool's points come in pairs of one crossing: one intersection each.
        if (i + 1 < set.points.size() && p.index == 0 && set.points[i + 1].index == 1 &&
            set.points[i + 1].circles.first == p.circles.first && set.points[i + 1].circles.second == p.circles.second) {
            auto both = CrossingPoints(ToCircle(set.circles[p.circles.first]), ToCircle(set.circles[p.circles.second]));
            built->points.push_back(both.first);
            built->points.push_back(both.second);
            ++i;
            continue;
        }
        auto both = CrossingPoints(ToCircle(set.circles[p.circles.first]), ToCircle(set.circles[p.circles.second]));
        built->points.push_back(p.index == 0 ? both.first : both.second);
    }
    current = std::move(built);
    return current->points;
}

RootOf2 Fresh(const RootOf2& x) {
    if (!x.is_extended()) return RootOf2(x.a0());
    return RootOf2(x.a0(), x.a1(), x.root());
}

// A copy that shares nothing a comparison caches: new coordinates, no box.
ArcPoint FreshPoint(const ArcPoint& p) { return ArcPoint(Roots(Fresh(p.x()), Fresh(p.y()))); }

void PerOperation(benchmark::State& state, const char* name, double perIteration) {
    state.counters[name] = benchmark::Counter(
        perIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

int SignOf(CGAL::Comparison_result r) { return r == CGAL::SMALLER ? -1 : r == CGAL::LARGER ? 1 : 0; }

void CountWrong(benchmark::State& state, const std::vector<std::int8_t>& answers, const std::vector<int>& exact) {
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) wrong += answers[i] != exact[i];
    state.counters["wrong"] = static_cast<double>(wrong);
    state.counters["ops"] = static_cast<double>(answers.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * answers.size()));
    PerOperation(state, "per_op", static_cast<double>(answers.size()));
}

void CompareCgal(benchmark::State& state, int bits, CrossingWorkload workload, PoolSize size) {
    const CrossingSet& set = Crossings(bits);
    const std::vector<ArcPoint>& points = PointsOf(bits);
    const std::vector<PointPair>& pairs = set.Pairs(workload, size);
    const auto compareX = Kernel().compare_x_2_object();
    std::vector<std::int8_t> answers(pairs.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            answers[i] = static_cast<std::int8_t>(SignOf(compareX(points[pairs[i].left], points[pairs[i].right])));
        }
        benchmark::ClobberMemory();
    }
    CountWrong(state, answers, set.Signs(workload, size));
}

void CompareCgalCold(benchmark::State& state, int bits, CrossingWorkload workload, PoolSize size) {
    const CrossingSet& set = Crossings(bits);
    const std::vector<ArcPoint>& points = PointsOf(bits);
    const std::vector<PointPair>& pairs = set.Pairs(workload, size);
    const auto compareX = Kernel().compare_x_2_object();
    std::vector<std::int8_t> answers(pairs.size());
    std::vector<ArcPoint> left, right;
    for (auto _ : state) {
        state.PauseTiming();
        left.clear();
        right.clear();
        for (const PointPair& p : pairs) {
            left.push_back(FreshPoint(points[p.left]));
            right.push_back(FreshPoint(points[p.right]));
        }
        state.ResumeTiming();
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            answers[i] = static_cast<std::int8_t>(SignOf(compareX(left[i], right[i])));
        }
        benchmark::ClobberMemory();
    }
    CountWrong(state, answers, set.Signs(workload, size));
}

void IntersectCgal(benchmark::State& state, int bits) {
    const CrossingSet& set = Crossings(bits);
    std::vector<Circle> first, second;
    for (const CirclePair& c : set.crossings) {
        first.push_back(ToCircle(set.circles[c.first]));
        second.push_back(ToCircle(set.circles[c.second]));
    }
    std::vector<IntersectionResult> out;
    out.reserve(2);
    std::size_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (std::size_t i = 0; i < first.size(); ++i) {
            out.clear();
            CGAL::intersection(first[i], second[i], std::back_inserter(out));
            points += out.size();
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["ops"] = static_cast<double>(first.size());
    state.counters["wrong"] = static_cast<double>(2 * first.size() - points);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * first.size()));
    PerOperation(state, "per_call", static_cast<double>(first.size()));
    PerOperation(state, "per_point", static_cast<double>(points));
}

void SolveCgal(benchmark::State& state, int bits) {
    const CrossingSet& set = Crossings(bits);
    auto equation = [](const IntCircle& c) {
        return Equation(FT(static_cast<double>(c.x)), FT(static_cast<double>(c.y)), FT(static_cast<double>(c.s)));
    };
    std::vector<Equation> first, second;
    for (const CirclePair& c : set.crossings) {
        first.push_back(equation(set.circles[c.first]));
        second.push_back(equation(set.circles[c.second]));
    }
    const auto solve = AlgebraicKernel().solve_object();
    std::vector<std::pair<Roots, unsigned>> out;
    out.reserve(2);
    std::size_t roots = 0;
    for (auto _ : state) {
        roots = 0;
        for (std::size_t i = 0; i < first.size(); ++i) {
            out.clear();
            solve(first[i], second[i], std::back_inserter(out));
            roots += out.size();
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["ops"] = static_cast<double>(first.size());
    state.counters["wrong"] = static_cast<double>(2 * first.size() - roots);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * first.size()));
    PerOperation(state, "per_call", static_cast<double>(first.size()));
    PerOperation(state, "per_point", static_cast<double>(roots));
}

void RegisterCgalCrossingBenchmarks() {
    for (int bits : kBitSizes) {
        const std::string k = "k" + std::to_string(bits);
        ForEachFamily(bits, [bits](const std::string& prefix, CrossingWorkload workload, PoolSize size) {
            benchmark::RegisterBenchmark((prefix + "cgal").c_str(), CompareCgal, bits, workload, size);
            benchmark::RegisterBenchmark((prefix + "cgal-cold").c_str(), CompareCgalCold, bits, workload, size);
        });
        benchmark::RegisterBenchmark(("cross/" + k + "/cgal-intersection").c_str(), IntersectCgal, bits);
        benchmark::RegisterBenchmark(("cross/" + k + "/cgal-solve").c_str(), SolveCgal, bits);
    }
}

}  // namespace

}  // namespace zelexp_bench

int main(int argc, char** argv) {
    zelexp_bench::RegisterCgalCrossingBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
