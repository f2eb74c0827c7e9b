/*
 * Checks shared by the fuzz code: each compares a result with what is expected and, on a mismatch,
 * hands a message and the operands to one routine that prints them and aborts. The helpers beside
 * them format, test and clean lists of doubles.
 */
#include "FuzzChecks.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace zelexp_fuzz {

void Fail(const std::string& what, const std::string& operands) {
    std::fprintf(stderr, "\n==== zelexp fuzz check failed: %s\n==== operands: %s\n", what.c_str(), operands.c_str());
    // abort() need not flush stdio buffers, so the report is pushed out first.
    std::fflush(stderr);
    std::abort();
}

std::string DescribeValues(const std::vector<double>& values) {
    std::string text;
    for (const double v : values) {
        if (!text.empty()) text += ' ';
        text += zelexp_test::Hex(v);
    }
    return text;
}

// True for an empty list.
bool AllFinite(const std::vector<double>& values) {
    for (const double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// NaN and both infinities are replaced; the result is all finite only if replacement is.
std::vector<double> Replace(const std::vector<double>& values, double replacement) {
    std::vector<double> out = values;
    for (double& v : out)
        if (!std::isfinite(v)) v = replacement;
    return out;
}

void CheckExactConstruction(double v) {
    bool threw = false;
    try {
        const Exact x(v);
        (void)x;
    } catch (const std::domain_error&) {
        threw = true;
    }
    // The flags must differ: 1.0 gives threw false, finite true; NaN gives the reverse. Equal
    // flags are a failure.
    if (threw == static_cast<bool>(std::isfinite(v)))
        Fail(threw ? "the exact kind rejected a finite double" : "the exact kind accepted a non-finite double",
             zelexp_test::Hex(v));
}

// Compares the values themselves, not just their signs: 2 against 1 fails.
void CheckOracle(const char* what, int exact, int oracle, const std::string& operands) {
    if (exact != oracle)
        Fail(std::string(what) + ": exact kind " + std::to_string(exact) + ", oracle " + std::to_string(oracle),
             operands);
}

}  // namespace zelexp_fuzz
