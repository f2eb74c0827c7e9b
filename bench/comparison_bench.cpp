// The comparison suite: the three kinds through the exported
// ZELExpCompareNumbers(quadratic, quadratic), the cascade, and the naive
// double comparison as the speed floor, on the pair workloads of
// BenchWorkloads.h; the determinants through the interval kind and its Boost
// peer; and sorting the x-coordinates of circle intersections. The CGAL peer is
// a separate executable (cgal_bench.cpp), so that only it depends on CGAL.
//
// Names are group/workload/method; bench/compare.sh reads them back from the
// JSON output. Every benchmark reports "ops", the operations per iteration
// (pairs, or elements sorted), so that cpu_time / ops is the time per
// operation. Answers are checked outside the timed loops against the exact
// kind: "wrong" counts the answers that differ (certain answers only, for the
// inexact kinds), "decided" is the share of certain answers, and the cascade
// reports the share that each kind decided.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchWorkloads.h"
#include "ZELExpCascade.h"
#include "ZELExpCascade/detail/FixedWidthExact.h"
#include "ZELExpQuadraticNumber.h"

namespace zelexp_bench {

void RegisterDeterminantBenchmarks();
void RegisterFirstStageBenchmarks();
#ifdef ZELEXP_BENCH_HAVE_BOOST
void RegisterBoostDeterminantBenchmarks();
#endif

namespace {

using Exact = ZELExpFloatRingExtensionTS;

template <class T>
ZELExpQuadraticNumber<T> NumberOf(const Record& r) {
    return ZELExpQuadraticNumber<T>(T(r.a), T(r.b), T(r.c), r.lowerRoot);
}

ZELExpCascade::Quadratic CascadeOf(const Record& r) {
    return ZELExpCascade::Quadratic{r.a, r.b, r.c, r.lowerRoot};
}

void ReportOps(benchmark::State& state, std::size_t ops) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ops));
    state.counters["ops"] = static_cast<double>(ops);
}

// --- Pair comparisons ------------------------------------------------------

void CompareNaive(benchmark::State& state, PairWorkload workload) {
    const std::vector<Pair>& pairs = Pairs(workload);
    for (auto _ : state) {
        for (const Pair& p : pairs) {
            int s = NaiveCompare(p.left, p.right);
            benchmark::DoNotOptimize(s);
        }
    }
    ReportOps(state, pairs.size());
    const std::vector<int>& exact = ExactSigns(workload);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) wrong += NaiveCompare(pairs[i].left, pairs[i].right) != exact[i];
    state.counters["wrong"] = static_cast<double>(wrong);
}

template <class T>
void CompareKind(benchmark::State& state, PairWorkload workload) {
    const std::vector<Pair>& pairs = Pairs(workload);
    std::vector<ZELExpQuadraticNumber<T>> left, right;
    for (const Pair& p : pairs) {
        left.push_back(NumberOf<T>(p.left));
        right.push_back(NumberOf<T>(p.right));
    }
    const std::size_t n = left.size();
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            ZELExpSign_t s = ZELExpCompareNumbers(left[i], right[i]);
            benchmark::DoNotOptimize(s);
        }
    }
    ReportOps(state, n);
    const std::vector<int>& exact = ExactSigns(workload);
    std::size_t decided = 0, wrong = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int s = ZELExpCompareNumbers(left[i], right[i]);
        if (s == ZELExpSignUnknown) continue;
        ++decided;
        wrong += s != exact[i];
    }
    state.counters["decided"] = static_cast<double>(decided) / static_cast<double>(n);
    state.counters["wrong"] = static_cast<double>(wrong);
}

// The share of the decisions that each stage made, as counters.
struct KindTally {
    using Kind = ZELExpCascade::Kind;
    std::size_t byKind[5] = {0, 0, 0, 0, 0};

    void Add(Kind kind) { ++byKind[static_cast<int>(kind)]; }
    std::size_t Of(Kind kind) const { return byKind[static_cast<int>(kind)]; }
    std::size_t Total() const { return byKind[0] + byKind[1] + byKind[2] + byKind[3] + byKind[4]; }
    void Report(benchmark::State& state) const {
        const double total = static_cast<double>(Total());
        state.counters["by_semi_static"] = static_cast<double>(Of(Kind::SemiStatic)) / total;
        state.counters["by_fixed"] = static_cast<double>(Of(Kind::FixedWidth)) / total;
        state.counters["by_filtered"] = static_cast<double>(Of(Kind::Dynamic)) / total;
        state.counters["by_interval"] = static_cast<double>(Of(Kind::Interval)) / total;
        state.counters["by_exact"] = static_cast<double>(Of(Kind::Exact)) / total;
    }
};

// The pairs' records as the cascade's records, left and right.
void CascadeRecords(const std::vector<Pair>& pairs, std::vector<ZELExpCascade::Quadratic>* left,
                    std::vector<ZELExpCascade::Quadratic>* right) {
    for (const Pair& p : pairs) {
        left->push_back(CascadeOf(p.left));
        right->push_back(CascadeOf(p.right));
    }
}

// The timed loop over the pairs with one comparison function, and the ops.
template <class CompareFunction>
void TimePairs(benchmark::State& state, const std::vector<ZELExpCascade::Quadratic>& left,
               const std::vector<ZELExpCascade::Quadratic>& right, CompareFunction compare) {
    for (auto _ : state) {
        for (std::size_t i = 0; i < left.size(); ++i) {
            ZELExpSign_t s = compare(left[i], right[i]);
            benchmark::DoNotOptimize(s);
        }
    }
    ReportOps(state, left.size());
}

void CompareCascade(benchmark::State& state, PairWorkload workload) {
    const std::vector<Pair>& pairs = Pairs(workload);
    std::vector<ZELExpCascade::Quadratic> left, right;
    CascadeRecords(pairs, &left, &right);
    const std::size_t n = left.size();
    TimePairs(state, left, right, [](const ZELExpCascade::Quadratic& l, const ZELExpCascade::Quadratic& r) {
        return ZELExpCascade::Compare(l, r).sign;
    });
    const std::vector<int>& exact = ExactSigns(workload);
    KindTally tally;
    std::size_t wrong = 0;
    // Of the pairs the first two stages leave open, those that the filtered
    // and the interval kind would decide, each asked on its own: what a stage
    // of either kind behind the fixed-width one would still earn.
    std::size_t open = 0, openFiltered = 0, openInterval = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const ZELExpCascade::Decision d = ZELExpCascade::Compare(left[i], right[i]);
        tally.Add(d.kind);
        wrong += d.sign != exact[i];
        if (d.kind == ZELExpCascade::Kind::FixedWidth || d.kind == ZELExpCascade::Kind::SemiStatic) continue;
        ++open;
        openFiltered += ZELExpCompareNumbers(NumberOf<ZELExpDynamic>(pairs[i].left), NumberOf<ZELExpDynamic>(pairs[i].right)) !=
                        ZELExpSignUnknown;
        openInterval += ZELExpCompareNumbers(NumberOf<ZELExpInterval>(pairs[i].left),
                                             NumberOf<ZELExpInterval>(pairs[i].right)) != ZELExpSignUnknown;
    }
    tally.Report(state);
    state.counters["wrong"] = static_cast<double>(wrong);
    state.counters["open"] = static_cast<double>(open) / static_cast<double>(n);
    state.counters["open_by_filtered"] = open ? static_cast<double>(openFiltered) / static_cast<double>(open) : 0.0;
    state.counters["open_by_interval"] = open ? static_cast<double>(openInterval) / static_cast<double>(open) : 0.0;
}

// The fixed-width stage alone, on every pair: its answers where the pair fits,
// its fit test where it does not.
void CompareFixedWidth(benchmark::State& state, PairWorkload workload) {
    const std::vector<Pair>& pairs = Pairs(workload);
    std::vector<ZELExpCascade::Quadratic> left, right;
    CascadeRecords(pairs, &left, &right);
    const std::size_t n = left.size();
    TimePairs(state, left, right, [](const ZELExpCascade::Quadratic& l, const ZELExpCascade::Quadratic& r) {
        return ZELExpCascade::detail::FixedWidthCompare(l, r);
    });
    const std::vector<int>& exact = ExactSigns(workload);
    std::size_t decided = 0, wrong = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int s = ZELExpCascade::detail::FixedWidthCompare(left[i], right[i]);
        if (s == ZELExpSignUnknown) continue;
        ++decided;
        wrong += s != exact[i];
    }
    state.counters["decided"] = static_cast<double>(decided) / static_cast<double>(n);
    state.counters["wrong"] = static_cast<double>(wrong);
}

// --- Sorting the x-coordinates of circle intersections -----------------------

const std::vector<ZELExpCascade::Quadratic>& SortInput() {
    static const std::vector<ZELExpCascade::Quadratic> input = [] {
        std::vector<ZELExpCascade::Quadratic> out;
        for (const Record& r : CircleCoordinates(SortSize())) out.push_back(CascadeOf(r));
        return out;
    }();
    return input;
}

Record RecordOf(const ZELExpCascade::Quadratic& q) { return Record{q.a, q.b, q.c, q.lowerRoot}; }

bool NaiveLess(const ZELExpCascade::Quadratic& x, const ZELExpCascade::Quadratic& y) {
    return NaiveRoot(x.a, x.b, x.c, x.lowerRoot) < NaiveRoot(y.a, y.b, y.c, y.lowerRoot);
}

bool CascadeLess(const ZELExpCascade::Quadratic& x, const ZELExpCascade::Quadratic& y) {
    return ZELExpCascade::Compare(x, y).sign == ZELExpSignNegative;
}

// Neighbours of the sorted sequence that the exact kind finds out of order.
std::size_t Inversions(const std::vector<ZELExpCascade::Quadratic>& sorted) {
    std::size_t inversions = 0;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        inversions += ExactCompare(RecordOf(sorted[i - 1]), RecordOf(sorted[i])) > 0;
    }
    return inversions;
}

// The comparisons that one sort of the input makes with the comparator.
template <class Less>
std::size_t ComparisonsOfSort(Less less) {
    std::vector<ZELExpCascade::Quadratic> v = SortInput();
    std::size_t count = 0;
    std::sort(v.begin(), v.end(), [&](const ZELExpCascade::Quadratic& x, const ZELExpCascade::Quadratic& y) {
        ++count;
        return less(x, y);
    });
    return count;
}

// std::sort of a fresh copy of the sort input with `less`, timed without the
// copy; returns the sorted numbers of the last pass.
template <class Less>
std::vector<ZELExpCascade::Quadratic> TimedSort(benchmark::State& state, Less less) {
    const std::vector<ZELExpCascade::Quadratic>& input = SortInput();
    std::vector<ZELExpCascade::Quadratic> v;
    for (auto _ : state) {
        state.PauseTiming();
        v = input;
        state.ResumeTiming();
        std::sort(v.begin(), v.end(), less);
        benchmark::DoNotOptimize(v.data());
    }
    ReportOps(state, input.size());
    return v;
}

// std::sort with the naive comparator: both roots recomputed in double at every
// comparison, the floor of the sorts.
void SortNaive(benchmark::State& state) {
    const std::vector<ZELExpCascade::Quadratic> v = TimedSort(state, NaiveLess);
    state.counters["comparisons"] = static_cast<double>(ComparisonsOfSort(NaiveLess));
    state.counters["wrong"] = static_cast<double>(Inversions(v));
}

// The usual naive shortcut: one double per number, computed once, then a sort
// of doubles (index carried along so that the numbers themselves get sorted).
void SortNaiveKeys(benchmark::State& state) {
    const std::vector<ZELExpCascade::Quadratic>& input = SortInput();
    std::vector<std::pair<double, std::uint32_t>> keys(input.size());
    std::vector<ZELExpCascade::Quadratic> v(input.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < input.size(); ++i) {
            const ZELExpCascade::Quadratic& q = input[i];
            keys[i] = {NaiveRoot(q.a, q.b, q.c, q.lowerRoot), static_cast<std::uint32_t>(i)};
        }
        std::sort(keys.begin(), keys.end());
        for (std::size_t i = 0; i < input.size(); ++i) v[i] = input[keys[i].second];
        benchmark::DoNotOptimize(v.data());
    }
    ReportOps(state, input.size());
    state.counters["wrong"] = static_cast<double>(Inversions(v));
}

void SortCascade(benchmark::State& state) {
    const std::vector<ZELExpCascade::Quadratic>& input = SortInput();
    const std::vector<ZELExpCascade::Quadratic> v = TimedSort(state, CascadeLess);
    state.counters["wrong"] = static_cast<double>(Inversions(v));
    // One more sort, untimed, counting the comparisons and who decided them.
    KindTally tally;
    std::vector<ZELExpCascade::Quadratic> w = input;
    std::sort(w.begin(), w.end(), [&](const ZELExpCascade::Quadratic& x, const ZELExpCascade::Quadratic& y) {
        const ZELExpCascade::Decision d = ZELExpCascade::Compare(x, y);
        tally.Add(d.kind);
        return d.sign == ZELExpSignNegative;
    });
    tally.Report(state);
    state.counters["comparisons"] = static_cast<double>(tally.Total());
}

// A caller-side technique on the public API, for comparison: every number gets
// once a certified open enclosure (lo, hi) around its naive value, checked
// with the cascade's scalar comparisons, and the sort's comparator decides from
// disjoint enclosures before it falls back to the cascade. This is how an
// exact peer that caches an interval per number sorts; the row shows what such
// a cache would give the cascade. The enclosures are part of the timed work.
struct Enclosed {
    ZELExpCascade::Quadratic q;
    double lo;  // lo < q < hi, certified
    double hi;
};

Enclosed EncloseNumber(const ZELExpCascade::Quadratic& q) {
    const double x = NaiveRoot(q.a, q.b, q.c, q.lowerRoot);
    const double delta = std::fabs(x) * 0x1p-40 + 0x1p-1000;
    Enclosed e{q, x - delta, x + delta};
    if (!(ZELExpCascade::Compare(q, e.lo).sign == ZELExpSignPositive)) e.lo = -HUGE_VAL;
    if (!(ZELExpCascade::Compare(q, e.hi).sign == ZELExpSignNegative)) e.hi = HUGE_VAL;
    return e;
}

bool EnclosedLess(const Enclosed& x, const Enclosed& y) {
    if (x.hi <= y.lo) return true;
    if (y.hi <= x.lo) return false;
    return ZELExpCascade::Compare(x.q, y.q).sign == ZELExpSignNegative;
}

void SortCascadeEnclosures(benchmark::State& state) {
    const std::vector<ZELExpCascade::Quadratic>& input = SortInput();
    std::vector<Enclosed> v(input.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < input.size(); ++i) v[i] = EncloseNumber(input[i]);
        std::sort(v.begin(), v.end(), EnclosedLess);
        benchmark::DoNotOptimize(v.data());
    }
    ReportOps(state, input.size());
    std::vector<ZELExpCascade::Quadratic> sorted;
    for (const Enclosed& e : v) sorted.push_back(e.q);
    state.counters["wrong"] = static_cast<double>(Inversions(sorted));
    std::size_t fallbacks = 0, comparisons = 0;
    std::vector<Enclosed> w(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) w[i] = EncloseNumber(input[i]);
    std::sort(w.begin(), w.end(), [&](const Enclosed& x, const Enclosed& y) {
        ++comparisons;
        fallbacks += !(x.hi <= y.lo || y.hi <= x.lo);
        return EnclosedLess(x, y);
    });
    state.counters["comparisons"] = static_cast<double>(comparisons);
    state.counters["fallbacks"] = static_cast<double>(fallbacks);
}

// The cascade's sort keys (ZELExpCascade::SortKey): a certified enclosure per
// number, made once, and ZELExpCascade::SortKeys, which sorts the keys by their
// lower bounds and then each run of overlapping enclosures with the cascade.
// The keys point at the records, which stay in place; as for naive-keys, the
// timed work ends with the records gathered in sorted order. Counters: the
// shares of keys whose certification needed more than the filter and of exact
// keys, and, from a std::sort of the keys with ZELExpCascade::Less, the share
// of its comparisons that fell back to the cascade (enclosures overlapping).
void SortCascadeKeys(benchmark::State& state) {
    const std::vector<ZELExpCascade::Quadratic>& input = SortInput();
    std::vector<ZELExpCascade::SortKey> keys(input.size());
    std::vector<ZELExpCascade::Quadratic> v(input.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < input.size(); ++i) keys[i] = ZELExpCascade::MakeSortKey(input[i]);
        ZELExpCascade::SortKeys(keys.begin(), keys.end());
        for (std::size_t i = 0; i < input.size(); ++i) v[i] = *keys[i].record;
        benchmark::DoNotOptimize(v.data());
    }
    ReportOps(state, input.size());
    state.counters["wrong"] = static_cast<double>(Inversions(v));
    std::size_t beyondFilter = 0, exactKeys = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        ZELExpCascade::Kind kind = ZELExpCascade::Kind::Dynamic;
        keys[i] = ZELExpCascade::MakeSortKey(input[i], &kind);
        beyondFilter += kind != ZELExpCascade::Kind::Dynamic;
        exactKeys += keys[i].IsExact();
    }
    std::size_t comparisons = 0, fallbacks = 0;
    std::sort(keys.begin(), keys.end(), [&](const ZELExpCascade::SortKey& x, const ZELExpCascade::SortKey& y) {
        ++comparisons;
        fallbacks += !ZELExpCascade::EnclosuresDecide(x, y);
        return ZELExpCascade::Less(x, y);
    });
    const double n = static_cast<double>(input.size());
    state.counters["keys_beyond_filter"] = static_cast<double>(beyondFilter) / n;
    state.counters["exact_keys"] = static_cast<double>(exactKeys) / n;
    state.counters["comparisons"] = static_cast<double>(comparisons);
    state.counters["fallbacks"] = static_cast<double>(fallbacks);
    state.counters["fallback_share"] = static_cast<double>(fallbacks) / static_cast<double>(comparisons);
}

void RegisterComparisonBenchmarks() {
    for (int w = 0; w < static_cast<int>(PairWorkload::kCount); ++w) {
        const PairWorkload workload = static_cast<PairWorkload>(w);
        const std::string prefix = std::string("compare/") + Name(workload) + "/";
        benchmark::RegisterBenchmark((prefix + "naive").c_str(), CompareNaive, workload);
        benchmark::RegisterBenchmark((prefix + "filtered").c_str(), CompareKind<ZELExpDynamic>, workload);
        benchmark::RegisterBenchmark((prefix + "interval").c_str(), CompareKind<ZELExpInterval>, workload);
        benchmark::RegisterBenchmark((prefix + "exact").c_str(), CompareKind<Exact>, workload);
        benchmark::RegisterBenchmark((prefix + "cascade").c_str(), CompareCascade, workload);
        benchmark::RegisterBenchmark((prefix + "fixed-width").c_str(), CompareFixedWidth, workload);
    }
    benchmark::RegisterBenchmark("sort/circles/naive", SortNaive)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sort/circles/naive-keys", SortNaiveKeys)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sort/circles/cascade", SortCascade)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sort/circles/cascade-enclosures", SortCascadeEnclosures)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sort/circles/cascade-keys", SortCascadeKeys)->Unit(benchmark::kMillisecond);
}

}  // namespace

}  // namespace zelexp_bench

int main(int argc, char** argv) {
    zelexp_bench::RegisterComparisonBenchmarks();
    zelexp_bench::RegisterDeterminantBenchmarks();
    zelexp_bench::RegisterFirstStageBenchmarks();
#ifdef ZELEXP_BENCH_HAVE_BOOST
    zelexp_bench::RegisterBoostDeterminantBenchmarks();
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
