// The cascade's first stage and its batch comparison, on both instruction-set
// paths.
//
// The input decodes as the pair harness's does (two records, then a control
// byte), so that its seed corpus serves here too, and then up to six more
// records: pairs (left, right), (right, left), (left, left) and the further
// records against their predecessors. Bit 0 of the control byte links the
// first left record to its right one. Then one scalar per record (the pool
// holds each record's vertex and roots, so scalars land on or beside them).
//
// Checks, for every pair and both paths (Generic, Avx2Fma):
//   - the first stage decides only finite, unlinked pairs, and then with the
//     exact kind's answer (whatever the preconditions);
//   - the cascade's Compare gives the same answer on both paths, and for
//     finite input the exact kind's answer (unlinked pairs);
//   - CompareBatch over all the pairs equals the per-pair answers;
//   - the first stage of a number against a double, and of its sign (s = 0),
//     decides only finite input, and then with the exact kind's answer;
//     CompareBatch of numbers against doubles equals Compare.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzChecks.h"
#include "FuzzInput.h"
#include "ZELExpCascade.h"
#include "FirstStageForTests.h"

namespace {

using namespace zelexp_fuzz;
using ZELExpCascade::InstructionSet;
using ZELExpCascade::Quadratic;

Quadratic FromInput(const QuadraticInput& q) { return Quadratic{q.a, q.b, q.c, q.lowerRoot, nullptr}; }

bool IsFiniteRecord(const Quadratic& q) { return AllFinite({q.a, q.b, q.c}); }

int ExactAnswer(const Quadratic& l, const Quadratic& r) {
    return ZELExpCompareNumbers(MakeQuadratic<Exact>(l.a, l.b, l.c, l.lowerRoot),
                                MakeQuadratic<Exact>(r.a, r.b, r.c, r.lowerRoot));
}

std::string Operands(const Quadratic& l, const Quadratic& r) {
    return zelexp_test::Describe(QuadraticInput{l.a, l.b, l.c, l.lowerRoot}) + " " +
           zelexp_test::Describe(QuadraticInput{r.a, r.b, r.c, r.lowerRoot});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Decoder in(data, size, false);
    std::vector<Quadratic> records;
    records.push_back(FromInput(in.Record()));
    records.push_back(FromInput(in.Record()));
    const std::uint8_t bits = in.Byte();
    for (int i = 0; i < 6 && !in.Exhausted(); ++i) records.push_back(FromInput(in.Record()));

    std::vector<Quadratic> left, right;
    left.push_back(records[0]);
    right.push_back(records[1]);
    left.push_back(records[1]);
    right.push_back(records[0]);
    left.push_back(records[0]);
    right.push_back(records[0]);
    for (std::size_t i = 2; i < records.size(); ++i) {
        left.push_back(records[i]);
        right.push_back(records[i - 1]);
    }
    const bool linked = (bits & 1) != 0;
    if (linked) left[0].conjugate = &right[0];

    const std::size_t n = left.size();
    std::vector<std::int8_t> perPair(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Quadratic& l = left[i];
        const Quadratic& r = right[i];
        const bool finite = IsFiniteRecord(l) && IsFiniteRecord(r);
        const bool isLinked = l.conjugate == &r;
        const int exact = finite ? ExactAnswer(l, r) : ZELExpSignUnknown;
        const ZELExpCascade::Decision generic = ZELExpCascade::Compare(l, r, InstructionSet::Generic);
        for (const InstructionSet set : {InstructionSet::Generic, InstructionSet::Avx2Fma}) {
            const int first = zelexp_test::FirstStageCompare(l, r, set);
            if (first != ZELExpSignUnknown) {
                if (!finite) Fail("first stage decided a non-finite pair", Operands(l, r));
                if (isLinked) Fail("first stage decided a linked pair", Operands(l, r));
                if (first != exact)
                    Fail("first stage " + std::to_string(first) + ", exact kind " + std::to_string(exact),
                         Operands(l, r));
            }
            // The same stage with ties of integer records settled: its own
            // answer where it decides, otherwise open or the exact answer
            // with kind FixedWidth.
            const ZELExpCascade::Decision settling = zelexp_test::FirstStageDecision(l, r, set);
            if (first != ZELExpSignUnknown && (settling.sign != first || settling.kind != ZELExpCascade::Kind::SemiStatic))
                Fail("settling changed a first-stage answer", Operands(l, r));
            if (first == ZELExpSignUnknown && settling.sign != ZELExpSignUnknown) {
                if (!finite) Fail("settled a non-finite pair", Operands(l, r));
                if (isLinked) Fail("settled a linked pair", Operands(l, r));
                if (settling.kind != ZELExpCascade::Kind::FixedWidth) Fail("settled with another kind", Operands(l, r));
                if (settling.sign != exact)
                    Fail("settled " + std::to_string(settling.sign) + ", exact kind " + std::to_string(exact),
                         Operands(l, r));
            }
            const ZELExpCascade::Decision d = ZELExpCascade::Compare(l, r, set);
            if (d.sign != generic.sign) Fail("the paths disagree", Operands(l, r));
            if (finite && !isLinked && d.sign != exact)
                Fail("cascade " + std::to_string(d.sign) + ", exact kind " + std::to_string(exact), Operands(l, r));
        }
        perPair[i] = static_cast<std::int8_t>(generic.sign);
    }
    for (const InstructionSet set : {InstructionSet::Generic, InstructionSet::Avx2Fma}) {
        std::vector<std::int8_t> signs(n);
        ZELExpCascade::CompareBatch(left.data(), right.data(), n, signs.data(), set);
        for (std::size_t i = 0; i < n; ++i) {
            if (signs[i] != perPair[i])
                Fail("batch " + std::to_string(signs[i]) + ", per pair " + std::to_string(perPair[i]),
                     Operands(left[i], right[i]));
        }
    }

    std::vector<double> scalars;
    for (std::size_t i = 0; i < records.size(); ++i) scalars.push_back(in.Exhausted() ? 0.0 : in.Value());
    for (const InstructionSet set : {InstructionSet::Generic, InstructionSet::Avx2Fma}) {
        std::vector<std::int8_t> scalarSigns(records.size());
        ZELExpCascade::CompareBatch(records.data(), scalars.data(), records.size(), scalarSigns.data(), set);
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (scalarSigns[i] != ZELExpCascade::Compare(records[i], scalars[i]).sign)
                Fail("scalar batch differs from Compare",
                     Operands(records[i], records[i]) + " scalar " + DescribeValues({scalars[i]}));
        }
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Quadratic& q = records[i];
        for (const double s : {scalars[i], 0.0}) {
            const int first = zelexp_test::FirstStageCompareScalar(q, s);
            if (first == ZELExpSignUnknown) continue;
            const std::string operands = Operands(q, q) + " scalar " + DescribeValues({s});
            if (!IsFiniteRecord(q) || !AllFinite({s})) Fail("first stage decided a non-finite scalar comparison", operands);
            const int exact = ZELExpCompareNumbers(MakeQuadratic<Exact>(q.a, q.b, q.c, q.lowerRoot), Exact(s));
            if (first != exact)
                Fail("first stage " + std::to_string(first) + " against a scalar, exact kind " + std::to_string(exact),
                     operands);
        }
    }
    return 0;
}
