// The chain that every sign predicate of the cascade ends in: the filtered
// kind, then the exact kind, the first certain answer with the kind that gave
// it; and the rule for non-finite input, here and nowhere else.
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

#ifndef ZELEXP_CASCADE_DETAIL_FALLBACK_H
#define ZELEXP_CASCADE_DETAIL_FALLBACK_H

#include <ZELExpCascade.h>
#include <ZELExpCascade/detail/FixedWidthExact.h>
#include <ZELExpCascade/detail/SemiStatic.h>
#include <ZELExpQuadraticNumber.h>

#if defined(__GNUC__) || defined(__clang__)
#  define ZELEXP_CASCADE_UNLIKELY(condition) __builtin_expect(!!(condition), 0)
#  define ZELEXP_CASCADE_NOINLINE __attribute__((noinline))
#else
#  define ZELEXP_CASCADE_UNLIKELY(condition) (condition)
#  define ZELEXP_CASCADE_NOINLINE
#endif

namespace ZELExpCascade {
namespace detail {

using Exact = ZELExpFloatRingExtensionTS;

// The finiteness test is on the path of every call, in front of the filter:
// x - x is 0 for a finite x and NaN for an infinity or a NaN, and a sum of
// such terms is 0 exactly when every term is, so one comparison tests all the
// operands of a question. (Like std::isfinite, it assumes IEEE arithmetic: a
// build with -ffinite-math-only may drop it.)
inline double ZeroIfFinite(double x) { return x - x; }
inline double ZeroIfFinite(const Quadratic& q) {
    return (ZeroIfFinite(q.a) + ZeroIfFinite(q.b)) + ZeroIfFinite(q.c);
}
inline bool IsFinite(const Quadratic& q) { return ZeroIfFinite(q) == 0; }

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

    bool Finite() const { return ZeroIfFinite(left) + ZeroIfFinite(right) == 0; }
    template <class T>
    ZELExpSign_t In() const {
        return ComparePair<T>(left, right);
    }
};

// The sign of q - s.
struct ScalarQuestion {
    const Quadratic& q;
    double s;

    bool Finite() const { return ZeroIfFinite(q) + ZeroIfFinite(s) == 0; }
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

// The answer to every question with a non-finite operand.
constexpr Decision kNonFiniteDecision{ZELExpSignUnknown, Kind::Interval};

// Filtered, then exact; the exact records (which allocate) are built only when
// the filter answers unknown. For finite input the exact kind always decides.
// The chain runs behind the fixed-width stage, on what that stage declines:
// pairs of records at very different scales, where the filter still decides
// nearly everything that is not degenerate, and degenerate pairs of that
// kind, where the interval kind decides too few (an eighth on the benchmark's
// near-degenerate pairs) to pay for itself before the exact kind. Kept out of
// line, so that the fixed-width stage in front stays small.
template <class Question>
ZELEXP_CASCADE_NOINLINE inline Decision Fallback(const Question& question) {
    if (ZELEXP_CASCADE_UNLIKELY(!question.Finite())) return kNonFiniteDecision;
    const ZELExpSign_t d = question.template In<ZELExpDynamic>();
    if (d != ZELExpSignUnknown) return Decision{d, Kind::Dynamic};
    return Decision{question.template In<Exact>(), Kind::Exact};
}

// What a pair meets after the first stage: the fixed-width stage (it declines
// every non-finite question), then the chain. The batch comparisons send the
// pairs the first stage leaves open here too, through the library's one out-of-
// line copy (PairLeftOpen). The two below are out of line, so that the
// predicates in front of them stay short.
inline Decision CompareAfterFirstStage(const Quadratic& left, const Quadratic& right) {
    const ZELExpSign_t f = FixedWidthCompare(left, right);
    if (f != ZELExpSignUnknown) return Decision{f, Kind::FixedWidth};
    return Fallback(PairQuestion{left, right});
}

// What a number against a double, and the sign of a number, meet after the
// first stage: the fixed-width stage, then the chain.
ZELEXP_CASCADE_NOINLINE inline Decision CompareScalarAfterFirstStage(const Quadratic& q, double s) {
    const ZELExpSign_t f = FixedWidthCompare(q, s);
    if (f != ZELExpSignUnknown) return Decision{f, Kind::FixedWidth};
    return Fallback(ScalarQuestion{q, s});
}

ZELEXP_CASCADE_NOINLINE inline Decision SignAfterFirstStage(const Quadratic& q) {
    const ZELExpSign_t f = FixedWidthSign(q);
    if (f != ZELExpSignUnknown) return Decision{f, Kind::FixedWidth};
    return Fallback(SignQuestion{q});
}

}  // namespace detail
}  // namespace ZELExpCascade

#undef ZELEXP_CASCADE_UNLIKELY
#undef ZELEXP_CASCADE_NOINLINE

#endif
