#ifndef ZELEXP_CASCADE_TYPES_H
#define ZELEXP_CASCADE_TYPES_H

// The cascade's plain records and enumerations: a quadratic number held in
// doubles, what decided an answer, and the choice of the first stage's code.
// Included by the contract (ZELExpCascade.h) and by every part of the
// cascade's library; it holds no arithmetic.

#include <ZELExpSign.h>

namespace ZELExpCascade {

// One root of a*x^2 - 2*b*x + c; lowerRoot selects (b - sqrt(b^2 - a*c))/a.
// conjugate, when not null, names the record of the other root of the same
// polynomial (compared by address, never followed).
struct Quadratic {
    double a;
    double b;
    double c;
    bool lowerRoot;
    const Quadratic* conjugate = nullptr;
};

// What decided: the three arithmetic kinds, the semi-static first stage and
// the fixed-width integer stage behind it; or NotFinite, the answer
// ZELExpSignUnknown to a question with a NaN or an infinity among its
// operands, which no stage or kind is asked (such a record holds no number).
enum class Kind { Dynamic, Interval, Exact, SemiStatic, FixedWidth, NotFinite };

struct Decision {
    ZELExpSign_t sign;
    Kind kind;  // the kind that decided
};

// "dynamic", "interval", "exact", "semi-static", "fixed-width" or "not-finite".
inline const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Dynamic: return "dynamic";
        case Kind::Interval: return "interval";
        case Kind::Exact: return "exact";
        case Kind::SemiStatic: return "semi-static";
        case Kind::FixedWidth: return "fixed-width";
        case Kind::NotFinite: return "not-finite";
    }
    return "?";
}

// The code the first stage runs: Automatic takes AVX2 and FMA where the
// processor has both (x86-64, built with GCC or Clang), generic code
// otherwise. Generic forces the generic code; Avx2Fma on a processor (or a
// build) without it falls back to Generic. The answers are the same for every
// choice; only their speed differs.
enum class InstructionSet { Automatic, Generic, Avx2Fma };

}  // namespace ZELExpCascade

#endif
