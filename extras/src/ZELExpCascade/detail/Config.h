#ifndef ZELEXP_CASCADE_DETAIL_CONFIG_H
#define ZELEXP_CASCADE_DETAIL_CONFIG_H

// The cascade library's compiler attributes, spelled once:
//   ZELEXP_CASCADE_NOINLINE        keep a function out of line (a slow path
//                                  that should not grow its caller),
//   ZELEXP_CASCADE_ALWAYS_INLINE   inline a small helper called many times,
//   ZELEXP_CASCADE_UNLIKELY(c)     a branch that is rarely taken.
// Macros only: no code, so the AVX2 kernel may include this too.

#if defined(__GNUC__) || defined(__clang__)
#  define ZELEXP_CASCADE_NOINLINE __attribute__((noinline))
#  define ZELEXP_CASCADE_ALWAYS_INLINE inline __attribute__((always_inline))
#  define ZELEXP_CASCADE_UNLIKELY(condition) __builtin_expect(!!(condition), 0)
#elif defined(_MSC_VER)
#  define ZELEXP_CASCADE_NOINLINE __declspec(noinline)
#  define ZELEXP_CASCADE_ALWAYS_INLINE __forceinline
#  define ZELEXP_CASCADE_UNLIKELY(condition) (condition)
#else
#  define ZELEXP_CASCADE_NOINLINE
#  define ZELEXP_CASCADE_ALWAYS_INLINE inline
#  define ZELEXP_CASCADE_UNLIKELY(condition) (condition)
#endif

#endif
