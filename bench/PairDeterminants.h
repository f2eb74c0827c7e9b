#ifndef ZELEXP_BENCH_PAIR_DETERMINANTS_H
#define ZELEXP_BENCH_PAIR_DETERMINANTS_H

// The six determinants of an ordered pair of quadratic numbers, whose signs the
// comparison trees read, in the grouping the library evaluates them in:
//   J = a1*b2 - a2*b1
//   K = (a1*c2 + a2*c1) - (2*b1)*b2
//   L = a1*c2 - a2*c1
//   N = b1*c2 - b2*c1
//   M = (2*b1)*J - a1*L
//   R = (4*J)*N - L*L
// One template serves every interval type of the peer benchmark, so each type
// is timed on the same operations in the same order; only the three operations
// and the sign test differ (Ops supplies them).

namespace zelexp_bench {

template <class T>
struct Coefficients {
    T a1, b1, c1, a2, b2, c2;
};

// Ops provides static Add, Sub, Mul (each forming one new value) and Sign
// (-1, 0, +1, or -2 when the type cannot tell).
template <class Ops, class T>
inline void EvaluateDeterminants(const Coefficients<T>& q, int signs[6]) {
    const T two(2.0), four(4.0);
    const T j = Ops::Sub(Ops::Mul(q.a1, q.b2), Ops::Mul(q.a2, q.b1));
    const T a1c2 = Ops::Mul(q.a1, q.c2);
    const T a2c1 = Ops::Mul(q.a2, q.c1);
    const T twoB1 = Ops::Mul(two, q.b1);
    const T k = Ops::Sub(Ops::Add(a1c2, a2c1), Ops::Mul(twoB1, q.b2));
    const T l = Ops::Sub(a1c2, a2c1);
    const T n = Ops::Sub(Ops::Mul(q.b1, q.c2), Ops::Mul(q.b2, q.c1));
    const T m = Ops::Sub(Ops::Mul(twoB1, j), Ops::Mul(q.a1, l));
    const T r = Ops::Sub(Ops::Mul(Ops::Mul(four, j), n), Ops::Mul(l, l));
    signs[0] = Ops::Sign(j);
    signs[1] = Ops::Sign(k);
    signs[2] = Ops::Sign(l);
    signs[3] = Ops::Sign(n);
    signs[4] = Ops::Sign(m);
    signs[5] = Ops::Sign(r);
}

// The sign of an interval from its two ends.
inline int SignOfEnds(double lower, double upper) {
    if (lower > 0) return 1;
    if (upper < 0) return -1;
    if (lower == 0 && upper == 0) return 0;
    return -2;
}

}  // namespace zelexp_bench

#endif
