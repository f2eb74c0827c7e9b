// The exact kind: ZELExpBigIntegerTS and ZELExpFloatRingExtensionTS.
//
// Oracles, all independent of the code under test:
//  - GMP rationals (mpq) built from the two public fields, mantissa * 2^exponent,
//    for construction and for +, -, *;
//  - the FPU in round-to-nearest for NearestDouble: a + b, a * b and fma(a, b, c)
//    of doubles are correctly rounded, so the double nearest to the exact sum,
//    product or fused product must be exactly what the hardware returns;
//  - a rational check of "nearest, ties to even" against both neighbouring
//    doubles, for values far outside what two or three doubles can make.

#include <gmp.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "GmpFaultInjection.h"
#include "ZELExpBigIntegerTS.h"
#include "ZELExpFloatRingExtensionTS.h"

namespace {

using Exact = ZELExpFloatRingExtensionTS;
using zelexp_test::CountAllocationsUnderFaults;
using zelexp_test::GmpFaultInjection;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kMaxExp = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinExp = std::numeric_limits<std::int32_t>::min();

// ---------------------------------------------------------------------------
// Oracle helpers

struct Rational {
    mpq_t q;
    Rational() { mpq_init(q); }
    ~Rational() { mpq_clear(q); }
    Rational(const Rational&) = delete;
    Rational& operator=(const Rational&) = delete;
};

struct Integer {
    mpz_t z;
    Integer() { mpz_init(z); }
    ~Integer() { mpz_clear(z); }
    Integer(const Integer&) = delete;
    Integer& operator=(const Integer&) = delete;
};

void MulPow2(mpq_ptr q, std::int64_t e) {
    if (e >= 0) {
        mpq_mul_2exp(q, q, static_cast<mp_bitcnt_t>(e));
    } else {
        mpq_div_2exp(q, q, static_cast<mp_bitcnt_t>(-e));
    }
}

// mantissa * 2^(exponent - offset), from the public fields. The offset keeps
// the rationals small for values near the ends of the exponent range.
void ToRational(const Exact& x, mpq_ptr out, std::int64_t offset = 0) {
    mpq_set_z(out, x.mantissa.Get());
    MulPow2(out, static_cast<std::int64_t>(x.exponent) - offset);
}

std::string ToString(mpz_srcptr z) {
    std::vector<char> buffer(mpz_sizeinbase(z, 16) + 2);
    mpz_get_str(buffer.data(), 16, z);
    return std::string(buffer.data());
}

std::string Describe(const Exact& x) {
    if (mpz_sizeinbase(x.mantissa.Get(), 2) > 256) {
        return "<" + std::to_string(mpz_sizeinbase(x.mantissa.Get(), 2)) + "-bit mantissa> * 2^" +
               std::to_string(x.exponent);
    }
    return "0x" + ToString(x.mantissa.Get()) + " * 2^" + std::to_string(x.exponent);
}

std::uint64_t BitsOf(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

std::string Hex(double d) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", d);
    return buffer;
}

::testing::AssertionResult SameDouble(double actual, double expected) {
    if (BitsOf(actual) == BitsOf(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Hex(actual) << " instead of " << Hex(expected);
}

::testing::AssertionResult IsNormalised(const Exact& x) {
    mpz_srcptr m = x.mantissa.Get();
    if (mpz_sgn(m) == 0 ? x.exponent == 0 : mpz_odd_p(m) != 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not normalised: " << Describe(x);
}

::testing::AssertionResult EqualsRational(const Exact& x, mpq_srcptr expected, std::int64_t offset) {
    Rational value;
    ToRational(x, value.q, offset);
    if (mpq_equal(value.q, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Describe(x) << " differs from the rational result";
}

// The value, its normal form and its sign, against the rational result
// (which is the value divided by 2^offset).
::testing::AssertionResult IsExactly(const Exact& x, mpq_srcptr expected, std::int64_t offset = 0) {
    if (auto r = IsNormalised(x); !r) return r;
    if (auto r = EqualsRational(x, expected, offset); !r) return r;
    if (static_cast<int>(x.Sign()) != mpq_sgn(expected)) {
        return ::testing::AssertionFailure() << "Sign() " << x.Sign() << " for " << Describe(x);
    }
    return ::testing::AssertionSuccess();
}

// d is the double nearest to `exact`, ties to even, overflowing to +-inf from
// 2^1024 - 2^970 (the midpoint between DBL_MAX and 2^1024) up; the sign of a
// zero follows the exact value, and an exact zero gives +0.
::testing::AssertionResult IsNearestDouble(mpq_srcptr exact, double d) {
    const int sign = mpq_sgn(exact);
    if (std::isnan(d)) return ::testing::AssertionFailure() << "NaN";
    Rational limit;  // 2^1024
    mpq_set_ui(limit.q, 1, 1);
    MulPow2(limit.q, 1024);
    if (std::isinf(d)) {
        Rational threshold, half, magnitude;
        mpq_set_d(threshold.q, DBL_MAX);
        mpq_set_d(half.q, 0x1p970);
        mpq_add(threshold.q, threshold.q, half.q);
        mpq_abs(magnitude.q, exact);
        if ((d > 0) != (sign > 0) || mpq_cmp(magnitude.q, threshold.q) < 0) {
            return ::testing::AssertionFailure() << Hex(d) << " for a value below the overflow threshold";
        }
        return ::testing::AssertionSuccess();
    }
    if (d == 0 && std::signbit(d) != (sign < 0)) {
        return ::testing::AssertionFailure() << Hex(d) << ": zero with the wrong sign";
    }
    Rational value, error;
    mpq_set_d(value.q, d);
    mpq_sub(error.q, exact, value.q);
    mpq_abs(error.q, error.q);
    for (const double direction : {-kInf, kInf}) {
        const double neighbour = std::nextafter(d, direction);
        Rational n, neighbourError;
        if (std::isinf(neighbour)) {
            mpq_set(n.q, limit.q);
            if (neighbour < 0) mpq_neg(n.q, n.q);
        } else {
            mpq_set_d(n.q, neighbour);
        }
        mpq_sub(neighbourError.q, exact, n.q);
        mpq_abs(neighbourError.q, neighbourError.q);
        const int c = mpq_cmp(error.q, neighbourError.q);
        if (c > 0) return ::testing::AssertionFailure() << Hex(d) << ": " << Hex(neighbour) << " is nearer";
        if (c == 0 && (BitsOf(d) & 1) != 0) {
            return ::testing::AssertionFailure() << Hex(d) << ": a tie with " << Hex(neighbour)
                                                 << " must go to the even one";
        }
    }
    return ::testing::AssertionSuccess();
}

// A number given by its fields; the mantissa must be odd (or zero with
// exponent 0), as in every value the library makes.
Exact Make(const char* mantissa, std::int32_t exponent, int base = 16) {
    Exact x;
    if (mpz_set_str(x.mantissa.Get(), mantissa, base) != 0) throw std::invalid_argument(mantissa);
    x.exponent = exponent;
    return x;
}

// The value sum of sign * 2^power over the terms, built with mpz only and
// brought to normal form by hand.
Exact FromPowers(std::initializer_list<std::pair<int, std::int64_t>> terms) {
    std::int64_t low = std::numeric_limits<std::int64_t>::max();
    for (const auto& t : terms) low = std::min(low, t.second);
    Exact x;
    mpz_ptr m = x.mantissa.Get();
    Integer power;
    for (const auto& t : terms) {
        mpz_set_ui(power.z, 1);
        mpz_mul_2exp(power.z, power.z, static_cast<mp_bitcnt_t>(t.second - low));
        if (t.first > 0) {
            mpz_add(m, m, power.z);
        } else {
            mpz_sub(m, m, power.z);
        }
    }
    if (mpz_sgn(m) == 0) return Exact();
    const mp_bitcnt_t zeros = mpz_scan1(m, 0);
    mpz_tdiv_q_2exp(m, m, zeros);
    x.exponent = static_cast<std::int32_t>(low + static_cast<std::int64_t>(zeros));
    return x;
}

// ---------------------------------------------------------------------------
// Random values

class Sampler {
public:
    explicit Sampler(std::uint64_t seed) : engine_(seed) {
        gmp_randinit_mt(state_);
        gmp_randseed_ui(state_, static_cast<unsigned long>(seed));
    }
    ~Sampler() { gmp_randclear(state_); }
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    std::uint64_t Bits() { return engine_(); }
    bool Coin() { return (engine_() & 1) != 0; }
    std::int64_t Uniform(std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine_);
    }

    // A random bit pattern: every binade equally likely, NaN and inf excluded.
    double AnyFinite() {
        for (;;) {
            double d;
            const std::uint64_t u = engine_();
            std::memcpy(&d, &u, sizeof d);
            if (std::isfinite(d)) return d;
        }
    }
    double Subnormal() {
        const std::uint64_t u = (engine_() & 0x800FFFFFFFFFFFFFull) | 1;
        double d;
        std::memcpy(&d, &u, sizeof d);
        return d;
    }
    // A random double in [2^e, 2^(e+1)) (or the subnormals below 2^-1022), random sign.
    double InBinade(int e) {
        const double fraction = 1.0 + std::ldexp(static_cast<double>(engine_() >> 12), -52);
        const double d = std::ldexp(fraction, e);
        return Coin() ? -d : d;
    }
    // An odd integer of exactly `bits` bits, 1 <= bits <= 63.
    std::int64_t OddOfBits(int bits) {
        const std::uint64_t top = std::uint64_t{1} << (bits - 1);
        return static_cast<std::int64_t>((engine_() & (top - 1)) | top | 1);
    }
    // Random normalised value: odd mantissa of 1..maxBits bits (uniform bits or
    // long runs of ones and zeros), random sign, exponent in [lo, hi].
    Exact Wide(unsigned maxBits, std::int64_t lo, std::int64_t hi) {
        Exact x;
        mpz_ptr m = x.mantissa.Get();
        const auto bits = static_cast<mp_bitcnt_t>(Uniform(1, maxBits));
        if (Coin()) {
            mpz_urandomb(m, state_, bits);
        } else {
            mpz_rrandomb(m, state_, bits);
        }
        mpz_setbit(m, 0);
        if (Coin()) mpz_neg(m, m);
        x.exponent = static_cast<std::int32_t>(Uniform(lo, hi));
        return x;
    }
    // An odd mantissa of exactly `limbs` limbs.
    Exact OfLimbs(mp_size_t limbs, std::int32_t exponent) {
        Exact x;
        mpz_ptr m = x.mantissa.Get();
        const auto bits = static_cast<mp_bitcnt_t>(limbs) * GMP_NUMB_BITS;
        mpz_urandomb(m, state_, bits);
        mpz_setbit(m, bits - 1);
        mpz_setbit(m, 0);
        if (Coin()) mpz_neg(m, m);
        x.exponent = exponent;
        return x;
    }

private:
    std::mt19937_64 engine_;
    gmp_randstate_t state_;
};

enum class Op { kAdd, kSub, kMul };

Exact Apply(Op op, const Exact& x, const Exact& y) {
    switch (op) {
        case Op::kAdd: return x + y;
        case Op::kSub: return x - y;
        case Op::kMul: return x * y;
    }
    return Exact();
}

void ApplyRational(Op op, mpq_ptr out, mpq_srcptr x, mpq_srcptr y) {
    switch (op) {
        case Op::kAdd: mpq_add(out, x, y); break;
        case Op::kSub: mpq_sub(out, x, y); break;
        case Op::kMul: mpq_mul(out, x, y); break;
    }
}

const char* Name(Op op) { return op == Op::kAdd ? "+" : (op == Op::kSub ? "-" : "*"); }

// Checked on scaled values: x*2^-k op y*2^-k = (x op y)*2^-k for + and -,
// with k the smaller exponent, and x*2^-i * y*2^-j = (x*y)*2^-(i+j).
::testing::AssertionResult OperationIsExact(Op op, const Exact& x, const Exact& y) {
    Rational qx, qy, expected;
    const std::int64_t ox = op == Op::kMul ? x.exponent : std::min(x.exponent, y.exponent);
    const std::int64_t oy = op == Op::kMul ? y.exponent : ox;
    const std::int64_t offset = op == Op::kMul ? ox + oy : ox;
    ToRational(x, qx.q, ox);
    ToRational(y, qy.q, oy);
    ApplyRational(op, expected.q, qx.q, qy.q);
    const Exact r = Apply(op, x, y);
    if (auto result = IsExactly(r, expected.q, offset); !result) {
        return result << " for " << Describe(x) << " " << Name(op) << " " << Describe(y);
    }
    return ::testing::AssertionSuccess();
}

template <class Exception>
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "<no exception>";
}

// ---------------------------------------------------------------------------
// Construction from doubles

TEST(ExactFromDouble, TableOfFieldValues) {
    struct Case {
        double value;
        std::int64_t mantissa;
        std::int32_t exponent;
    };
    const Case cases[] = {
        {0.0, 0, 0},
        {-0.0, 0, 0},
        {1.0, 1, 0},
        {-1.0, -1, 0},
        {0.75, 3, -2},
        {-6.0, -3, 1},
        {0.1, 0xCCCCCCCCCCCCD, -55},
        {0x1p1023, 1, 1023},
        {DBL_MAX, (std::int64_t{1} << 53) - 1, 971},
        {-DBL_MAX, -((std::int64_t{1} << 53) - 1), 971},
        {DBL_MIN, 1, -1022},
        {0x1p-1074, 1, -1074},
        {-0x1p-1074, -1, -1074},
        {0x3p-1074, 3, -1074},
        {0x0.fffffffffffffp-1022, (std::int64_t{1} << 52) - 1, -1074},
        {0x1.0000000000001p0, (std::int64_t{1} << 52) + 1, -52},
        {9007199254740991.0, (std::int64_t{1} << 53) - 1, 0},
    };
    for (const Case& c : cases) {
        const Exact x(c.value);
        EXPECT_EQ(mpz_cmp_d(x.mantissa.Get(), static_cast<double>(c.mantissa)), 0) << Hex(c.value);
        EXPECT_EQ(x.exponent, c.exponent) << Hex(c.value);
    }
}

TEST(ExactFromDouble, RandomDoublesConvertExactly) {
    Sampler s(1);
    Rational expected;
    for (int i = 0; i < 200000; ++i) {
        const double d = i % 4 == 3 ? s.Subnormal() : s.AnyFinite();
        const Exact x(d);
        mpq_set_d(expected.q, d);
        ASSERT_TRUE(IsExactly(x, expected.q)) << Hex(d);
        ASSERT_TRUE(SameDouble(x.NearestDouble(), d == 0 ? 0.0 : d));
    }
}

TEST(ExactFromDouble, NonFiniteThrowsDomainError) {
    struct Case {
        double value;
        const char* message;
    };
    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "cannot build an exact number from NaN"},
        {-std::numeric_limits<double>::quiet_NaN(), "cannot build an exact number from NaN"},
        {std::numeric_limits<double>::signaling_NaN(), "cannot build an exact number from NaN"},
        {kInf, "cannot build an exact number from an infinity"},
        {-kInf, "cannot build an exact number from an infinity"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf<std::domain_error>([&] { Exact x(c.value); }), c.message) << Hex(c.value);
    }
}

// ---------------------------------------------------------------------------
// The big integer

TEST(BigInteger, ConvertToDoubleTruncatesToLeading53Bits) {
    Sampler s(2);
    std::vector<Exact> values;  // mantissas only
    // Powers of two and their neighbours, where truncation and rounding differ.
    for (const int k : {1, 2, 52, 53, 54, 60, 64, 65, 128, 1000}) {
        for (const int delta : {-1, 0, 1}) {
            Exact v;
            mpz_ptr m = v.mantissa.Get();
            mpz_set_ui(m, 1);
            mpz_mul_2exp(m, m, static_cast<mp_bitcnt_t>(k));
            if (delta < 0) mpz_sub_ui(m, m, 1);
            if (delta > 0) mpz_add_ui(m, m, 1);
            values.push_back(v);
            mpz_neg(m, m);
            values.push_back(v);
        }
    }
    for (int i = 0; i < 20000; ++i) values.push_back(s.Wide(i % 10 == 0 ? 3000 : 200, 0, 0));

    Integer magnitude, truncated, fromDouble;
    for (const Exact& v : values) {
        const ZELExpBigIntegerTS& z = v.mantissa;
        double m = -7;
        int e = -7;
        z.ConvertToDouble(m, e);
        const auto bits = static_cast<int>(mpz_sizeinbase(z.Get(), 2));
        ASSERT_EQ(e, bits) << ToString(z.Get());
        ASSERT_GE(std::fabs(m), 0.5);
        ASSERT_LT(std::fabs(m), 1.0);
        ASSERT_EQ(m < 0, mpz_sgn(z.Get()) < 0);
        // m * 2^53 is the integer's magnitude truncated to 53 bits, signed.
        mpz_abs(magnitude.z, z.Get());
        if (bits > 53) {
            mpz_tdiv_q_2exp(truncated.z, magnitude.z, static_cast<mp_bitcnt_t>(bits - 53));
        } else {
            mpz_mul_2exp(truncated.z, magnitude.z, static_cast<mp_bitcnt_t>(53 - bits));
        }
        if (m < 0) mpz_neg(truncated.z, truncated.z);
        mpz_set_d(fromDouble.z, std::ldexp(m, 53));
        ASSERT_EQ(mpz_cmp(fromDouble.z, truncated.z), 0) << ToString(z.Get());
    }

    const ZELExpBigIntegerTS zero;
    double m = -7;
    int e = -7;
    zero.ConvertToDouble(m, e);
    EXPECT_TRUE(SameDouble(m, 0.0));
    EXPECT_EQ(e, 0);
}

TEST(BigInteger, SignCopyAndMove) {
    ZELExpBigIntegerTS a;
    EXPECT_EQ(a.Sign(), ZELExpSignZero);
    mpz_set_str(a.Get(), "-123456789abcdef0123456789abcdef", 16);
    EXPECT_EQ(a.Sign(), ZELExpSignNegative);

    ZELExpBigIntegerTS b(a);
    EXPECT_EQ(mpz_cmp(b.Get(), a.Get()), 0);
    mpz_neg(b.Get(), b.Get());  // independent storage
    EXPECT_EQ(b.Sign(), ZELExpSignPositive);
    EXPECT_EQ(a.Sign(), ZELExpSignNegative);

    ZELExpBigIntegerTS c(std::move(b));
    EXPECT_EQ(c.Sign(), ZELExpSignPositive);
    EXPECT_EQ(b.Sign(), ZELExpSignZero);  // NOLINT: moved-from is zero
    mpz_set_ui(b.Get(), 5);               // and usable
    EXPECT_EQ(mpz_cmp_ui(b.Get(), 5), 0);

    c = a;  // copy into a value of the same size
    EXPECT_EQ(mpz_cmp(c.Get(), a.Get()), 0);
    b = a;  // copy into a smaller one
    EXPECT_EQ(mpz_cmp(b.Get(), a.Get()), 0);
    ZELExpBigIntegerTS& alias = c;
    c = alias;  // self-assignment keeps the value
    EXPECT_EQ(mpz_cmp(c.Get(), a.Get()), 0);
    b = std::move(c);
    EXPECT_EQ(mpz_cmp(b.Get(), a.Get()), 0);
    EXPECT_EQ(c.Sign(), ZELExpSignZero);  // NOLINT
    ZELExpBigIntegerTS& self = b;
    b = std::move(self);  // self-move keeps the value
    EXPECT_EQ(mpz_cmp(b.Get(), a.Get()), 0);
}

// ---------------------------------------------------------------------------
// +, -, * against rationals

TEST(ExactArithmetic, OperationsOnDoublesAreExact) {
    Sampler s(3);
    for (int i = 0; i < 100000; ++i) {
        const double a = i % 5 == 4 ? s.Subnormal() : s.AnyFinite();
        double b = i % 7 == 6 ? s.Subnormal() : s.AnyFinite();
        if (i % 3 == 0 && a != 0) b = s.InBinade(std::ilogb(a) - static_cast<int>(s.Uniform(0, 60)));
        const Exact x(a), y(b);
        for (const Op op : {Op::kAdd, Op::kSub, Op::kMul}) ASSERT_TRUE(OperationIsExact(op, x, y));
    }
}

TEST(ExactArithmetic, OperationsOnWideValuesAreExact) {
    Sampler s(4);
    for (int i = 0; i < 20000; ++i) {
        Exact x, y;
        switch (i % 5) {
            case 0:  // overlapping scales
                x = s.Wide(300, -200, 200);
                y = s.Wide(300, -200, 200);
                break;
            case 1:  // equal exponents: cancellation and normalisation
                x = s.Wide(200, -100, 100);
                y = s.Wide(200, 0, 0);
                y.exponent = x.exponent;
                break;
            case 2:  // far apart
                x = s.Wide(100, -30000, 30000);
                y = s.Wide(100, -30000, 30000);
                break;
            case 3:  // next to the ends of the exponent range, without overflow
                x = s.Wide(100, kMaxExp - 2000, kMaxExp - 1000);
                y = s.Wide(100, kMaxExp - 2000, kMaxExp - 1000);
                if (s.Coin()) {
                    x.exponent = static_cast<std::int32_t>(kMinExp + (kMaxExp - x.exponent));
                    y.exponent = static_cast<std::int32_t>(kMinExp + (kMaxExp - y.exponent));
                }
                break;
            default:  // mixed with a double
                x = s.Wide(400, -1200, 1200);
                y = Exact(s.AnyFinite());
                break;
        }
        if (s.Coin()) std::swap(x, y);
        for (const Op op : {Op::kAdd, Op::kSub}) ASSERT_TRUE(OperationIsExact(op, x, y));
        if (i % 5 != 3) {
            ASSERT_TRUE(OperationIsExact(Op::kMul, x, y));
        }
        // An operand with itself (aliasing).
        ASSERT_TRUE(OperationIsExact(static_cast<Op>(i % 5 == 3 ? i % 2 : i % 3), x, x));
    }
}

TEST(ExactArithmetic, CancellationNormalises) {
    struct Case {
        Exact x, y;
        Op op;
        Exact expected;
    };
    const Case cases[] = {
        {Make("10000000000000000000000000001", 0), Exact(1.0), Op::kSub, Make("1", 112)},
        {Make("-3", 7), Make("3", 7), Op::kAdd, Exact()},
        {Make("5", -9), Make("5", -9), Op::kSub, Exact()},
        {Make("3", 10), Make("1", 10), Op::kAdd, Make("1", 12)},
        {Make("ffffffffffffffffffffffffffffffff", -4), Make("1", -4), Op::kAdd, Make("1", 124)},
        {Make("1", -1074), Make("-1", -1074), Op::kSub, Make("1", -1073)},
        {Make(("1" + std::string(500, '0') + "1").c_str(), -10), Make("-1", -10), Op::kAdd, Make("1", 1994)},
        {Make(("-1" + std::string(300, 'f')).c_str(), 40), Make("-1", 40), Op::kAdd, Make("-1", 1241)},
    };
    for (const Case& c : cases) {
        const Exact r = Apply(c.op, c.x, c.y);
        EXPECT_EQ(mpz_cmp(r.mantissa.Get(), c.expected.mantissa.Get()), 0) << Describe(r);
        EXPECT_EQ(r.exponent, c.expected.exponent) << Describe(r);
    }
}

TEST(ExactArithmetic, RandomChainsMatchRationals) {
    Sampler s(5);
    Rational q, operand, next;
    for (int chain = 0; chain < 400; ++chain) {
        Exact acc = s.Wide(120, -1100, 1100);
        ToRational(acc, q.q);
        for (int step = 0; step < 25; ++step) {
            Exact y;
            switch (s.Uniform(0, 3)) {
                case 0: y = Exact(s.AnyFinite()); break;
                case 1: y = s.Wide(150, -1500, 1500); break;
                case 2: y = acc; break;
                default: y = Exact(static_cast<double>(s.Uniform(-8, 8))); break;
            }
            const auto op = static_cast<Op>(s.Uniform(0, 2));
            ToRational(y, operand.q);
            ApplyRational(op, next.q, q.q, operand.q);
            Exact r = Apply(op, acc, y);
            ASSERT_TRUE(IsExactly(r, next.q)) << "chain " << chain << " step " << step;
            acc = std::move(r);
            ASSERT_TRUE(IsNormalised(r));  // NOLINT: moved-from is zero
            ASSERT_EQ(r.Sign(), ZELExpSignZero);
            mpq_set(q.q, next.q);
            if (mpz_sizeinbase(acc.mantissa.Get(), 2) > 20000 || std::abs(static_cast<std::int64_t>(acc.exponent)) > 100000) break;
        }
    }
}

// Products whose operands are large enough to be multiplied block by block.
TEST(ExactArithmetic, LargeProductsAreExact) {
    Sampler s(6);
    const std::pair<mp_size_t, mp_size_t> shapes[] = {
        {1, 1},     {511, 512},  {512, 512},   {512, 513},  {513, 513},  {513, 2000},
        {1024, 1024}, {1024, 1025}, {1025, 4000}, {1500, 1500}, {3000, 3001}, {600, 20000},
    };
    for (const auto& shape : shapes) {
        const Exact x = s.OfLimbs(shape.first, -77);
        const Exact y = s.OfLimbs(shape.second, 1234);
        EXPECT_TRUE(OperationIsExact(Op::kMul, x, y)) << shape.first << " x " << shape.second;
        EXPECT_TRUE(OperationIsExact(Op::kMul, y, x)) << shape.second << " x " << shape.first;
        EXPECT_TRUE(OperationIsExact(Op::kMul, y, y)) << shape.second << " squared";
    }
}

// ---------------------------------------------------------------------------
// NearestDouble

// The exact sum, difference or product of two doubles rounds to what the FPU
// computes, and so does the exact a*b + c to fma(a, b, c).
::testing::AssertionResult RoundsLikeFpu(const Exact& exact, double fpu) {
    const double expected = exact.Sign() == ZELExpSignZero ? 0.0 : fpu;
    return SameDouble(exact.NearestDouble(), expected) << " for " << Describe(exact);
}

TEST(ExactNearestDouble, SumsAndDifferencesRoundLikeTheFpu) {
    Sampler s(7);
    for (int i = 0; i < 300000; ++i) {
        double a, b;
        if (i % 2 == 0) {
            a = s.AnyFinite();
            b = s.AnyFinite();
        } else {
            // b near or below a's last bit: ties and sticky bits.
            a = s.InBinade(static_cast<int>(s.Uniform(-1022, 1023)));
            const int shift = static_cast<int>(s.Uniform(40, 70));
            b = std::ldexp(static_cast<double>(s.OddOfBits(static_cast<int>(s.Uniform(1, 12)))),
                           std::max(std::ilogb(a) - shift, -1074));
            if (s.Coin()) b = -b;
        }
        const Exact x(a), y(b);
        ASSERT_TRUE(RoundsLikeFpu(x + y, a + b)) << Hex(a) << " + " << Hex(b);
        ASSERT_TRUE(RoundsLikeFpu(x - y, a - b)) << Hex(a) << " - " << Hex(b);
    }
}

TEST(ExactNearestDouble, ProductsRoundLikeTheFpuIncludingUnderflowAndOverflow) {
    Sampler s(8);
    for (int i = 0; i < 300000; ++i) {
        double a, b;
        switch (i % 3) {
            case 0:
                a = s.AnyFinite();
                b = s.AnyFinite();
                break;
            case 1: {
                // 27-bit odd integers: a 54-bit product is an exact tie; the
                // scale puts the result anywhere from below the subnormals to
                // beyond DBL_MAX.
                const int target = static_cast<int>(s.Uniform(-1130, 1030));
                const int ea = target / 2 + static_cast<int>(s.Uniform(-100, 100));
                a = std::ldexp(static_cast<double>(s.OddOfBits(27)), ea);
                b = std::ldexp(static_cast<double>(s.OddOfBits(27)), target - ea - 54);
                break;
            }
            default: {
                // Small odd integers at the bottom of the subnormal range.
                const int target = static_cast<int>(s.Uniform(-1090, -1060));
                a = std::ldexp(static_cast<double>(s.OddOfBits(static_cast<int>(s.Uniform(1, 10)))), -540);
                b = std::ldexp(static_cast<double>(s.OddOfBits(static_cast<int>(s.Uniform(1, 10)))),
                               target + 540);
                break;
            }
        }
        if (s.Coin()) a = -a;
        ASSERT_TRUE(RoundsLikeFpu(Exact(a) * Exact(b), a * b)) << Hex(a) << " * " << Hex(b);
    }
}

// The reference fused multiply-add. MinGW-w64's fma() is a software routine
// that is not correctly rounded (for example fma(-0x1.70379af2721ecp-3,
// 0x1.4370ee790d5b5p-8, 0x1.d13897d552e9p-11) comes out 1024 units off in
// the last place), so there the CPU's instruction is the reference.
#if defined(__MINGW32__)
__attribute__((target("fma"))) double ReferenceFma(double a, double b, double c) { return __builtin_fma(a, b, c); }
bool HaveReferenceFma() { return __builtin_cpu_supports("fma"); }
#else
double ReferenceFma(double a, double b, double c) { return std::fma(a, b, c); }
bool HaveReferenceFma() { return true; }
#endif

TEST(ExactNearestDouble, FusedProductsRoundLikeFma) {
    if (!HaveReferenceFma()) GTEST_SKIP() << "no correctly rounded fma to compare with on this machine";
    Sampler s(9);
    for (int i = 0; i < 200000; ++i) {
        double a, b, c;
        switch (i % 4) {
            case 0:
                a = s.AnyFinite();
                b = s.AnyFinite();
                c = s.AnyFinite();
                break;
            case 1:
                // c cancels the rounded product: the result is its rounding error.
                a = s.InBinade(static_cast<int>(s.Uniform(-600, 600)));
                b = s.InBinade(static_cast<int>(s.Uniform(-400, 400)));
                c = -(a * b);
                if (!std::isfinite(c)) c = 1.0;
                break;
            case 2:
                // Partial cancellation anywhere in the range, subnormal results included.
                a = s.InBinade(static_cast<int>(s.Uniform(-700, 500)));
                b = s.InBinade(static_cast<int>(s.Uniform(-700, 500)));
                c = -(a * b) * (1 + std::ldexp(static_cast<double>(s.Uniform(-1000, 1000)), -45));
                if (!std::isfinite(c)) c = 0.5;
                break;
            default: {
                // Products in and near the subnormal range plus a small term.
                a = s.InBinade(static_cast<int>(s.Uniform(-600, -500)));
                b = s.InBinade(static_cast<int>(s.Uniform(-580, -460)));
                c = std::ldexp(static_cast<double>(s.OddOfBits(static_cast<int>(s.Uniform(1, 20)))), -1074);
                if (s.Coin()) c = -c;
                break;
            }
        }
        const Exact r = Exact(a) * Exact(b) + Exact(c);
        ASSERT_TRUE(RoundsLikeFpu(r, ReferenceFma(a, b, c))) << "fma(" << Hex(a) << ", " << Hex(b) << ", " << Hex(c) << ")";
    }
}

TEST(ExactNearestDouble, BoundaryTable) {
    struct Case {
        const char* name;
        Exact value;
        double expected;
    };
    const Case cases[] = {
        {"DBL_MAX", FromPowers({{1, 1024}, {-1, 971}}), DBL_MAX},
        {"DBL_MAX + ulp/4", FromPowers({{1, 1024}, {-1, 971}, {1, 969}}), DBL_MAX},
        {"DBL_MAX + ulp/2, a tie with an odd DBL_MAX", FromPowers({{1, 1024}, {-1, 970}}), kInf},
        {"just below that tie", FromPowers({{1, 1024}, {-1, 970}, {-1, -500}}), DBL_MAX},
        {"-(DBL_MAX + ulp/2)", FromPowers({{-1, 1024}, {1, 970}}), -kInf},
        {"2^1024", FromPowers({{1, 1024}}), kInf},
        {"2^(2^31 - 1)", Make("1", kMaxExp), kInf},
        {"-3 * 2^(2^31 - 1)", Make("-3", kMaxExp), -kInf},
        {"min subnormal", FromPowers({{1, -1074}}), 0x1p-1074},
        {"half the min subnormal, a tie with 0", FromPowers({{1, -1075}}), 0.0},
        {"minus half the min subnormal", FromPowers({{-1, -1075}}), -0.0},
        {"just above half the min subnormal", FromPowers({{1, -1075}, {1, -1200}}), 0x1p-1074},
        {"just below half the min subnormal", FromPowers({{1, -1075}, {-1, -1200}}), 0.0},
        {"1.5 subnormal ulps", FromPowers({{1, -1074}, {1, -1075}}), 0x1p-1073},
        {"2.5 subnormal ulps", FromPowers({{1, -1073}, {1, -1075}}), 0x1p-1073},
        {"-3.5 subnormal ulps", FromPowers({{-1, -1073}, {-1, -1074}, {-1, -1075}}), -0x1p-1072},
        {"1.25 subnormal ulps", FromPowers({{1, -1074}, {1, -1076}}), 0x1p-1074},
        {"largest subnormal + ulp/2", FromPowers({{1, -1022}, {-1, -1075}}), DBL_MIN},
        {"largest subnormal + ulp/4", FromPowers({{1, -1022}, {-1, -1074}, {1, -1076}}), 0x0.fffffffffffffp-1022},
        {"DBL_MIN - ulp/4", FromPowers({{1, -1022}, {-1, -1076}}), DBL_MIN},
        {"min subnormal plus a far bit", FromPowers({{1, -1074}, {1, -3074}}), 0x1p-1074},
        {"2^-3000", FromPowers({{1, -3000}}), 0.0},
        {"-2^-3000", FromPowers({{-1, -3000}}), -0.0},
        {"-2^(-2^31)", Make("-1", kMinExp), -0.0},
        {"1 + 2^-53, a tie with an even 1", FromPowers({{1, 0}, {1, -53}}), 1.0},
        {"1 + 3 * 2^-53, a tie with an odd neighbour", FromPowers({{1, 0}, {1, -52}, {1, -53}}), 1 + 0x1p-51},
        {"1 + 2^-53 + 2^-200", FromPowers({{1, 0}, {1, -53}, {1, -200}}), 1 + 0x1p-52},
        {"1 - 2^-54, a tie across the binade", FromPowers({{1, 0}, {-1, -54}}), 1.0},
        {"1 - 3 * 2^-54", FromPowers({{1, 0}, {-1, -53}, {-1, -54}}), 1 - 0x1p-52},
        {"1 - 2^-2000", FromPowers({{1, 0}, {-1, -2000}}), 1.0},
        {"-(2^53 + 1)", FromPowers({{-1, 53}, {-1, 0}}), -0x1p53},
        {"zero", Exact(), 0.0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(IsNormalised(c.value)) << c.name;
        EXPECT_TRUE(SameDouble(c.value.NearestDouble(), c.expected)) << c.name;
        if (std::abs(static_cast<std::int64_t>(c.value.exponent)) < 100000) {  // the extremes would need 2^31-bit rationals
            Rational q;
            ToRational(c.value, q.q);
            EXPECT_TRUE(IsNearestDouble(q.q, c.expected)) << c.name << " (the table itself)";
        }
    }
}

TEST(ExactNearestDouble, RandomWideValuesRoundToNearestEven) {
    Sampler s(10);
    Rational q;
    for (int i = 0; i < 100000; ++i) {
        Exact x;
        if (i % 4 == 0) {
            // Patterns with long runs: many ties and near-ties.
            x = s.Wide(i % 40 == 0 ? 2500 : 130, 0, 0);
        } else {
            x = s.Wide(80, 0, 0);
        }
        // Put the leading bit anywhere from far below the subnormals to beyond DBL_MAX.
        const auto bits = static_cast<std::int64_t>(mpz_sizeinbase(x.mantissa.Get(), 2));
        const std::int64_t lead = i % 50 == 0 ? s.Uniform(-100000, 100000) : s.Uniform(-1140, 1030);
        x.exponent = static_cast<std::int32_t>(lead - bits + 1);
        ToRational(x, q.q);
        ASSERT_TRUE(IsNearestDouble(q.q, x.NearestDouble())) << Describe(x);
    }
}

// ---------------------------------------------------------------------------
// Exponent overflow

TEST(ExactOverflow, RepeatedSquaringLeavesTheExponentRange) {
    for (const double start : {0x1p1000, 0x1p-1000, -0x1p1000}) {
        Exact x(start);
        int squarings = 0;
        std::string message;
        try {
            for (; squarings < 64; ++squarings) x = x * x;
        } catch (const std::overflow_error& e) {
            message = e.what();
        }
        // 1000 * 2^21 < 2^31 <= 1000 * 2^22
        EXPECT_EQ(squarings, 21) << Hex(start);
        EXPECT_EQ(x.exponent, (start > 0.5 || start < 0 ? 1 : -1) * 1000 * (1 << 21)) << Hex(start);
        EXPECT_EQ(mpz_cmp_ui(x.mantissa.Get(), 1), 0);
        EXPECT_NE(message.find("exponent"), std::string::npos) << message;
        EXPECT_NE(message.find("product"), std::string::npos) << message;
    }
}

TEST(ExactOverflow, ExponentRangeEnds) {
    struct Case {
        const char* name;
        Exact x;
        Op op;
        Exact y;
        bool overflows;
        std::int32_t exponent;  // of the result when it does not overflow
    };
    const Case cases[] = {
        {"2^max + 2^max normalises past the top", Make("1", kMaxExp), Op::kAdd, Make("1", kMaxExp), true, 0},
        {"2^max - (-2^max)", Make("1", kMaxExp), Op::kSub, Make("-1", kMaxExp), true, 0},
        {"3 * 2^max - 2^max", Make("3", kMaxExp), Op::kSub, Make("1", kMaxExp), true, 0},
        {"3 * 2^(max-1) - 2^(max-1)", Make("3", kMaxExp - 1), Op::kSub, Make("1", kMaxExp - 1), false, kMaxExp},
        {"2^(max-1) + 2^(max-1)", Make("1", kMaxExp - 1), Op::kAdd, Make("1", kMaxExp - 1), false, kMaxExp},
        {"2^max * 2", Make("1", kMaxExp), Op::kMul, Exact(2.0), true, 0},
        {"2^max * 1", Make("1", kMaxExp), Op::kMul, Exact(1.0), false, kMaxExp},
        {"2^min * 0.5", Make("1", kMinExp), Op::kMul, Exact(0.5), true, 0},
        {"2^min * 2^max", Make("-3", kMinExp), Op::kMul, Make("5", kMaxExp), false, -1},
        {"2^min - 2^min", Make("1", kMinExp), Op::kSub, Make("1", kMinExp), false, 0},
        {"2^max * 0", Make("1", kMaxExp), Op::kMul, Exact(), false, 0},
        {"2^min + 2^(min+3)", Make("1", kMinExp), Op::kAdd, Make("1", kMinExp + 3), false, kMinExp},
    };
    for (const Case& c : cases) {
        if (c.overflows) {
            const std::string message = MessageOf<std::overflow_error>([&] { Apply(c.op, c.x, c.y); });
            EXPECT_NE(message.find("exponent"), std::string::npos) << c.name << ": " << message;
            EXPECT_NE(message.find("32-bit"), std::string::npos) << c.name << ": " << message;
        } else {
            EXPECT_TRUE(OperationIsExact(c.op, c.x, c.y)) << c.name;
            EXPECT_EQ(Apply(c.op, c.x, c.y).exponent, c.exponent) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------
// Value semantics

TEST(ExactValueSemantics, CopyMoveAndAssignment) {
    const Exact original = Make("-123456789abcdef123456789abcdef1", -300);
    Rational q;
    ToRational(original, q.q);

    Exact copy(original);
    EXPECT_TRUE(IsExactly(copy, q.q));
    mpz_neg(copy.mantissa.Get(), copy.mantissa.Get());  // the copy owns its storage
    EXPECT_TRUE(IsExactly(original, q.q));

    Exact moved(std::move(copy));
    EXPECT_EQ(moved.Sign(), ZELExpSignPositive);
    EXPECT_EQ(copy.Sign(), ZELExpSignZero);  // NOLINT: moved-from is zero...
    EXPECT_TRUE(IsNormalised(copy));
    copy = copy + Exact(0.5);  // ...and usable
    EXPECT_TRUE(SameDouble(copy.NearestDouble(), 0.5));

    Exact target(3.0);
    target = original;  // grows
    EXPECT_TRUE(IsExactly(target, q.q));
    target = Exact(0.25);  // move-assign
    EXPECT_TRUE(SameDouble(target.NearestDouble(), 0.25));
    target = original;
    Exact small(7.0);
    target = small;  // fits the storage it has
    EXPECT_TRUE(SameDouble(target.NearestDouble(), 7.0));
    Exact& alias = target;
    target = alias;  // self-assignment
    EXPECT_TRUE(SameDouble(target.NearestDouble(), 7.0));
    target = std::move(alias);  // self-move
    EXPECT_TRUE(SameDouble(target.NearestDouble(), 7.0));

    Exact source(original);
    target = std::move(source);
    EXPECT_TRUE(IsExactly(target, q.q));
    EXPECT_EQ(source.Sign(), ZELExpSignZero);  // NOLINT
    EXPECT_EQ(source.exponent, 0);
    source = Exact(-2.0) * target;
    EXPECT_EQ(source.Sign(), ZELExpSignPositive);

    const Exact zero;
    EXPECT_EQ(zero.Sign(), ZELExpSignZero);
    EXPECT_TRUE(SameDouble(zero.NearestDouble(), 0.0));
    EXPECT_TRUE(IsNormalised(Exact(zero)));
}

// ---------------------------------------------------------------------------
// Failing allocations

TEST(GmpFaultInjectionSupport, InstallsAndRestoresTheAllocationFunctions) {
    void* (*allocate)(std::size_t) = nullptr;
    void* (*reallocate)(void*, std::size_t, std::size_t) = nullptr;
    void (*release)(void*, std::size_t) = nullptr;
    mp_get_memory_functions(&allocate, &reallocate, &release);
    {
        GmpFaultInjection guard;
        void* (*inside)(std::size_t) = nullptr;
        mp_get_memory_functions(&inside, nullptr, nullptr);
        EXPECT_NE(inside, allocate);
        EXPECT_THROW(GmpFaultInjection second, std::logic_error);

        // Two allocations and one growing reallocation, all released.
        const std::size_t n = CountAllocationsUnderFaults(guard, [] {
            Integer a, b;
            mpz_set_ui(a.z, 1);
            mpz_set_ui(b.z, 2);
            mpz_mul_2exp(a.z, a.z, 10000);
        });
        EXPECT_EQ(n, 3u);
        EXPECT_EQ(guard.LiveBlocks(), 0u);
        EXPECT_EQ(guard.LiveBytes(), 0u);
        EXPECT_EQ(guard.SizeMismatches(), 0u);
    }
    void* (*after)(std::size_t) = nullptr;
    void* (*afterRe)(void*, std::size_t, std::size_t) = nullptr;
    void (*afterFree)(void*, std::size_t) = nullptr;
    mp_get_memory_functions(&after, &afterRe, &afterFree);
    EXPECT_EQ(after, allocate);
    EXPECT_EQ(afterRe, reallocate);
    EXPECT_EQ(afterFree, release);
}

TEST(GmpFaultInjectionSupport, ReportsLeaksAndSwallowedFailures) {
    GmpFaultInjection guard;
    mpz_t held;
    bool live = false;
    // Leaks the first integer when the second allocation fails.
    EXPECT_NONFATAL_FAILURE(CountAllocationsUnderFaults(guard,
                                                        [&] {
                                                            mpz_init_set_ui(held, 1);
                                                            live = true;
                                                            mpz_t t;
                                                            mpz_init_set_ui(t, 2);
                                                            mpz_clear(t);
                                                            mpz_clear(held);
                                                            live = false;
                                                        }),
                            "blocks live");
    ASSERT_TRUE(live);
    mpz_clear(held);
    EXPECT_EQ(guard.LiveBlocks(), 0u);

    EXPECT_NONFATAL_FAILURE(CountAllocationsUnderFaults(guard,
                                                        [] {
                                                            try {
                                                                mpz_t t;
                                                                mpz_init_set_ui(t, 1);
                                                                mpz_clear(t);
                                                            } catch (const std::bad_alloc&) {
                                                            }
                                                        }),
                            "swallowed");
}

// The limbs that a ZELExpBigIntegerTS holds in its own buffer, without
// allocating (ZELExpBigIntegerTS.h); the allocation counts below follow from it.
constexpr mp_size_t kBufferLimbs = 6;
static_assert(kBufferLimbs % 2 == 0, "half a buffer is a whole number of limbs");

// The allocations that an operation must make: none when the room it reserves
// fits the buffer, one otherwise, two for a product of two operands above 512
// limbs. The room, as the exact library documents it: nx + ny limbs for a
// product, max(nx, ny) + 1 for a sum or difference at equal exponents, and
// max(nh + d / L + 1, nl) + 1 for exponents d apart (nh, nl the limbs of the
// operands with the higher and the lower exponent, L the bits of a limb); a
// zero operand makes a product zero and a sum a copy of the other operand.
std::size_t AllocationsFor(Op op, const Exact& x, const Exact& y) {
    const auto nx = static_cast<mp_size_t>(mpz_size(x.mantissa.Get()));
    const auto ny = static_cast<mp_size_t>(mpz_size(y.mantissa.Get()));
    mp_size_t room;
    if (op == Op::kMul) {
        if (nx == 0 || ny == 0) return 0;
        if (std::min(nx, ny) > 512) return 2;
        room = nx + ny;
    } else if (nx == 0 || ny == 0) {
        room = nx + ny;  // the copy of the nonzero one
    } else if (x.exponent == y.exponent) {
        room = std::max(nx, ny) + 1;
    } else {
        const bool xHigh = x.exponent > y.exponent;
        const auto distance = static_cast<mp_size_t>(std::abs(static_cast<std::int64_t>(x.exponent) - y.exponent));
        room = std::max((xHigh ? nx : ny) + distance / GMP_NUMB_BITS + 1, xHigh ? ny : nx) + 1;
    }
    return room > kBufferLimbs ? 1 : 0;
}

struct FaultFixture : ::testing::Test {
    Sampler s{11};
    const Exact zero;
    const Exact small{1.5};
    const Exact other{-0.375};
    const Exact wideA = Make("1234567890abcdef1234567890abcdef1234567890abcdef1234567890abcdef123456789", -50);
    const Exact wideB = Make("-fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210f", -50);
    const Exact wideC = Make("fedcba9876543210fedcba9876543210fedcba9876543210fedcba98765432101", 123);
    const Exact half = s.OfLimbs(kBufferLimbs / 2, 9);          // two of them fill a buffer
    const Exact halfPlus = s.OfLimbs(kBufferLimbs / 2 + 1, -9);  // with `half`, one limb more
    const Exact full = s.OfLimbs(kBufferLimbs, 7);               // a buffer's worth
    const Exact fullB = s.OfLimbs(kBufferLimbs, 7);              // the same exponent as `full`
    const Exact longer = s.OfLimbs(kBufferLimbs + 1, 0);         // one limb beyond the buffer
    const Exact bigA = s.OfLimbs(600, 5);
    const Exact bigB = s.OfLimbs(700, -5);
};

// Every operation survives a failure at each of its allocations, and needs the
// allocations below: none while a result's room fits the buffer of its
// integer, one beyond that (see AllocationsFor), none for zero or for reading.
TEST_F(FaultFixture, EveryOperationSurvivesEachFailingAllocation) {
    struct Case {
        const char* name;
        std::function<void()> run;
        std::size_t allocations;
    };
    double sink = 0;
    // Powers of two whose distance to 1 leaves the room of 1 + 2^-d exactly at
    // the buffer's size, and one limb beyond it.
    const Exact one(1.0);
    const Exact apartFits(std::ldexp(1.0, -static_cast<int>((kBufferLimbs - 3) * GMP_NUMB_BITS)));
    const Exact apartBeyond(std::ldexp(1.0, -static_cast<int>((kBufferLimbs - 2) * GMP_NUMB_BITS)));
    const Case cases[] = {
        {"default number", [&] { Exact x; sink += x.Sign(); }, 0},
        {"default integer", [&] { ZELExpBigIntegerTS z; sink += z.Sign(); }, 0},
        {"from a double", [&] { Exact x(-3.25); sink += x.Sign(); }, 0},
        {"from a subnormal", [&] { Exact x(0x3p-1074); sink += x.Sign(); }, 0},
        {"from zero", [&] { Exact x(-0.0); sink += x.Sign(); }, 0},
        {"copy of a full buffer", [&] { Exact x(full); sink += x.Sign(); }, 0},
        {"copy beyond the buffer", [&] { Exact x(longer); sink += x.Sign(); }, 1},
        {"copy of zero", [&] { Exact x(zero); sink += x.Sign(); }, 0},
        {"integer copy", [&] { ZELExpBigIntegerTS z(bigA.mantissa); sink += z.Sign(); }, 1},
        {"integer copy of a full buffer", [&] { ZELExpBigIntegerTS z(full.mantissa); sink += z.Sign(); }, 0},
        {"move of a full buffer", [&] { Exact x(full); Exact y(std::move(x)); sink += y.Sign(); }, 0},
        {"move beyond the buffer", [&] { Exact x(longer); Exact y(std::move(x)); sink += y.Sign(); }, 1},
        {"copy-assign into zero", [&] { Exact t; t = full; sink += t.Sign(); }, 0},
        {"copy-assign beyond the buffer into zero", [&] { Exact t; t = longer; sink += t.Sign(); }, 1},
        {"copy-assign into a smaller one", [&] { Exact t(small); t = longer; sink += t.Sign(); }, 1},
        {"copy-assign into a larger one", [&] { Exact t(bigA); t = longer; sink += t.Sign(); }, 1},
        {"move-assign", [&] { Exact t(small); Exact u(longer); t = std::move(u); sink += t.Sign(); }, 1},
        {"move-assign from the buffer", [&] { Exact t(bigA); Exact u(full); t = std::move(u); sink += t.Sign(); }, 1},
        {"sum, equal exponents, room within the buffer", [&] { sink += (half + half).Sign(); }, 0},
        {"sum, equal exponents, room beyond the buffer", [&] { sink += (full + fullB).Sign(); }, 1},
        {"sum, equal exponents, wide", [&] { sink += (wideA + wideB).Sign(); }, AllocationsFor(Op::kAdd, wideA, wideB)},
        {"sum, exponents apart, room the buffer's", [&] { sink += (one + apartFits).Sign(); }, 0},
        {"sum, exponents apart, room beyond the buffer", [&] { sink += (one + apartBeyond).Sign(); }, 1},
        {"sum, different exponents", [&] { sink += (wideA + wideC).Sign(); }, 1},
        {"difference, different exponents", [&] { sink += (wideC - wideB).Sign(); }, 1},
        {"sum of doubles", [&] { sink += (small + other).Sign(); }, 0},
        {"difference to zero: the room decides", [&] { sink += (full - full).Sign(); }, 1},
        {"sum with zero", [&] { sink += (zero + longer).Sign(); }, 1},
        {"difference from zero", [&] { sink += (zero - full).Sign(); }, 0},
        {"zero plus zero", [&] { sink += (zero + zero).Sign(); }, 0},
        {"product filling the buffer", [&] { sink += (half * half).Sign(); }, 0},
        {"product one limb beyond the buffer", [&] { sink += (half * halfPlus).Sign(); }, 1},
        {"product of doubles", [&] { sink += (small * other).Sign(); }, 0},
        {"product", [&] { sink += (wideA * wideC).Sign(); }, 1},
        {"square", [&] { sink += (wideB * wideB).Sign(); }, 1},
        {"large product", [&] { sink += (bigA * bigB).Sign(); }, 2},
        {"large by small product", [&] { sink += (bigA * wideA).Sign(); }, 1},
        {"product with zero", [&] { sink += (bigA * zero).Sign(); }, 0},
        {"large sum", [&] { sink += (bigA + bigB).Sign(); }, 1},
        {"nearest double", [&] { sink += (wideA.NearestDouble() + bigB.NearestDouble()); }, 0},
        {"integer to double", [&] { double m; int e; bigA.mantissa.ConvertToDouble(m, e); sink += m; }, 0},
        // The writable integer leaves the buffer for storage that GMP may grow.
        {"writable access to a value in the buffer",
         [&] { ZELExpBigIntegerTS z(full.mantissa); sink += mpz_sgn(z.Get()); }, 1},
        {"writable access to zero", [&] { ZELExpBigIntegerTS z; sink += mpz_sgn(z.Get()); }, 0},
        {"writable access beyond the buffer",
         [&] { ZELExpBigIntegerTS z(longer.mantissa); sink += mpz_sgn(z.Get()); }, 1},
    };
    GmpFaultInjection guard;
    for (const Case& c : cases) {
        EXPECT_EQ(CountAllocationsUnderFaults(guard, c.run), c.allocations) << c.name;
    }
    EXPECT_EQ(guard.LiveBlocks(), 0u);
    EXPECT_EQ(guard.SizeMismatches(), 0u);
    (void)sink;
}

// After any number of failed attempts, a completed operation has the exact
// value, and it made exactly the allocations of AllocationsFor: the result
// was sized right, so GMP never grew it. Both kinds of result occur: those
// within the buffer and those beyond it.
TEST_F(FaultFixture, ResultsAreExactAfterFailedAttemptsAndSizedRight) {
    std::size_t inBuffer = 0, onHeap = 0;
    for (int i = 0; i < 400; ++i) {
        const bool large = i % 20 == 0;
        Exact x = large ? s.OfLimbs(513 + i % 7, 3) : s.Wide(i % 2 == 0 ? 500 : 64, -600, 600);
        const Exact y = large ? s.OfLimbs(520, 3) : s.Wide(i % 3 == 0 ? 500 : 64, -600, 600);
        if (i % 4 == 1) x.exponent = y.exponent;
        if (i % 8 == 3) x.exponent = y.exponent + static_cast<std::int32_t>(s.Uniform(1, 100));  // close scales
        for (const Op op : {Op::kAdd, Op::kSub, Op::kMul}) {
            Rational qx, qy, expected;
            ToRational(x, qx.q);
            ToRational(y, qy.q);
            ApplyRational(op, expected.q, qx.q, qy.q);
            const std::size_t allocations = AllocationsFor(op, x, y);
            (allocations == 0 ? inBuffer : onHeap) += 1;
            GmpFaultInjection guard;
            CountAllocationsUnderFaults(guard, [&] {
                const std::size_t before = guard.Requests();
                const Exact r = Apply(op, x, y);
                const std::size_t used = guard.Requests() - before;
                guard.Disarm();  // the oracle allocates too
                EXPECT_TRUE(IsExactly(r, expected.q)) << Describe(x) << " " << Name(op) << " " << Describe(y);
                EXPECT_EQ(used, allocations) << Describe(x) << " " << Name(op) << " " << Describe(y);
            });
        }
    }
    EXPECT_GT(inBuffer, 100u);
    EXPECT_GT(onHeap, 100u);
}

TEST_F(FaultFixture, FailedCopyAssignmentKeepsTheTarget) {
    Exact target(small);
    GmpFaultInjection guard;
    guard.ArmAfter(0);
    EXPECT_THROW(target = longer, std::bad_alloc);
    guard.Disarm();
    EXPECT_TRUE(SameDouble(target.NearestDouble(), 1.5));
    EXPECT_TRUE(IsNormalised(target));
    target = longer;  // and it still works
    EXPECT_EQ(mpz_cmp(target.mantissa.Get(), longer.mantissa.Get()), 0);

    // A value that fits the target's buffer is copied without an allocation,
    // so there is nothing to fail.
    Exact inBuffer(small);
    guard.ArmAfter(0);
    inBuffer = full;
    EXPECT_FALSE(guard.Fired());
    guard.Disarm();
    EXPECT_EQ(mpz_cmp(std::as_const(inBuffer).mantissa.Get(), full.mantissa.Get()), 0);
    EXPECT_EQ(guard.LiveBlocks(), 1u);  // only the first target's block, from its second assignment
}

TEST_F(FaultFixture, OverflowAfterAllocatingReleasesTheResult) {
    // Mantissas beyond the buffer, so that the result is allocated before its
    // exponent turns out to be out of range.
    const std::string digits(static_cast<std::size_t>(kBufferLimbs * GMP_NUMB_BITS / 4), 'f');
    const Exact top = Make(digits.c_str(), kMaxExp);
    const Exact three = Make(("3" + digits).c_str(), kMaxExp);
    GmpFaultInjection guard;
    EXPECT_THROW(top + top, std::overflow_error);
    EXPECT_THROW(three - top, std::overflow_error);
    EXPECT_EQ(guard.Requests(), 2u);
    EXPECT_EQ(guard.LiveBlocks(), 0u);
}

// The integer's storage moves between its buffer and the heap: copies, moves
// and assignments in every combination of source and target storage keep the
// values (against independent GMP copies), leave moved-from integers zero and
// usable, and release every block with the size it was allocated with.
TEST_F(FaultFixture, IntegerStorageThroughCopiesMovesAndAssignments) {
    const Exact* values[] = {&zero, &small, &half, &full, &longer, &bigA};
    enum How { kCopyAssign, kMoveAssign, kMoveThenCopyAssign };
    GmpFaultInjection guard;
    for (const Exact* a : values) {
        for (const Exact* b : values) {
            Integer expectA, expectB;
            mpz_set(expectA.z, a->mantissa.Get());
            mpz_set(expectB.z, b->mantissa.Get());
            for (const How how : {kCopyAssign, kMoveAssign, kMoveThenCopyAssign}) {
                // Each side as a copy (in the buffer when it fits) or taken
                // through the writable integer (GMP-managed storage).
                for (int writable = 0; writable < 4; ++writable) {
                    SCOPED_TRACE(::testing::Message() << "how " << how << ", writable " << writable << ", "
                                                      << ToString(expectA.z) << " into " << ToString(expectB.z));
                    ZELExpBigIntegerTS target(b->mantissa);
                    ZELExpBigIntegerTS source(a->mantissa);
                    if ((writable & 1) != 0) (void)target.Get();
                    if ((writable & 2) != 0) (void)source.Get();
                    switch (how) {
                        case kCopyAssign: target = source; break;
                        case kMoveAssign: target = std::move(source); break;
                        case kMoveThenCopyAssign: {
                            const ZELExpBigIntegerTS built(std::move(source));
                            target = built;
                            break;
                        }
                    }
                    const ZELExpBigIntegerTS& t = target;
                    const ZELExpBigIntegerTS& from = source;
                    ASSERT_EQ(mpz_cmp(t.Get(), expectA.z), 0);
                    if (how == kCopyAssign) {
                        ASSERT_EQ(mpz_cmp(from.Get(), expectA.z), 0);
                    } else {
                        ASSERT_EQ(from.Sign(), ZELExpSignZero);  // moved from
                    }
                    // Both stay usable: GMP may grow them through the writable integer.
                    mpz_mul_2exp(target.Get(), target.Get(), 1000);
                    mpz_add(source.Get(), source.Get(), expectB.z);
                    mpz_tdiv_q_2exp(target.Get(), target.Get(), 1000);
                    ASSERT_EQ(mpz_cmp(t.Get(), expectA.z), 0);
                    if (how != kCopyAssign) {
                        ASSERT_EQ(mpz_cmp(from.Get(), expectB.z), 0);
                    }
                    target = b->mantissa;  // and may be assigned again
                    ASSERT_EQ(mpz_cmp(t.Get(), expectB.z), 0);
                }
            }
        }
    }
    EXPECT_EQ(guard.LiveBlocks(), 0u);
    EXPECT_EQ(guard.SizeMismatches(), 0u);
}

// The writable integer of a value in the buffer: a failed move to the heap
// lets std::bad_alloc out and leaves the value where it was; a successful one
// gives an integer that GMP grows and frees itself.
TEST_F(FaultFixture, WritableAccessLeavesTheBufferOrNothing) {
    GmpFaultInjection guard;
    {
        Exact x(full);
        guard.ArmAfter(0);
        EXPECT_THROW((void)x.mantissa.Get(), std::bad_alloc);
        guard.Disarm();
        const Exact& unchanged = x;
        EXPECT_EQ(mpz_cmp(unchanged.mantissa.Get(), full.mantissa.Get()), 0);
        EXPECT_EQ(guard.LiveBlocks(), 0u);

        mpz_ptr m = x.mantissa.Get();
        EXPECT_EQ(guard.LiveBlocks(), 1u);
        EXPECT_EQ(mpz_cmp(m, full.mantissa.Get()), 0);
        mpz_mul_2exp(m, m, 5000);  // grows through GMP's reallocation
        mpz_tdiv_q_2exp(m, m, 5000);
        EXPECT_EQ(mpz_cmp(m, full.mantissa.Get()), 0);
        EXPECT_TRUE(x.mantissa.Get() == m);  // already out of the buffer: the same integer
        const Exact sum = x + full;  // operands in either storage
        Rational twice;
        ToRational(full, twice.q);
        mpq_add(twice.q, twice.q, twice.q);
        EXPECT_TRUE(IsExactly(sum, twice.q));
    }
    EXPECT_EQ(guard.LiveBlocks(), 0u);
    EXPECT_EQ(guard.SizeMismatches(), 0u);
}

}  // namespace
