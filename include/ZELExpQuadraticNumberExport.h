#ifndef ZELEXP_QUADRATIC_NUMBER_EXPORT_H
#define ZELEXP_QUADRATIC_NUMBER_EXPORT_H

// ZELEXP_QUADRATIC_API marks the module's exported functions: the plain ones
// and the explicit instantiations of the predicate templates. The module is
// built with hidden visibility, so nothing else leaves the shared library.
//
// ZELEXP_QUADRATIC_TEMPLATE_API marks the primary template declarations. On
// ELF targets it makes every instantiation the module defines visible, as the
// version script then selects. On Windows it is empty: a dllimport there would
// make every instantiation imported, also a caller's own over another kind,
// which no DLL defines. Instead ZELExpPredicates.h declares the module's
// instantiations one by one (extern template ZELEXP_QUADRATIC_API ...), so a
// caller imports exactly those and keeps its own instantiations local.
//
// ZELEXP_QUADRATIC_INSTANTIATION_API goes on the module's explicit
// instantiation definitions. GCC takes dllexport from the extern declarations
// already; MSVC and clang-cl want it on the definitions too. Elsewhere it is
// empty, since visibility comes from the template.
//
// ZELEXP_QUADRATIC_VISIBLE_TYPE marks the header-only types that appear in the
// exported signatures. On ELF targets an instantiation is no more visible than
// its template arguments, so these types must have default visibility for the
// instantiations over them to be exported at all. Their inline members stay
// hidden (the build uses -fvisibility-inlines-hidden).
#if defined(_WIN32)
#  if defined(ZELExpQuadraticNumber_EXPORTS)
#    define ZELEXP_QUADRATIC_API __declspec(dllexport)
#    define ZELEXP_QUADRATIC_INSTANTIATION_API __declspec(dllexport)
#  else
#    define ZELEXP_QUADRATIC_API __declspec(dllimport)
#    define ZELEXP_QUADRATIC_INSTANTIATION_API
#  endif
#  define ZELEXP_QUADRATIC_TEMPLATE_API
#  define ZELEXP_QUADRATIC_VISIBLE_TYPE
#else
#  define ZELEXP_QUADRATIC_API __attribute__((visibility("default")))
#  define ZELEXP_QUADRATIC_TEMPLATE_API __attribute__((visibility("default")))
#  define ZELEXP_QUADRATIC_INSTANTIATION_API
#  define ZELEXP_QUADRATIC_VISIBLE_TYPE __attribute__((visibility("default")))
#endif

#endif
