// Rational numbers against rational numbers and against scalars, over random
// and adversarial inputs (tiny, huge and subnormal values, cancellation, equal
// values built differently, zero denominators, NaN and infinities):
//   - the exact kind gives the true order, computed by the GMP oracle through
//     division, not through the cross difference that the library uses; for a
//     zero denominator it gives the comparison's stated convention;
//   - the filtered and interval kinds never give a certain sign that differs
//     from the exact kind's (they may answer unknown);
//   - NaN or an infinity anywhere leaves both inexact kinds undecided.

#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "ExactOracle.h"
#include "PropertyHarness.h"
#include "QuadraticSamples.h"

namespace {

using namespace zelexp_test;

using Exact = ZELExpFloatRingExtensionTS;

template <class T>
int Compare(const RationalInput& left, const RationalInput& right) {
    return ZELExpCompareNumbers(MakeRational<T>(left), MakeRational<T>(right));
}

template <class T>
int Compare(const RationalInput& left, double s) {
    const T scalar(s);
    return ZELExpCompareNumbers(MakeRational<T>(left), scalar);
}

bool IsSign(int v) { return v >= -2 && v <= 1; }

int SignOfDouble(double v) { return (v > 0) - (v < 0); }

std::string Answers(int dynamic, int interval, const std::string& exact, const std::string& expected) {
    return "dynamic " + SignText(dynamic) + ", interval " + SignText(interval) + ", exact " + exact +
           ", expected " + expected;
}

void CheckCase(const RationalPairCase& c, UnknownTally& tally, FailureLog& log) {
    const std::size_t family = static_cast<std::size_t>(c.family);
    const std::string input =
        "zelexp compare " + Describe(c.left) + " " + Describe(c.right) + "  [" + Name(c.family) + "]: ";
    const int dynamic = Compare<ZELExpDynamic>(c.left, c.right);
    const int interval = Compare<ZELExpInterval>(c.left, c.right);
    tally.Count(family, UnknownTally::kDynamic, dynamic);
    tally.Count(family, UnknownTally::kInterval, interval);
    if (!IsSign(dynamic) || !IsSign(interval)) {
        log.Fail(input + "an answer outside the enumeration: " + Answers(dynamic, interval, "-", "-"));
        return;
    }
    if (!IsFinite(c.left) || !IsFinite(c.right)) {
        // Every field enters a sign test or the cross difference.
        if (dynamic != ZELExpSignUnknown || interval != ZELExpSignUnknown)
            log.Fail(input + "a non-finite operand must leave the sign unknown: " +
                     Answers(dynamic, interval, "-", "unknown"));
        return;
    }
    const int exact = Compare<Exact>(c.left, c.right);
    tally.Count(family, UnknownTally::kExact, exact);
    // A zero denominator: 0 whenever the cross difference is decided, which
    // the exact kind always is.
    const bool zeroDenominator = c.left.denominator == 0 || c.right.denominator == 0;
    const int expected = zeroDenominator ? 0 : oracle::SignOfRationalDifference(c.left, c.right);
    if (exact != expected)
        log.Fail(input + "the exact kind differs from the true order: " +
                 Answers(dynamic, interval, SignText(exact), SignText(expected)));
    else if (!AgreesOrUnknown(dynamic, exact) || !AgreesOrUnknown(interval, exact))
        log.Fail(input + "a wrong certain sign: " + Answers(dynamic, interval, SignText(exact), SignText(expected)));
}

void CheckCase(const RationalScalarCase& c, UnknownTally& tally, FailureLog& log) {
    const std::size_t family = static_cast<std::size_t>(c.family);
    const std::string input =
        "zelexp compare " + Describe(c.rational) + " " + Hex(c.scalar) + "  [" + Name(c.family) + "]: ";
    const int dynamic = Compare<ZELExpDynamic>(c.rational, c.scalar);
    const int interval = Compare<ZELExpInterval>(c.rational, c.scalar);
    tally.Count(family, UnknownTally::kDynamic, dynamic);
    tally.Count(family, UnknownTally::kInterval, interval);
    if (!IsSign(dynamic) || !IsSign(interval)) {
        log.Fail(input + "an answer outside the enumeration: " + Answers(dynamic, interval, "-", "-"));
        return;
    }
    if (!IsFinite(c.rational) || !std::isfinite(c.scalar)) {
        if (dynamic != ZELExpSignUnknown || interval != ZELExpSignUnknown)
            log.Fail(input + "a non-finite operand must leave the sign unknown: " +
                     Answers(dynamic, interval, "-", "unknown"));
        return;
    }
    const int exact = Compare<Exact>(c.rational, c.scalar);
    tally.Count(family, UnknownTally::kExact, exact);
    // A zero denominator takes the branch of den*s - num = -num.
    const int expected = c.rational.denominator == 0 ? -SignOfDouble(c.rational.numerator)
                                                     : oracle::SignOfRationalMinusScalar(c.rational, c.scalar);
    if (exact != expected)
        log.Fail(input + "the exact kind differs from the true order: " +
                 Answers(dynamic, interval, SignText(exact), SignText(expected)));
    else if (!AgreesOrUnknown(dynamic, exact) || !AgreesOrUnknown(interval, exact))
        log.Fail(input + "a wrong certain sign: " + Answers(dynamic, interval, SignText(exact), SignText(expected)));
}

TEST(RationalProperty, RationalAgainstRational) {
    SampleGenerator generator(0x52a710a1);
    const std::size_t cases = PropertyCaseCount(100000, 3000000);
    UnknownTally tally(FamilyNames<RationalPairFamily>());
    FailureLog log;
    for (std::size_t i = 0; i < cases && !log.Exhausted(); ++i) CheckCase(generator.NextRationalPair(true), tally, log);
    tally.Report("rational_vs_rational", std::cout);
}

TEST(RationalProperty, RationalAgainstScalar) {
    SampleGenerator generator(0x52a710a2);
    const std::size_t cases = PropertyCaseCount(100000, 3000000);
    UnknownTally tally(FamilyNames<RationalScalarFamily>());
    FailureLog log;
    for (std::size_t i = 0; i < cases && !log.Exhausted(); ++i) CheckCase(generator.NextRationalScalar(true), tally, log);
    tally.Report("rational_vs_scalar", std::cout);
}

// NaN or an infinity in any field: no crash, and both inexact kinds undecided.
// Cases holding an infinity go to the second test, the others to the first.
void RunNonFinite(std::uint64_t seed, bool withInfinity, const std::string& name) {
    SampleGenerator generator(seed);
    const std::size_t cases = PropertyCaseCount(5000, 100000);
    UnknownTally pairs(FamilyNames<RationalPairFamily>());
    UnknownTally scalars(FamilyNames<RationalScalarFamily>());
    FailureLog log;
    for (std::size_t i = 0; i < cases && !log.Exhausted(); ++i) {
        const RationalPairCase p = generator.RationalPair(RationalPairFamily::kNonFinite);
        if ((HasInfinity(p.left) || HasInfinity(p.right)) == withInfinity) CheckCase(p, pairs, log);
        const RationalScalarCase s = generator.RationalScalar(RationalScalarFamily::kNonFinite);
        if ((HasInfinity(s.rational) || std::isinf(s.scalar)) == withInfinity) CheckCase(s, scalars, log);
    }
    pairs.Report("rational_vs_rational_" + name, std::cout);
    scalars.Report("rational_vs_scalar_" + name, std::cout);
}

TEST(RationalProperty, NaNLeavesTheSignUnknown) { RunNonFinite(0x52a710a3, false, "nan"); }

TEST(RationalProperty, InfinityLeavesTheSignUnknown) { RunNonFinite(0x52a710a4, true, "infinity"); }

}  // namespace
