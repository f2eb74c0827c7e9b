// The cascade's fixed-width exact stage (ZELExpCascade/detail/FixedWidthExact.h)
// against the module's exact kind.
//
// Two records and a scalar, decoded as the other harnesses decode them (the
// right record often related to the left: proportional, the same polynomial,
// equal vertices, a shared root, a coefficient a few ulps off), and a control
// byte that links the left record to the right one.
//
// Checks: every answer of the stage is a sign value; for non-finite input it
// declines (unknown); where it answers for the pair (in both orders), for the
// left record against the scalar, and for the sign of either record, the
// answer is the exact kind's; a linked finite pair answers from the flags
// alone, a linked pair with a non-finite coefficient not at all;
// where the records meet the preconditions the answers are also the oracle's.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <ZELExpCascade.h>
#include <ZELExpCascade/detail/FixedWidthExact.h>

#include "ExactOracle.h"
#include "FuzzChecks.h"
#include "FuzzInput.h"

namespace {

using namespace zelexp_fuzz;
namespace oracle = zelexp_test::oracle;
using ZELExpCascade::Quadratic;
using ZELExpCascade::detail::FixedWidthCompare;
using ZELExpCascade::detail::FixedWidthSign;

Quadratic FromInput(const QuadraticInput& q) { return Quadratic{q.a, q.b, q.c, q.lowerRoot, nullptr}; }

ZELExpQuadraticNumber<Exact> ExactOf(const QuadraticInput& q) {
    return ZELExpQuadraticNumber<Exact>(Exact(q.a), Exact(q.b), Exact(q.c), q.lowerRoot);
}

bool Finite(const QuadraticInput& q) { return std::isfinite(q.a) && std::isfinite(q.b) && std::isfinite(q.c); }

// One answer of the stage: a sign value; unknown for non-finite input; the
// exact kind's answer otherwise, when it answers.
void Check(const char* what, int fixed, bool finite, int exact, const std::vector<double>& operands) {
    if (!IsSignValue(fixed)) Fail(std::string(what) + ": not a sign value", DescribeValues(operands));
    if (!finite) {
        if (fixed != ZELExpSignUnknown) Fail(std::string(what) + ": answered for non-finite input", DescribeValues(operands));
        return;
    }
    if (fixed != ZELExpSignUnknown && fixed != exact)
        Fail(std::string(what) + ": fixed-width " + std::to_string(fixed) + ", exact " + std::to_string(exact),
             DescribeValues(operands));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Decoder in(data, size, false);
    const QuadraticInput left = in.Record();
    const QuadraticInput right = in.Record();
    const double s = in.Value();
    const bool link = (in.Byte() & 1) != 0;
    const std::vector<double> operands = {left.a, left.b, left.c, right.a, right.b, right.c, s,
                                          left.lowerRoot ? 1.0 : 0.0, right.lowerRoot ? 1.0 : 0.0};
    const bool finiteLeft = Finite(left), finiteRight = Finite(right);
    const bool finitePair = finiteLeft && finiteRight;

    const Quadratic l = FromInput(left), r = FromInput(right);
    for (int order = 0; order < 2; ++order) {
        const QuadraticInput& x = order == 0 ? left : right;
        const QuadraticInput& y = order == 0 ? right : left;
        const int fixed = FixedWidthCompare(order == 0 ? l : r, order == 0 ? r : l);
        const int exact = finitePair ? static_cast<int>(ZELExpCompareNumbers(ExactOf(x), ExactOf(y))) : 0;
        Check("pair", fixed, finitePair, exact, operands);
        if (fixed != ZELExpSignUnknown && oracle::SatisfiesPreconditions(x) && oracle::SatisfiesPreconditions(y) &&
            fixed != oracle::SignOfQuadraticDifference(x, y))
            Fail("pair: differs from the oracle", DescribeValues(operands));
    }

    if (link) {
        Quadratic linkedLeft = l;
        linkedLeft.conjugate = &r;
        const int flags = left.lowerRoot == right.lowerRoot ? 0 : (left.lowerRoot ? -1 : 1);
        const int expected = finitePair ? flags : ZELExpSignUnknown;
        if (FixedWidthCompare(linkedLeft, r) != expected)
            Fail(finitePair ? "linked pair: not the flags' answer" : "linked pair: answered for non-finite input",
                 DescribeValues(operands));
    }

    const bool finiteScalar = finiteLeft && std::isfinite(s);
    const int scalar = FixedWidthCompare(l, s);
    const int exactScalar = finiteScalar ? static_cast<int>(ZELExpCompareNumbers(ExactOf(left), Exact(s))) : 0;
    Check("scalar", scalar, finiteScalar, exactScalar, operands);
    if (scalar != ZELExpSignUnknown && oracle::SatisfiesPreconditions(left) &&
        scalar != oracle::SignOfQuadraticMinusScalar(left, s))
        Fail("scalar: differs from the oracle", DescribeValues(operands));

    for (const QuadraticInput& q : {left, right}) {
        const bool finite = Finite(q);
        const int sign = FixedWidthSign(FromInput(q));
        Check("sign", sign, finite, finite ? static_cast<int>(SignOf(ExactOf(q))) : 0, operands);
        if (finite && sign == ZELExpSignUnknown) Fail("sign: unknown for a finite record", DescribeValues(operands));
    }
    return 0;
}
