// The naive comparison four pairs a step: the same formula as NaiveRoot in
// bench/BenchWorkloads.h, s = sqrt(b*b - a*c), (b -/+ s)/a for each root and
// the two roots compared, on the records as they lie in memory (arrays of
// 40-byte Quadratic records). Built with -mavx2 and without fused
// multiply-add (-ffp-contract=off), so that every product, difference, root
// and quotient is rounded as in the scalar loop: the answers are the scalar
// ones. This file includes nothing with inline functions that other files
// use, so no copy built for AVX2 can stand in for theirs at link time.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "NaiveAvx2.h"

#if !defined(__AVX2__)
#error "naive_avx2.cpp must be built with -mavx2"
#endif
#include <immintrin.h>

namespace zelexp_bench {

namespace {

using ZELExpCascade::Quadratic;

static_assert(offsetof(Quadratic, a) == 0 && offsetof(Quadratic, b) == 8 && offsetof(Quadratic, c) == 16 &&
                  offsetof(Quadratic, lowerRoot) == 24 && sizeof(Quadratic) >= 32,
              "the loads below take a, b, c and the flag's word of a record in one 32-byte load");

// The naive roots of the four records q[0..3]: each record's first 32 bytes
// (a, b, c, then the word whose low byte is the flag; the rest of that word
// is padding and is masked off) loaded whole and transposed.
inline __m256d NaiveRoots(const Quadratic* q) {
    const __m256d r0 = _mm256_loadu_pd(&q[0].a);
    const __m256d r1 = _mm256_loadu_pd(&q[1].a);
    const __m256d r2 = _mm256_loadu_pd(&q[2].a);
    const __m256d r3 = _mm256_loadu_pd(&q[3].a);
    const __m256d t0 = _mm256_unpacklo_pd(r0, r1);  // a0 a1 c0 c1
    const __m256d t1 = _mm256_unpackhi_pd(r0, r1);  // b0 b1 f0 f1
    const __m256d t2 = _mm256_unpacklo_pd(r2, r3);  // a2 a3 c2 c3
    const __m256d t3 = _mm256_unpackhi_pd(r2, r3);  // b2 b3 f2 f3
    const __m256d a = _mm256_permute2f128_pd(t0, t2, 0x20);
    const __m256d c = _mm256_permute2f128_pd(t0, t2, 0x31);
    const __m256d b = _mm256_permute2f128_pd(t1, t3, 0x20);
    const __m256i flags = _mm256_castpd_si256(_mm256_permute2f128_pd(t1, t3, 0x31));
    // All ones where lowerRoot is false: those lanes take b + s.
    const __m256i upper =
        _mm256_cmpeq_epi64(_mm256_and_si256(flags, _mm256_set1_epi64x(0xff)), _mm256_setzero_si256());
    const __m256d s = _mm256_sqrt_pd(_mm256_sub_pd(_mm256_mul_pd(b, b), _mm256_mul_pd(a, c)));
    const __m256d numerator = _mm256_blendv_pd(_mm256_sub_pd(b, s), _mm256_add_pd(b, s), _mm256_castsi256_pd(upper));
    return _mm256_div_pd(numerator, a);
}

}  // namespace

std::size_t NaiveAvx2Blocks(const Quadratic* left, const Quadratic* right, std::size_t n, std::int8_t* signs) {
    const std::size_t blocks = n - n % 4;
    // The low 32 bits of each 64-bit lane, then their low bytes.
    const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m128i lowBytes = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    for (std::size_t i = 0; i < blocks; i += 4) {
        const __m256d u = NaiveRoots(left + i);
        const __m256d v = NaiveRoots(right + i);
        // (u > v) - (u < v) per lane: a true comparison is all ones (-1), so
        // the sign is the mask of u < v minus the mask of u > v; a NaN gives 0
        // as in the scalar comparison.
        const __m256i sign = _mm256_sub_epi64(_mm256_castpd_si256(_mm256_cmp_pd(u, v, _CMP_LT_OQ)),
                                              _mm256_castpd_si256(_mm256_cmp_pd(u, v, _CMP_GT_OQ)));
        const __m128i packed =
            _mm_shuffle_epi8(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(sign, lowHalves)), lowBytes);
        const std::int32_t four = _mm_cvtsi128_si32(packed);
        std::memcpy(signs + i, &four, sizeof four);
    }
    return blocks;
}

}  // namespace zelexp_bench
