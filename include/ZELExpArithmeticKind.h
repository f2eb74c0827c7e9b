#ifndef ZELEXP_ARITHMETIC_KIND_H
#define ZELEXP_ARITHMETIC_KIND_H

// Which types the records may hold.
//
// The module instantiates its predicates for the three arithmetic kinds only
// (ZELExpDynamic, ZELExpInterval, ZELExpFloatRingExtensionTS); a record over
// any other type would compile and then fail at link time, with no predicate
// to call. The records therefore check ZELExpIsArithmeticKind<T> when they are
// instantiated. Each kind's own header declares it true for itself.
//
// The trait is open: a test or a caller that instantiates the predicate
// templates over an instrumented kind of its own opts in with
//
//   template <> struct ZELExpIsArithmeticKind<MyKind> : std::true_type {};

#include <type_traits>

template <class T>
struct ZELExpIsArithmeticKind : std::false_type {};

#endif
