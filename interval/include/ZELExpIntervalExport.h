#ifndef ZELEXP_INTERVAL_EXPORT_H
#define ZELEXP_INTERVAL_EXPORT_H

// ZELEXP_INTERVAL_API marks what the interval library exports; it is built with
// hidden visibility, so nothing else leaves it.
#if defined(_WIN32)
#  if defined(ZELExpIntervalArithmetic_EXPORTS)
#    define ZELEXP_INTERVAL_API __declspec(dllexport)
#  else
#    define ZELEXP_INTERVAL_API __declspec(dllimport)
#  endif
#else
#  define ZELEXP_INTERVAL_API __attribute__((visibility("default")))
#endif

#endif
