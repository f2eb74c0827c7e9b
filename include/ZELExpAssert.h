#ifndef ZELEXP_ASSERT_H
#define ZELEXP_ASSERT_H

// ZELEXP_ASSERT(condition): checks what a function's contract requires of its
// callers inside the library (room and aliasing of the exact layer's limb
// operations, the normal form of exact values, the range of ordered-double
// keys, the enclosure of a sort key). A failed check prints the condition and
// where it failed, then aborts: such a failure is a fault of the library, not
// of its input.
//
// Active where ZELEXP_ASSERTIONS is 1: by default in builds without NDEBUG
// (Debug), and in every sanitizer build (the build sets it there). Elsewhere
// (Release, RelWithDebInfo) the condition is not evaluated and costs nothing;
// it is still compiled, so that it stays well-formed and its variables count
// as used.

#include <cstdio>
#include <cstdlib>

#ifndef ZELEXP_ASSERTIONS
#  ifdef NDEBUG
#    define ZELEXP_ASSERTIONS 0
#  else
#    define ZELEXP_ASSERTIONS 1
#  endif
#endif

namespace ZELExpAssertion {

[[noreturn]] inline void Fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: ZELEXP_ASSERT failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace ZELExpAssertion

#if ZELEXP_ASSERTIONS
#  define ZELEXP_ASSERT(condition) \
      ((condition) ? static_cast<void>(0) : ::ZELExpAssertion::Fail(#condition, __FILE__, __LINE__))
#else
#  define ZELEXP_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif

#endif
