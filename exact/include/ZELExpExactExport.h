#ifndef ZELEXP_EXACT_EXPORT_H
#define ZELEXP_EXACT_EXPORT_H

// ZELEXP_EXACT_API marks what the exact library exports; it is built with
// hidden visibility, so nothing else leaves it.
#if defined(_WIN32)
#  if defined(ZELExpExactArithmetic_EXPORTS)
#    define ZELEXP_EXACT_API __declspec(dllexport)
#  else
#    define ZELEXP_EXACT_API __declspec(dllimport)
#  endif
#else
#  define ZELEXP_EXACT_API __attribute__((visibility("default")))
#endif

#endif
