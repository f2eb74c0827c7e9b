#include "BenchWorkloads.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "BenchRandom.h"
#include "ZELExpPredicates.h"

namespace zelexp_bench {

namespace {

using Exact = ZELExpFloatRingExtensionTS;

// A small positive leading coefficient: an odd integer below 16 times 2^j.
double Leading(Random& random) {
    return static_cast<double>(2 * random.Between(0, 7) + 1) *
           std::ldexp(1.0, static_cast<int>(random.Between(-2, 2)));
}

// a*(x - r1)*(x - r2) as a record, rounded (exact when a, r1 and r2 are short
// dyadic numbers).
Record WithRoots(double a, double r1, double r2, bool lowerRoot) {
    return Record{a, a * (r1 + r2) * 0.5, a * r1 * r2, lowerRoot};
}

bool ClearlyTwoRoots(const Record& r) {
    const double d = r.b * r.b - r.a * r.c;
    return r.a > 0 && d > 1e-6 * (r.b * r.b + std::fabs(r.a * r.c));
}

Record SeparatedRecord(Random& random) {
    for (;;) {
        const double a = (1.0 + random.Unit()) * std::ldexp(1.0, static_cast<int>(random.Between(-2, 2)));
        const double r1 = 16.0 * random.Unit() - 8.0;
        const double r2 = 16.0 * random.Unit() - 8.0;
        if (std::fabs(r1 - r2) < 1.0 / 64) continue;
        const Record r = WithRoots(a, r1, r2, random.Coin());
        if (ClearlyTwoRoots(r)) return r;
    }
}

// `count` pairs of independent records drawn by `record` (left, then right).
template <class Draw>
std::vector<Pair> IndependentPairs(std::uint64_t seed, std::size_t count, Draw record) {
    Random random(seed);
    std::vector<Pair> pairs;
    pairs.reserve(count);
    while (pairs.size() < count) {
        const Record left = record(random);
        pairs.push_back(Pair{left, record(random)});
    }
    return pairs;
}

std::vector<Pair> SeparatedPairs(std::uint64_t seed, std::size_t count = kPairsPerWorkload) {
    return IndependentPairs(seed, count, SeparatedRecord);
}

// Equal vertices w = b/a, held exactly: b_i = a_i*w and c_i = a_i*(w^2 - t_i),
// so D_i = a_i^2*t_i. One pair in three has t_1 = t_2: equal numbers when the
// flags agree.
Pair EqualVertices(Random& random) {
    const double w = static_cast<double>(random.Between(-4096, 4096)) * 0x1p-8;
    const double t1 = static_cast<double>(random.Between(1, 1024)) * 0x1p-10;
    double t2 = t1;
    if (random.Below(3) != 0) {
        do t2 = static_cast<double>(random.Between(1, 1024)) * 0x1p-10; while (t2 == t1);
    }
    const double a1 = Leading(random), a2 = Leading(random);
    return Pair{Record{a1, a1 * w, a1 * (w * w - t1), random.Coin()},
                Record{a2, a2 * w, a2 * (w * w - t2), random.Coin()}};
}

// Two polynomials with the root r in common; three pairs in four compare the
// shared root itself (equal numbers, the resultant is zero).
Pair SharedRoot(Random& random) {
    auto dyadic = [&] { return static_cast<double>(random.Between(-16384, 16384)) * 0x1p-10; };
    const double r = dyadic();
    double s1, s2;
    do s1 = dyadic(); while (s1 == r);
    do s2 = dyadic(); while (s2 == r || s2 == s1);
    const bool shared = random.Below(4) != 0;
    const bool lower1 = shared ? r < s1 : random.Coin();
    const bool lower2 = shared ? r < s2 : random.Coin();
    return Pair{WithRoots(Leading(random), r, s1, lower1), WithRoots(Leading(random), r, s2, lower2)};
}

// The roots 0 and x against the roots 0 and the neighbour of x: the non-zero
// roots are two doubles one ulp apart. Each record is scaled by its own power
// of two (the number stays the same).
Pair RootsOneUlpApart(Random& random) {
    const double x = (random.Coin() ? 1.0 : -1.0) * (1.0 + random.Unit()) *
                     std::ldexp(1.0, static_cast<int>(random.Between(-3, 3)));
    const double y = std::nextafter(x, random.Coin() ? HUGE_VAL : -HUGE_VAL);
    auto record = [&](double root) {
        const double p = std::ldexp(1.0, static_cast<int>(random.Between(-4, 4)));
        return Record{p, p * root * 0.5, 0.0, root < 0};
    };
    const Record left = record(x);
    return Pair{left, record(y)};
}

// One coefficient of a random record moved by one to three ulps, the flag kept:
// irrational roots whose difference is near the rounding of the coefficients.
Pair NearbyCoefficients(Random& random) {
    const Record left = SeparatedRecord(random);
    for (;;) {
        Record right = left;
        const int ulps = static_cast<int>(random.Between(1, 3));
        const double direction = random.Coin() ? HUGE_VAL : -HUGE_VAL;
        double* field = nullptr;
        switch (random.Below(3)) {
            case 0: field = &right.a; break;
            case 1: field = &right.b; break;
            default: field = &right.c; break;
        }
        for (int k = 0; k < ulps; ++k) *field = std::nextafter(*field, direction);
        if (ClearlyTwoRoots(right)) return Pair{left, right};
    }
}

std::vector<Pair> NearDegeneratePairs(std::uint64_t seed, std::size_t count = kPairsPerWorkload) {
    Random random(seed);
    std::vector<Pair> pairs;
    pairs.reserve(count);
    for (std::size_t i = 0; pairs.size() < count; ++i) {
        switch (i % 4) {
            case 0: pairs.push_back(EqualVertices(random)); break;
            case 1: pairs.push_back(SharedRoot(random)); break;
            case 2: pairs.push_back(RootsOneUlpApart(random)); break;
            default: pairs.push_back(NearbyCoefficients(random)); break;
        }
    }
    return pairs;
}

struct Circle {
    std::int64_t x, y, r;
};

constexpr std::int64_t kExactLimit = std::int64_t{1} << 53;

// Both x-coordinates of the crossing points of two circles, or nothing when
// they do not cross in two points with distinct ordinates of the centres.
bool CrossingAbscissae(const Circle& p, const Circle& q, Record* lower, Record* upper) {
    const std::int64_t dx = q.x - p.x, dy = q.y - p.y;
    if (dy == 0) return false;
    const std::int64_t d2 = dx * dx + dy * dy;
    const std::int64_t sum = p.r + q.r, gap = p.r - q.r;
    if (!(gap * gap < d2 && d2 < sum * sum)) return false;
    const std::int64_t e = p.r * p.r - q.r * q.r + d2;
    const std::int64_t A = 4 * d2;
    const std::int64_t B = A * p.x + 2 * e * dx;
    const std::int64_t C = A * p.x * p.x + 4 * e * dx * p.x + e * e - 4 * dy * dy * p.r * p.r;
    // The bounds on centres and radii keep every term far below 2^53; the check
    // keeps a change of those bounds from silently rounding the coefficients.
    if (A >= kExactLimit || std::llabs(B) >= kExactLimit || std::llabs(C) >= kExactLimit) {
        throw std::logic_error("circle coefficients are not exact doubles");
    }
    const double a = static_cast<double>(A), b = static_cast<double>(B), c = static_cast<double>(C);
    *lower = Record{a, b, c, true};
    *upper = Record{a, b, c, false};
    return true;
}

std::vector<Record> GenerateCircleCoordinates(std::size_t count, std::uint64_t seed) {
    Random random(seed);
    std::vector<Circle> circles;
    std::vector<Record> coordinates;
    coordinates.reserve(count + 1);
    while (coordinates.size() < count) {
        const Circle next{random.Between(0, 4095), random.Between(0, 4095), random.Between(64, 511)};
        for (const Circle& earlier : circles) {
            Record lower{}, upper{};
            if (!CrossingAbscissae(earlier, next, &lower, &upper)) continue;
            coordinates.push_back(lower);
            coordinates.push_back(upper);
            if (coordinates.size() >= count) break;
        }
        circles.push_back(next);
    }
    coordinates.resize(count);
    // A seeded random order (Fisher-Yates on the raw draws).
    for (std::size_t i = coordinates.size(); i > 1; --i) {
        std::swap(coordinates[i - 1], coordinates[random.Below(i)]);
    }
    return coordinates;
}

constexpr std::size_t kCirclePool = std::size_t{1} << 19;

std::vector<Pair> CirclePairs(std::uint64_t seed, std::size_t count = kPairsPerWorkload) {
    const std::vector<Record>& pool = CircleCoordinates(kCirclePool);
    Random random(seed);
    std::vector<Pair> pairs;
    pairs.reserve(count);
    while (pairs.size() < count) {
        pairs.push_back(Pair{pool[random.Below(pool.size())], pool[random.Below(pool.size())]});
    }
    return pairs;
}

// A record with random coefficients: a > 0, b and c of either sign, each
// with its own binary exponent in [-30, 30], and b^2 - a*c clearly positive.
Record RandomRecord(Random& random) {
    auto value = [&] {
        return (1.0 + random.Unit()) * std::ldexp(1.0, static_cast<int>(random.Between(-30, 30)));
    };
    for (;;) {
        const Record r{value(), random.Coin() ? value() : -value(), random.Coin() ? value() : -value(),
                       random.Coin()};
        if (ClearlyTwoRoots(r)) return r;
    }
}

std::vector<Pair> RandomPairs(std::uint64_t seed, std::size_t count) {
    return IndependentPairs(seed, count, RandomRecord);
}

// Neighbours in the order of the naive values, taken at evenly spaced ranks:
// numbers that are close, as in the last rounds of a sort or in a sweep's
// event queue.
std::vector<Pair> CircleNeighbourPairs(std::uint64_t seed) {
    std::vector<Record> sorted = CircleCoordinates(kCirclePool);
    std::sort(sorted.begin(), sorted.end(),
              [](const Record& x, const Record& y) { return NaiveCompare(x, y) < 0; });
    Random random(seed);
    std::vector<Pair> pairs;
    pairs.reserve(kPairsPerWorkload);
    const std::size_t step = (sorted.size() - 1) / kPairsPerWorkload;
    for (std::size_t k = 0; k < kPairsPerWorkload; ++k) {
        const Record& x = sorted[k * step];
        const Record& y = sorted[k * step + 1];
        pairs.push_back(random.Coin() ? Pair{x, y} : Pair{y, x});
    }
    return pairs;
}

// A pencil: circles through one common point h with integer centres in
// [0, 2048)^2, each given by its squared radius |h - centre|^2. Any two of
// them cross at h (and at one more point), so the x-coordinate h.x is a root
// of every pair's record: the same number from different coefficients. The
// crossing formula of CrossingAbscissae with r^2 in place of r*r; all terms
// stay below 2^50. Two circles of a pencil whose centres lie on one line with
// h touch there (one crossing) and are left out.
struct PencilCircle {
    std::int64_t x, y, rr;
};

bool PencilCrossing(const PencilCircle& p, const PencilCircle& q, Record* lower, Record* upper) {
    const std::int64_t dx = q.x - p.x, dy = q.y - p.y;
    if (dy == 0) return false;
    const std::int64_t d2 = dx * dx + dy * dy;
    const std::int64_t e = p.rr - q.rr + d2;
    const std::int64_t A = 4 * d2;
    const std::int64_t B = A * p.x + 2 * e * dx;
    const std::int64_t C = A * p.x * p.x + 4 * e * dx * p.x + e * e - 4 * dy * dy * p.rr;
    if (A >= kExactLimit || std::llabs(B) >= kExactLimit || std::llabs(C) >= kExactLimit) {
        throw std::logic_error("pencil coefficients are not exact doubles");
    }
    const double a = static_cast<double>(A), b = static_cast<double>(B), c = static_cast<double>(C);
    *lower = Record{a, b, c, true};
    *upper = Record{a, b, c, false};
    return true;
}

// One pair in three compares h.x from two different circle pairs of one
// pencil (an exact tie); the others compare random crossings of the pool of
// all pencils, which now and then share a pencil too.
std::vector<Pair> CircleTiePairs(std::uint64_t seed, std::size_t count = kPairsPerWorkload) {
    Random random(seed);
    constexpr int kCirclesPerPencil = 6;
    std::vector<std::vector<Record>> ties;  // per pencil: the records whose number is h.x
    std::vector<Record> pool;
    while (pool.size() < kCirclePool) {
        const std::int64_t hx = random.Between(0, 2047), hy = random.Between(0, 2047);
        std::vector<PencilCircle> pencil;
        for (int k = 0; k < kCirclesPerPencil; ++k) {
            const std::int64_t cx = random.Between(0, 2047), cy = random.Between(0, 2047);
            const std::int64_t rr = (hx - cx) * (hx - cx) + (hy - cy) * (hy - cy);
            if (rr > 0) pencil.push_back(PencilCircle{cx, cy, rr});
        }
        std::vector<Record> atH;
        for (std::size_t i = 0; i < pencil.size(); ++i) {
            for (std::size_t j = i + 1; j < pencil.size(); ++j) {
                const std::int64_t cross = (pencil[i].x - hx) * (pencil[j].y - hy) - (pencil[i].y - hy) * (pencil[j].x - hx);
                if (cross == 0) continue;
                Record lower{}, upper{};
                if (!PencilCrossing(pencil[i], pencil[j], &lower, &upper)) continue;
                pool.push_back(lower);
                pool.push_back(upper);
                // The root at h.x: the one the library's exact kind finds equal to it.
                const ZELExpQuadraticNumber<Exact> q(Exact(lower.a), Exact(lower.b), Exact(lower.c), true);
                const bool lowerIsH = ZELExpCompareNumbers(q, Exact(static_cast<double>(hx))) == 0;
                atH.push_back(lowerIsH ? lower : upper);
            }
        }
        if (atH.size() >= 2) ties.push_back(std::move(atH));
    }
    std::vector<Pair> pairs;
    pairs.reserve(count);
    while (pairs.size() < count) {
        if (random.Below(3) == 0) {
            const std::vector<Record>& t = ties[random.Below(ties.size())];
            const std::size_t i = random.Below(t.size());
            std::size_t j;
            do j = random.Below(t.size()); while (j == i);
            pairs.push_back(Pair{t[i], t[j]});
        } else {
            pairs.push_back(Pair{pool[random.Below(pool.size())], pool[random.Below(pool.size())]});
        }
    }
    return pairs;
}

}  // namespace

const char* Name(PairWorkload workload) {
    switch (workload) {
        case PairWorkload::kSeparated: return "separated";
        case PairWorkload::kNearDegenerate: return "near-degenerate";
        case PairWorkload::kCircles: return "circles";
        case PairWorkload::kCircleNeighbours: return "circle-neighbours";
        case PairWorkload::kCircleTies: return "circle-ties";
        case PairWorkload::kCount: break;
    }
    return "?";
}

const std::vector<Pair>& Pairs(PairWorkload workload) {
    static const std::vector<Pair> separated = SeparatedPairs(0x5e9a0001u);
    static const std::vector<Pair> nearDegenerate = NearDegeneratePairs(0x5e9a0002u);
    switch (workload) {
        case PairWorkload::kSeparated: return separated;
        case PairWorkload::kNearDegenerate: return nearDegenerate;
        case PairWorkload::kCircles: {
            static const std::vector<Pair> circles = CirclePairs(0x5e9a0003u);
            return circles;
        }
        case PairWorkload::kCircleNeighbours: {
            static const std::vector<Pair> neighbours = CircleNeighbourPairs(0x5e9a0004u);
            return neighbours;
        }
        case PairWorkload::kCircleTies: {
            static const std::vector<Pair> ties = CircleTiePairs(0x5e9a0005u);
            return ties;
        }
        case PairWorkload::kCount: break;
    }
    throw std::invalid_argument("unknown pair workload");
}

const char* Name(LargeFamily family) {
    switch (family) {
        case LargeFamily::kSeparated: return "separated";
        case LargeFamily::kRandom: return "random";
        case LargeFamily::kCircles: return "circles";
        case LargeFamily::kNearDegenerate: return "near-degenerate";
        case LargeFamily::kCircleTies: return "circle-ties";
        case LargeFamily::kCount: break;
    }
    return "?";
}

std::vector<Pair> LargePairs(LargeFamily family, std::size_t count) {
    switch (family) {
        case LargeFamily::kSeparated: return SeparatedPairs(0x5e9a1001u, count);
        case LargeFamily::kRandom: return RandomPairs(0x5e9a1002u, count);
        case LargeFamily::kCircles: return CirclePairs(0x5e9a1003u, count);
        case LargeFamily::kNearDegenerate: return NearDegeneratePairs(0x5e9a1004u, count);
        case LargeFamily::kCircleTies: return CircleTiePairs(0x5e9a1005u, count);
        case LargeFamily::kCount: break;
    }
    throw std::invalid_argument("unknown large pair family");
}

const std::vector<Record>& CircleCoordinates(std::size_t count) {
    static std::map<std::size_t, std::vector<Record>> cache;
    auto found = cache.find(count);
    if (found == cache.end()) found = cache.emplace(count, GenerateCircleCoordinates(count, 0xc12c1e5u)).first;
    return found->second;
}

std::size_t SortSize() {
    if (const char* text = std::getenv("ZELEXP_BENCH_SORT_SIZE")) {
        const long long n = std::atoll(text);
        if (n >= 2) return static_cast<std::size_t>(n) & ~std::size_t{1};
    }
    return 1000000;
}

int ExactCompare(const Record& left, const Record& right) {
    const ZELExpQuadraticNumber<Exact> x(Exact(left.a), Exact(left.b), Exact(left.c), left.lowerRoot);
    const ZELExpQuadraticNumber<Exact> y(Exact(right.a), Exact(right.b), Exact(right.c), right.lowerRoot);
    return ZELExpCompareNumbers(x, y);
}

const std::vector<int>& ExactSigns(PairWorkload workload) {
    static std::map<PairWorkload, std::vector<int>> cache;
    auto found = cache.find(workload);
    if (found == cache.end()) {
        std::vector<int> signs;
        for (const Pair& p : Pairs(workload)) signs.push_back(ExactCompare(p.left, p.right));
        found = cache.emplace(workload, std::move(signs)).first;
    }
    return found->second;
}

}  // namespace zelexp_bench
