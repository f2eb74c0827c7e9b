// The exact peer: CGAL's degree-two algebraic numbers over its GMP rationals,
// built with CGAL::make_root_of_2 and compared with CGAL::compare, on the same
// records as the comparison suite (BenchWorkloads.h). Its own executable, so
// that nothing else depends on CGAL; the names and counters follow
// comparison_bench.cpp, and bench/compare.sh merges the two outputs.
//
// CGAL's number type filters its comparisons: it first compares double
// intervals around the two numbers, which it computes on first use and then
// caches inside each number, and only when those overlap does it compare
// exactly. Hence three methods:
//   cgal        the default type; the pairs are compared again and again, so
//               after the first pass every interval is cached;
//   cgal-cold   the same type, fresh copies for every pass: each comparison
//               also computes the two intervals, as the first comparison of a
//               number (or a sort) does;
//   cgal-exact  the same numbers without the filter: CGAL's exact comparison,
//               on fresh copies for every pass as well.
// A record is one root of a*x^2 - 2*b*x + c; in CGAL's a*x^2 + b*x + c form
// that is (a, -2*b, c), with the smaller root for a lower root (a > 0).

#include <benchmark/benchmark.h>

#include <CGAL/Gmpq.h>
#include <CGAL/Root_of_traits.h>
#include <CGAL/Sqrt_extension.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchWorkloads.h"

namespace zelexp_bench {

namespace {

using Rational = CGAL::Gmpq;
using Root = CGAL::Root_of_traits<Rational>::Root_of_2;
using UnfilteredRoot = CGAL::Sqrt_extension<Rational, Rational, CGAL::Tag_true, CGAL::Tag_false>;

Root RootOf(const Record& r) {
    return CGAL::make_root_of_2(Rational(r.a), Rational(-2.0 * r.b), Rational(r.c), r.lowerRoot);
}

UnfilteredRoot UnfilteredOf(const Root& x) {
    if (!x.is_extended()) return UnfilteredRoot(x.a0());
    return UnfilteredRoot(x.a0(), x.a1(), x.root());
}

template <class Number>
void CheckAgainstExact(benchmark::State& state, PairWorkload workload, const std::vector<Number>& left,
                       const std::vector<Number>& right) {
    const std::vector<int>& exact = ExactSigns(workload);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        wrong += static_cast<int>(CGAL::compare(left[i], right[i])) != exact[i];
    }
    state.counters["wrong"] = static_cast<double>(wrong);
    state.counters["ops"] = static_cast<double>(left.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * left.size()));
}

void BuildPairs(PairWorkload workload, std::vector<Root>* left, std::vector<Root>* right) {
    for (const Pair& p : Pairs(workload)) {
        left->push_back(RootOf(p.left));
        right->push_back(RootOf(p.right));
    }
}

// The timed loop of the comparison rows: every pair once.
template <class T>
void CompareAll(const std::vector<T>& left, const std::vector<T>& right) {
    for (std::size_t i = 0; i < left.size(); ++i) {
        CGAL::Comparison_result s = CGAL::compare(left[i], right[i]);
        benchmark::DoNotOptimize(s);
    }
}

void CompareCgal(benchmark::State& state, PairWorkload workload) {
    std::vector<Root> left, right;
    BuildPairs(workload, &left, &right);
    for (auto _ : state) {
        CompareAll(left, right);
    }
    CheckAgainstExact(state, workload, left, right);
}

void CompareCgalCold(benchmark::State& state, PairWorkload workload) {
    std::vector<Root> pristineLeft, pristineRight;
    BuildPairs(workload, &pristineLeft, &pristineRight);
    std::vector<Root> left, right;
    for (auto _ : state) {
        state.PauseTiming();
        left = pristineLeft;  // copies of never-compared numbers: no interval cached
        right = pristineRight;
        state.ResumeTiming();
        CompareAll(left, right);
    }
    CheckAgainstExact(state, workload, pristineLeft, pristineRight);
}

void CompareCgalExact(benchmark::State& state, PairWorkload workload) {
    std::vector<Root> filteredLeft, filteredRight;
    BuildPairs(workload, &filteredLeft, &filteredRight);
    std::vector<UnfilteredRoot> pristineLeft, pristineRight;
    for (const Root& x : filteredLeft) pristineLeft.push_back(UnfilteredOf(x));
    for (const Root& x : filteredRight) pristineRight.push_back(UnfilteredOf(x));
    std::vector<UnfilteredRoot> left, right;
    for (auto _ : state) {
        state.PauseTiming();
        left = pristineLeft;  // numbers built afresh: nothing a comparison computed carries over
        right = pristineRight;
        state.ResumeTiming();
        CompareAll(left, right);
    }
    CheckAgainstExact(state, workload, pristineLeft, pristineRight);
}

// std::sort of CGAL's numbers for the same x-coordinates, in the same order, as
// the suite's sorts; each sort starts from numbers with no cached interval.
void SortCgal(benchmark::State& state) {
    std::vector<Root> input;
    for (const Record& r : CircleCoordinates(SortSize())) input.push_back(RootOf(r));
    std::vector<Root> v;
    std::size_t comparisons = 0;
    for (auto _ : state) {
        state.PauseTiming();
        v = input;
        comparisons = 0;
        state.ResumeTiming();
        std::sort(v.begin(), v.end(), [&comparisons](const Root& x, const Root& y) {
            ++comparisons;
            return CGAL::compare(x, y) == CGAL::SMALLER;
        });
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["ops"] = static_cast<double>(input.size());
    state.counters["comparisons"] = static_cast<double>(comparisons);
}

void RegisterCgalBenchmarks() {
    for (int w = 0; w < static_cast<int>(PairWorkload::kCount); ++w) {
        const PairWorkload workload = static_cast<PairWorkload>(w);
        const std::string prefix = std::string("compare/") + Name(workload) + "/";
        benchmark::RegisterBenchmark((prefix + "cgal").c_str(), CompareCgal, workload);
        benchmark::RegisterBenchmark((prefix + "cgal-cold").c_str(), CompareCgalCold, workload);
        benchmark::RegisterBenchmark((prefix + "cgal-exact").c_str(), CompareCgalExact, workload);
    }
    benchmark::RegisterBenchmark("sort/circles/cgal", SortCgal)->Unit(benchmark::kMillisecond);
}

}  // namespace

}  // namespace zelexp_bench

int main(int argc, char** argv) {
    zelexp_bench::RegisterCgalBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
