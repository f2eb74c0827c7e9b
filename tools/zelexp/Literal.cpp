/*
 * Decides whether a numeric literal and the double read from it are the same number, without
 * rounding on the way. The literal is cut into significand digits and a power of 10 or 2, the
 * digits are rebuilt as an exact integer, and both sides are scaled until they are integers whose
 * exact difference can be tested for zero. No syntax is checked here: the text must already have
 * been accepted in full by strtod, since the scanning steps rely on its shape.
 */
#include "Literal.h"

#include <cctype>
#include <cmath>
#include <exception>

#include <ZELExpQuadraticNumber.h>

namespace zelexp {

namespace {

using Exact = ZELExpFloatRingExtensionTS;

bool IsHexPrefix(const std::string& text, std::string::size_type i) {
    return i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
}

std::string::size_type AfterSign(const std::string& text) {
    return !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
}

// Expects a digit valid in the base. Letters of either case map to 10 to 15, so 'b' and 'B' both
// give 11.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// The literal as digits * base^exponent: the significand's digits without the
// point, leading and trailing zeros removed, and the exponent in units of the
// significand's base (decimal) or of 2 (hexadecimal).
struct Significand {
    // Empty stands for the value zero, whose exponent is then 0.
    std::string digits;
    long long exponent = 0;
};

// Digits stop accumulating once this limit is reached, so a very long exponent cannot overflow
// long long.
constexpr long long kExponentLimit = 1000000000000LL;  // beyond any finite reading

Significand Decompose(const std::string& text, bool hexadecimal) {
    std::string::size_type i = AfterSign(text) + (hexadecimal ? 2 : 0);
    Significand s;
    long long fractionDigits = 0;
    bool point = false;
    // In hexadecimal, e is a digit, so the scan runs past it and stops at p; in decimal it stops
    // at e.
    const auto isDigit = [hexadecimal](char c) {
        return hexadecimal ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                           : std::isdigit(static_cast<unsigned char>(c)) != 0;
    };
    for (; i < text.size(); ++i) {
        if (text[i] == '.') {
            point = true;
        } else if (isDigit(text[i])) {
            s.digits += text[i];
            if (point) ++fractionDigits;
        } else {
            break;
        }
    }
    long long written = 0;
    if (i < text.size()) {  // e or p, a sign, digits
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
            if (written < kExponentLimit) written = written * 10 + (text[i] - '0');
        if (negative) written = -written;
    }
    const int digitBits = hexadecimal ? 4 : 1;
    // Each digit after the point lowers the exponent by one decimal place or four bits. For
    // 0x1.8p-3 the digits are 18 and the exponent is -3 - 4 = -7: 24 * 2^-7 = 0.1875.
    s.exponent = written - fractionDigits * digitBits;
    const std::string::size_type first = s.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        s.digits.clear();
        s.exponent = 0;
        return s;
    }
    const std::string::size_type last = s.digits.find_last_not_of('0');
    // Dropped trailing zeros go back into the exponent: 1500 becomes 15 with exponent 2. This
    // keeps the integers and powers small.
    s.exponent += static_cast<long long>(s.digits.size() - 1 - last) * digitBits;
    s.digits = s.digits.substr(first, last - first + 1);
    return s;
}

// Binary exponentiation: for n = 5 the result takes base, then base^4.
Exact Power(double base, unsigned long long n) {
    Exact result(1.0);
    Exact factor(base);
    while (n != 0) {
        if (n & 1) result = result * factor;
        n >>= 1;
        // No squaring after the last bit, as it could leave the exact kind's range for a factor
        // that is not needed.
        if (n != 0) factor = factor * factor;
    }
    return result;
}

// The integer the digits spell, in chunks small enough to be exact doubles:
// 15 decimal digits are below 10^15, 13 hexadecimal digits below 2^52.
Exact Integer(const std::string& digits, int base) {
    const std::string::size_type chunk = base == 16 ? 13 : 15;
    Exact value;
    std::string::size_type start = 0;
    // The first chunk takes the remainder so that the later ones are full: 17 decimal digits split
    // into 2 and 15.
    std::string::size_type length = digits.size() % chunk;
    if (length == 0) length = chunk;
    while (start < digits.size()) {
        double part = 0;
        double scale = 1;
        for (std::string::size_type j = start; j < start + length; ++j) {
            part = part * base + DigitValue(digits[j]);
            scale *= base;
        }
        value = value * Exact(scale) + Exact(part);
        start += length;
        length = chunk;
    }
    return value;
}

}  // namespace

LiteralForm FormOf(const std::string& literal) {
    const std::string::size_type i = AfterSign(literal);
    // Tested first because a hexadecimal literal may contain e as a digit, as in 0x1e.
    if (IsHexPrefix(literal, i)) return LiteralForm::Hexadecimal;
    if (i < literal.size() && (literal[i] == '.' || std::isdigit(static_cast<unsigned char>(literal[i])))) {
        return literal.find_first_of(".eE", i) == std::string::npos ? LiteralForm::Integer : LiteralForm::Decimal;
    }
    return LiteralForm::Special;
}

bool NamesItsDoubleExactly(const std::string& literal, double value) {
    const LiteralForm form = FormOf(literal);
    if (form == LiteralForm::Special || !std::isfinite(value)) return true;
    const bool hexadecimal = form == LiteralForm::Hexadecimal;
    const Significand s = Decompose(literal, hexadecimal);
    if (s.digits.empty()) return value == 0;
    try {
        // digits * b^exponent == |value|, with b = 10 or 2, both sides integers.
        const Exact digits = Integer(s.digits, hexadecimal ? 16 : 10);
        const double base = hexadecimal ? 2 : 10;
        // The significand carries no sign, so magnitudes are compared.
        const Exact magnitude(std::fabs(value));
        const unsigned long long n =
            static_cast<unsigned long long>(s.exponent < 0 ? -s.exponent : s.exponent);
        // A negative exponent multiplies the double's side instead of dividing the digits, which
        // needs no division. For 0.5 this is 0.5 * 10 - 5 = 0, so it is exact; for 0.1 the
        // difference is not zero.
        const Exact difference = s.exponent < 0 ? magnitude * Power(base, n) - digits
                                                : magnitude - digits * Power(base, n);
        return difference.Sign() == ZELExpSignZero;
    } catch (const std::exception&) {
        // An exponent beyond the exact kind's range: no double is that literal.
        return false;
    }
}

}  // namespace zelexp
