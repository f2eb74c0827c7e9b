// A quadratic number against a scalar, against a rational number, its sign,
// and scaling by a scalar followed by a comparison, over random and
// adversarial inputs: scalars that are exactly a root, exactly the vertex, one
// ulp from a root, the doubles around an irrational root, coefficients scaled
// by 2^+-500, tiny, huge and subnormal values, records outside the
// preconditions, NaN and infinities.
//
// For records within the preconditions (a > 0, D > 0) the exact kind gives
// the true order, computed by the GMP oracle by isolating the square root, and
// the filtered and interval kinds never give a certain sign that differs from
// it. For every finite input, inside the preconditions or not, the inexact
// kinds never contradict the exact kind: they follow its decisions or stop
// undecided. A NaN or an infinity in a value that the first sign test reads
// leaves them undecided.

#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExactOracle.h"
#include "PropertyHarness.h"
#include "QuadraticSamples.h"

namespace {

using namespace zelexp_test;

using Exact = ZELExpFloatRingExtensionTS;

bool IsSign(int v) { return v >= -2 && v <= 1; }

template <class T>
int Compare(const QuadraticInput& q, double s) {
    const T scalar(s);
    return ZELExpCompareNumbers(MakeQuadratic<T>(q), scalar);
}

template <class T>
int Compare(const QuadraticInput& q, const RationalInput& r) {
    return ZELExpCompareNumbers(MakeQuadratic<T>(q), MakeRational<T>(r));
}

template <class T>
int Sign(const QuadraticInput& q) {
    return SignOf(MakeQuadratic<T>(q));
}

// MultiplyByScalar(q, k, sign of k), then the comparison with t.
template <class T>
int ScaleThenCompare(const QuadraticInput& q, double k, double t) {
    const T factor(k);
    const T scalar(t);
    const ZELExpSign_t signOfK = k > 0 ? ZELExpSignPositive : ZELExpSignNegative;
    const ZELExpQuadraticNumber<T> scaled = MultiplyByScalar(MakeQuadratic<T>(q), factor, signOfK);
    return ZELExpCompareNumbers(scaled, scalar);
}

// The three kinds' answers to one question, and the checks shared by all the
// predicates of this file.
struct Answers {
    int dynamic;
    int interval;
    int exact;
    bool exactRan;
};

std::string Text(const Answers& a, const std::string& expected) {
    return "dynamic " + SignText(a.dynamic) + ", interval " + SignText(a.interval) + ", exact " +
           (a.exactRan ? SignText(a.exact) : std::string("-")) + ", expected " + expected;
}

void Count(UnknownTally& tally, std::size_t family, const Answers& a) {
    tally.Count(family, UnknownTally::kDynamic, a.dynamic);
    tally.Count(family, UnknownTally::kInterval, a.interval);
    if (a.exactRan) tally.Count(family, UnknownTally::kExact, a.exact);
}

// `undefined`: a non-finite value that every path reads, so both inexact kinds
// must answer unknown. `truth`: the oracle's answer when the inputs satisfy
// the preconditions, else nothing but consistency with the exact kind holds.
void Check(FailureLog& log, const std::string& input, const Answers& a, bool finite, bool undefined,
           bool haveTruth, int truth) {
    if (!IsSign(a.dynamic) || !IsSign(a.interval)) {
        log.Fail(input + "an answer outside the enumeration: " + Text(a, "-"));
        return;
    }
    if (!finite) {
        if (undefined && (a.dynamic != ZELExpSignUnknown || a.interval != ZELExpSignUnknown))
            log.Fail(input + "a non-finite operand must leave the sign unknown: " + Text(a, "unknown"));
        return;
    }
    if (haveTruth && a.exact != truth) {
        log.Fail(input + "the exact kind differs from the true order: " + Text(a, SignText(truth)));
        return;
    }
    if (!AgreesOrUnknown(a.dynamic, a.exact) || !AgreesOrUnknown(a.interval, a.exact))
        log.Fail(input + "a wrong certain sign: " + Text(a, haveTruth ? SignText(truth) : "as exact"));
}

// q against s, and the sign of q.
void CheckScalarCase(const QuadraticScalarCase& c, UnknownTally& compareTally, UnknownTally& signTally,
                     FailureLog& log) {
    const std::size_t family = static_cast<std::size_t>(c.family);
    const bool finite = IsFinite(c.q) && std::isfinite(c.scalar);
    const bool pre = oracle::SatisfiesPreconditions(c.q);
    const std::string suffix = std::string("  [") + Name(c.family) + "]: ";

    // V(s) = a*s - b comes first on every path.
    Answers compare{Compare<ZELExpDynamic>(c.q, c.scalar), Compare<ZELExpInterval>(c.q, c.scalar), 0, finite};
    if (finite) compare.exact = Compare<Exact>(c.q, c.scalar);
    Count(compareTally, family, compare);
    const bool undefined = !std::isfinite(c.q.a) || !std::isfinite(c.q.b) || !std::isfinite(c.scalar);
    Check(log, "zelexp compare " + Describe(c.q) + " " + Hex(c.scalar) + suffix, compare, finite, undefined,
          pre && finite, pre && finite ? oracle::SignOfQuadraticMinusScalar(c.q, c.scalar) : 0);

    // The sign of q: q against 0.
    const bool qFinite = IsFinite(c.q);
    Answers sign{Sign<ZELExpDynamic>(c.q), Sign<ZELExpInterval>(c.q), 0, qFinite};
    if (qFinite) sign.exact = Sign<Exact>(c.q);
    Count(signTally, family, sign);
    Check(log, "zelexp sign " + Describe(c.q) + suffix, sign, qFinite, !std::isfinite(c.q.a) || !std::isfinite(c.q.b),
          pre, pre ? oracle::SignOfQuadraticMinusScalar(c.q, 0.0) : 0);
}

void CheckRationalCase(const QuadraticRationalCase& c, UnknownTally& tally, FailureLog& log) {
    const std::size_t family = static_cast<std::size_t>(c.family);
    const bool finite = IsFinite(c.q) && IsFinite(c.rational);
    Answers a{Compare<ZELExpDynamic>(c.q, c.rational), Compare<ZELExpInterval>(c.q, c.rational), 0, finite};
    if (finite) a.exact = Compare<Exact>(c.q, c.rational);
    Count(tally, family, a);
    // The denominator's sign comes first; then V(num) of the scaled record
    // reads a, den*b and num.
    const bool undefined = !std::isfinite(c.q.a) || !std::isfinite(c.q.b) || !IsFinite(c.rational);
    // A zero denominator turns the record into a double root at 0, outside
    // the preconditions: then only consistency holds.
    const bool haveTruth = finite && oracle::SatisfiesPreconditions(c.q) && c.rational.denominator != 0;
    Check(log, "zelexp compare " + Describe(c.q) + " " + Describe(c.rational) + "  [" + Name(c.family) + "]: ", a,
          finite, undefined, haveTruth, haveTruth ? oracle::SignOfQuadraticMinusRational(c.q, c.rational) : 0);
}

// s*q from MultiplyByScalar, compared with a scalar t: the exact kind gives the
// order of the real numbers k*x and t. The factors include powers of two
// (t = k*s exact, so a tie stays a tie), -1, 3, 0.1 and random values of both
// signs and all sizes.
void CheckScalingCase(SampleGenerator& generator, const QuadraticScalarCase& c, UnknownTally& tally,
                      FailureLog& log) {
    const std::size_t family = static_cast<std::size_t>(c.family);
    double k;
    switch (generator.Below(6)) {
        case 0: k = std::ldexp(generator.Coin() ? 1.0 : -1.0, generator.Between(-300, 300)); break;
        case 1: k = -1.0; break;
        case 2: k = generator.Coin() ? 3.0 : -3.0; break;
        case 3: k = generator.Coin() ? 0.1 : -0.1; break;
        case 4: k = generator.RandomDouble(-40, 40); break;
        default: k = generator.RandomDouble(-1074, 1023); break;
    }
    double t = !std::isfinite(c.scalar) || generator.OneIn(8) ? c.scalar : k * c.scalar;
    if (!std::isfinite(t)) t = c.scalar;  // k*s overflowed: only the NaN family wants non-finite data
    const bool finite = IsFinite(c.q) && std::isfinite(t) && std::isfinite(k);
    Answers a{ScaleThenCompare<ZELExpDynamic>(c.q, k, t), ScaleThenCompare<ZELExpInterval>(c.q, k, t), 0, finite};
    if (finite) a.exact = ScaleThenCompare<Exact>(c.q, k, t);
    Count(tally, family, a);
    // V(t) = a*t - k*b reads a, b, k and t.
    const bool undefined = !std::isfinite(c.q.a) || !std::isfinite(c.q.b) || !std::isfinite(k) || !std::isfinite(t);
    const bool haveTruth = finite && oracle::SatisfiesPreconditions(c.q);
    Check(log,
          "MultiplyByScalar(" + Describe(c.q) + ", " + Hex(k) + ") against " + Hex(t) + "  [" + Name(c.family) + "]: ",
          a, finite, undefined, haveTruth, haveTruth ? oracle::SignOfScaledQuadraticMinusScalar(k, c.q, t) : 0);
}

TEST(QuadraticScalarProperty, QuadraticAgainstScalarAndSignOf) {
    SampleGenerator generator(0x9a5ca1a1);
    const std::size_t cases = PropertyCaseCount(50000, 1200000);
    UnknownTally compareTally(FamilyNames<QuadraticScalarFamily>());
    UnknownTally signTally(FamilyNames<QuadraticScalarFamily>());
    FailureLog log;
    for (std::size_t i = 0; i < cases && !log.Exhausted(); ++i)
        CheckScalarCase(generator.NextQuadraticScalar(true), compareTally, signTally, log);
    compareTally.Report("quadratic_vs_scalar", std::cout);
    signTally.Report("sign_of", std::cout);
}

TEST(QuadraticScalarProperty, QuadraticAgainstRational) {
    SampleGenerator generator(0x9a5ca1a2);
    const std::size_t cases = PropertyCaseCount(50000, 1200000);
    UnknownTally tally(FamilyNames<QuadraticScalarFamily>());
    FailureLog log;
    for (std::size_t i = 0; i < cases && !log.Exhausted(); ++i)
        CheckRationalCase(generator.NextQuadraticRational(true), tally, log);
    tally.Report("quadratic_vs_rational", std::cout);
}

TEST(QuadraticScalarProperty, MultiplyByScalarThenCompare) {
    SampleGenerator generator(0x9a5ca1a3);
    const std::size_t cases = PropertyCaseCount(50000, 1200000);
    UnknownTally tally(FamilyNames<QuadraticScalarFamily>());
    FailureLog log;
    for (std::size_t i = 0; i < cases && !log.Exhausted(); ++i)
        CheckScalingCase(generator, generator.NextQuadraticScalar(true), tally, log);
    tally.Report("multiply_by_scalar_then_compare", std::cout);
}

// NaN or an infinity in one field: no crash, and where the value enters the
// first sign test (a, b, the scalar, the rational, the factor), both inexact
// kinds undecided. Cases holding an infinity go to the second test, the
// others to the first.
void RunNonFinite(std::uint64_t seed, bool withInfinity, const std::string& name) {
    SampleGenerator generator(seed);
    const std::size_t cases = PropertyCaseCount(3000, 60000);
    const std::vector<std::string> names = FamilyNames<QuadraticScalarFamily>();
    UnknownTally compareTally(names), signTally(names), rationalTally(names), scalingTally(names);
    FailureLog log;
    for (std::size_t i = 0; i < cases && !log.Exhausted(); ++i) {
        const QuadraticScalarCase s = generator.QuadraticScalar(QuadraticScalarFamily::kNonFinite);
        if ((HasInfinity(s.q) || std::isinf(s.scalar)) == withInfinity) {
            CheckScalarCase(s, compareTally, signTally, log);
            CheckScalingCase(generator, s, scalingTally, log);
        }
        const QuadraticRationalCase r = generator.QuadraticRational(QuadraticScalarFamily::kNonFinite);
        if ((HasInfinity(r.q) || HasInfinity(r.rational)) == withInfinity) CheckRationalCase(r, rationalTally, log);
    }
    compareTally.Report("quadratic_vs_scalar_" + name, std::cout);
    signTally.Report("sign_of_" + name, std::cout);
    rationalTally.Report("quadratic_vs_rational_" + name, std::cout);
    scalingTally.Report("multiply_by_scalar_then_compare_" + name, std::cout);
}

TEST(QuadraticScalarProperty, NaNLeavesTheSignUnknown) { RunNonFinite(0x9a5ca1a4, false, "nan"); }

TEST(QuadraticScalarProperty, InfinityLeavesTheSignUnknown) { RunNonFinite(0x9a5ca1a5, true, "infinity"); }

}  // namespace
