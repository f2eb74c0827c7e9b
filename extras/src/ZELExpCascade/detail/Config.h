#ifndef ZELEXP_CASCADE_DETAIL_CONFIG_H
#define ZELEXP_CASCADE_DETAIL_CONFIG_H

// The cascade library's compiler attributes, spelled once:
//   ZELEXP_CASCADE_NOINLINE        keep a function out of line (a slow path
//                                  that should not grow its caller),
//   ZELEXP_CASCADE_ALWAYS_INLINE   inline a small helper called many times,
//   ZELEXP_CASCADE_UNLIKELY(c)     a branch that is rarely taken,
//   ZELEXP_CASCADE_TAIL_CALLS      on a function that returns a Decision
//                                  from calls through inline layers: keeps
//                                  those calls jumps.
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

// GCC's scalar replacement of aggregates copies a returned Decision through
// temporaries at each inline layer it passes, and a call whose result is
// copied is no tail call: the predicate would keep a stack frame and a call
// where a jump does. Clang and MSVC keep such calls jumps by themselves.
#if defined(__GNUC__) && !defined(__clang__)
#  define ZELEXP_CASCADE_TAIL_CALLS __attribute__((optimize("no-tree-sra")))
#else
#  define ZELEXP_CASCADE_TAIL_CALLS
#endif

#endif
