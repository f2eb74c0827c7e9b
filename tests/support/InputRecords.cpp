/*
 * Classifies the input records field by field and turns them into text, with both Describe
 * overloads building on Hex.
 */
#include "InputRecords.h"

#include <cmath>
#include <cstdio>

namespace zelexp_test {

bool IsFinite(const QuadraticInput& q) {
    return std::isfinite(q.a) && std::isfinite(q.b) && std::isfinite(q.c);
}

bool IsFinite(const RationalInput& r) {
    return std::isfinite(r.numerator) && std::isfinite(r.denominator);
}

// A record whose only special value is NaN fails this test and IsFinite alike, so neither is the
// negation of the other.
bool HasInfinity(const QuadraticInput& q) {
    return std::isinf(q.a) || std::isinf(q.b) || std::isinf(q.c);
}

bool HasInfinity(const RationalInput& r) {
    return std::isinf(r.numerator) || std::isinf(r.denominator);
}

std::string Hex(double v) {
    // A finite double needs at most about 24 characters, as in -0x1.fffffffffffffp+1023, so
    // nothing is truncated.
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

std::string Describe(const QuadraticInput& q) {
    return Hex(q.a) + ":" + Hex(q.b) + ":" + Hex(q.c) + (q.lowerRoot ? ":lower" : ":upper");
}

std::string Describe(const RationalInput& r) {
    return Hex(r.numerator) + "/" + Hex(r.denominator);
}

}  // namespace zelexp_test
