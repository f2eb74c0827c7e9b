#ifndef ZELEXP_CASCADE_DETAIL_QUESTIONS_H
#define ZELEXP_CASCADE_DETAIL_QUESTIONS_H

// The cascade's three questions: the sign of left - right (PairQuestion), of
// q - s (ScalarQuestion) and of q (SignQuestion). A question holds its
// operands; Finite() tells whether every operand is finite, and In<T>() asks
// it in the module's kind T. Every stage answers questions of these types.

#include <ZELExpCascadeTypes.h>
#include <ZELExpQuadraticNumber.h>

namespace ZELExpCascade {
namespace detail {

// The finiteness test is on the path of every question that the first stage
// leaves open: x - x is 0 for a finite x and NaN for an infinity or a NaN,
// and a sum of such terms is 0 exactly when every term is, so one comparison
// tests all the operands of a question. (Like std::isfinite, it assumes IEEE
// arithmetic: a build with -ffinite-math-only may drop it.)
inline double ZeroIfFinite(double x) { return x - x; }
inline double ZeroIfFinite(const Quadratic& q) {
    return (ZeroIfFinite(q.a) + ZeroIfFinite(q.b)) + ZeroIfFinite(q.c);
}
inline bool IsFinite(const Quadratic& q) { return ZeroIfFinite(q) == 0; }

// The module's exact kind.
using Exact = ZELExpFloatRingExtensionTS;

template <class T>
inline ZELExpQuadraticNumber<T> Record(const Quadratic& q) {
    return ZELExpQuadraticNumber<T>(T(q.a), T(q.b), T(q.c), q.lowerRoot);
}

// The sign of left - right; set chooses the first stage's code.
struct PairQuestion {
    const Quadratic& left;
    const Quadratic& right;
    InstructionSet set;

    bool Finite() const { return ZeroIfFinite(left) + ZeroIfFinite(right) == 0; }
    // The pair in kind T, linked as the caller linked it.
    template <class T>
    ZELExpSign_t In() const {
        ZELExpQuadraticNumber<T> l = Record<T>(left);
        ZELExpQuadraticNumber<T> r = Record<T>(right);
        if (left.conjugate == &right) l.conjugate = &r;
        if (right.conjugate == &left) r.conjugate = &l;
        return ZELExpCompareNumbers(l, r);
    }
};

// The sign of q - s.
struct ScalarQuestion {
    const Quadratic& q;
    double s;

    bool Finite() const { return ZeroIfFinite(q) + ZeroIfFinite(s) == 0; }
    template <class T>
    ZELExpSign_t In() const {
        const ZELExpQuadraticNumber<T> record = Record<T>(q);
        return ZELExpCompareNumbers(record, T(s));
    }
};

// The sign of q.
struct SignQuestion {
    const Quadratic& q;

    bool Finite() const { return IsFinite(q); }
    template <class T>
    ZELExpSign_t In() const {
        return SignOf(Record<T>(q));
    }
};

}  // namespace detail
}  // namespace ZELExpCascade

#endif
