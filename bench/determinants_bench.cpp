// The six determinants of a pair through the library's interval kind (its
// public compound operators and Sign), with plain doubles as the floor; the
// Boost.Interval peer is in boost_interval_bench.cpp.

#include <map>
#include <string>

#include "DeterminantsBench.h"
#include "ZELExpQuadraticNumber.h"

namespace zelexp_bench {

namespace {

struct DoubleOps {
    static double Add(double x, double y) { return x + y; }
    static double Sub(double x, double y) { return x - y; }
    static double Mul(double x, double y) { return x * y; }
    static int Sign(double x) { return (x > 0) - (x < 0); }
};

struct IntervalOps {
    static ZELExpInterval Add(const ZELExpInterval& x, const ZELExpInterval& y) {
        ZELExpInterval t(x);
        t += y;
        return t;
    }
    static ZELExpInterval Sub(const ZELExpInterval& x, const ZELExpInterval& y) {
        ZELExpInterval t(x);
        t -= y;
        return t;
    }
    static ZELExpInterval Mul(const ZELExpInterval& x, const ZELExpInterval& y) {
        ZELExpInterval t(x);
        t *= y;
        return t;
    }
    static int Sign(const ZELExpInterval& x) { return x.Sign(); }
};

using Exact = ZELExpFloatRingExtensionTS;

struct ExactOps {
    static Exact Add(const Exact& x, const Exact& y) { return x + y; }
    static Exact Sub(const Exact& x, const Exact& y) { return x - y; }
    static Exact Mul(const Exact& x, const Exact& y) { return x * y; }
    static int Sign(const Exact& x) { return x.Sign(); }
};

}  // namespace

const std::vector<std::array<int, 6>>& ExactDeterminantSigns(PairWorkload workload) {
    static std::map<PairWorkload, std::vector<std::array<int, 6>>> cache;
    auto found = cache.find(workload);
    if (found == cache.end()) {
        std::vector<std::array<int, 6>> signs;
        for (const Coefficients<Exact>& q : CoefficientsOf<Exact>(workload)) {
            std::array<int, 6> s{};
            EvaluateDeterminants<ExactOps>(q, s.data());
            signs.push_back(s);
        }
        found = cache.emplace(workload, std::move(signs)).first;
    }
    return found->second;
}

void RegisterDeterminantBenchmarks() {
    for (int w = 0; w < static_cast<int>(PairWorkload::kCount); ++w) {
        const PairWorkload workload = static_cast<PairWorkload>(w);
        const std::string prefix = std::string("determinants/") + Name(workload) + "/";
        benchmark::RegisterBenchmark((prefix + "double").c_str(), [workload](benchmark::State& state) {
            RunDeterminants<DoubleOps, double>(state, workload);
        });
        benchmark::RegisterBenchmark((prefix + "interval").c_str(), [workload](benchmark::State& state) {
            RunDeterminants<IntervalOps, ZELExpInterval>(state, workload);
        });
    }
}

}  // namespace zelexp_bench
