#ifndef ZELEXP_CASCADE_DETAIL_INT128_H
#define ZELEXP_CASCADE_DETAIL_INT128_H

// The cascade's 128-bit integers, where the compiler has them (GCC and Clang
// on 64-bit targets): ZELEXP_CASCADE_HAVE_INT128 is then defined. The stages
// that need them are skipped elsewhere (MSVC).

namespace ZELExpCascade {
namespace detail {

#if defined(__SIZEOF_INT128__)
#define ZELEXP_CASCADE_HAVE_INT128 1
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;
#endif

}  // namespace detail
}  // namespace ZELExpCascade

#endif
