// The cascade called from code built with -ffast-math or with contraction on,
// on data whose true order is known without floating-point arithmetic:
//   - records built from dyadic roots (integers times a power of two), whose
//     numbers are those roots, ordered as the integers are;
//   - equal numbers from records scaled by powers of two;
//   - numbers one unit of 2^-60 apart, and roots and scalars in the subnormal
//     range, where flush-to-zero and denormals-are-zero read values as zero.
// Prints the count of checks and of wrong answers; exits 1 on a wrong answer.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <ZELExpCascade.h>
#include <ZELExpFloatEnvironment.h>

namespace {

using ZELExpCascade::Quadratic;

// The lower root r1 or the upper root r2 of 2^j*(x - r1)*(x - r2), with the
// roots m1*2^e and m2*2^e, m1 < m2 integers below 2^20: every coefficient is
// exact (ldexp is exact here, and no arithmetic rounds).
struct Number {
    Quadratic q;
    std::int64_t m;  // the number is m * 2^e
};

// m * 2^e from its bit pattern, never through arithmetic: under
// flush-to-zero a halving into the subnormal range would give 0. Exact for
// |m| < 2^53 where the result's last bit is at or above 2^-1074.
double Scaled(std::int64_t m, int e) {
    if (m == 0) return 0.0;
    const bool negative = m < 0;
    std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(m) : static_cast<std::uint64_t>(m);
    while (u < (std::uint64_t{1} << 52)) {
        u <<= 1;
        --e;
    }
    const int biased = e + 52 + 1023;  // u * 2^e = (u / 2^52) * 2^(e + 52)
    std::uint64_t bits = biased >= 1 ? (static_cast<std::uint64_t>(biased) << 52) | (u - (std::uint64_t{1} << 52))
                                     : u >> (1 - biased);
    if (negative) bits |= std::uint64_t{1} << 63;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

Number Root(std::int64_t m1, std::int64_t m2, int e, int j, bool lower) {
    const double a = Scaled(1, j);
    const double b = Scaled((m1 + m2), e + j - 1);
    const double c = Scaled(m1 * m2, 2 * e + j);
    return Number{Quadratic{a, b, c, lower}, lower ? m1 : m2};
}

int checks = 0, wrong = 0;

void Expect(int got, int want, const char* what, int i) {
    ++checks;
    if (got != want) {
        ++wrong;
        if (wrong <= 10) std::printf("wrong: %s #%d: %d, want %d\n", what, i, got, want);
    }
}

int SignOf(std::int64_t x) { return (x > 0) - (x < 0); }

}  // namespace

int main() {
    std::printf("caller's environment is the default: %s\n", ZELExpFloatEnvironment::IsDefault() ? "yes" : "no");
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state](std::int64_t n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::int64_t>(state % static_cast<std::uint64_t>(n));
    };
    // Exponents: ordinary (-20), tiny (-60 with roots one unit apart), and
    // subnormal ranges once c is formed (-530: c near 2^-1060 times m1*m2).
    const int exponents[] = {-20, -60, -530};
    std::vector<Number> numbers;
    for (int i = 0; i < 3000; ++i) {
        const int e = exponents[i % 3];
        const std::int64_t m1 = next(1 << 20) - (1 << 19);
        const std::int64_t m2 = m1 + 1 + next(i % 2 ? 2 : 1 << 10);
        const int j = static_cast<int>(next(7)) - 3;
        numbers.push_back(Root(m1, m2, e, j, next(2) == 0));
        // The same number from a record scaled by 4 (an exact tie).
        numbers.push_back(Root(m1, m2, e, j + 2, numbers.back().q.lowerRoot));
    }
    // Pairs of numbers at one exponent: the integers order them.
    std::vector<Quadratic> left, right;
    std::vector<int> want;
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        for (std::size_t k = i + 1; k < numbers.size() && k < i + 7; k += 3) {
            if ((i / 2) % 3 != (k / 2) % 3) continue;
            left.push_back(numbers[i].q);
            right.push_back(numbers[k].q);
            want.push_back(SignOf(numbers[i].m - numbers[k].m));
        }
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        Expect(ZELExpCascade::Compare(left[i], right[i]).sign, want[i], "Compare", static_cast<int>(i));
        Expect(ZELExpCascade::Compare(left[i], right[i], ZELExpCascade::InstructionSet::Generic).sign, want[i],
               "Compare (generic)", static_cast<int>(i));
    }
    std::vector<std::int8_t> signs(left.size());
    ZELExpCascade::CompareBatch(left.data(), right.data(), left.size(), signs.data());
    for (std::size_t i = 0; i < left.size(); ++i) Expect(signs[i], want[i], "CompareBatch", static_cast<int>(i));

    // A number against a subnormal scalar: the lower root of 7x^2 - 16x is 0.
    const Quadratic zero{7.0, 8.0, 0.0, true};
    const double tiny = Scaled(2, -1074);
    Expect(ZELExpCascade::Compare(zero, tiny).sign, -1, "0 against 2^-1073", 0);
    Expect(ZELExpCascade::Compare(zero, -tiny).sign, 1, "0 against -2^-1073", 0);

    // Sort keys: a subnormal coefficient that reads as zero under
    // denormals-are-zero would make these two records one number.
    const Quadratic p{0x1.247c1c25dfep+6, 0x1.d2bc08c311fp-6, 0.0, true};
    const Quadratic q{0x1.247c1c25dfep+8, 0x1.d2bc08c311fp-4, Scaled(-1, -1074), true};
    Expect(ZELExpCascade::Compare(ZELExpCascade::MakeSortKey(p), ZELExpCascade::MakeSortKey(q)).sign, 1,
           "sort keys with a subnormal coefficient", 0);

    // Sorting the numbers of one exponent: the integers' order, ties adjacent.
    for (int e = 0; e < 3; ++e) {
        std::vector<ZELExpCascade::SortKey> keys;
        std::vector<const Number*> of;
        for (const Number& n : numbers) {
            if ((&n - numbers.data()) / 2 % 3 != e) continue;
            keys.push_back(ZELExpCascade::MakeSortKey(n.q));
        }
        ZELExpCascade::SortKeys(keys.begin(), keys.end());
        auto integerOf = [&numbers](const Quadratic* r) {
            return reinterpret_cast<const Number*>(r)->m;  // q is the first member of Number
        };
        for (std::size_t i = 0; i + 1 < keys.size(); ++i)
            Expect(integerOf(keys[i].record) <= integerOf(keys[i + 1].record), true, "SortKeys", static_cast<int>(i));
    }
    // The nearest double of a dyadic root is the root itself.
    for (std::size_t i = 0; i < numbers.size(); i += 2) {
        const double x = ZELExpCascade::ToNearestDouble(numbers[i].q);
        const double r = Scaled(numbers[i].m, exponents[(i / 2) % 3]);
        Expect(std::memcmp(&x, &r, sizeof x) == 0, true, "ToNearestDouble", static_cast<int>(i));
    }
    std::printf("%d checks, %d wrong\n", checks, wrong);
    return wrong == 0 ? 0 : 1;
}
