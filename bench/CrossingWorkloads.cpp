#include "CrossingWorkloads.h"

#include "BenchRandom.h"

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <stdexcept>

namespace zelexp_bench {

namespace {


__extension__ typedef __int128 Wide;

// The discriminant D = 4*s1*d2 - R^2 of a pair (positive: two points).
Wide Discriminant(const IntCircle& p, const IntCircle& q) {
    const Wide dx = q.x - p.x, dy = q.y - p.y;
    const Wide d2 = dx * dx + dy * dy;
    const Wide r = d2 + p.s - q.s;
    return 4 * p.s * d2 - r * r;
}

bool CrossInTwoPoints(const IntCircle& p, const IntCircle& q) {
    return p.x != q.x && p.y != q.y && Discriminant(p, q) > 0;
}

mpz_class Big(std::int64_t v) {
    mpz_class z;
    mpz_set_si(z.get_mpz_t(), static_cast<long>(v));
    return z;
}

int Sign(const mpz_class& v) { return sgn(v); }

// The sign of e + f*sqrt(d), d >= 0.
int SignWithRoot(const mpz_class& e, const mpz_class& f, const mpz_class& d) {
    const int se = Sign(e);
    const int sf = d == 0 ? 0 : Sign(f);
    if (sf == 0) return se;
    if (se == 0 || se == sf) return sf;
    const mpz_class diff = e * e - f * f * d;
    return se * Sign(diff);
}

// x = (P - t*sqrt(D))/Q of a point.
struct ExactX {
    mpz_class p, t, d, q;
};

ExactX ExactXOf(const std::vector<IntCircle>& circles, const PointSource& point) {
    const IntCircle& c1 = circles[point.circles.first];
    const IntCircle& c2 = circles[point.circles.second];
    const mpz_class dx = Big(c2.x - c1.x), dy = Big(c2.y - c1.y);
    const mpz_class d2 = dx * dx + dy * dy;
    const mpz_class s1 = Big(c1.s), s2 = Big(c2.s);
    const mpz_class r = d2 + s1 - s2;
    ExactX x;
    x.q = 2 * d2;
    x.p = 2 * Big(c1.x) * d2 + r * dx;
    x.d = 4 * s1 * d2 - r * r;
    const mpz_class ady = abs(dy);
    x.t = point.index == 0 ? mpz_class(ady) : mpz_class(-ady);
    return x;
}

const std::uint64_t kSeedBase = 0x5e9a2000u;

void AddRandomCircles(Random& random, int bits, CrossingSet* set) {
    const std::int64_t limit = (std::int64_t{1} << bits) - 1;
    for (std::size_t i = 0; i < kRandomCircles; ++i) {
        const std::int64_t r = random.Between(std::int64_t{1} << (bits - 2), limit);
        set->circles.push_back(IntCircle{random.Between(-limit, limit), random.Between(-limit, limit), r * r});
    }
}

void AddCrossings(Random& random, CrossingSet* set) {
    while (set->crossings.size() < kCrossingPairs) {
        const auto i = static_cast<std::uint32_t>(random.Below(kRandomCircles));
        const auto j = static_cast<std::uint32_t>(random.Below(kRandomCircles));
        if (i == j || !CrossInTwoPoints(set->circles[i], set->circles[j])) continue;
        set->crossings.push_back(CirclePair{i, j});
    }
    for (std::size_t i = 0; i < kPoolCrossings; ++i) {
        set->points.push_back(PointSource{set->crossings[i], 0});
        set->points.push_back(PointSource{set->crossings[i], 1});
    }
}

constexpr std::size_t kPool = 2 * kPoolCrossings;

std::vector<PointPair>& PairsOf(CrossingSet* set, CrossingWorkload w, PoolSize size) {
    return set->pairs[static_cast<int>(w)][static_cast<int>(size)];
}

void AddRandomPairs(Random& random, CrossingSet* set) {
    for (PoolSize size : {PoolSize::kWhole, PoolSize::kSmall}) {
        const std::size_t pool = size == PoolSize::kWhole ? kPool : kSmallPool;
        auto& pairs = PairsOf(set, CrossingWorkload::kRandom, size);
        while (pairs.size() < kComparedPairs) {
            pairs.push_back(PointPair{static_cast<std::uint32_t>(random.Below(pool)),
                                      static_cast<std::uint32_t>(random.Below(pool))});
        }
    }
}

// Neighbours in the order of approximate x, at random ranks of the pool (the
// small pool: its points sorted among themselves).
void AddNeighbourPairs(Random& random, CrossingSet* set) {
    std::vector<long double> key(kPool);
    for (std::size_t i = 0; i < kPool; ++i) key[i] = ApproximateX(set->circles, set->points[i]);
    for (PoolSize size : {PoolSize::kWhole, PoolSize::kSmall}) {
        const std::size_t pool = size == PoolSize::kWhole ? kPool : kSmallPool;
        std::vector<std::uint32_t> order(pool);
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return key[a] < key[b]; });
        auto& pairs = PairsOf(set, CrossingWorkload::kNeighbours, size);
        while (pairs.size() < kComparedPairs) {
            const std::size_t rank = random.Below(pool - 1);
            const std::uint32_t x = order[rank], y = order[rank + 1];
            pairs.push_back(random.Coin() ? PointPair{x, y} : PointPair{y, x});
        }
    }
}

// Pencils of three circles through one point h = (H + u/m, W + w/m): integer
// centres c_i = (H + a_i, W + b_i) with |a_i|, |b_i| <= 2^(k-1) - 2 and
// |H|, |W| <= 2^(k-1) - 2, so that the centres stay within 2^k - 1; with
// v_i = m*(c_i - h) = (m*a_i - u, m*b_i - w), s_i = |v_i|^2/m^2, which must be
// an integer, at least 2^(2k-4) (radii in [2^(k-2), 2^k)) and below 2^(2k-1)
// (exact in doubles). (u, w, m) = (0, 0, 1): an integer h; (3, 4, 5): h on
// fifths, and then s_i is an integer exactly when a_i = 2*b_i (mod 5).
// The crossings (C1, C2) and (C1, C3) both pass through h. h is the point to
// the left of the directed line from the first centre to the second
// (sigma = +1) when the cross product of (c2 - c1) and (h - c1), that of
// (c2 - c1) and -v1 up to the factor m, is positive; and it is the
// smaller-x point (index 0) when sigma*dy > 0. Each of the kPencils pencils
// adds its two points h; the 10^5 pairs are those two of a random pencil, in
// a random order.
void AddPencils(Random& random, int bits, std::int64_t u, std::int64_t w, std::int64_t m,
                CrossingWorkload workload, CrossingSet* set) {
    const std::int64_t half = (std::int64_t{1} << (bits - 1)) - 2;
    const std::int64_t minSquare = std::int64_t{1} << (2 * bits - 4);
    struct Offset {
        std::int64_t a, b, vx, vy, s;
    };
    auto offset = [&] {
        for (;;) {
            const std::int64_t a = random.Between(-half, half), b = random.Between(-half, half);
            const std::int64_t vx = m * a - u, vy = m * b - w;
            const std::int64_t square = vx * vx + vy * vy;
            if (square % (m * m) != 0) continue;
            const std::int64_t s = square / (m * m);
            if (s >= minSquare && s < (std::int64_t{1} << (2 * bits - 1))) return Offset{a, b, vx, vy, s};
        }
    };
    auto atH = [&](std::uint32_t first, std::uint32_t second, const Offset& v1) {
        const IntCircle& c1 = set->circles[first];
        const IntCircle& c2 = set->circles[second];
        const Wide cross = -(Wide(c2.x - c1.x) * v1.vy - Wide(c2.y - c1.y) * v1.vx);
        const int sigma = cross > 0 ? 1 : -1;
        const bool smaller = sigma * (c2.y - c1.y) > 0;
        return PointSource{CirclePair{first, second}, static_cast<std::uint8_t>(smaller ? 0 : 1)};
    };
    std::vector<std::uint32_t> first;  // the index of each pencil's first point h
    while (first.size() < kPencils) {
        const std::int64_t hx = random.Between(-half, half), hy = random.Between(-half, half);
        const Offset v1 = offset(), v2 = offset(), v3 = offset();
        // Not tangent at h (centres not on one line with h), no shared centre
        // coordinate, and two different circles C2, C3.
        if (Wide(v1.vx) * v2.vy == Wide(v1.vy) * v2.vx || Wide(v1.vx) * v3.vy == Wide(v1.vy) * v3.vx) continue;
        if (v1.a == v2.a || v1.b == v2.b || v1.a == v3.a || v1.b == v3.b) continue;
        if (v2.a == v3.a && v2.b == v3.b) continue;
        const auto i1 = static_cast<std::uint32_t>(set->circles.size());
        set->circles.push_back(IntCircle{hx + v1.a, hy + v1.b, v1.s});
        set->circles.push_back(IntCircle{hx + v2.a, hy + v2.b, v2.s});
        set->circles.push_back(IntCircle{hx + v3.a, hy + v3.b, v3.s});
        first.push_back(static_cast<std::uint32_t>(set->points.size()));
        set->points.push_back(atH(i1, i1 + 1, v1));
        set->points.push_back(atH(i1, i1 + 2, v1));
    }
    for (PoolSize size : {PoolSize::kWhole, PoolSize::kSmall}) {
        const std::size_t pencils = size == PoolSize::kWhole ? first.size() : kSmallPool / 2;
        auto& pairs = PairsOf(set, workload, size);
        while (pairs.size() < kComparedPairs) {
            const std::uint32_t p = first[random.Below(pencils)];
            pairs.push_back(random.Coin() ? PointPair{p, p + 1} : PointPair{p + 1, p});
        }
    }
}

CrossingSet Build(int bits) {
    if (bits < 3 || bits > 26) throw std::invalid_argument("circle bits out of range");
    Random random(kSeedBase + static_cast<std::uint64_t>(bits));
    CrossingSet set;
    set.bits = bits;
    AddRandomCircles(random, bits, &set);
    AddCrossings(random, &set);
    AddRandomPairs(random, &set);
    AddNeighbourPairs(random, &set);
    AddPencils(random, bits, 0, 0, 1, CrossingWorkload::kTies, &set);
    AddPencils(random, bits, 3, 4, 5, CrossingWorkload::kRationalTies, &set);
    for (int w = 0; w < static_cast<int>(CrossingWorkload::kCount); ++w) {
        for (int size = 0; size < static_cast<int>(PoolSize::kCount); ++size) {
            for (const PointPair& p : set.pairs[w][size]) {
                set.signs[w][size].push_back(ExactCompareX(set.circles, set.points[p.left], set.points[p.right]));
            }
        }
    }
    // The ties are ties by construction: a check of the oracle.
    for (CrossingWorkload ties : {CrossingWorkload::kTies, CrossingWorkload::kRationalTies}) {
        for (PoolSize size : {PoolSize::kWhole, PoolSize::kSmall}) {
            for (int s : set.Signs(ties, size)) {
                if (s != 0) throw std::logic_error("a pencil's crossings at h are not an exact tie");
            }
        }
    }
    return set;
}

}  // namespace

const char* Name(CrossingWorkload workload) {
    switch (workload) {
        case CrossingWorkload::kRandom: return "random";
        case CrossingWorkload::kNeighbours: return "neighbours";
        case CrossingWorkload::kTies: return "ties";
        case CrossingWorkload::kRationalTies: return "rational-ties";
        case CrossingWorkload::kCount: break;
    }
    return "?";
}

const char* Suffix(PoolSize size) { return size == PoolSize::kSmall ? "-small" : ""; }

const CrossingSet& Crossings(int bits) {
    static const CrossingSet sets[] = {Build(kBitSizes[0]), Build(kBitSizes[1]), Build(kBitSizes[2])};
    for (const CrossingSet& s : sets) {
        if (s.bits == bits) return s;
    }
    throw std::invalid_argument("no crossing set of that many bits");
}

int ExactCompareX(const std::vector<IntCircle>& circles, const PointSource& left, const PointSource& right) {
    const ExactX a = ExactXOf(circles, left), b = ExactXOf(circles, right);
    // (a.p - a.t*sqrt(a.d))/a.q - (b.p - b.t*sqrt(b.d))/b.q, times a.q*b.q > 0:
    // e + f*sqrt(a.d) + g*sqrt(b.d).
    const mpz_class e = a.p * b.q - b.p * a.q;
    const mpz_class f = -a.t * b.q;
    const mpz_class g = b.t * a.q;
    if (a.d == b.d) return SignWithRoot(e, f + g, a.d);
    const int sx = SignWithRoot(e, f, a.d);
    const int sy = b.d == 0 ? 0 : Sign(g);
    if (sy == 0) return sx;
    if (sx == 0 || sx == sy) return sy;
    // Opposite signs: sign(X + Y) = sign(X) * sign(X^2 - Y^2), X = e + f*sqrt(a.d),
    // Y = g*sqrt(b.d); X^2 - Y^2 = e^2 + f^2*a.d - g^2*b.d + 2*e*f*sqrt(a.d).
    const mpz_class u = e * e + f * f * a.d - g * g * b.d;
    const mpz_class v = 2 * e * f;
    return sx * SignWithRoot(u, v, a.d);
}

long double ApproximateX(const std::vector<IntCircle>& circles, const PointSource& point) {
    const IntCircle& c1 = circles[point.circles.first];
    const IntCircle& c2 = circles[point.circles.second];
    const Wide dx = c2.x - c1.x, dy = c2.y - c1.y;
    const Wide d2 = dx * dx + dy * dy;
    const Wide r = d2 + c1.s - c2.s;
    const Wide d = 4 * c1.s * d2 - r * r;
    const long double t = static_cast<long double>(dy < 0 ? -dy : dy) * (point.index == 0 ? 1.0L : -1.0L);
    const long double p = static_cast<long double>(2 * c1.x * d2 + r * dx);
    return (p - t * std::sqrt(static_cast<long double>(d))) / static_cast<long double>(2 * d2);
}

}  // namespace zelexp_bench
