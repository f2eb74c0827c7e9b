#ifndef ZELEXP_QUADRATIC_NUMBER_EXPORT_H
#define ZELEXP_QUADRATIC_NUMBER_EXPORT_H

// ZELEXP_QUADRATIC_API marks the module's exported functions. The module is
// built with hidden visibility, so nothing else leaves the shared library.
//
// ZELEXP_QUADRATIC_VISIBLE_TYPE marks the header-only types that appear in the
// exported signatures. On ELF targets an instantiation is no more visible than
// its template arguments, so these types must have default visibility for the
// instantiations over them to be exported at all. Their inline members stay
// hidden (the build uses -fvisibility-inlines-hidden).
#if defined(_WIN32)
#  if defined(ZELExpQuadraticNumber_EXPORTS)
#    define ZELEXP_QUADRATIC_API __declspec(dllexport)
#  else
#    define ZELEXP_QUADRATIC_API __declspec(dllimport)
#  endif
#  define ZELEXP_QUADRATIC_VISIBLE_TYPE
#else
#  define ZELEXP_QUADRATIC_API __attribute__((visibility("default")))
#  define ZELEXP_QUADRATIC_VISIBLE_TYPE __attribute__((visibility("default")))
#endif

#endif
