#ifndef ZELEXP_CASCADE_EXPORT_H
#define ZELEXP_CASCADE_EXPORT_H

// ZELEXP_CASCADE_API marks what the cascade's shared library exports; the
// library is built with hidden visibility, so nothing else leaves it. On
// Windows the library's own sources (ZELEXP_CASCADE_BUILDING) export and
// callers import.

#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(ZELEXP_CASCADE_BUILDING)
#    define ZELEXP_CASCADE_API __declspec(dllexport)
#  else
#    define ZELEXP_CASCADE_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) || defined(__clang__)
#  define ZELEXP_CASCADE_API __attribute__((visibility("default")))
#else
#  define ZELEXP_CASCADE_API
#endif

#endif
