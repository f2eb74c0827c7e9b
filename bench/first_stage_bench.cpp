// The cascade's first stage on large sets: the naive double comparison, the
// cascade's Compare one pair a call (the run-time selected code and the
// generic code), and CompareBatch (both codes), on 200 000 pairs per family in
// arrays far larger than L2 (two arrays of 40-byte records, 16 MB), and on
// 4096 pairs that stay in cache.
//
// Numbers against doubles too (stage/scalars-<size>/...): the left records of
// the random family against the naive values of the right ones, with the
// naive comparison, the module's filtered kind alone (what the cascade asked
// first before it had a first stage), Compare and CompareBatch.
//
// Two baselines beside the naive comparison: naive-avx2, the same naive
// formula four pairs a step in AVX2 (skipped with a message where the
// processor or the build has no AVX2), and floor, a loop that only reads
// every field of both records that the comparisons read and stores one byte
// per pair made from them: what streaming the records in and the answers
// out costs, next to no arithmetic.
//
// Names are stage/<family>-<size>/<method>. Every method stores each answer
// to an int8 array. Counters: "wrong", the answers that differ from the exact
// kind's (computed once, outside the timed loop; floor gives no answers and
// has none), and "first_stage", the share of pairs the first stage decides.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BenchWorkloads.h"
#include "NaiveAvx2.h"
#include "ZELExpCascade.h"
#include "ZELExpQuadraticNumber.h"

namespace zelexp_bench {

#if defined(ZELEXP_BENCH_HAVE_AVX2)
bool NaiveAvx2Available() { return __builtin_cpu_supports("avx2"); }
#else
bool NaiveAvx2Available() { return false; }
std::size_t NaiveAvx2Blocks(const ZELExpCascade::Quadratic*, const ZELExpCascade::Quadratic*, std::size_t,
                            std::int8_t*) {
    return 0;
}
#endif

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

inline std::uint64_t Bits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The floor's byte: the low byte of the exclusive or of every field of both
// records that the comparisons read (the coefficients, the flags and the
// conjugate links, which the cascade compares with the other record's
// address). Each field changes the byte, so no load can be left out, and the
// loop does one operation per field (folding the high bytes in as well cost
// about a third more on 4096 pairs: arithmetic, not reading).
inline std::int8_t Touch(const Quadratic& x, const Quadratic& y) {
    const std::uint64_t h = Bits(x.a) ^ Bits(x.b) ^ Bits(x.c) ^ Bits(y.a) ^ Bits(y.b) ^ Bits(y.c) ^
                            reinterpret_cast<std::uintptr_t>(x.conjugate) ^
                            reinterpret_cast<std::uintptr_t>(y.conjugate);
    return static_cast<std::int8_t>(h ^ static_cast<std::uint64_t>(x.lowerRoot) ^
                                    (static_cast<std::uint64_t>(y.lowerRoot) << 1));
}

// The counters of one method's answers: ops, "wrong" (an unknown answer of
// the filtered kind counts as none) and "first_stage", the share of the
// inputs for which decidedFirst(i) holds.
template <class DecidedFirst>
void ReportAnswers(benchmark::State& state, const std::vector<std::int8_t>& signs,
                   const std::vector<std::int8_t>& exact, DecidedFirst decidedFirst) {
    const std::size_t n = signs.size();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["ops"] = static_cast<double>(n);
    std::size_t wrong = 0, first = 0;
    for (std::size_t i = 0; i < n; ++i) {
        wrong += signs[i] != exact[i] && signs[i] != ZELExpSignUnknown;
        first += decidedFirst(i);
    }
    state.counters["wrong"] = static_cast<double>(wrong);
    state.counters["first_stage"] = static_cast<double>(first) / static_cast<double>(n);
}

enum class Method { kNaive, kCascade, kCascadeGeneric, kBatch, kBatchGeneric, kNaiveAvx2, kFloor };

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
        case Method::kNaiveAvx2:
            for (std::size_t i = NaiveAvx2Blocks(left, right, n, signs); i < n; ++i) signs[i] = Naive(left[i], right[i]);
            break;
        case Method::kFloor:
            for (std::size_t i = 0; i < n; ++i) signs[i] = Touch(left[i], right[i]);
            break;
    }
}

void RunStage(benchmark::State& state, LargeFamily family, std::size_t count, Method method) {
    if (method == Method::kNaiveAvx2 && !NaiveAvx2Available()) {
        state.SkipWithError("no AVX2: this processor or this build has none");
        return;
    }
    const StageSet& set = SetOf(family, count);
    const std::size_t n = set.left.size();
    std::vector<std::int8_t> signs(n);
    for (auto _ : state) {
        Pass(method, set, signs.data());
        benchmark::DoNotOptimize(signs.data());
        benchmark::ClobberMemory();
    }
    if (method == Method::kFloor) {
        state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
        state.counters["ops"] = static_cast<double>(n);
        return;
    }
    if (method == Method::kNaiveAvx2) {
        std::vector<std::int8_t> scalar(n);
        Pass(Method::kNaive, set, scalar.data());
        if (scalar != signs) {
            state.SkipWithError("naive-avx2 answers differ from the scalar naive comparison's");
            return;
        }
    }
    ReportAnswers(state, signs, set.exact, [&](std::size_t i) {
        return ZELExpCascade::Compare(set.left[i], set.right[i]).kind == ZELExpCascade::Kind::SemiStatic;
    });
}

// --- A number against a double ------------------------------------------------

struct ScalarSet {
    std::vector<Quadratic> q;
    std::vector<double> s;
    std::vector<std::int8_t> exact;
};

const ScalarSet& ScalarSetOf(std::size_t count) {
    static std::map<std::size_t, ScalarSet> cache;
    auto found = cache.find(count);
    if (found == cache.end()) {
        ScalarSet set;
        for (const Pair& p : LargePairs(LargeFamily::kRandom, count)) {
            set.q.push_back(Quadratic{p.left.a, p.left.b, p.left.c, p.left.lowerRoot});
            set.s.push_back(NaiveRoot(p.right.a, p.right.b, p.right.c, p.right.lowerRoot));
            const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS> x(ZELExpFloatRingExtensionTS(p.left.a),
                                                                     ZELExpFloatRingExtensionTS(p.left.b),
                                                                     ZELExpFloatRingExtensionTS(p.left.c), p.left.lowerRoot);
            set.exact.push_back(static_cast<std::int8_t>(ZELExpCompareNumbers(x, ZELExpFloatRingExtensionTS(set.s.back()))));
        }
        found = cache.emplace(count, std::move(set)).first;
    }
    return found->second;
}

enum class ScalarMethod { kNaive, kFiltered, kCascade, kBatch };

void RunScalar(benchmark::State& state, std::size_t count, ScalarMethod method) {
    const ScalarSet& set = ScalarSetOf(count);
    const std::size_t n = set.q.size();
    std::vector<std::int8_t> signs(n);
    for (auto _ : state) {
        switch (method) {
            case ScalarMethod::kNaive:
                for (std::size_t i = 0; i < n; ++i) {
                    const double x = NaiveRoot(set.q[i].a, set.q[i].b, set.q[i].c, set.q[i].lowerRoot);
                    signs[i] = static_cast<std::int8_t>((x > set.s[i]) - (x < set.s[i]));
                }
                break;
            case ScalarMethod::kFiltered:
                for (std::size_t i = 0; i < n; ++i) {
                    const Quadratic& q = set.q[i];
                    const ZELExpQuadraticNumber<ZELExpDynamic> x(ZELExpDynamic(q.a), ZELExpDynamic(q.b),
                                                                 ZELExpDynamic(q.c), q.lowerRoot);
                    signs[i] = static_cast<std::int8_t>(ZELExpCompareNumbers(x, ZELExpDynamic(set.s[i])));
                }
                break;
            case ScalarMethod::kCascade:
                for (std::size_t i = 0; i < n; ++i)
                    signs[i] = static_cast<std::int8_t>(ZELExpCascade::Compare(set.q[i], set.s[i]).sign);
                break;
            case ScalarMethod::kBatch: ZELExpCascade::CompareBatch(set.q.data(), set.s.data(), n, signs.data()); break;
        }
        benchmark::DoNotOptimize(signs.data());
        benchmark::ClobberMemory();
    }
    ReportAnswers(state, signs, set.exact, [&](std::size_t i) {
        return ZELExpCascade::Compare(set.q[i], set.s[i]).kind == ZELExpCascade::Kind::SemiStatic;
    });
}

}  // namespace

void RegisterFirstStageBenchmarks() {
    const std::pair<std::size_t, const char*> sizes[] = {{200000, "200k"}, {4096, "4096"}};
    const std::pair<Method, const char*> methods[] = {{Method::kNaive, "naive"},
                                                      {Method::kCascade, "cascade"},
                                                      {Method::kCascadeGeneric, "cascade-generic"},
                                                      {Method::kBatch, "batch"},
                                                      {Method::kBatchGeneric, "batch-generic"},
                                                      {Method::kNaiveAvx2, "naive-avx2"},
                                                      {Method::kFloor, "floor"}};
    for (const auto& size : sizes) {
        for (int f = 0; f < static_cast<int>(LargeFamily::kCount); ++f) {
            const LargeFamily family = static_cast<LargeFamily>(f);
            for (const auto& method : methods) {
                const std::string name =
                    std::string("stage/") + Name(family) + "-" + size.second + "/" + method.second;
                benchmark::RegisterBenchmark(name.c_str(), RunStage, family, size.first, method.first);
            }
        }
        const std::pair<ScalarMethod, const char*> scalarMethods[] = {{ScalarMethod::kNaive, "naive"},
                                                                      {ScalarMethod::kFiltered, "filtered"},
                                                                      {ScalarMethod::kCascade, "cascade"},
                                                                      {ScalarMethod::kBatch, "batch"}};
        for (const auto& method : scalarMethods) {
            const std::string name = std::string("stage/scalars-") + size.second + "/" + method.second;
            benchmark::RegisterBenchmark(name.c_str(), RunScalar, size.first, method.first);
        }
    }
}

}  // namespace zelexp_bench
