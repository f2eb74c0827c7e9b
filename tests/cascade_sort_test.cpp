// Sort keys of the cascade (ZELExpCascade::SortKey in extras/ZELExpCascade.h),
// against the GMP oracle (tests/support/ExactOracle.h), which uses nothing of
// the library:
//   - every enclosure holds its number: lo < x < hi, or x = lo = hi for an
//     exact key, with finite bounds wherever the number lies within the
//     doubles; on well-conditioned sets the filter alone certified them, and
//     they are narrow;
//   - the filter's certification from two probes holds wherever it is given,
//     for probes near either root of the polynomial;
//   - roots that are short doubles get exact keys, and equal exact keys
//     compare equal from their bounds;
//   - sorting keys, with std::sort and SortKeyLess and with SortKeys, gives
//     the true order, on the property records, on x-coordinates of random
//     circle crossings, and on crossings of pencils of circles: many circles
//     through two common points, so that many different records hold the same
//     number (lattice points, exact doubles, and irrational points), next to
//     pencils shifted by a little (near ties); records repeated at other
//     addresses, too;
//   - SortKeys orders keys whose enclosures were widened to overlap heavily,
//     and keys without an enclosure;
//   - Compare and Less of two keys give the cascade's Compare of their records
//     on every pair of a mixed sample, linked conjugates included;
//   - records with a NaN or an infinity get keys without an enclosure, whose
//     comparisons give the cascade's answer for such input.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ZELExpCascade.h>
#include <ZELExpCascade/detail/SortKeys.h>

#include "ExactOracle.h"
#include "PropertyHarness.h"
#include "QuadraticSamples.h"

namespace {

using namespace zelexp_test;
using ZELExpCascade::Decision;
using ZELExpCascade::Kind;
using ZELExpCascade::Quadratic;
using ZELExpCascade::SortKey;

Quadratic FromInput(const QuadraticInput& q) { return Quadratic{q.a, q.b, q.c, q.lowerRoot, nullptr}; }

QuadraticInput InputOf(const Quadratic& q) { return QuadraticInput{q.a, q.b, q.c, q.lowerRoot}; }

std::string KeyText(const SortKey& k) { return "[" + Hex(k.lo) + ", " + Hex(k.hi) + "]"; }

bool Usable(const QuadraticInput& q) { return IsFinite(q) && oracle::SatisfiesPreconditions(q); }

// Whether the number lies strictly between -DBL_MAX and DBL_MAX.
bool WithinDoubles(const QuadraticInput& q) {
    return oracle::SignOfQuadraticMinusScalar(q, DBL_MAX) < 0 && oracle::SignOfQuadraticMinusScalar(q, -DBL_MAX) > 0;
}

// Checks that the key of a record within the preconditions holds its number;
// empty when it does, else what fails.
std::string EnclosureFault(const QuadraticInput& q, const SortKey& k) {
    if (std::isnan(k.lo) || std::isnan(k.hi)) return "a NaN bound";
    if (!(k.lo <= k.hi)) return "lo above hi";
    if (k.IsExact()) {
        if (oracle::SignOfQuadraticMinusScalar(q, k.lo) != 0) return "an exact key at a double that is not the number";
        return "";
    }
    if (std::isfinite(k.lo) && oracle::SignOfQuadraticMinusScalar(q, k.lo) <= 0) return "the number is not above lo";
    if (std::isfinite(k.hi) && oracle::SignOfQuadraticMinusScalar(q, k.hi) >= 0) return "the number is not below hi";
    if (WithinDoubles(q) && (std::isinf(k.lo) || std::isinf(k.hi))) return "an infinite bound for a number within the doubles";
    return "";
}

// Counts of the certifications, for the report and the checks on the cheap
// path.
struct KeyStats {
    std::size_t keys = 0, byFilter = 0, exact = 0, bounded = 0;
    double widest = 0, widthSum = 0;  // (hi - lo) / |lo|, over the bounded open keys
    void Count(Kind kind, const SortKey& k) {
        ++keys;
        byFilter += kind == Kind::Dynamic;
        exact += k.IsExact();
        if (!k.IsExact() && std::isfinite(k.lo) && std::isfinite(k.hi) && k.lo != 0) {
            const double width = (k.hi - k.lo) / std::fabs(k.lo);
            ++bounded;
            widthSum += width;
            widest = std::max(widest, width);
        }
    }
    double FilterShare() const { return keys ? static_cast<double>(byFilter) / keys : 0.0; }
    void Report(const std::string& title, std::ostream& out) const {
        out << title << ": " << keys << " keys, " << 100.0 * FilterShare() << "% certified by the filter alone, "
            << exact << " exact; relative width " << (bounded ? widthSum / bounded : 0.0) << " on average, "
            << widest << " at most\n";
    }
};

// Makes and checks the keys of records within the preconditions.
void CheckKeys(const std::vector<QuadraticInput>& inputs, const std::string& label, KeyStats& stats,
               FailureLog& log) {
    for (const QuadraticInput& in : inputs) {
        if (log.Exhausted()) return;
        const Quadratic q = FromInput(in);
        Kind kind = Kind::Exact;
        const SortKey k = ZELExpCascade::MakeSortKey(q, &kind);
        stats.Count(kind, k);
        if (k.record != &q) log.Fail(label + ": the key does not point at its record");
        const std::string fault = EnclosureFault(in, k);
        if (!fault.empty()) log.Fail("zelexp key " + Describe(in) + "  [" + label + "]: " + KeyText(k) + ": " + fault);
    }
}

// ---------------------------------------------------------------------------
// Input sets.

// The records of the property sets within the preconditions, with their family
// names: both records of the pair cases and the record of the scalar cases.
std::vector<QuadraticInput> PropertyRecords(std::uint64_t seed, std::size_t cases) {
    SampleGenerator generator(seed);
    std::vector<QuadraticInput> out;
    for (std::size_t i = 0; i < cases; ++i) {
        const QuadraticPairCase p = generator.NextQuadraticPair(true);
        const QuadraticScalarCase s = generator.NextQuadraticScalar(true);
        for (const QuadraticInput& q : {p.left, p.right, s.q})
            if (Usable(q)) out.push_back(q);
    }
    return out;
}

// A circle x^2 + y^2 + d*x + e*y + f = 0 with integer coefficients.
struct Circle {
    std::int64_t d, e, f;
};

// The x-coordinates of the two crossing points of two circles, as the lower
// and upper roots of one record. Subtracting the equations gives the radical
// line dd*x + de*y + df = 0; with de != 0, y = -(dd*x + df)/de put into the
// first equation times de^2 gives
//   (de^2 + dd^2)*x^2 + (2*dd*df + d1*de^2 - e1*de*dd)*x + df^2 - e1*de*df + f1*de^2 = 0,
// doubled so that the middle coefficient is -2*b with b an integer. The data
// of the sets keep every integer far below 2^53, so the records are exact.
// False when the radical line is vertical or the circles do not cross in two
// points.
bool Crossings(const Circle& c1, const Circle& c2, QuadraticInput* lower, QuadraticInput* upper) {
    const std::int64_t dd = c1.d - c2.d, de = c1.e - c2.e, df = c1.f - c2.f;
    if (de == 0) return false;
    const std::int64_t a = de * de + dd * dd;
    const std::int64_t linear = 2 * dd * df + c1.d * de * de - c1.e * de * dd;
    const std::int64_t c = df * df - c1.e * de * df + c1.f * de * de;
    const std::int64_t limit = std::int64_t{1} << 52;
    if (2 * a >= limit || std::llabs(linear) >= limit || std::llabs(2 * c) >= limit) {
        ADD_FAILURE() << "circle coefficients too large to be exact";
        return false;
    }
    *lower = QuadraticInput{2.0 * static_cast<double>(a), -static_cast<double>(linear), 2.0 * static_cast<double>(c),
                            true};
    *upper = *lower;
    upper->lowerRoot = false;
    return oracle::SatisfiesPreconditions(*lower);
}

Circle CircleAt(std::int64_t cx, std::int64_t cy, std::int64_t r2) { return Circle{-2 * cx, -2 * cy, cx * cx + cy * cy - r2}; }

// Crossings of random circles with centres in [-range, range]^2.
std::vector<QuadraticInput> RandomCrossings(std::uint64_t seed, std::size_t count, int range) {
    SampleGenerator g(seed);
    std::vector<QuadraticInput> out;
    while (out.size() < count) {
        auto circle = [&] {
            const std::int64_t r2 = 1 + static_cast<std::int64_t>(g.Below(static_cast<std::uint64_t>(range) * range));
            return CircleAt(g.Between(-range, range), g.Between(-range, range), r2);
        };
        QuadraticInput lower{}, upper{};
        if (!Crossings(circle(), circle(), &lower, &upper)) continue;
        out.push_back(lower);
        out.push_back(upper);
    }
    return out;
}

// The members C + k*L of the pencil of a circle C and a line L
// (alpha*x + beta*y + gamma = 0), k = 1..members: all of them pass through
// the two points where L crosses C, so every pair of members crosses at those
// points, and their records (all different) hold the same two numbers.
std::vector<QuadraticInput> PencilCrossings(const Circle& base, std::int64_t alpha, std::int64_t beta,
                                            std::int64_t gamma, int members) {
    std::vector<Circle> circles;
    for (int k = 1; k <= members; ++k) circles.push_back(Circle{base.d + k * alpha, base.e + k * beta, base.f + k * gamma});
    std::vector<QuadraticInput> out;
    for (std::size_t i = 0; i < circles.size(); ++i) {
        for (std::size_t j = i + 1; j < circles.size(); ++j) {
            QuadraticInput lower{}, upper{};
            if (!Crossings(circles[i], circles[j], &lower, &upper)) continue;
            out.push_back(lower);
            out.push_back(upper);
        }
    }
    return out;
}

// Pencils through two lattice points P and Q with px != qx and py - qy = +-1:
// the base circle through both has integer coefficients, and the numbers are
// the integers px and qx.
std::vector<QuadraticInput> LatticePencils(std::uint64_t seed, int pencils, int members) {
    SampleGenerator g(seed);
    std::vector<QuadraticInput> out;
    for (int n = 0; n < pencils; ++n) {
        const std::int64_t px = g.Between(-300, 300), py = g.Between(-300, 300);
        std::int64_t qx = px;
        while (qx == px) qx = g.Between(-300, 300);
        const std::int64_t qy = py + (g.Coin() ? 1 : -1);
        // d chosen; e and f from P and Q on the circle (qy - py = +-1 divides).
        const std::int64_t d = 2 * g.Between(-200, 200);
        const std::int64_t e = -((px * px + py * py - qx * qx - qy * qy) + d * (px - qx)) / (py - qy);
        const std::int64_t f = -(px * px + py * py + d * px + e * py);
        const std::int64_t alpha = qy - py, beta = px - qx, gamma = qx * py - px * qy;
        const std::vector<QuadraticInput> crossings = PencilCrossings(Circle{d, e, f}, alpha, beta, gamma, members);
        out.insert(out.end(), crossings.begin(), crossings.end());
    }
    return out;
}

// Pencils through two points of irrational abscissa (where a random line
// crosses a random circle), each next to the pencil of the same line and the
// circle shifted by one in f: numbers equal within a pencil, close between
// the two.
std::vector<QuadraticInput> IrrationalPencils(std::uint64_t seed, int pencils, int members) {
    SampleGenerator g(seed);
    std::vector<QuadraticInput> out;
    for (int made = 0; made < pencils;) {
        const Circle base = CircleAt(g.Between(-200, 200), g.Between(-200, 200), 1 + g.Between(1000, 40000));
        const std::int64_t alpha = g.Between(-9, 9), beta = g.Between(1, 9) * (g.Coin() ? 1 : -1);
        const std::int64_t gamma = g.Between(-400, 400);
        const Circle shifted{base.d, base.e, base.f + 1};
        const std::vector<QuadraticInput> first = PencilCrossings(base, alpha, beta, gamma, members);
        const std::vector<QuadraticInput> second = PencilCrossings(shifted, alpha, beta, gamma, members);
        if (first.empty() || second.empty()) continue;
        out.insert(out.end(), first.begin(), first.end());
        out.insert(out.end(), second.begin(), second.end());
        ++made;
    }
    return out;
}

// A named set of records, and the set with some records repeated.
struct NamedSet {
    std::string name;
    std::vector<QuadraticInput> records;
};

std::vector<NamedSet> SortSets() {
    std::vector<NamedSet> sets;
    sets.push_back({"property records", PropertyRecords(0x5027ed01, 1200)});
    sets.push_back({"random circle crossings", RandomCrossings(0x5027ed02, 3000, 1000)});
    sets.push_back({"pencils through lattice points", LatticePencils(0x5027ed03, 12, 9)});
    sets.push_back({"pencils through irrational points, shifted pencils", IrrationalPencils(0x5027ed04, 12, 9)});
    // Everything together, with every seventh record repeated.
    NamedSet mixed{"all of them, every seventh record repeated", {}};
    for (const NamedSet& s : sets) mixed.records.insert(mixed.records.end(), s.records.begin(), s.records.end());
    const std::size_t n = mixed.records.size();
    for (std::size_t i = 0; i < n; i += 7) mixed.records.push_back(mixed.records[i]);
    SampleGenerator g(0x5027ed05);
    for (std::size_t i = mixed.records.size(); i > 1; --i) std::swap(mixed.records[i - 1], mixed.records[g.Below(i)]);
    sets.push_back(std::move(mixed));
    return sets;
}

// Checks that the records, in the order given, are in the true order and that
// `order` is a permutation of `records`; the comparisons of neighbours (zero
// for ties) must be the oracle's signs.
void CheckSorted(const std::vector<Quadratic>& records, const std::vector<SortKey>& keys, const std::string& label,
                 FailureLog& log) {
    std::vector<const Quadratic*> seen;
    for (const SortKey& k : keys) seen.push_back(k.record);
    std::sort(seen.begin(), seen.end());
    std::vector<const Quadratic*> all;
    for (const Quadratic& q : records) all.push_back(&q);
    if (seen != all) {
        log.Fail(label + ": the sorted keys are not a permutation of the records");
        return;
    }
    for (std::size_t i = 1; i < keys.size() && !log.Exhausted(); ++i) {
        const QuadraticInput l = InputOf(*keys[i - 1].record), r = InputOf(*keys[i].record);
        const int truth = oracle::SignOfQuadraticDifference(l, r);
        if (truth > 0) {
            log.Fail(label + ": out of order at " + std::to_string(i) + ": " + Describe(l) + " before " + Describe(r));
            continue;
        }
        const Decision d = ZELExpCascade::Compare(keys[i - 1], keys[i]);
        if (d.sign != truth)
            log.Fail(label + ": neighbours " + Describe(l) + " and " + Describe(r) + " compare " + SignText(d.sign) +
                     ", the oracle says " + SignText(truth));
    }
}

// ---------------------------------------------------------------------------
// Enclosures.

TEST(CascadeSortKeys, EnclosuresHoldTheNumber) {
    FailureLog log;
    KeyStats property;
    CheckKeys(PropertyRecords(0x5027ed10, PropertyCaseCount(3000, 100000)), "property records", property, log);
    property.Report("property records", std::cout);

    // Records of extreme size (the estimate from the exponents kept apart) and
    // roots at the ends of the doubles, beyond them among them.
    SampleGenerator g(0x5027ed11);
    std::vector<QuadraticInput> extreme;
    for (int i = 0; i < 2000; ++i) {
        const QuadraticInput q = g.ExtremeQuadratic();
        if (Usable(q)) extreme.push_back(q);
    }
    const double bTop = 0x1p23 * (1 - 0x1p-53);
    for (const QuadraticInput& q : {QuadraticInput{0x1p-1000, bTop, -0x1p993, false},
                                    QuadraticInput{0x1p-1000, bTop, -0x1p994, false},
                                    QuadraticInput{0x1p-1000, 0x1p30, 1.0, false},
                                    QuadraticInput{0x1p-1074, 1.0, -1.0, false},
                                    QuadraticInput{1.0, 1.0, 0x1p-1073, true},
                                    QuadraticInput{1.0, 0x1p600, 0x1p-500, true},
                                    QuadraticInput{DBL_MAX, DBL_MAX, -DBL_MAX, false}}) {
        extreme.push_back(q);
        extreme.push_back(QuadraticInput{q.a, -q.b, q.c, !q.lowerRoot});
    }
    KeyStats extremeStats;
    CheckKeys(extreme, "extreme records", extremeStats, log);
    extremeStats.Report("extreme records", std::cout);

    // Well-conditioned sets: the filter's two probes certify nearly every key
    // (the exceptions are estimates with a short significand, tested for
    // equality through the cascade).
    struct Set {
        const char* name;
        std::vector<QuadraticInput> records;
    };
    std::vector<QuadraticInput> random;
    for (int i = 0; i < 4000; ++i) random.push_back(g.RandomQuadratic(-30, 30));
    const Set wellConditioned[] = {{"random coefficients", random},
                                   {"circle crossings, range 1000", RandomCrossings(0x5027ed12, 6000, 1000)},
                                   {"circle crossings, range 20", RandomCrossings(0x5027ed13, 3000, 20)}};
    for (const Set& set : wellConditioned) {
        KeyStats stats;
        CheckKeys(set.records, set.name, stats, log);
        stats.Report(set.name, std::cout);
        EXPECT_GE(stats.FilterShare(), 0.99) << set.name;
        // Narrow enough that distinct numbers of a sort seldom overlap.
        EXPECT_LE(stats.widest, 0x1p-20) << set.name;
    }
}

// The fast path's certification, on probe pairs drawn around either root of a
// polynomial (the record's own root and its conjugate) at distances from a
// few ulps to far beyond the roots, one probe or both on either side: where
// FilterCertifies says yes, the oracle must find lo < x < hi. Most pairs are
// certified where the probes straddle the root by more than the filter's
// resolution, so that the check is not empty.
TEST(CascadeSortKeys, FilterCertifiesOnlyTrueEnclosures) {
    SampleGenerator g(0x5027ed14);
    std::vector<QuadraticInput> inputs = PropertyRecords(0x5027ed15, 800);
    const std::vector<QuadraticInput> circles = RandomCrossings(0x5027ed16, 1000, 1000);
    inputs.insert(inputs.end(), circles.begin(), circles.end());
    FailureLog log;
    std::size_t probes = 0, certified = 0;
    for (const QuadraticInput& in : inputs) {
        if (log.Exhausted()) break;
        const Quadratic q = FromInput(in);
        const Quadratic conjugate{q.a, q.b, q.c, !q.lowerRoot, nullptr};
        for (const Quadratic* centre : {&q, &conjugate}) {
            const double x = ZELExpCascade::ToNearestDouble(*centre);
            if (!std::isfinite(x)) continue;
            for (int trial = 0; trial < 6; ++trial) {
                const double scale = std::fabs(x) + 0x1p-1000;
                const double below = scale * std::ldexp(1.0, g.Between(-54, 2)) * (g.OneIn(4) ? -1 : 1);
                const double above = scale * std::ldexp(1.0, g.Between(-54, 2)) * (g.OneIn(4) ? -1 : 1);
                const double lo = x - below, hi = x + above;
                if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi)) continue;
                ++probes;
                if (!ZELExpCascade::detail::FilterCertifies(q, lo, hi)) continue;
                ++certified;
                if (oracle::SignOfQuadraticMinusScalar(in, lo) <= 0 || oracle::SignOfQuadraticMinusScalar(in, hi) >= 0)
                    log.Fail("zelexp key " + Describe(in) + ": the filter certified [" + Hex(lo) + ", " + Hex(hi) +
                             "], which does not hold the number");
            }
        }
    }
    std::cout << probes << " probe pairs, " << certified << " certified\n";
    EXPECT_GT(certified, probes / 10);
}

// Roots that are doubles with a short significand get exact keys; a root with
// a full significand is still enclosed, openly. Equal exact keys compare
// equal from their bounds, whatever their records.
TEST(CascadeSortKeys, ShortDoubleRootsGetExactKeys) {
    struct Case {
        const char* name;
        double r1, r2, a;  // the record a*(x - r1)*(x - r2), r1 < r2, exact in doubles
        bool exact1, exact2;
    };
    const Case cases[] = {
        {"integers", 3.0, 17.0, 1.0, true, true},
        {"negative and positive", -1000.0, 0.5, 3.0, true, true},
        {"zero and a half", 0.0, 0.5, 8.0, true, true},
        {"small binary fractions", 0x1p-30 * 5, 0x1p-30 * 7, 0x1p20, true, true},
        {"integers of 36 bits", -0x1p35, 0x1p35 + 1, 1.0, true, true},
        {"zero and a full significand", 0.0, 1.0 + 0x1p-52, 1.0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuadraticInput inputs[2] = {SampleGenerator::WithRoots(c.r1, c.r2, c.a, true),
                                          SampleGenerator::WithRoots(c.r1, c.r2, c.a, false)};
        const double roots[2] = {c.r1, c.r2};
        const bool exact[2] = {c.exact1, c.exact2};
        const Quadratic records[2] = {FromInput(inputs[0]), FromInput(inputs[1])};
        SortKey keys[2];
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(Usable(inputs[i])) << Describe(inputs[i]);
            ASSERT_EQ(oracle::SignOfQuadraticMinusScalar(inputs[i], roots[i]), 0) << Describe(inputs[i]) << " is not exact";
            keys[i] = ZELExpCascade::MakeSortKey(records[i]);
            EXPECT_EQ(EnclosureFault(inputs[i], keys[i]), "") << KeyText(keys[i]);
            EXPECT_EQ(keys[i].IsExact(), exact[i]) << KeyText(keys[i]);
            if (exact[i]) {
                EXPECT_EQ(keys[i].lo, roots[i]);
            }
        }
        if (!c.exact1) continue;
        // The lower root from other records: the polynomial times 3, and the
        // upper root of a polynomial with a root well below it. Their exact
        // keys compare equal from the bounds alone.
        const QuadraticInput tripled{3 * inputs[0].a, 3 * inputs[0].b, 3 * inputs[0].c, true};
        const QuadraticInput other = SampleGenerator::WithRoots(c.r1 - 2 * std::fabs(c.r1) - 1, c.r1, c.a, false);
        for (const QuadraticInput& in : {tripled, other}) {
            ASSERT_EQ(oracle::SignOfQuadraticMinusScalar(in, c.r1), 0) << Describe(in) << " is not exact";
            const Quadratic q = FromInput(in);
            const SortKey k = ZELExpCascade::MakeSortKey(q);
            ASSERT_TRUE(k.IsExact()) << Describe(in) << " " << KeyText(k);
            EXPECT_TRUE(ZELExpCascade::EnclosuresDecide(k, keys[0]));
            const Decision d = ZELExpCascade::Compare(k, keys[0]);
            EXPECT_EQ(d.sign, ZELExpSignZero);
            EXPECT_EQ(d.kind, Kind::Dynamic);
            EXPECT_FALSE(ZELExpCascade::Less(k, keys[0]));
            EXPECT_FALSE(ZELExpCascade::Less(keys[0], k));
            EXPECT_TRUE(ZELExpCascade::Less(k, keys[1]));
            EXPECT_FALSE(ZELExpCascade::Less(keys[1], k));
        }
    }
}

// ---------------------------------------------------------------------------
// Sorting.

TEST(CascadeSortKeys, SortingGivesTheTrueOrder) {
    for (const NamedSet& set : SortSets()) {
        SCOPED_TRACE(set.name);
        FailureLog log;
        std::vector<Quadratic> records;
        for (const QuadraticInput& in : set.records) records.push_back(FromInput(in));
        std::vector<SortKey> keys;
        for (const Quadratic& q : records) keys.push_back(ZELExpCascade::MakeSortKey(q));

        std::vector<SortKey> bySort = keys;
        std::size_t comparisons = 0, fallbacks = 0;
        std::sort(bySort.begin(), bySort.end(), [&](const SortKey& x, const SortKey& y) {
            ++comparisons;
            fallbacks += !ZELExpCascade::EnclosuresDecide(x, y);
            return ZELExpCascade::Less(x, y);
        });
        CheckSorted(records, bySort, set.name + ", std::sort", log);

        std::vector<SortKey> byRuns = keys;
        ZELExpCascade::SortKeys(byRuns.begin(), byRuns.end());
        CheckSorted(records, byRuns, set.name + ", SortKeys", log);

        std::size_t ties = 0;
        for (std::size_t i = 1; i < byRuns.size(); ++i)
            ties += oracle::SignOfQuadraticDifference(InputOf(*byRuns[i - 1].record), InputOf(*byRuns[i].record)) == 0;
        std::cout << set.name << ": " << records.size() << " records, " << ties << " ties between neighbours, "
                  << comparisons << " comparisons, " << fallbacks << " fell back to the cascade\n";
    }
}

// A wider enclosure of the same number: lo lowered by `down`, hi raised by
// `up`, and an exact key opened on both sides (its number must then lie
// strictly inside).
SortKey Widened(const SortKey& k, double down, double up) {
    SortKey w = k;
    w.lo = k.lo - down;
    w.hi = k.hi + up;
    if (k.IsExact()) {
        w.lo = std::nextafter(std::min(w.lo, k.lo), -HUGE_VAL);
        w.hi = std::nextafter(std::max(w.hi, k.hi), HUGE_VAL);
    }
    return w;
}

// SortKeys on enclosures that overlap heavily: keys widened by random amounts
// (still enclosures of their numbers), out to the neighbouring integers, or to
// no enclosure at all, so that the runs of overlapping keys are long and
// nested; more keys without an enclosure in each round.
TEST(CascadeSortKeys, SortKeysOrdersOverlappingAndUnboundedKeys) {
    SampleGenerator g(0x5027ed20);
    std::vector<QuadraticInput> inputs = RandomCrossings(0x5027ed21, 1500, 30);
    const std::vector<QuadraticInput> ties = LatticePencils(0x5027ed22, 4, 6);
    inputs.insert(inputs.end(), ties.begin(), ties.end());
    std::vector<Quadratic> records;
    for (const QuadraticInput& in : inputs) records.push_back(FromInput(in));
    const int noEnclosureOneIn[] = {400, 40, 8};
    for (const int oneIn : noEnclosureOneIn) {
        SCOPED_TRACE("no enclosure for one key in " + std::to_string(oneIn));
        std::vector<SortKey> keys;
        for (const Quadratic& q : records) {
            SortKey k = ZELExpCascade::MakeSortKey(q);
            if (g.OneIn(oneIn)) {
                k.lo = -HUGE_VAL;
                k.hi = HUGE_VAL;
            } else {
                switch (g.Below(4)) {
                    case 0: k = Widened(k, std::ldexp(1.0, g.Between(-20, 4)), 0.0); break;
                    case 1: k = Widened(k, 0.0, std::ldexp(1.0, g.Between(-20, 4))); break;
                    case 2: k = Widened(k, k.lo - (std::floor(k.lo) - 1), std::ceil(k.hi) + 1 - k.hi); break;
                    default: break;
                }
                ASSERT_EQ(EnclosureFault(InputOf(q), k), "") << Describe(InputOf(q)) << " " << KeyText(k);
            }
            keys.push_back(k);
        }
        FailureLog log;
        ZELExpCascade::SortKeys(keys.begin(), keys.end());
        CheckSorted(records, keys, "widened keys", log);
    }
}

// ---------------------------------------------------------------------------
// Agreement with the cascade.

// Compare(x, y) of keys is the cascade's Compare of the records for every
// pair, a key with itself and with keys of equal numbers included; where the
// enclosures decide, the answer is Kind::Dynamic, and within the preconditions
// it is the oracle's. The sample mixes every sort set and, for a share of the
// circle records, links the two roots of one crossing (both ways, or only the
// lower root's link).
TEST(CascadeSortKeys, CompareAgreesWithTheCascadeOnAllPairs) {
    SampleGenerator g(0x5027ed30);
    std::vector<Quadratic> records;
    std::vector<QuadraticInput> sample;
    for (const NamedSet& set : SortSets()) {
        if (set.name.rfind("all of them", 0) == 0) continue;
        for (int i = 0; i < 60; ++i) sample.push_back(set.records[g.Below(set.records.size())]);
    }
    // Linked pairs of conjugates: the records of one crossing, next to each
    // other, among them the two roots 1 and 1 + 2^-51 of one polynomial, which
    // the enclosures cannot separate.
    const std::vector<QuadraticInput> crossings = RandomCrossings(0x5027ed31, 40, 50);
    const std::size_t firstLinked = sample.size();
    sample.insert(sample.end(), crossings.begin(), crossings.end());
    sample.push_back(QuadraticInput{1.0, 1.0 + 0x1p-52, 1.0 + 0x1p-51, true});
    sample.push_back(QuadraticInput{1.0, 1.0 + 0x1p-52, 1.0 + 0x1p-51, false});
    for (const QuadraticInput& in : sample) records.push_back(FromInput(in));
    for (std::size_t i = firstLinked; i + 1 < records.size(); i += 2) {
        records[i].conjugate = &records[i + 1];
        if (g.Coin() || i + 2 == records.size()) records[i + 1].conjugate = &records[i];
    }
    std::vector<SortKey> keys;
    for (const Quadratic& q : records) keys.push_back(ZELExpCascade::MakeSortKey(q));

    FailureLog log;
    std::size_t pairs = 0, byEnclosures = 0;
    for (std::size_t i = 0; i < keys.size() && !log.Exhausted(); ++i) {
        for (std::size_t j = 0; j < keys.size() && !log.Exhausted(); ++j) {
            ++pairs;
            const Quadratic& l = records[i];
            const Quadratic& r = records[j];
            const std::string input = "keys " + Describe(InputOf(l)) + " " + KeyText(keys[i]) + " and " +
                                      Describe(InputOf(r)) + " " + KeyText(keys[j]) + ": ";
            const Decision viaKeys = ZELExpCascade::Compare(keys[i], keys[j]);
            const Decision viaRecords = ZELExpCascade::Compare(l, r);
            if (viaKeys.sign != viaRecords.sign) {
                log.Fail(input + "keys say " + SignText(viaKeys.sign) + ", the cascade " + SignText(viaRecords.sign));
                continue;
            }
            if (ZELExpCascade::Less(keys[i], keys[j]) != (viaKeys.sign == ZELExpSignNegative))
                log.Fail(input + "Less differs from Compare");
            if (ZELExpCascade::EnclosuresDecide(keys[i], keys[j])) {
                ++byEnclosures;
                if (viaKeys.kind != Kind::Dynamic) log.Fail(input + "decided by the enclosures, kind not dynamic");
            }
            if (l.conjugate != &r && viaKeys.sign != oracle::SignOfQuadraticDifference(InputOf(l), InputOf(r)))
                log.Fail(input + "differs from the oracle");
        }
    }
    std::cout << pairs << " pairs, " << byEnclosures << " decided by the enclosures\n";
    // The linked roots 1 and 1 + 2^-51: the enclosures overlap, the flags
    // decide in the cascade's first stage.
    const SortKey& kLower = keys[keys.size() - 2];
    const SortKey& kUpper = keys[keys.size() - 1];
    EXPECT_FALSE(ZELExpCascade::EnclosuresDecide(kLower, kUpper)) << KeyText(kLower) << " " << KeyText(kUpper);
    const Decision d = ZELExpCascade::Compare(kLower, kUpper);
    EXPECT_EQ(d.sign, ZELExpSignNegative);
    EXPECT_EQ(d.kind, Kind::FixedWidth);
}

// Circle crossings linked pairwise, sorted with keys: the true order, and the
// linked roots in the order of their flags.
TEST(CascadeSortKeys, SortsLinkedConjugatesInTheTrueOrder) {
    const std::vector<QuadraticInput> inputs = RandomCrossings(0x5027ed40, 800, 20);
    std::vector<Quadratic> records;
    for (const QuadraticInput& in : inputs) records.push_back(FromInput(in));
    for (std::size_t i = 0; i + 1 < records.size(); i += 2) {
        records[i].conjugate = &records[i + 1];
        records[i + 1].conjugate = &records[i];
    }
    std::vector<SortKey> keys;
    for (const Quadratic& q : records) keys.push_back(ZELExpCascade::MakeSortKey(q));
    FailureLog log;
    std::vector<SortKey> sorted = keys;
    std::sort(sorted.begin(), sorted.end(), ZELExpCascade::SortKeyLess());
    CheckSorted(records, sorted, "linked crossings", log);
    for (std::size_t i = 0; i + 1 < keys.size(); i += 2) {
        EXPECT_EQ(ZELExpCascade::Compare(keys[i], keys[i + 1]).sign, ZELExpSignNegative);
        EXPECT_EQ(ZELExpCascade::Compare(keys[i + 1], keys[i]).sign, ZELExpSignPositive);
    }
}

// ---------------------------------------------------------------------------
// Non-finite records.

TEST(CascadeSortKeys, NonFiniteRecordsHaveNoEnclosure) {
    SampleGenerator g(0x5027ed50);
    const Quadratic finite{1.0, 0.0, -2.0, false};  // sqrt(2)
    const SortKey finiteKey = ZELExpCascade::MakeSortKey(finite);
    for (int i = 0; i < 200; ++i) {
        const QuadraticPairCase p = g.QuadraticPair(QuadraticPairFamily::kNonFinite);
        for (const QuadraticInput& in : {p.left, p.right}) {
            if (IsFinite(in)) continue;
            const Quadratic q = FromInput(in);
            Kind kind = Kind::Dynamic;
            SortKey k{};
            ASSERT_NO_THROW(k = ZELExpCascade::MakeSortKey(q, &kind)) << Describe(in);
            EXPECT_EQ(k.lo, -HUGE_VAL) << Describe(in);
            EXPECT_EQ(k.hi, HUGE_VAL) << Describe(in);
            EXPECT_EQ(kind, Kind::NotFinite);
            for (const bool keyFirst : {true, false}) {
                const SortKey& x = keyFirst ? k : finiteKey;
                const SortKey& y = keyFirst ? finiteKey : k;
                const Decision viaKeys = ZELExpCascade::Compare(x, y);
                const Decision viaRecords = ZELExpCascade::Compare(*x.record, *y.record);
                EXPECT_EQ(viaKeys.sign, viaRecords.sign) << Describe(in);
                EXPECT_EQ(viaKeys.kind, viaRecords.kind) << Describe(in);
                EXPECT_EQ(ZELExpCascade::Less(x, y), viaRecords.sign == ZELExpSignNegative) << Describe(in);
            }
            // A key with itself: the cascade's answer too (no shortcut for
            // equal coefficients that are not finite).
            EXPECT_EQ(ZELExpCascade::Compare(k, k).sign, ZELExpCascade::Compare(q, q).sign) << Describe(in);
            EXPECT_FALSE(ZELExpCascade::Less(k, k)) << Describe(in);
        }
    }
}

}  // namespace
