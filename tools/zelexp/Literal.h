#ifndef ZELEXP_TOOL_LITERAL_H
#define ZELEXP_TOOL_LITERAL_H

// Whether a scalar literal names its double exactly, decided in the exact kind
// from the literal's digits, so that rounding a literal is never hidden.

#include <string>

namespace zelexp {

// How a literal is written, after its optional sign.
enum class LiteralForm {
    Integer,      // decimal digits alone: 9007199254740993
    Decimal,      // decimal with a point or an exponent: 0.1, 1e23, 5.
    Hexadecimal,  // 0x1.8p-3, 0x10
    Special,      // inf, infinity, nan
};

// The form of a literal that strtod read in full (ParseScalar has checked that).
LiteralForm FormOf(const std::string& literal);

// True when `value`, the double that strtod read from `literal`, equals the
// literal's value exactly. Infinities and NaN spelled as such are exact.
bool NamesItsDoubleExactly(const std::string& literal, double value);

}  // namespace zelexp

#endif
