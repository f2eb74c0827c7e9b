// The six determinants of a pair through the library's interval kind (the
// module's vocabulary on its compound operators, and Sign), with plain doubles
// as the floor; the
// Boost.Interval peer is in boost_interval_bench.cpp.

#include <map>
#include <string>

#include "DeterminantsBench.h"
#include "ZELExpKindOperations.h"
#include "ZELExpQuadraticNumber.h"

namespace zelexp_bench {

namespace {

struct DoubleOps {
    static double Add(double x, double y) { return x + y; }
    static double Sub(double x, double y) { return x - y; }
    static double Mul(double x, double y) { return x * y; }
    static int Sign(double x) { return (x > 0) - (x < 0); }
};

// The module's own vocabulary (src/ZELExpKindOperations.h): the interval and
// exact kinds are timed on the very operations that the predicates form.
template <class T>
struct KindOps {
    static T Add(const T& x, const T& y) { return ZELExpKindOperations::Sum(x, y); }
    static T Sub(const T& x, const T& y) { return ZELExpKindOperations::Difference(x, y); }
    static T Mul(const T& x, const T& y) { return ZELExpKindOperations::Product(x, y); }
    static int Sign(const T& x) { return x.Sign(); }
};

using IntervalOps = KindOps<ZELExpInterval>;
using Exact = ZELExpFloatRingExtensionTS;
using ExactOps = KindOps<Exact>;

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
