#ifndef ZELEXP_QUADRATIC_NUMBER_H
#define ZELEXP_QUADRATIC_NUMBER_H

// The one header callers include: exact predicates on real algebraic numbers
// of degree two, in three arithmetic kinds.
//
//   ZELExpSign_t                  the sign results (ZELExpSign.h)
//   ZELExpDynamic                 the floating-point filter (ZELExpDynamic.h)
//   ZELExpInterval                interval arithmetic (ZELExpInterval.h)
//   ZELExpFloatRingExtensionTS    exact arithmetic (ZELExpFloatRingExtensionTS.h)
//   ZELExpRationalNumber<T>       numerator / denominator
//   ZELExpQuadraticNumber<T>      one root of a*x^2 - 2*b*x + c, with its
//                                 preconditions (ZELExpQuadraticNumberRecord.h)
//   the exported predicates       ZELExpPredicates.h
//   ZELEXP_VERSION_STRING and its parts   ZELExpVersion.h

// The headers use C++17 (hexadecimal floating literals among others):
// say so plainly rather than fail inside them.
#if defined(_MSVC_LANG) ? _MSVC_LANG < 201703L : __cplusplus < 201703L
#  error "ZELExpQuadraticNumber needs C++17 or later: compile with -std=c++17 (CMake: link the ZELExp:: targets, which ask for it)"
#endif

#include "ZELExpDynamic.h"
#include "ZELExpFloatRingExtensionTS.h"
#include "ZELExpInterval.h"
#include "ZELExpPredicates.h"
#include "ZELExpQuadraticNumberRecord.h"
#include "ZELExpRationalNumber.h"
#include "ZELExpSign.h"
#include "ZELExpVersion.h"

#endif
