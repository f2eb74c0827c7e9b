// A quadratic number against a scalar and against a rational number, its
// sign, and its product with a scalar, in the three kinds.
//
// Each input holds up to four actions; the selector byte of an action picks
// the predicate. Scalars are decoded values, so they often sit on a root, on
// the vertex, or a few ulps beside either (the decoder's pool holds them).
// Checks: the kinds agree (FuzzChecks.h); where the record meets the
// comparisons' preconditions the exact kind agrees with the oracle;
// MultiplyByScalar gives the documented flag, a null link, the number 0 for a
// zero or out-of-range sign, throws the documented char* for an unknown one,
// and its inexact coefficients are correct for the exact ones: each certain
// sign is the exact sign, each interval encloses the exact value, and each
// filtered value lies within its own error bound.

#include <gmp.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ExactOracle.h"
#include "FuzzChecks.h"
#include "FuzzInput.h"
#include "ZELExpKindOperations.h"

namespace {

using namespace zelexp_fuzz;
namespace oracle = zelexp_test::oracle;

constexpr const char* kUnknownSignText = "Product of a quadratic number by a scalar of unknown sign!";

int SignOfDouble(double v) { return (v > 0) - (v < 0); }

std::string Operands(const QuadraticInput& q, const std::vector<double>& scalars) {
    return zelexp_test::Describe(q) + " " + DescribeValues(scalars);
}

void AgainstScalar(Decoder& in) {
    const QuadraticInput q = in.Record();
    const double s = in.Value();
    const std::vector<double> values = {q.a, q.b, q.c, s};
    const Answers answers =
        RunInEveryKind("quadratic against scalar", values, [&](auto kind, const std::vector<double>& v) -> int {
            using T = typename decltype(kind)::Type;
            const auto x = MakeQuadratic<T>(v[0], v[1], v[2], q.lowerRoot);
            return ZELExpCompareNumbers(x, T(v[3]));
        });
    if (answers.exactRan && oracle::SatisfiesPreconditions(q))
        CheckOracle("quadratic against scalar", answers.exact, oracle::SignOfQuadraticMinusScalar(q, s),
                    Operands(q, {s}));
}

void AgainstRational(Decoder& in) {
    const QuadraticInput q = in.Record();
    const RationalInput r = in.Rational();
    const std::vector<double> values = {q.a, q.b, q.c, r.numerator, r.denominator};
    const Answers answers =
        RunInEveryKind("quadratic against rational", values, [&](auto kind, const std::vector<double>& v) -> int {
            using T = typename decltype(kind)::Type;
            const auto x = MakeQuadratic<T>(v[0], v[1], v[2], q.lowerRoot);
            const auto y = MakeRational<T>(v[3], v[4]);
            return ZELExpCompareNumbers(x, y);
        });
    if (answers.exactRan && r.denominator != 0 && oracle::SatisfiesPreconditions(q))
        CheckOracle("quadratic against rational", answers.exact, oracle::SignOfQuadraticMinusRational(q, r),
                    Operands(q, {r.numerator, r.denominator}));
}

void Sign(Decoder& in) {
    const QuadraticInput q = in.Record();
    const std::vector<double> values = {q.a, q.b, q.c};
    const Answers answers = RunInEveryKind("SignOf", values, [&](auto kind, const std::vector<double>& v) -> int {
        using T = typename decltype(kind)::Type;
        const auto x = MakeQuadratic<T>(v[0], v[1], v[2], q.lowerRoot);
        const int sign = SignOf(x);
        // SignOf is the comparison with the kind's zero.
        const int against = ZELExpCompareNumbers(x, T(0.0));
        if (sign != against)
            Fail("SignOf " + std::to_string(sign) + ", comparison with 0 " + std::to_string(against),
                 DescribeValues(v));
        return sign;
    });
    if (answers.exactRan && oracle::SatisfiesPreconditions(q))
        CheckOracle("SignOf", answers.exact, oracle::SignOfQuadraticMinusScalar(q, 0.0), Operands(q, {}));
}

// ---------------------------------------------------------------------------
// MultiplyByScalar.

template <class T>
const T& Coefficient(const ZELExpQuadraticNumber<T>& q, int i) {
    return i == 0 ? q.a : (i == 1 ? q.b : q.c);
}

// Whether a kind's value is the double v, held without any error.
bool IsExactly(const ZELExpDynamic& x, double v) {
    return x.value == v && x.magnitude == std::fabs(v) && x.index == 0;
}
bool IsExactly(const ZELExpInterval& x, double v) { return x.Lower() == v && x.Upper() == v; }
bool IsExactly(const Exact& x, double v) { return ZELExpKindOperations::Difference(x, Exact(v)).Sign() == ZELExpSignZero; }

template <class T>
ZELExpQuadraticNumber<T> Scale(const std::vector<double>& v, bool lowerRoot, ZELExpSign_t sign) {
    const auto x = MakeQuadratic<T>(v[0], v[1], v[2], lowerRoot);
    ZELExpQuadraticNumber<T> y = MultiplyByScalar(x, T(v[3]), sign);
    if (y.conjugate != nullptr) Fail("MultiplyByScalar left a link", DescribeValues(v));
    const bool expectedFlag = sign == ZELExpSignPositive ? lowerRoot : (sign == ZELExpSignNegative ? !lowerRoot : true);
    if (y.lowerRoot != expectedFlag)
        Fail("MultiplyByScalar with sign " + std::to_string(sign) + " gave the wrong flag", DescribeValues(v));
    if (sign != ZELExpSignPositive && sign != ZELExpSignNegative) {
        // The number 0 as the double root of x^2: (1, 0, 0).
        if (!IsExactly(y.a, 1.0) || !IsExactly(y.b, 0.0) || !IsExactly(y.c, 0.0))
            Fail("MultiplyByScalar with sign " + std::to_string(sign) + " did not give (1, 0, 0)", DescribeValues(v));
    }
    return y;
}

// The exact value x as a GMP rational.
void ToRational(const Exact& x, mpq_ptr out) {
    mpq_set_z(out, x.mantissa.Get());
    if (x.exponent >= 0) {
        mpq_mul_2exp(out, out, static_cast<mp_bitcnt_t>(x.exponent));
    } else {
        mpq_div_2exp(out, out, static_cast<mp_bitcnt_t>(-static_cast<long>(x.exponent)));
    }
}

// Each inexact coefficient is correct for the exact one: the interval holds
// it, and the filtered value is within (index + 2) * 2^-53 * magnitude of it.
void CheckEnclosures(const std::vector<double>& v, bool lowerRoot, ZELExpSign_t sign) {
    const auto exact = Scale<Exact>(v, lowerRoot, sign);
    const auto interval = Scale<ZELExpInterval>(v, lowerRoot, sign);
    const auto filtered = Scale<ZELExpDynamic>(v, lowerRoot, sign);
    mpq_t x, y, bound;
    mpq_init(x);
    mpq_init(y);
    mpq_init(bound);
    for (int i = 0; i < 3; ++i) {
        ToRational(Coefficient(exact, i), x);
        const ZELExpInterval& range = Coefficient(interval, i);
        if (std::isfinite(range.Lower())) {
            mpq_set_d(y, range.Lower());
            if (mpq_cmp(y, x) > 0)
                Fail("an interval coefficient of MultiplyByScalar lies above the exact value", DescribeValues(v));
        }
        if (std::isfinite(range.Upper())) {
            mpq_set_d(y, range.Upper());
            if (mpq_cmp(y, x) < 0)
                Fail("an interval coefficient of MultiplyByScalar lies below the exact value", DescribeValues(v));
        }
        const ZELExpDynamic& f = Coefficient(filtered, i);
        if (std::isfinite(f.value) && std::isfinite(f.magnitude)) {
            mpq_set_d(bound, f.magnitude);
            mpq_div_2exp(bound, bound, 53);
            mpq_set_ui(y, static_cast<unsigned long>(f.index) + 2, 1);
            mpq_mul(bound, bound, y);
            mpq_set_d(y, f.value);
            mpq_sub(y, y, x);
            mpq_abs(y, y);
            if (mpq_cmp(y, bound) > 0)
                Fail("a filtered coefficient of MultiplyByScalar lies outside its error bound", DescribeValues(v));
        }
    }
    mpq_clear(x);
    mpq_clear(y);
    mpq_clear(bound);
}

// An unknown sign throws the documented text as a char*, in every kind,
// before anything is read.
void CheckUnknownSignThrows(const std::vector<double>& v, bool lowerRoot) {
    const auto check = [&](auto kind, const std::vector<double>& values) {
        using T = typename decltype(kind)::Type;
        const auto x = MakeQuadratic<T>(values[0], values[1], values[2], lowerRoot);
        try {
            (void)MultiplyByScalar(x, T(values[3]), ZELExpSignUnknown);
        } catch (char* text) {
            if (text == nullptr || std::strcmp(text, kUnknownSignText) != 0)
                Fail("MultiplyByScalar threw another text for an unknown sign", DescribeValues(values));
            return;
        }
        Fail("MultiplyByScalar did not throw for an unknown sign", DescribeValues(values));
    };
    check(Kind<ZELExpDynamic>{}, v);
    check(Kind<ZELExpInterval>{}, v);
    check(Kind<Exact>{}, Replace(v, 0.0));
}

void Multiply(Decoder& in) {
    const QuadraticInput q = in.Record();
    const double s = in.Value();
    const double t = in.Value();
    // Mostly the true sign of s; sometimes any int, the enumeration's values
    // and the ones outside it alike.
    const std::uint8_t how = in.Byte();
    const int trueSign = std::isnan(s) ? ZELExpSignUnknown : SignOfDouble(s);
    const auto sign = static_cast<ZELExpSign_t>(how < 192 ? trueSign : static_cast<int>(in.SignedByte()));
    const std::vector<double> values = {q.a, q.b, q.c, s, t};
    if (sign == ZELExpSignUnknown) {
        CheckUnknownSignThrows(values, q.lowerRoot);
        return;
    }
    const Answers answers = RunInEveryKind("scaled quadratic against scalar", values,
                                           [&](auto kind, const std::vector<double>& v) -> int {
                                               using T = typename decltype(kind)::Type;
                                               const auto y = Scale<T>(v, q.lowerRoot, sign);
                                               return ZELExpCompareNumbers(y, T(v[4]));
                                           });
    for (int i = 0; i < 3; ++i) {
        RunInEveryKind("a scaled coefficient's sign", values, [&](auto kind, const std::vector<double>& v) -> int {
            using T = typename decltype(kind)::Type;
            return Coefficient(Scale<T>(v, q.lowerRoot, sign), i).Sign();
        });
    }
    if (!answers.exactRan) return;
    CheckEnclosures(values, q.lowerRoot, sign);
    const std::string operands = Operands(q, {s, t}) + " sign " + std::to_string(sign);
    if (sign == ZELExpSignPositive || sign == ZELExpSignNegative) {
        if (sign == trueSign && oracle::SatisfiesPreconditions(q))
            CheckOracle("scaled quadratic against scalar", answers.exact,
                        oracle::SignOfScaledQuadraticMinusScalar(s, q, t), operands);
    } else if (t != 0) {
        // The number 0 against t (t = 0 is its vertex, outside the contract).
        CheckOracle("the number 0 of MultiplyByScalar against scalar", answers.exact, -SignOfDouble(t), operands);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Decoder in(data, size, true);
    for (int action = 0; action < 4 && !in.Exhausted(); ++action) {
        switch (in.Byte() % 4) {
            case 0: AgainstScalar(in); break;
            case 1: AgainstRational(in); break;
            case 2: Sign(in); break;
            default: Multiply(in); break;
        }
    }
    return 0;
}
