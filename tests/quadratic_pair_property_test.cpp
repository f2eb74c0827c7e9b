// Two quadratic numbers, over random and adversarial pairs: equal vertices,
// shared roots, equal numbers from proportional coefficients, the same
// polynomial unlinked, roots one ulp apart, coefficients a few ulps apart,
// nested and disjoint root intervals, coefficients scaled by 2^+-500, tiny,
// huge and subnormal values, records outside the preconditions, NaN and
// infinities; every family with all four pairs of root flags.
//
// Checked, both for the pair and for the exchanged pair:
//   - within the preconditions the exact kind gives the true order, computed
//     by the GMP oracle (square roots isolated and squared with sign care, not
//     through the determinants), and the filtered and interval kinds never
//     give a certain sign that differs from it;
//   - for every finite pair the inexact kinds never contradict the exact kind;
//   - exchanging unlinked operands with opposite flags negates the answer of
//     the exact kind, and of the filtered kind whenever no intermediate
//     quantity overflows and no doubling of b underflows (an unknown answer
//     stays unknown); with equal flags
//     the exact kind's answer negates within the preconditions, since the
//     true order does;
//   - NaN or an infinity in a, b of either record (J reads all four) leaves
//     the inexact kinds undecided.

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

bool IsSign(int v) { return v >= -2 && v <= 1; }

int Negated(int sign) { return sign == ZELExpSignUnknown ? sign : -sign; }

template <class T>
int Compare(const QuadraticInput& left, const QuadraticInput& right) {
    // Two separate records: neither is linked to the other.
    const ZELExpQuadraticNumber<T> l = MakeQuadratic<T>(left);
    const ZELExpQuadraticNumber<T> r = MakeQuadratic<T>(right);
    return ZELExpCompareNumbers(l, r);
}

// Whether exchanging the operands is exact in the filtered kind, so that its
// answer must negate:
//   - the determinants J, K, L, N, R of the pair, in both orders, have finite
//     magnitudes (and hence finite values): the magnitudes are the same
//     expressions on absolute values, sums for differences;
//   - neither b is a non-zero number below 2^-970. The only products that
//     differ between the two orders are (2*b1)*b2 and (2*b2)*b1. Their values
//     round alike (doubling is exact), and so do their magnitudes, unless
//     2*|b| falls below 2^-969: then the product rule raises the magnitude of
//     2*b to 2^-969 (the cover for gradual underflow), in one order and not in
//     the other.
// Within that range J, L and N change sign, K and R keep their value,
// magnitude and index, and the trees mirror each other.
bool ExchangeIsExactInTheFilteredKind(const QuadraticInput& q1, const QuadraticInput& q2) {
    const double a1 = std::fabs(q1.a), b1 = std::fabs(q1.b), c1 = std::fabs(q1.c);
    const double a2 = std::fabs(q2.a), b2 = std::fabs(q2.b), c2 = std::fabs(q2.c);
    const double j = a1 * b2 + a2 * b1;
    const double l = a1 * c2 + a2 * c1;
    const double n = b1 * c2 + b2 * c1;
    const double k12 = l + (2 * b1) * b2;
    const double k21 = l + (2 * b2) * b1;
    const double r = (4 * j) * n + l * l;
    const bool finite = std::isfinite(j) && std::isfinite(l) && std::isfinite(n) && std::isfinite(k12) &&
                        std::isfinite(k21) && std::isfinite(r);
    constexpr double kFloor = 0x1p-970;
    const bool noFlooredDoubling = (b1 == 0 || b1 >= kFloor) && (b2 == 0 || b2 >= kFloor);
    return finite && noFlooredDoubling;
}

struct PairAnswers {
    int dynamic, interval, exact;
    int dynamicSwapped, intervalSwapped, exactSwapped;
    bool exactRan;
};

std::string Text(const PairAnswers& a, const std::string& expected) {
    const auto exact = [&a](int v) { return a.exactRan ? SignText(v) : std::string("-"); };
    return "dynamic " + SignText(a.dynamic) + " (exchanged " + SignText(a.dynamicSwapped) + "), interval " +
           SignText(a.interval) + " (exchanged " + SignText(a.intervalSwapped) + "), exact " + exact(a.exact) +
           " (exchanged " + exact(a.exactSwapped) + "), expected " + expected;
}

void CheckCase(const QuadraticPairCase& c, UnknownTally& tally, FailureLog& log) {
    const std::size_t family = static_cast<std::size_t>(c.family);
    const std::string input =
        "zelexp compare " + Describe(c.left) + " " + Describe(c.right) + "  [" + Name(c.family) + "]: ";
    const bool finite = IsFinite(c.left) && IsFinite(c.right);

    PairAnswers a{};
    a.dynamic = Compare<ZELExpDynamic>(c.left, c.right);
    a.dynamicSwapped = Compare<ZELExpDynamic>(c.right, c.left);
    a.interval = Compare<ZELExpInterval>(c.left, c.right);
    a.intervalSwapped = Compare<ZELExpInterval>(c.right, c.left);
    a.exactRan = finite;
    if (finite) {
        a.exact = Compare<Exact>(c.left, c.right);
        a.exactSwapped = Compare<Exact>(c.right, c.left);
    }
    for (const int v : {a.dynamic, a.dynamicSwapped}) tally.Count(family, UnknownTally::kDynamic, v);
    for (const int v : {a.interval, a.intervalSwapped}) tally.Count(family, UnknownTally::kInterval, v);
    if (finite)
        for (const int v : {a.exact, a.exactSwapped}) tally.Count(family, UnknownTally::kExact, v);

    if (!IsSign(a.dynamic) || !IsSign(a.dynamicSwapped) || !IsSign(a.interval) || !IsSign(a.intervalSwapped)) {
        log.Fail(input + "an answer outside the enumeration: " + Text(a, "-"));
        return;
    }
    if (!finite) {
        const bool undefined = !std::isfinite(c.left.a) || !std::isfinite(c.left.b) ||
                               !std::isfinite(c.right.a) || !std::isfinite(c.right.b);
        if (undefined && (a.dynamic != ZELExpSignUnknown || a.dynamicSwapped != ZELExpSignUnknown ||
                          a.interval != ZELExpSignUnknown || a.intervalSwapped != ZELExpSignUnknown))
            log.Fail(input + "a non-finite a or b must leave the sign unknown: " + Text(a, "unknown"));
        return;
    }

    const bool pre = oracle::SatisfiesPreconditions(c.left) && oracle::SatisfiesPreconditions(c.right);
    if (pre) {
        const int truth = oracle::SignOfQuadraticDifference(c.left, c.right);
        if (a.exact != truth || a.exactSwapped != -truth) {
            log.Fail(input + "the exact kind differs from the true order: " + Text(a, SignText(truth)));
            return;
        }
    }
    if (!AgreesOrUnknown(a.dynamic, a.exact) || !AgreesOrUnknown(a.interval, a.exact) ||
        !AgreesOrUnknown(a.dynamicSwapped, a.exactSwapped) || !AgreesOrUnknown(a.intervalSwapped, a.exactSwapped)) {
        log.Fail(input + "a wrong certain sign: " + Text(a, pre ? "as exact" : "as exact (outside preconditions)"));
        return;
    }
    if (c.left.lowerRoot != c.right.lowerRoot) {
        if (a.exactSwapped != Negated(a.exact))
            log.Fail(input + "exchanging the operands does not negate the exact kind's answer: " + Text(a, "-"));
        else if (ExchangeIsExactInTheFilteredKind(c.left, c.right) && a.dynamicSwapped != Negated(a.dynamic))
            log.Fail(input + "exchanging the operands does not negate the filtered kind's answer: " +
                     Text(a, "-"));
    }
}

TEST(QuadraticPairProperty, QuadraticAgainstQuadratic) {
    SampleGenerator generator(0x9a1b5a1e);
    const std::size_t cases = PropertyCaseCount(100000, 2500000);
    UnknownTally tally(FamilyNames<QuadraticPairFamily>());
    FailureLog log;
    for (std::size_t i = 0; i < cases && !log.Exhausted(); ++i) CheckCase(generator.NextQuadraticPair(true), tally, log);
    tally.Report("quadratic_vs_quadratic", std::cout);
}

// NaN or an infinity in one or two coefficients: no crash, and where it is in
// a or b (J reads both records' a and b first) both inexact kinds undecided.
// Pairs holding an infinity go to the second test, the others to the first.
void RunNonFinite(std::uint64_t seed, bool withInfinity, const std::string& name) {
    SampleGenerator generator(seed);
    const std::size_t cases = PropertyCaseCount(4000, 100000);
    UnknownTally tally(FamilyNames<QuadraticPairFamily>());
    FailureLog log;
    for (std::size_t i = 0; i < cases && !log.Exhausted(); ++i) {
        const QuadraticPairCase c = generator.QuadraticPair(QuadraticPairFamily::kNonFinite);
        if ((HasInfinity(c.left) || HasInfinity(c.right)) == withInfinity) CheckCase(c, tally, log);
    }
    tally.Report("quadratic_vs_quadratic_" + name, std::cout);
}

TEST(QuadraticPairProperty, NaNLeavesTheSignUnknown) { RunNonFinite(0x9a1b5a1f, false, "nan"); }

TEST(QuadraticPairProperty, InfinityLeavesTheSignUnknown) { RunNonFinite(0x9a1b5a20, true, "infinity"); }

}  // namespace
