// The interval peer: Boost.Interval evaluating the six determinants of a pair
// in the same grouping as the library's interval kind (determinants_bench.cpp).
//
// Two ways of using it, both common:
//   boost-interval                 the default interval<double>: every operation
//                                  saves the rounding mode, rounds upward and
//                                  restores the mode;
//   boost-interval-rounding-once   the unprotected type, with the rounding mode
//                                  set once around each batch of 4096 pairs (the
//                                  caller's duty; the fastest use it offers).
// This file is compiled with -frounding-math: the compiler must not move or
// fold floating-point operations across the changes of rounding mode.

#include <boost/numeric/interval.hpp>

#include <string>

#include "DeterminantsBench.h"

namespace zelexp_bench {

namespace {

using BoostInterval = boost::numeric::interval<double>;
using BoostUnprotected = boost::numeric::interval_lib::unprotect<BoostInterval>::type;

template <class I>
struct BoostOps {
    static I Add(const I& x, const I& y) { return x + y; }
    static I Sub(const I& x, const I& y) { return x - y; }
    static I Mul(const I& x, const I& y) { return x * y; }
    static int Sign(const I& x) { return SignOfEnds(x.lower(), x.upper()); }
};

// Rounds upward while it lives and restores the caller's mode after, as the
// unprotected operations require.
struct RoundingForBatch {
    BoostInterval::traits_type::rounding rounding;
};

}  // namespace

void RegisterBoostDeterminantBenchmarks() {
    for (int w = 0; w < static_cast<int>(PairWorkload::kCount); ++w) {
        const PairWorkload workload = static_cast<PairWorkload>(w);
        const std::string prefix = std::string("determinants/") + Name(workload) + "/";
        benchmark::RegisterBenchmark((prefix + "boost-interval").c_str(), [workload](benchmark::State& state) {
            RunDeterminants<BoostOps<BoostInterval>, BoostInterval>(state, workload);
        });
        benchmark::RegisterBenchmark((prefix + "boost-interval-rounding-once").c_str(),
                                     [workload](benchmark::State& state) {
                                         RunDeterminants<BoostOps<BoostUnprotected>, BoostUnprotected,
                                                         RoundingForBatch>(state, workload);
                                     });
    }
}

}  // namespace zelexp_bench
