#ifndef ZELEXP_TEST_INPUT_RECORDS_H
#define ZELEXP_TEST_INPUT_RECORDS_H

// Plain double records of the predicates' inputs, shared by the oracle, the
// sample generators and every test that checks the library against them.
//
// A record holds doubles only, so one record builds the operands of all three
// arithmetic kinds from the same values, and the oracle reads the same values
// without going through any kind.

#include <string>

namespace zelexp_test {

// One root of a*x^2 - 2*b*x + c: (b - sqrt(D))/a when lowerRoot, else
// (b + sqrt(D))/a, with D = b^2 - a*c.
struct QuadraticInput {
    double a;
    double b;
    double c;
    bool lowerRoot;
};

// numerator / denominator.
struct RationalInput {
    double numerator;
    double denominator;
};

bool IsFinite(const QuadraticInput& q);
bool IsFinite(const RationalInput& r);

// Whether some field is +inf or -inf (NaN does not count).
bool HasInfinity(const QuadraticInput& q);
bool HasInfinity(const RationalInput& r);

// A double as a hexadecimal floating literal ("%a"): exact, and read back
// exactly by strtod and by the zelexp tool ("inf", "-inf", "nan" otherwise).
std::string Hex(double v);

// The operands in the zelexp tool's syntax, every double in hexadecimal:
// "a:b:c:lower" or "a:b:c:upper", and "N/D". A failure message built from
// these is a command line that reproduces the case.
std::string Describe(const QuadraticInput& q);
std::string Describe(const RationalInput& r);

}  // namespace zelexp_test

#endif
