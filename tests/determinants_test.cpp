// The determinants J, K, L, N, M and R of an ordered pair of quadratic numbers:
// their values in the three kinds, the filtered kind's magnitude and index
// bookkeeping, the interval kind's enclosure, and the order in which the
// generic (exact-kind) path creates and destroys its intermediates.

#include <gmp.h>
#include <gtest/gtest.h>

#include "GmpRational.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "LoggedKind.h"
#include "ZELExpQuadraticNumber.h"
#include "compare/Determinants.h"

namespace {

using Exact = ZELExpFloatRingExtensionTS;
using zelexp_test::LoggedKind;
namespace D = ZELExpDeterminants;

struct Coefficients {
    double a, b, c;
};

template <class T>
ZELExpQuadraticNumber<T> Make(const Coefficients& q) {
    return ZELExpQuadraticNumber<T>(T(q.a), T(q.b), T(q.c), true);
}

// The six determinants of one pair in one kind, M and R formed from the J, L
// and N of the same pair as the trees form them.
template <class T>
struct Determinants {
    T j, k, l, n, m, r;
    Determinants(const ZELExpQuadraticNumber<T>& q1, const ZELExpQuadraticNumber<T>& q2)
        : j(D::J(q1, q2)), k(D::K(q1, q2)), l(D::L(q1, q2)), n(D::N(q1, q2)), m(D::M(q1, l, j)), r(D::R(l, j, n)) {}
};

// ---------------------------------------------------------------------------
// An independent oracle: the determinants in GMP rationals, straight from
// their defining expressions.


struct OracleDeterminants {
    Rational j, k, l, n, m, r;
};

OracleDeterminants Oracle(const Coefficients& q1, const Coefficients& q2) {
    const Rational a1(q1.a), b1(q1.b), c1(q1.c), a2(q2.a), b2(q2.b), c2(q2.c);
    const Rational two(2.0), four(4.0);
    OracleDeterminants d;
    d.j = a1 * b2 - a2 * b1;
    d.k = a1 * c2 + a2 * c1 - two * b1 * b2;
    d.l = a1 * c2 - a2 * c1;
    d.n = b1 * c2 - b2 * c1;
    d.m = two * b1 * d.j - a1 * d.l;
    d.r = four * d.j * d.n - d.l * d.l;
    return d;
}

std::string Describe(const Coefficients& q1, const Coefficients& q2) {
    char text[256];
    std::snprintf(text, sizeof text, "q1 = (%a, %a, %a), q2 = (%a, %a, %a)", q1.a, q1.b, q1.c, q2.a, q2.b, q2.c);
    return text;
}

// A double with a random sign and a random binary exponent in [-40, 40], or
// now and then a small integer (zeros included), so that exact zeros,
// cancellations and inexact products all occur.
double RandomCoefficient(std::mt19937_64& rng) {
    std::uniform_int_distribution<int> pick(0, 9);
    if (pick(rng) < 3) return static_cast<double>(std::uniform_int_distribution<int>(-6, 6)(rng));
    std::uniform_real_distribution<double> mantissa(0.5, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    const double v = std::ldexp(mantissa(rng), exponent(rng));
    return pick(rng) < 5 ? -v : v;
}

Coefficients RandomRecord(std::mt19937_64& rng) { return {RandomCoefficient(rng), RandomCoefficient(rng), RandomCoefficient(rng)}; }

// ---------------------------------------------------------------------------
// Exact values of the worked examples.

struct ExampleRow {
    const char* name;
    Coefficients q1, q2;
    double j, k, l, n, m, r;
};

const ExampleRow kExamples[] = {
    // roots 0, 2 against roots 4, 6
    {"disjoint", {1, 1, 0}, {1, 5, 24}, 4, 14, 24, 24, -16, -192},
    // roots -1, 0 against roots -2, 2
    {"nested", {2, -1, 0}, {1, 0, -4}, 1, -8, -8, 4, 14, -48},
    // the same pair exchanged: J, L, N change sign, K and R stay, M changes
    {"nested exchanged", {1, 0, -4}, {2, -1, 0}, -1, -8, 8, -4, -8, -48},
    // two records with equal coefficients: all zero but K = -2*D
    {"equal records", {1, 1, -3}, {1, 1, -3}, 0, -8, 0, 0, 0, 0},
};

class ExampleValues : public ::testing::TestWithParam<ExampleRow> {};

// The value is exactly the expected one, not merely its nearest double.
void ExpectExactly(const Exact& value, double expected, const char* what) {
    EXPECT_EQ((value - Exact(expected)).Sign(), ZELExpSignZero)
        << what << " = " << value.NearestDouble() << ", expected " << expected;
}

TEST_P(ExampleValues, ExactKindGivesTheWorkedValues) {
    const ExampleRow& row = GetParam();
    const auto q1 = Make<Exact>(row.q1);
    const auto q2 = Make<Exact>(row.q2);
    const Determinants<Exact> d(q1, q2);
    ExpectExactly(d.j, row.j, "J");
    ExpectExactly(d.k, row.k, "K");
    ExpectExactly(d.l, row.l, "L");
    ExpectExactly(d.n, row.n, "N");
    ExpectExactly(d.m, row.m, "M");
    ExpectExactly(d.r, row.r, "R");
}

TEST_P(ExampleValues, LoggedKindComputesTheSameValues) {
    // The instrumented kind runs the same generic path over doubles, which are
    // exact here; its values must agree, or its step checks would mean nothing.
    const ExampleRow& row = GetParam();
    const auto q1 = zelexp_test::LoggedQuadratic(row.q1.a, row.q1.b, row.q1.c, "1", true);
    const auto q2 = zelexp_test::LoggedQuadratic(row.q2.a, row.q2.b, row.q2.c, "2", true);
    const Determinants<LoggedKind> d(q1, q2);
    EXPECT_EQ(d.j.value, row.j);
    EXPECT_EQ(d.k.value, row.k);
    EXPECT_EQ(d.l.value, row.l);
    EXPECT_EQ(d.n.value, row.n);
    EXPECT_EQ(d.m.value, row.m);
    EXPECT_EQ(d.r.value, row.r);
}

TEST_P(ExampleValues, IntervalKindEnclosesTheWorkedValues) {
    const ExampleRow& row = GetParam();
    const auto q1 = Make<ZELExpInterval>(row.q1);
    const auto q2 = Make<ZELExpInterval>(row.q2);
    const Determinants<ZELExpInterval> d(q1, q2);
    const ZELExpInterval* values[] = {&d.j, &d.k, &d.l, &d.n, &d.m, &d.r};
    const double expected[] = {row.j, row.k, row.l, row.n, row.m, row.r};
    const char* names = "JKLNMR";
    for (int i = 0; i < 6; ++i) {
        EXPECT_LE(values[i]->Lower(), expected[i]) << names[i];
        EXPECT_GE(values[i]->Upper(), expected[i]) << names[i];
    }
}

TEST_P(ExampleValues, FilteredKindGivesTheWorkedValuesWithExactIndices) {
    // With every coefficient built from a double (index 0) the indices are
    // those of the expressions' depths: J 2, K 3, L 2, N 2, M 5, R 7.
    const ExampleRow& row = GetParam();
    const auto q1 = Make<ZELExpDynamic>(row.q1);
    const auto q2 = Make<ZELExpDynamic>(row.q2);
    const Determinants<ZELExpDynamic> d(q1, q2);
    EXPECT_EQ(d.j.value, row.j);
    EXPECT_EQ(d.k.value, row.k);
    EXPECT_EQ(d.l.value, row.l);
    EXPECT_EQ(d.n.value, row.n);
    EXPECT_EQ(d.m.value, row.m);
    EXPECT_EQ(d.r.value, row.r);
    EXPECT_EQ(d.j.index, 2u);
    EXPECT_EQ(d.k.index, 3u);
    EXPECT_EQ(d.l.index, 2u);
    EXPECT_EQ(d.n.index, 2u);
    EXPECT_EQ(d.m.index, 5u);
    EXPECT_EQ(d.r.index, 7u);
}

INSTANTIATE_TEST_SUITE_P(Determinants, ExampleValues, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<ExampleRow>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

TEST(FilteredDeterminants, JOfTheNestedExampleHasMagnitudeOneAndIsPositive) {
    // |a1|*|b2| + |a2|*|b1| = 2*0 + 1*1 = 1; bound (2 + 2) * 2^-53 * 1 = 2^-51.
    const auto q1 = Make<ZELExpDynamic>({2, -1, 0});
    const auto q2 = Make<ZELExpDynamic>({1, 0, -4});
    const ZELExpDynamic j = D::J(q1, q2);
    EXPECT_EQ(j.value, 1.0);
    EXPECT_EQ(j.magnitude, 1.0);
    EXPECT_EQ(j.index, 2u);
    EXPECT_EQ(j.Sign(), ZELExpSignPositive);
}

TEST(FilteredDeterminants, KCountsItsConstantTwoAsAnExactOperand) {
    // K's magnitude is (|a1||c2| + |a2||c1|) + (2|b1|)|b2| and its index 3:
    // the constant 2 enters with magnitude 2 and index 0. Coefficients whose
    // products round make the grouping of the magnitude observable.
    const Coefficients c1 = {0.1, -0.7, 0.3}, c2 = {0.3, 0.9, -1.1};
    const auto q1 = Make<ZELExpDynamic>(c1);
    const auto q2 = Make<ZELExpDynamic>(c2);
    const ZELExpDynamic k = D::K(q1, q2);
    const double a1c2 = 0.1 * 1.1, a2c1 = 0.3 * 0.3, twoB1 = 2.0 * 0.7;
    const double twoB1B2 = twoB1 * 0.9;
    const double cross = a1c2 + a2c1;
    EXPECT_EQ(k.magnitude, cross + twoB1B2);
    EXPECT_EQ(k.index, 3u);
    const double va1c2 = 0.1 * -1.1, va2c1 = 0.3 * 0.3, vTwoB1 = 2.0 * -0.7;
    const double vTwoB1B2 = vTwoB1 * 0.9;
    const double vCross = va1c2 + va2c1;
    EXPECT_EQ(k.value, vCross - vTwoB1B2);
}

// ---------------------------------------------------------------------------
// The filtered kind's bookkeeping with coefficients that carry their own
// magnitudes and indices, against the formulas written out independently.

struct DynamicTriple {
    double value, magnitude;
    std::uint32_t index;
};

struct DynamicRecord {
    DynamicTriple a, b, c;
};

ZELExpQuadraticNumber<ZELExpDynamic> Make(const DynamicRecord& r) {
    return ZELExpQuadraticNumber<ZELExpDynamic>(ZELExpDynamic(r.a.value, r.a.magnitude, r.a.index),
                                                ZELExpDynamic(r.b.value, r.b.magnitude, r.b.index),
                                                ZELExpDynamic(r.c.value, r.c.magnitude, r.c.index), true);
}

std::uint32_t Max(std::uint32_t x, std::uint32_t y) { return x > y ? x : y; }

// Every double operation below is a separate statement, rounded once, in the
// grouping of the determinants' definitions.
struct ExpectedDynamic {
    DynamicTriple j, k, l, n, m, r;
};

ExpectedDynamic Expected(const DynamicRecord& q1, const DynamicRecord& q2) {
    const DynamicTriple &a1 = q1.a, &b1 = q1.b, &c1 = q1.c, &a2 = q2.a, &b2 = q2.b, &c2 = q2.c;
    ExpectedDynamic e;
    {
        const double p = a1.value * b2.value, q = a2.value * b1.value;
        const double mp = a1.magnitude * b2.magnitude, mq = a2.magnitude * b1.magnitude;
        e.j = {p - q, mp + mq, Max(a1.index + b2.index + 1, a2.index + b1.index + 1) + 1};
    }
    {
        const double p = a1.value * c2.value, q = a2.value * c1.value;
        const double sum = p + q;
        const double t = 2.0 * b1.value;
        const double tb = t * b2.value;
        const double mp = a1.magnitude * c2.magnitude, mq = a2.magnitude * c1.magnitude;
        const double msum = mp + mq;
        const double mt = 2.0 * b1.magnitude;
        const double mtb = mt * b2.magnitude;
        const std::uint32_t isum = Max(a1.index + c2.index + 1, a2.index + c1.index + 1) + 1;
        e.k = {sum - tb, msum + mtb, Max(isum, b1.index + b2.index + 2) + 1};
    }
    {
        const double p = a1.value * c2.value, q = a2.value * c1.value;
        const double mp = a1.magnitude * c2.magnitude, mq = a2.magnitude * c1.magnitude;
        e.l = {p - q, mp + mq, Max(a1.index + c2.index + 1, a2.index + c1.index + 1) + 1};
    }
    {
        const double p = b1.value * c2.value, q = b2.value * c1.value;
        const double mp = b1.magnitude * c2.magnitude, mq = b2.magnitude * c1.magnitude;
        e.n = {p - q, mp + mq, Max(b1.index + c2.index + 1, b2.index + c1.index + 1) + 1};
    }
    {
        const double t = 2.0 * b1.value;
        const double tj = t * e.j.value;
        const double al = a1.value * e.l.value;
        const double mt = 2.0 * b1.magnitude;
        const double mtj = mt * e.j.magnitude;
        const double mal = a1.magnitude * e.l.magnitude;
        e.m = {tj - al, mtj + mal, Max(b1.index + e.j.index + 2, a1.index + e.l.index + 1) + 1};
    }
    {
        const double f = 4.0 * e.j.value;
        const double fn = f * e.n.value;
        const double ll = e.l.value * e.l.value;
        const double mf = 4.0 * e.j.magnitude;
        const double mfn = mf * e.n.magnitude;
        const double mll = e.l.magnitude * e.l.magnitude;
        e.r = {fn - ll, mfn + mll, Max(e.j.index + e.n.index + 2, 2 * e.l.index + 1) + 1};
    }
    return e;
}

void ExpectTriple(const ZELExpDynamic& got, const DynamicTriple& want, const char* what) {
    EXPECT_EQ(got.value, want.value) << what << " value";
    EXPECT_EQ(got.magnitude, want.magnitude) << what << " magnitude";
    EXPECT_EQ(got.index, want.index) << what << " index";
}

void ExpectBookkeeping(const DynamicRecord& r1, const DynamicRecord& r2) {
    const auto q1 = Make(r1);
    const auto q2 = Make(r2);
    const Determinants<ZELExpDynamic> d(q1, q2);
    const ExpectedDynamic e = Expected(r1, r2);
    ExpectTriple(d.j, e.j, "J");
    ExpectTriple(d.k, e.k, "K");
    ExpectTriple(d.l, e.l, "L");
    ExpectTriple(d.n, e.n, "N");
    ExpectTriple(d.m, e.m, "M");
    ExpectTriple(d.r, e.r, "R");
}

TEST(FilteredDeterminants, IndicesFollowTheGroupingWithInexactCoefficients) {
    // Distinct indices on every coefficient make each max() of the index
    // formulas pick a different branch, so a determinant formed with another
    // grouping, another operand pairing or a constant in another place gets a
    // different index. Magnitudes above |value| show that the magnitude is
    // propagated rather than recomputed from the values.
    struct Case {
        DynamicRecord q1, q2;
    };
    const Case cases[] = {
        // a1*c2 is the deepest product: K's sum index wins over (2*b1)*b2.
        {{{1, 1.5, 10}, {1, 1, 0}, {0, 0.25, 0}}, {{1, 1, 0}, {5, 5, 0}, {24, 30, 0}}},
        // b1 and b2 are the deepest: (2*b1)*b2 decides K, b1 decides M.
        {{{2, 2, 0}, {-1, 3, 7}, {0, 0, 1}}, {{1, 2, 1}, {0, 0.5, 9}, {-4, 4.5, 2}}},
        // a2 and c1 are the deepest: the right products decide J, K, L, N.
        {{{2, 2.25, 0}, {-1, 1, 0}, {3, 3, 12}}, {{1, 1.125, 20}, {0.5, 0.75, 1}, {-4, 4, 0}}},
        // L's index dominates R through 2*i(L) + 1.
        {{{1, 1, 30}, {1, 2, 0}, {-3, 3, 0}}, {{1, 1, 0}, {3, 3, 0}, {0.5, 1, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "q1 = (" << c.q1.a.value << ", " << c.q1.b.value << ", "
                                          << c.q1.c.value << "), q2 = (" << c.q2.a.value << ", "
                                          << c.q2.b.value << ", " << c.q2.c.value << ")");
        ExpectBookkeeping(c.q1, c.q2);
    }
}

TEST(FilteredDeterminants, RandomBookkeepingMatchesTheFormulas) {
    std::mt19937_64 rng(0x5eed0001);
    std::uniform_real_distribution<double> widen(1.0, 3.0);
    std::uniform_int_distribution<std::uint32_t> index(0, 1000);
    auto triple = [&] {
        const double v = RandomCoefficient(rng);
        return DynamicTriple{v, std::fabs(v) * widen(rng), index(rng)};
    };
    for (int i = 0; i < 2000; ++i) {
        const DynamicRecord r1 = {triple(), triple(), triple()};
        const DynamicRecord r2 = {triple(), triple(), triple()};
        SCOPED_TRACE(i);
        ExpectBookkeeping(r1, r2);
        if (::testing::Test::HasFailure()) break;
    }
}

// ---------------------------------------------------------------------------
// All three kinds against the rational oracle on random pairs: the exact kind
// equals it, the interval kind encloses it, and the filtered kind never
// certifies a sign that differs from it.

TEST(DeterminantsAgainstOracle, ExactEqualsIntervalEnclosesFilteredNeverContradicts) {
    std::mt19937_64 rng(0x5eed0002);
    int decidedByFilter = 0;
    for (int i = 0; i < 3000; ++i) {
        Coefficients c1 = RandomRecord(rng), c2 = RandomRecord(rng);
        if (i % 7 == 0) c2 = c1;  // equal records: J = L = N = M = R = 0
        if (i % 11 == 0) {        // proportional records: the same polynomial
            c2 = {c1.a * 4, c1.b * 4, c1.c * 4};
        }
        SCOPED_TRACE(Describe(c1, c2));
        const OracleDeterminants o = Oracle(c1, c2);
        const Rational* truth[] = {&o.j, &o.k, &o.l, &o.n, &o.m, &o.r};
        const char* names = "JKLNMR";

        const auto e1 = Make<Exact>(c1), e2 = Make<Exact>(c2);
        const Determinants<Exact> e(e1, e2);
        const Exact* exact[] = {&e.j, &e.k, &e.l, &e.n, &e.m, &e.r};

        const auto i1 = Make<ZELExpInterval>(c1), i2 = Make<ZELExpInterval>(c2);
        const Determinants<ZELExpInterval> iv(i1, i2);
        const ZELExpInterval* interval[] = {&iv.j, &iv.k, &iv.l, &iv.n, &iv.m, &iv.r};

        const auto d1 = Make<ZELExpDynamic>(c1), d2 = Make<ZELExpDynamic>(c2);
        const Determinants<ZELExpDynamic> dy(d1, d2);
        const ZELExpDynamic* dynamic[] = {&dy.j, &dy.k, &dy.l, &dy.n, &dy.m, &dy.r};

        for (int t = 0; t < 6; ++t) {
            const Rational& want = *truth[t];
            EXPECT_TRUE(Rational(*exact[t]) == want) << names[t] << " exact " << exact[t]->NearestDouble()
                                                     << " oracle " << want.Truncated();
            EXPECT_EQ(exact[t]->Sign(), want.Sign()) << names[t];
            EXPECT_LE((Rational(interval[t]->Lower()) - want).Sign(), 0) << names[t] << " lower end above";
            EXPECT_GE((Rational(interval[t]->Upper()) - want).Sign(), 0) << names[t] << " upper end below";
            const ZELExpSign_t s = dynamic[t]->Sign();
            if (s != ZELExpSignUnknown) {
                ++decidedByFilter;
                EXPECT_EQ(s, want.Sign()) << names[t] << " filtered value " << dynamic[t]->value;
            }
        }
        if (::testing::Test::HasFailure()) break;
    }
    // The filter must decide most signs of such data, or the check above says
    // little.
    EXPECT_GT(decidedByFilter, 3000 * 6 / 2);
}

TEST(DeterminantsAgainstOracle, ExchangingTheOperandsNegatesJLNAndKeepsKR) {
    std::mt19937_64 rng(0x5eed0003);
    for (int i = 0; i < 500; ++i) {
        const Coefficients c1 = RandomRecord(rng), c2 = RandomRecord(rng);
        SCOPED_TRACE(Describe(c1, c2));
        const auto p = Make<Exact>(c1), q = Make<Exact>(c2);
        const Determinants<Exact> forward(p, q), backward(q, p);
        EXPECT_EQ((forward.j + backward.j).Sign(), ZELExpSignZero);
        EXPECT_EQ((forward.l + backward.l).Sign(), ZELExpSignZero);
        EXPECT_EQ((forward.n + backward.n).Sign(), ZELExpSignZero);
        EXPECT_EQ((forward.k - backward.k).Sign(), ZELExpSignZero);
        EXPECT_EQ((forward.r - backward.r).Sign(), ZELExpSignZero);
        if (::testing::Test::HasFailure()) break;
    }
}

// ---------------------------------------------------------------------------
// The generic path, which the exact kind takes, observed through the
// instrumented kind: each operation's right operand is formed before its
// left operand, nothing is copied, and the intermediates are destroyed in
// reverse order of creation once the determinant exists.

using zelexp_test::LoggedQuadratic;

struct OrderRow {
    const char* name;
    std::vector<std::string> created;  // intermediates, then the result last
};

// The events of forming one determinant and then destroying its value.
std::vector<std::string> ExpectedEvents(const std::vector<std::string>& created) {
    std::vector<std::string> events;
    for (const std::string& label : created) events.push_back("new " + label);
    for (auto it = created.rbegin() + 1; it != created.rend(); ++it) events.push_back("del " + *it);
    events.push_back("del " + created.back());
    return events;
}

// Runs one determinant over the logged records (1, 1, 0) and (1, 5, 24), with
// the already formed values J = 4, L = 24 and N = 24 labelled "J", "L", "N".
LoggedKind Evaluate(const std::string& name, const ZELExpQuadraticNumber<LoggedKind>& q1,
                    const ZELExpQuadraticNumber<LoggedKind>& q2, const LoggedKind& j, const LoggedKind& l,
                    const LoggedKind& n) {
    if (name == "J") return D::J(q1, q2);
    if (name == "K") return D::K(q1, q2);
    if (name == "L") return D::L(q1, q2);
    if (name == "N") return D::N(q1, q2);
    if (name == "M") return D::M(q1, l, j);
    return D::R(l, j, n);
}

const OrderRow kOrderRows[] = {
    {"J", {"(a2*b1)", "(a1*b2)", "((a1*b2)-(a2*b1))"}},
    {"K",
     {"2", "(2*b1)", "((2*b1)*b2)", "(a2*c1)", "(a1*c2)", "((a1*c2)+(a2*c1))",
      "(((a1*c2)+(a2*c1))-((2*b1)*b2))"}},
    {"L", {"(a2*c1)", "(a1*c2)", "((a1*c2)-(a2*c1))"}},
    {"N", {"(b2*c1)", "(b1*c2)", "((b1*c2)-(b2*c1))"}},
    {"M", {"(a1*L)", "2", "(2*b1)", "((2*b1)*J)", "(((2*b1)*J)-(a1*L))"}},
    {"R", {"(L*L)", "4", "(4*J)", "((4*J)*N)", "(((4*J)*N)-(L*L))"}},
};

class CreationOrder : public ::testing::TestWithParam<OrderRow> {
protected:
    void SetUp() override { LoggedKind::Reset(); }
    void TearDown() override { LoggedKind::Reset(); }
};

TEST_P(CreationOrder, RightOperandFirstNoCopiesReverseDestruction) {
    const OrderRow& row = GetParam();
    const auto q1 = LoggedQuadratic(1, 1, 0, "1", true);
    const auto q2 = LoggedQuadratic(1, 5, 24, "2", true);
    const LoggedKind j(4, "J"), l(24, "L"), n(24, "N");
    const long liveBefore = LoggedKind::TheLog().live;
    LoggedKind::Reset();
    {
        const LoggedKind result = Evaluate(row.name, q1, q2, j, l, n);
        (void)result;
    }
    EXPECT_EQ(LoggedKind::TheLog().events, ExpectedEvents(row.created));
    EXPECT_EQ(LoggedKind::TheLog().live, liveBefore);
}

TEST_P(CreationOrder, AThrowingCreationUnwindsInReverseOrder) {
    // The n-th creation throws: the n values created before it are destroyed,
    // newest first, and the exception leaves unchanged.
    const OrderRow& row = GetParam();
    const auto q1 = LoggedQuadratic(1, 1, 0, "1", true);
    const auto q2 = LoggedQuadratic(1, 5, 24, "2", true);
    const LoggedKind j(4, "J"), l(24, "L"), n(24, "N");
    const long liveBefore = LoggedKind::TheLog().live;
    for (std::size_t failing = 0; failing < row.created.size(); ++failing) {
        SCOPED_TRACE(::testing::Message() << "creation " << failing << " throws");
        LoggedKind::Reset();
        LoggedKind::TheLog().creationsBeforeThrow = static_cast<long>(failing);
        EXPECT_THROW(Evaluate(row.name, q1, q2, j, l, n), std::bad_alloc);
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < failing; ++i) expected.push_back("new " + row.created[i]);
        for (std::size_t i = failing; i-- > 0;) expected.push_back("del " + row.created[i]);
        EXPECT_EQ(LoggedKind::TheLog().events, expected);
        EXPECT_EQ(LoggedKind::TheLog().live, liveBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Determinants, CreationOrder, ::testing::ValuesIn(kOrderRows),
                         [](const ::testing::TestParamInfo<OrderRow>& info) { return std::string(info.param.name); });

TEST(CreationOrder, DeterminantLabelsMatchTheirDefinitions) {
    // The labels that the decision-tree tests use to recognise J, K, L, M, N
    // and R are those that the templates actually form, M and R from the
    // determinants formed just before.
    LoggedKind::Reset();
    const auto q1 = LoggedQuadratic(1, 1, 0, "1", true);
    const auto q2 = LoggedQuadratic(1, 5, 24, "2", true);
    const Determinants<LoggedKind> d(q1, q2);
    namespace labels = zelexp_test::logged_labels;
    EXPECT_EQ(d.j.label, labels::J);
    EXPECT_EQ(d.k.label, labels::K);
    EXPECT_EQ(d.l.label, labels::L);
    EXPECT_EQ(d.n.label, labels::N);
    EXPECT_EQ(d.m.label, labels::M);
    EXPECT_EQ(d.r.label, labels::R);
    LoggedKind::Reset();
}

TEST(CreationOrder, OperandsAreReadOnly) {
    // Forming the determinants changes neither the records nor the values J,
    // L and N passed to M and R: the interval kind applies its compound
    // operators to fresh copies only.
    const auto q1 = Make<ZELExpInterval>({2, -1, 0});
    const auto q2 = Make<ZELExpInterval>({1, 0, -4});
    const ZELExpInterval j = D::J(q1, q2), l = D::L(q1, q2), n = D::N(q1, q2);
    const double before[] = {j.Lower(), j.Upper(), l.Lower(), l.Upper(), n.Lower(), n.Upper()};
    const ZELExpInterval m = D::M(q1, l, j);
    const ZELExpInterval r = D::R(l, j, n);
    (void)m;
    (void)r;
    const double after[] = {j.Lower(), j.Upper(), l.Lower(), l.Upper(), n.Lower(), n.Upper()};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(after[i], before[i]);
    const ZELExpInterval* coefficients[] = {&q1.a, &q1.b, &q1.c, &q2.a, &q2.b, &q2.c};
    const double expected[] = {2, -1, 0, 1, 0, -4};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(coefficients[i]->Lower(), expected[i]);
        EXPECT_EQ(coefficients[i]->Upper(), expected[i]);
    }
}

}  // namespace
