#ifndef ZELEXP_TEST_PROPERTY_HARNESS_H
#define ZELEXP_TEST_PROPERTY_HARNESS_H

// What the property tests share besides the oracle and the generators: the
// sample sizes, the operands of each kind built from one double record, a
// bounded failure log, and the tally of undecided answers.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <ZELExpQuadraticNumber.h>

#include "InputRecords.h"

namespace zelexp_test {

// The size of a property test's sample.
//
// The default run stays fast (seconds per test executable in an optimised
// build, well under a minute under the sanitizers). With the environment
// variable ZELEXP_LONG_TESTS=1 the long count applies instead: the property
// tests then run at least 10^6 pairs of quadratic numbers and, over all
// predicate families together, at least 10^7 comparisons per arithmetic kind,
// in minutes. Any other value of the variable, or none, keeps the default.
bool LongTestsEnabled();
std::size_t PropertyCaseCount(std::size_t defaultCount, std::size_t longCount);

// The three kinds' operands from one record, each coefficient converted by the
// kind's constructor from a double. The exact kind throws std::domain_error
// for NaN and infinities: build it from finite records only.
template <class T>
ZELExpQuadraticNumber<T> MakeQuadratic(const QuadraticInput& q) {
    return ZELExpQuadraticNumber<T>(T(q.a), T(q.b), T(q.c), q.lowerRoot);
}

template <class T>
ZELExpRationalNumber<T> MakeRational(const RationalInput& r) {
    return ZELExpRationalNumber<T>(T(r.numerator), T(r.denominator));
}

// "-1", "0", "+1" or "unknown".
std::string SignText(int sign);

// True when `answer` is `expected` or ZELExpSignUnknown: an inexact kind may
// leave a sign undecided, never decide it wrongly.
inline bool AgreesOrUnknown(int answer, int expected) {
    return answer == ZELExpSignUnknown || answer == expected;
}

// Records failures through GoogleTest and stops a test before it floods the
// log: after `limit` failures Exhausted() is true and the test ends its loop.
class FailureLog {
public:
    explicit FailureLog(int limit = 5) : limit_(limit) {}
    void Fail(const std::string& message);
    bool Exhausted() const { return count_ >= limit_; }
    int Count() const { return count_; }

private:
    int limit_;
    int count_ = 0;
};

// How often each kind answered, and how often it answered unknown, per input
// family. The exact kind is counted too: its unknown count must stay 0.
class UnknownTally {
public:
    enum Kind { kDynamic = 0, kInterval = 1, kExact = 2, kKinds = 3 };

    explicit UnknownTally(std::vector<std::string> familyNames);

    void Count(std::size_t family, Kind kind, int answer);

    std::uint64_t Comparisons(Kind kind) const;
    std::uint64_t Unknowns(Kind kind) const;

    // One line per family and a total line, each with the comparisons run and
    // the share of unknowns per kind; also recorded as GoogleTest properties
    // (<predicate>_<kind>_unknown_share) of the running test.
    void Report(const std::string& predicate, std::ostream& out) const;

private:
    struct Counts {
        std::uint64_t comparisons[kKinds] = {0, 0, 0};
        std::uint64_t unknowns[kKinds] = {0, 0, 0};
    };
    std::vector<std::string> names_;
    std::vector<Counts> counts_;
};

}  // namespace zelexp_test

#endif
