#ifndef ZELEXP_FUZZ_CHECKS_H
#define ZELEXP_FUZZ_CHECKS_H

// What every harness checks, whatever it calls.
//
// The three kinds evaluate the same decision trees on the same expressions in
// the coefficients. A certain sign from the filtered or the interval kind is
// the exact sign of the expression it was computed for, so a kind that never
// meets an unknown sign takes the same branches as the exact kind and gives
// its answer. A kind that meets an unknown sign answers Unknown at once, with
// one exception that still agrees: a quadratic number against a scalar whose
// side of the vertex is unknown answers from P(s) < 0 alone, and where P(s) is
// negative the exact kind's every branch gives that same answer (-1 for a
// lower root, +1 for an upper one). None of this needs the comparisons'
// preconditions: on every finite input, each certain answer of an inexact
// kind equals the exact kind's answer.
//
// Non-finite data never give a certain sign to anything computed from them
// (each kind documents it), so a certain answer on an input with NaN or
// infinite fields cannot depend on those fields: it must equal the exact
// kind's answer on the same input with those fields replaced by any finite
// value. RunInEveryKind() checks both, with two different replacements.
//
// A failed check prints the operands (every double in hexadecimal) and
// aborts, which libFuzzer reports as a crash and saves the input.

#include <cmath>
#include <string>
#include <vector>

#include "InputRecords.h"
#include "ZELExpQuadraticNumber.h"

namespace zelexp_fuzz {

using Exact = ZELExpFloatRingExtensionTS;

template <class T>
struct Kind {
    using Type = T;
};

[[noreturn]] void Fail(const std::string& what, const std::string& operands);

// Whether s is one of the four values of the sign enumeration.
inline bool IsSignValue(int s) { return s >= ZELExpSignUnknown && s <= ZELExpSignPositive; }

// The values as hexadecimal doubles, separated by spaces.
std::string DescribeValues(const std::vector<double>& values);

// The exact kind's value of a double, which must be finite: the exact kind's
// constructor throws std::domain_error for the others, which Replace() keeps
// from it.
bool AllFinite(const std::vector<double>& values);
std::vector<double> Replace(const std::vector<double>& values, double replacement);

// Checks that constructing the exact kind from v throws std::domain_error
// exactly when v is not finite.
void CheckExactConstruction(double v);

template <class T>
ZELExpQuadraticNumber<T> MakeQuadratic(double a, double b, double c, bool lowerRoot) {
    return ZELExpQuadraticNumber<T>(T(a), T(b), T(c), lowerRoot);
}

template <class T>
ZELExpRationalNumber<T> MakeRational(double numerator, double denominator) {
    return ZELExpRationalNumber<T>(T(numerator), T(denominator));
}

// The answers of one predicate in the three kinds.
struct Answers {
    int dynamic = ZELExpSignUnknown;
    int interval = ZELExpSignUnknown;
    // The exact kind's answer on the values themselves, when they are all
    // finite (exactRan), else on the values with the non-finite ones replaced.
    int exact = ZELExpSignUnknown;
    bool exactRan = false;
};

// Calls evaluate(Kind<T>{}, values) for the filtered and interval kinds on the
// values, and for the exact kind on the values or on their finite
// replacements (see above); checks that every answer is a sign value, that
// the exact kind's is certain, and that every certain inexact answer equals
// the exact one.
template <class Evaluate>
Answers RunInEveryKind(const char* what, const std::vector<double>& values, Evaluate&& evaluate) {
    Answers out;
    out.dynamic = evaluate(Kind<ZELExpDynamic>{}, values);
    out.interval = evaluate(Kind<ZELExpInterval>{}, values);
    if (!IsSignValue(out.dynamic) || !IsSignValue(out.interval))
        Fail(std::string(what) + ": an answer outside the sign enumeration", DescribeValues(values));
    const auto agree = [&](int exact, const std::vector<double>& exactValues) {
        if (exact == ZELExpSignUnknown || !IsSignValue(exact))
            Fail(std::string(what) + ": the exact kind answered " + std::to_string(exact),
                 DescribeValues(exactValues));
        if (out.dynamic != ZELExpSignUnknown && out.dynamic != exact)
            Fail(std::string(what) + ": filtered kind " + std::to_string(out.dynamic) + ", exact kind " +
                     std::to_string(exact),
                 DescribeValues(values) + " (exact kind on " + DescribeValues(exactValues) + ")");
        if (out.interval != ZELExpSignUnknown && out.interval != exact)
            Fail(std::string(what) + ": interval kind " + std::to_string(out.interval) + ", exact kind " +
                     std::to_string(exact),
                 DescribeValues(values) + " (exact kind on " + DescribeValues(exactValues) + ")");
    };
    if (AllFinite(values)) {
        out.exact = evaluate(Kind<Exact>{}, values);
        out.exactRan = true;
        agree(out.exact, values);
    } else {
        for (const double replacement : {0.0, 3.0}) {
            const std::vector<double> finite = Replace(values, replacement);
            out.exact = evaluate(Kind<Exact>{}, finite);
            agree(out.exact, finite);
        }
    }
    return out;
}

// The oracle's answer must be the exact kind's.
void CheckOracle(const char* what, int exact, int oracle, const std::string& operands);

}  // namespace zelexp_fuzz

#endif
