// ToDouble: time per call for the three kinds on seeded random inputs, and for
// the exact kind the number of probes its refinement makes (median, mean and
// largest over the input set, as counters).
//
// Input sets, each of 4096 records with a > 0 and b^2 - a*c > 0:
//   moderate: random a, b, c with decimal exponents in [-10, 10];
//   wide:     the same with exponents in [-30, 30], where now and then the
//             closed form loses a large lower root and the bracket closes on
//             two neighbouring doubles;
//   spread:   exact coefficients with binary exponents up to +-1500 apart,
//             where the scaled images overflow or underflow.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "ZELExpPredicates.h"
#include "convert/RefineRootEstimate.h"

namespace {

using Exact = ZELExpFloatRingExtensionTS;
using ExactQuadratic = ZELExpQuadraticNumber<Exact>;

constexpr std::size_t kInputs = 4096;

struct Record {
    double a, b, c;
    bool lowerRoot;
};

double Unit(std::mt19937_64& random) { return static_cast<double>(random() >> 11) * 0x1p-53; }

// Random records with decimal exponents in [-decades, decades], kept when the
// discriminant is clearly positive in doubles.
std::vector<Record> DecimalRecords(int decades, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    auto coefficient = [&] {
        const int exponent = static_cast<int>(random() % static_cast<unsigned>(2 * decades + 1)) - decades;
        return (random() & 1 ? 1.0 : -1.0) * (1.0 + 9.0 * Unit(random)) * std::pow(10.0, exponent);
    };
    std::vector<Record> records;
    while (records.size() < kInputs) {
        const Record r{std::fabs(coefficient()), coefficient(), coefficient(), (random() & 1) != 0};
        if (r.b * r.b > 2 * r.a * r.c || r.a * r.c < 0) records.push_back(r);
    }
    return records;
}

Exact PowerOfTwo(int k) {
    Exact result(1.0);
    while (k > 1000) {
        result = result * Exact(std::ldexp(1.0, 1000));
        k -= 1000;
    }
    while (k < -1000) {
        result = result * Exact(std::ldexp(1.0, -1000));
        k += 1000;
    }
    return result * Exact(std::ldexp(1.0, k));
}

std::vector<ExactQuadratic> ExactInputs(const std::vector<Record>& records) {
    std::vector<ExactQuadratic> inputs;
    inputs.reserve(records.size());
    for (const Record& r : records) inputs.emplace_back(Exact(r.a), Exact(r.b), Exact(r.c), r.lowerRoot);
    return inputs;
}

// a = m*2^ea, c = -m*2^ec (so D > 0), b = +-m*2^eb, exponents up to +-1500.
std::vector<ExactQuadratic> SpreadInputs(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    auto exponent = [&] { return static_cast<int>(random() % 3001) - 1500; };
    std::vector<ExactQuadratic> inputs;
    inputs.reserve(kInputs);
    while (inputs.size() < kInputs) {
        const int ea = exponent(), ec = exponent();
        const int eb = (ea + ec) / 2 + static_cast<int>(random() % 200) - 100;
        const Exact a = PowerOfTwo(ea) * Exact(1.0 + Unit(random));
        const Exact b = PowerOfTwo(eb) * Exact((random() & 1 ? 1.0 : -1.0) * (1.0 + Unit(random)));
        const Exact c = PowerOfTwo(ec) * Exact(-(1.0 + Unit(random)));
        inputs.emplace_back(a, b, c, (random() & 1) != 0);
    }
    return inputs;
}

const std::vector<Record>& Moderate() {
    static const std::vector<Record> records = DecimalRecords(10, 0x70d0u);
    return records;
}
const std::vector<Record>& Wide() {
    static const std::vector<Record> records = DecimalRecords(30, 0x70d1u);
    return records;
}

// The probes of each input's refinement, through the same steps as ToDouble.
void ReportProbes(benchmark::State& state, const std::vector<ExactQuadratic>& inputs) {
    std::vector<int> probes;
    probes.reserve(inputs.size());
    for (const ExactQuadratic& q : inputs) {
        auto compare = [&q](const Exact& s) -> ZELExpSign_t { return ZELExpCompareNumbers(q, s); };
        probes.push_back(ZELExpRootRefinement::RefineFrom(ZELExpRootRefinement::ClosedFormEstimate(q), q, compare).probes);
    }
    double sum = 0;
    for (const int p : probes) sum += p;
    std::sort(probes.begin(), probes.end());
    state.counters["probes_median"] = probes[probes.size() / 2];
    state.counters["probes_mean"] = sum / static_cast<double>(probes.size());
    state.counters["probes_max"] = probes.back();
}

void RunExact(benchmark::State& state, const std::vector<ExactQuadratic>& inputs) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ToDouble(inputs[i]));
        i = (i + 1) % inputs.size();
    }
    ReportProbes(state, inputs);
}

void BM_ToDoubleExact_Moderate(benchmark::State& state) {
    static const std::vector<ExactQuadratic> inputs = ExactInputs(Moderate());
    RunExact(state, inputs);
}
BENCHMARK(BM_ToDoubleExact_Moderate);

void BM_ToDoubleExact_Wide(benchmark::State& state) {
    static const std::vector<ExactQuadratic> inputs = ExactInputs(Wide());
    RunExact(state, inputs);
}
BENCHMARK(BM_ToDoubleExact_Wide);

void BM_ToDoubleExact_Spread(benchmark::State& state) {
    static const std::vector<ExactQuadratic> inputs = SpreadInputs(0x70d2u);
    RunExact(state, inputs);
}
BENCHMARK(BM_ToDoubleExact_Spread);

// The closed forms of the two inexact kinds, for scale.
void BM_ToDoubleDynamic_Moderate(benchmark::State& state) {
    std::vector<ZELExpQuadraticNumber<ZELExpDynamic>> inputs;
    for (const Record& r : Moderate()) {
        inputs.emplace_back(ZELExpDynamic(r.a), ZELExpDynamic(r.b), ZELExpDynamic(r.c), r.lowerRoot);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ToDouble(inputs[i]));
        i = (i + 1) % inputs.size();
    }
}
BENCHMARK(BM_ToDoubleDynamic_Moderate);

void BM_ToDoubleInterval_Moderate(benchmark::State& state) {
    std::vector<ZELExpQuadraticNumber<ZELExpInterval>> inputs;
    for (const Record& r : Moderate()) {
        inputs.emplace_back(ZELExpInterval(r.a), ZELExpInterval(r.b), ZELExpInterval(r.c), r.lowerRoot);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ToDouble(inputs[i]));
        i = (i + 1) % inputs.size();
    }
}
BENCHMARK(BM_ToDoubleInterval_Moderate);

}  // namespace

BENCHMARK_MAIN();
