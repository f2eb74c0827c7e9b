#ifndef ZELEXP_BENCH_NAIVE_AVX2_H
#define ZELEXP_BENCH_NAIVE_AVX2_H

// The naive double comparison of the first-stage suite, four pairs a step in
// AVX2 (bench/naive_avx2.cpp, built with -mavx2 on x86-64 with GCC or Clang,
// where CMake defines ZELEXP_BENCH_HAVE_AVX2). The caller asks
// NaiveAvx2Available() first: the rest of the suite runs on processors
// without AVX2.

#include <cstddef>
#include <cstdint>

#include "ZELExpCascadeTypes.h"

namespace zelexp_bench {

// Whether this build holds the AVX2 loop and the processor can run it (in
// bench/first_stage_bench.cpp, which is built for every processor).
bool NaiveAvx2Available();

// The signs of NaiveRoot(left[i]) - NaiveRoot(right[i]) (bench/BenchWorkloads.h)
// for the first n - n % 4 pairs into signs[i]; returns that count, and the
// caller compares the last pairs one at a time. Only where
// NaiveAvx2Available() (without AVX2 in the build it does nothing).
std::size_t NaiveAvx2Blocks(const ZELExpCascade::Quadratic* left, const ZELExpCascade::Quadratic* right,
                            std::size_t n, std::int8_t* signs);

}  // namespace zelexp_bench

#endif
