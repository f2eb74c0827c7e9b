// The doubles numbered in their order (keys), and the exact midpoints between
// neighbours: the ground on which ToNearestDouble searches.
//
// A key numbers the doubles in their order: +-0 is 0, the positive doubles
// are 1, 2, ... up to +inf, the negative ones mirror them. The search works on
// keys moved by 2^63 into unsigned integers (biased keys), so that every
// distance and midpoint between two keys is computed without overflow.

#ifndef ZELEXP_CASCADE_DETAIL_ORDERED_DOUBLES_H
#define ZELEXP_CASCADE_DETAIL_ORDERED_DOUBLES_H

#include <cfloat>
#include <cstdint>
#include <cstring>

#include <ZELExpAssert.h>
#include <ZELExpCascade.h>
#include <ZELExpQuadraticNumber.h>

#include <ZELExpCascade/detail/Questions.h>

namespace ZELExpCascade {
namespace detail {

constexpr std::uint64_t kInfinityMagnitude = 0x7FF0000000000000u;  // the bit pattern of +inf
constexpr std::uint64_t kPlusInfinity = kBias + kInfinityMagnitude;
constexpr std::uint64_t kMinusInfinity = kBias - kInfinityMagnitude;

// KeyOf, the biased key of a double (kBias: +-0), is in ZELExpCascade.h.

// The double of a biased key in [kMinusInfinity, kPlusInfinity]; key kBias is +0.
inline double DoubleOf(std::uint64_t key) {
    ZELEXP_ASSERT(key >= kMinusInfinity && key <= kPlusInfinity);
    const std::uint64_t bits = key >= kBias ? key - kBias : (kBias - key) | kSignBit;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Whether the double of a key has an even significand (its last bit 0). The
// infinities count as even, which makes a tie between DBL_MAX and 2^1024 go to
// the infinity, as round to nearest does.
inline bool IsEven(std::uint64_t key) {
    ZELEXP_ASSERT(key >= kMinusInfinity && key <= kPlusInfinity);
    const std::uint64_t magnitude = key >= kBias ? key - kBias : kBias - key;
    return (magnitude & 1u) == 0;
}

// The exact midpoint between the doubles of key and key + 1, for key in
// [kMinusInfinity, kPlusInfinity - 1]. Beyond +-DBL_MAX the next "double" is
// +-2^1024, so those midpoints are +-(DBL_MAX + 2^970): the thresholds of
// overflow to infinity.
inline Exact MidpointAbove(std::uint64_t key) {
    ZELEXP_ASSERT(key >= kMinusInfinity && key < kPlusInfinity);
    if (key == kPlusInfinity - 1) return Exact(DBL_MAX) + Exact(0x1p970);
    if (key == kMinusInfinity) return Exact(-DBL_MAX) + Exact(-0x1p970);
    const Exact sum = Exact(DoubleOf(key)) + Exact(DoubleOf(key + 1));
    return sum * Exact(0.5);
}

}  // namespace detail
}  // namespace ZELExpCascade

#endif
