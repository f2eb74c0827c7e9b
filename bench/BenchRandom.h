#ifndef ZELEXP_BENCH_RANDOM_H
#define ZELEXP_BENCH_RANDOM_H

// The benchmarks' random draws, built from the engine's raw bits only, so
// that every workload is the same on every platform and standard library.

#include <cstdint>
#include <random>

namespace zelexp_bench {

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    std::uint64_t Bits() { return engine_(); }
    // Uniform in [0, n), n > 0 (rejection keeps it unbiased).
    std::uint64_t Below(std::uint64_t n) {
        const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % n);
        std::uint64_t x;
        do x = Bits(); while (x >= limit);
        return x % n;
    }
    // Uniform in [lo, hi].
    std::int64_t Between(std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(hi - lo) + 1));
    }
    bool Coin() { return (Bits() & 1) != 0; }
    // Uniform in [0, 1) with 53 random bits.
    double Unit() { return static_cast<double>(Bits() >> 11) * 0x1p-53; }

private:
    std::mt19937_64 engine_;
};

}  // namespace zelexp_bench

#endif
