#ifndef ZELEXP_CASCADE_DETAIL_FALLBACK_H
#define ZELEXP_CASCADE_DETAIL_FALLBACK_H

// The chain that every sign predicate of the cascade ends in: the filtered
// kind, then the interval kind, then the exact kind, the first certain answer
// with the kind that gave it; and the rule for non-finite input, here and
// nowhere else.
//
// A question (PairQuestion, ScalarQuestion, SignQuestion) holds the operands
// of one predicate and can be asked in any kind: Finite() tells whether every
// operand is finite, In<T>() answers in kind T. Fallback(question) is the chain.
//
// Non-finite input. A NaN or an infinity in any coefficient or scalar gives
// ZELExpSignUnknown with Kind::Interval before any kind is asked. The filtered
// kind does not read every coefficient on every path (with a > 0 and b > 0 the
// upper root is positive whatever c is), so it could give a sign for a record
// that holds no number; and the exact kind cannot hold such a value at all.
//
// Adding a faster stage. A stage is a function that answers a question with a
// certain, correct sign or declines; it must decline every question whose
// Finite() is false. It goes in front of the chain in one line of the public
// predicate, for example
//     Decision d;
//     return FastStage(question, &d) ? d : Fallback(question);
// and the chain is left as it is: whatever the stage declines is decided as
// before. The cascade tests ask every predicate on non-finite input and on the
// property sets, so a stage that breaks either rule fails them.

#include <cmath>

#include <ZELExpCascade.h>

namespace ZELExpCascade {
namespace detail {

using Exact = ZELExpFloatRingExtensionTS;

// Bitwise &: one branch for the three tests, on the fast path of every call.
inline bool IsFinite(const Quadratic& q) {
    return std::isfinite(q.a) & std::isfinite(q.b) & std::isfinite(q.c);
}

template <class T>
inline ZELExpQuadraticNumber<T> Record(const Quadratic& q) {
    return ZELExpQuadraticNumber<T>(T(q.a), T(q.b), T(q.c), q.lowerRoot);
}

// The pair in kind T, linked as the caller linked it.
template <class T>
inline ZELExpSign_t ComparePair(const Quadratic& left, const Quadratic& right) {
    ZELExpQuadraticNumber<T> l = Record<T>(left);
    ZELExpQuadraticNumber<T> r = Record<T>(right);
    if (left.conjugate == &right) l.conjugate = &r;
    if (right.conjugate == &left) r.conjugate = &l;
    return ZELExpCompareNumbers(l, r);
}

template <class T>
inline ZELExpSign_t CompareScalar(const Quadratic& q, double s) {
    const ZELExpQuadraticNumber<T> record = Record<T>(q);
    return ZELExpCompareNumbers(record, T(s));
}

template <class T>
inline ZELExpSign_t SignIn(const Quadratic& q) {
    return SignOf(Record<T>(q));
}

// The sign of left - right.
struct PairQuestion {
    const Quadratic& left;
    const Quadratic& right;

    bool Finite() const { return IsFinite(left) & IsFinite(right); }
    template <class T>
    ZELExpSign_t In() const {
        return ComparePair<T>(left, right);
    }
};

// The sign of q - s.
struct ScalarQuestion {
    const Quadratic& q;
    double s;

    bool Finite() const { return IsFinite(q) & std::isfinite(s); }
    template <class T>
    ZELExpSign_t In() const {
        return CompareScalar<T>(q, s);
    }
};

// The sign of q.
struct SignQuestion {
    const Quadratic& q;

    bool Finite() const { return IsFinite(q); }
    template <class T>
    ZELExpSign_t In() const {
        return SignIn<T>(q);
    }
};

// Filtered, then interval, then exact. The interval records are built only
// when the filter answers unknown, the exact records (which allocate) only when
// the interval kind answers unknown too. For finite input the exact kind always
// decides.
// The answer to every question with a non-finite operand.
constexpr Decision kNonFiniteDecision{ZELExpSignUnknown, Kind::Interval};

template <class Question>
inline Decision Fallback(const Question& question) {
    if (!question.Finite()) return kNonFiniteDecision;
    const ZELExpSign_t d = question.template In<ZELExpDynamic>();
    if (d != ZELExpSignUnknown) return Decision{d, Kind::Dynamic};
    const ZELExpSign_t i = question.template In<ZELExpInterval>();
    if (i != ZELExpSignUnknown) return Decision{i, Kind::Interval};
    return Decision{question.template In<Exact>(), Kind::Exact};
}

}  // namespace detail

inline const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Dynamic: return "dynamic";
        case Kind::Interval: return "interval";
        case Kind::Exact: return "exact";
        case Kind::SemiStatic: return "semi-static";
    }
    return "?";
}

// The first stage (SemiStatic.h) in front of the chain.
inline Decision Compare(const Quadratic& left, const Quadratic& right, InstructionSet set) {
    const int first = detail::SemiStaticCompare(left, right, set);
    if (first != ZELExpSignUnknown) return Decision{static_cast<ZELExpSign_t>(first), Kind::SemiStatic};
    return detail::Fallback(detail::PairQuestion{left, right});
}

inline Decision Compare(const Quadratic& q, double s) { return detail::Fallback(detail::ScalarQuestion{q, s}); }

inline Decision Sign(const Quadratic& q) { return detail::Fallback(detail::SignQuestion{q}); }

}  // namespace ZELExpCascade

#endif
