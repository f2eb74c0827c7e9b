#ifndef ZELEXP_BIG_INTEGER_STORAGE_H
#define ZELEXP_BIG_INTEGER_STORAGE_H

// The exact library's access to the storage of a ZELExpBigIntegerTS; not
// installed, not part of the interface.
//
// The library computes into an integer only after reserving all the limbs the
// computation can need, so GMP never has to grow, move or free the storage,
// and the integer may stay in its inner buffer. This access gives the integer
// without the move out of the buffer that the public writable Get() makes.

#include <gmp.h>

#include <cstdint>

#include "ZELExpBigIntegerTS.h"

struct ZELExpBigIntegerStorage {
    static constexpr mp_size_t kBufferLimbs = ZELExpBigIntegerTS::kBufferLimbs;

    // The integer in place. Only GMP calls that stay within the reserved room
    // may write to it.
    static mpz_ptr Value(ZELExpBigIntegerTS& z) { return z.value_; }

    // Room for `limbs` limbs, keeping the value: nothing happens when the
    // integer has that much already (always so up to kBufferLimbs), otherwise
    // one allocation, which leaves the integer unchanged if it throws. Throws
    // std::overflow_error beyond the size of a GMP integer.
    static void Reserve(ZELExpBigIntegerTS& z, std::uint64_t limbs) {
        if (limbs > static_cast<std::uint64_t>(z.value_->_mp_alloc)) z.Grow(limbs);
    }
};

#endif
