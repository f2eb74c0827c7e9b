// The cascade's first stage on large sets: the naive double comparison, the
// cascade's Compare one pair a call (the run-time selected code and the
// generic code), and CompareBatch (both codes), on 200 000 pairs per family in
// arrays far larger than L2 (two arrays of 40-byte records, 16 MB), and on
// 4096 pairs that stay in cache.
//
// Names are stage/<family>-<size>/<method>. Every method stores each answer
// to an int8 array. Counters: "wrong", the answers that differ from the exact
// kind's (computed once, outside the timed loop), and "first_stage", the share
// of pairs the first stage decides.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BenchWorkloads.h"
#include "ZELExpCascade.h"

namespace zelexp_bench {

namespace {

using ZELExpCascade::InstructionSet;
using ZELExpCascade::Quadratic;

struct StageSet {
    std::vector<Quadratic> left, right;
    std::vector<std::int8_t> exact;
};

const StageSet& SetOf(LargeFamily family, std::size_t count) {
    static std::map<std::pair<LargeFamily, std::size_t>, StageSet> cache;
    auto found = cache.find({family, count});
    if (found == cache.end()) {
        StageSet set;
        for (const Pair& p : LargePairs(family, count)) {
            set.left.push_back(Quadratic{p.left.a, p.left.b, p.left.c, p.left.lowerRoot});
            set.right.push_back(Quadratic{p.right.a, p.right.b, p.right.c, p.right.lowerRoot});
            set.exact.push_back(static_cast<std::int8_t>(ExactCompare(p.left, p.right)));
        }
        found = cache.emplace(std::make_pair(family, count), std::move(set)).first;
    }
    return found->second;
}

inline std::int8_t Naive(const Quadratic& x, const Quadratic& y) {
    const double u = NaiveRoot(x.a, x.b, x.c, x.lowerRoot);
    const double v = NaiveRoot(y.a, y.b, y.c, y.lowerRoot);
    return static_cast<std::int8_t>((u > v) - (u < v));
}

enum class Method { kNaive, kCascade, kCascadeGeneric, kBatch, kBatchGeneric };

// The answers of one pass of `method` over the set into signs.
void Pass(Method method, const StageSet& set, std::int8_t* signs) {
    const std::size_t n = set.left.size();
    const Quadratic* left = set.left.data();
    const Quadratic* right = set.right.data();
    switch (method) {
        case Method::kNaive:
            for (std::size_t i = 0; i < n; ++i) signs[i] = Naive(left[i], right[i]);
            break;
        case Method::kCascade:
            for (std::size_t i = 0; i < n; ++i) signs[i] = static_cast<std::int8_t>(ZELExpCascade::Compare(left[i], right[i]).sign);
            break;
        case Method::kCascadeGeneric:
            for (std::size_t i = 0; i < n; ++i)
                signs[i] = static_cast<std::int8_t>(ZELExpCascade::Compare(left[i], right[i], InstructionSet::Generic).sign);
            break;
        case Method::kBatch: ZELExpCascade::CompareBatch(left, right, n, signs); break;
        case Method::kBatchGeneric: ZELExpCascade::CompareBatch(left, right, n, signs, InstructionSet::Generic); break;
    }
}

void RunStage(benchmark::State& state, LargeFamily family, std::size_t count, Method method) {
    const StageSet& set = SetOf(family, count);
    const std::size_t n = set.left.size();
    std::vector<std::int8_t> signs(n);
    for (auto _ : state) {
        Pass(method, set, signs.data());
        benchmark::DoNotOptimize(signs.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["ops"] = static_cast<double>(n);
    std::size_t wrong = 0, first = 0;
    for (std::size_t i = 0; i < n; ++i) {
        wrong += signs[i] != set.exact[i];
        first += ZELExpCascade::Compare(set.left[i], set.right[i]).kind == ZELExpCascade::Kind::SemiStatic;
    }
    state.counters["wrong"] = static_cast<double>(wrong);
    state.counters["first_stage"] = static_cast<double>(first) / static_cast<double>(n);
}

}  // namespace

void RegisterFirstStageBenchmarks() {
    const std::pair<std::size_t, const char*> sizes[] = {{200000, "200k"}, {4096, "4096"}};
    const std::pair<Method, const char*> methods[] = {{Method::kNaive, "naive"},
                                                      {Method::kCascade, "cascade"},
                                                      {Method::kCascadeGeneric, "cascade-generic"},
                                                      {Method::kBatch, "batch"},
                                                      {Method::kBatchGeneric, "batch-generic"}};
    for (const auto& size : sizes) {
        for (int f = 0; f < static_cast<int>(LargeFamily::kCount); ++f) {
            const LargeFamily family = static_cast<LargeFamily>(f);
            for (const auto& method : methods) {
                const std::string name =
                    std::string("stage/") + Name(family) + "-" + size.second + "/" + method.second;
                benchmark::RegisterBenchmark(name.c_str(), RunStage, family, size.first, method.first);
            }
        }
    }
}

}  // namespace zelexp_bench
