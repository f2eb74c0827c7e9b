#ifndef ZELEXP_ASSERT_H
#define ZELEXP_ASSERT_H

// The library's internal checks, in two classes by what they cost:
//
//   ZELEXP_ASSERT(condition), cheap: a comparison or the environment probe,
//   O(1) and without exact arithmetic. Follows NDEBUG. The range of
//   ordered-double keys and the order of a sort key's bounds (ZELExpCascade.h,
//   Less and KeyOf, inline in the caller's code), the environment probe of
//   Sign() in the filtered and the interval kind (ZELExpDynamic.h,
//   ZELExpInterval.h, inline), the bracket that ends the certified rounding's
//   search, and the exact layer's limb room, aliasing and normal form.
//
//   ZELEXP_EXPENSIVE_ASSERT(condition), expensive: a check that redoes exact
//   arithmetic or loops. Opt-in through ZELEXP_EXPENSIVE_CHECKS, whatever
//   NDEBUG says. The enclosure of every sort key made, which asks the cascade
//   (the exact kind where it must) at both bounds.
//
// A failed check prints the condition and where it failed, then aborts: such
// a failure is a fault of the library, not of its input.
//
// ZELEXP_ASSERT is active where ZELEXP_ASSERTIONS is 1: by default in builds
// without NDEBUG (Debug, and a caller's build without a build type), and in
// every sanitizer build of the project (its build sets it there).
//
// ZELEXP_EXPENSIVE_ASSERT is active where ZELEXP_EXPENSIVE_CHECKS is 1, which
// is off by default: the project's build sets it for its own targets in its
// Debug and sanitizer builds (as the top-level project), and the installed
// package and the pkg-config flags never hand it on. So a caller built
// without NDEBUG pays for the cheap checks in the inline code it compiles,
// and never for the expensive ones.
//
// Where a check is off, its condition is not evaluated and costs nothing; it
// is still compiled, so that it stays well-formed and its variables count as
// used.

#include <cstdio>
#include <cstdlib>

#ifndef ZELEXP_ASSERTIONS
#  ifdef NDEBUG
#    define ZELEXP_ASSERTIONS 0
#  else
#    define ZELEXP_ASSERTIONS 1
#  endif
#endif

#ifndef ZELEXP_EXPENSIVE_CHECKS
#  define ZELEXP_EXPENSIVE_CHECKS 0
#endif

namespace ZELExpAssertion {

[[noreturn]] inline void Fail(const char* check, const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: %s failed: %s\n", file, line, check, condition);
    std::fflush(stderr);
    std::abort();
}

[[noreturn]] inline void Fail(const char* condition, const char* file, int line) {
    Fail("ZELEXP_ASSERT", condition, file, line);
}

}  // namespace ZELExpAssertion

#if ZELEXP_ASSERTIONS
#  define ZELEXP_ASSERT(condition) \
      ((condition) ? static_cast<void>(0) : ::ZELExpAssertion::Fail(#condition, __FILE__, __LINE__))
#else
#  define ZELEXP_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif

#if ZELEXP_EXPENSIVE_CHECKS
#  define ZELEXP_EXPENSIVE_ASSERT(condition)                                                      \
      ((condition) ? static_cast<void>(0)                                                         \
                   : ::ZELExpAssertion::Fail("ZELEXP_EXPENSIVE_ASSERT", #condition, __FILE__, __LINE__))
#else
#  define ZELEXP_EXPENSIVE_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif

#endif
