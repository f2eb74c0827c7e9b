/*
 * Converts between doubles, GMP integers and the public record's 64-bit limbs without losing a
 * bit. GMP's import and export carry magnitudes only, so each conversion handles the sign
 * separately, and limbs run least significant first in both directions.
 */
#include "crossings/Integer.h"

#include <cstring>
#include <vector>

namespace ZELExpCascade {
namespace crossings {

ScaledInteger FromDouble(double x) {
    // The bits, read as integers: no floating-point operation (x == 0 would
    // be true for a subnormal under denormals-are-zero), so the caller's
    // environment does not matter here.
    ScaledInteger r{Integer(), 0};
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    if ((bits & ~(std::uint64_t{1} << 63)) == 0) return r;  // +0 or -0
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    long exponent;
    if (biased == 0) {
        exponent = -1074;  // subnormal: significand * 2^-1074
    } else {
        significand |= std::uint64_t{1} << 52;
        // The bias 1023 plus the 52 fraction bits, because the significand is now a whole number:
        // 1.0 has biased 1023 and becomes 2^52 * 2^-52.
        exponent = biased - 1075;
    }
    mpz_import(r.value.get(), 1, -1, sizeof significand, 0, 0, &significand);
    if (negative) mpz_neg(r.value.get(), r.value.get());
    const std::size_t zeros = r.value.TrailingZeros();
    // Leaves the value odd, with its factors of two moved to the exponent: 6.0 arrives as 3*2^51 *
    // 2^-50 and ends as 3 * 2^1.
    r.value = ExactShiftRight(r.value, zeros);
    r.exponent = exponent + static_cast<long>(zeros);
    return r;
}

ExactInteger ToExact(const Integer& x) {
    // Rounded up, so 65 bits take two words and zero takes none, which skips the export and leaves
    // written at 0.
    const std::size_t words = (x.Bits() + 63) / 64;
    std::uint64_t small[ExactInteger::kInlineLimbs];
    std::vector<std::uint64_t> large;
    std::uint64_t* limbs = small;
    if (words > ExactInteger::kInlineLimbs) {
        large.resize(words);
        limbs = large.data();
    }
    std::size_t written = 0;
    if (words > 0) mpz_export(limbs, &written, -1, sizeof(std::uint64_t), 0, 0, x.get());
    return ExactInteger(x.Sign() < 0, limbs, written);
}

Integer FromExact(const ExactInteger& x) {
    Integer r;
    if (x.Size() > 0) mpz_import(r.get(), x.Size(), -1, sizeof(std::uint64_t), 0, 0, x.Limbs());
    if (x.IsNegative()) mpz_neg(r.get(), r.get());
    return r;
}

}  // namespace crossings
}  // namespace ZELExpCascade
