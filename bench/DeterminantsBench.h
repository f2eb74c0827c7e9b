#ifndef ZELEXP_BENCH_DETERMINANTS_BENCH_H
#define ZELEXP_BENCH_DETERMINANTS_BENCH_H

// The timed loop of the determinant benchmarks, shared by the translation unit
// of the library's interval kind and that of the Boost peer (which is compiled
// with -frounding-math, since it switches the rounding mode).

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <vector>

#include "BenchWorkloads.h"
#include "PairDeterminants.h"

namespace zelexp_bench {

// The exact signs of the six determinants of each pair of the workload.
const std::vector<std::array<int, 6>>& ExactDeterminantSigns(PairWorkload workload);

template <class T>
std::vector<Coefficients<T>> CoefficientsOf(PairWorkload workload) {
    std::vector<Coefficients<T>> out;
    for (const Pair& p : Pairs(workload)) {
        out.push_back(Coefficients<T>{T(p.left.a), T(p.left.b), T(p.left.c), T(p.right.a), T(p.right.b),
                                      T(p.right.c)});
    }
    return out;
}

// A scope object that does nothing; the Boost peer without per-operation
// protection passes one that sets the rounding mode for the batch.
struct NoScope {};

// Times the six determinants and their signs over the workload, and reports
// per pair: ops (pairs per iteration), decided (the share of the signs that
// came out certain) and wrong (certain signs that differ from the exact ones,
// which must be 0).
template <class Ops, class T, class Scope = NoScope>
void RunDeterminants(benchmark::State& state, PairWorkload workload) {
    const std::vector<Coefficients<T>> inputs = CoefficientsOf<T>(workload);
    std::vector<std::array<int, 6>> signs(inputs.size());
    for (auto _ : state) {
        [[maybe_unused]] Scope scope;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            int s[6];
            EvaluateDeterminants<Ops>(inputs[i], s);
            benchmark::DoNotOptimize(s);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * inputs.size()));

    // Outside the timed loop: the answers, against the exact ones.
    {
        [[maybe_unused]] Scope scope;
        for (std::size_t i = 0; i < inputs.size(); ++i) EvaluateDeterminants<Ops>(inputs[i], signs[i].data());
    }
    const std::vector<std::array<int, 6>>& exact = ExactDeterminantSigns(workload);
    std::size_t decided = 0, wrong = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        for (int k = 0; k < 6; ++k) {
            if (signs[i][k] == -2) continue;
            ++decided;
            if (signs[i][k] != exact[i][k]) ++wrong;
        }
    }
    state.counters["ops"] = static_cast<double>(inputs.size());
    state.counters["decided"] = static_cast<double>(decided) / static_cast<double>(6 * inputs.size());
    state.counters["wrong"] = static_cast<double>(wrong);
}

}  // namespace zelexp_bench

#endif
