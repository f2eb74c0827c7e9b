#include "CrossingWorkloads.h"

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <stdexcept>

namespace zelexp_bench {

namespace {

// Draws built from the engine's raw bits only.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    std::uint64_t Bits() { return engine_(); }
    // Uniform in [0, n), n > 0 (rejection keeps it unbiased).
    std::uint64_t Below(std::uint64_t n) {
        const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % n);
        std::uint64_t x;
        do x = Bits(); while (x >= limit);
        return x % n;
    }
    // Uniform in [lo, hi].
    std::int64_t Between(std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(hi - lo) + 1));
    }
    bool Coin() { return (Bits() & 1) != 0; }

private:
    std::mt19937_64 engine_;
};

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
    for (const CirclePair& c : set->crossings) {
        set->points.push_back(PointSource{c, 0});
        set->points.push_back(PointSource{c, 1});
    }
}

void AddRandomPairs(Random& random, CrossingSet* set) {
    const std::size_t pool = 2 * set->crossings.size();
    auto& pairs = set->pairs[static_cast<int>(CrossingWorkload::kRandom)];
    while (pairs.size() < kComparedPairs) {
        pairs.push_back(PointPair{static_cast<std::uint32_t>(random.Below(pool)),
                                  static_cast<std::uint32_t>(random.Below(pool))});
    }
}

// Neighbours in the order of approximate x, at every second rank of the pool.
void AddNeighbourPairs(Random& random, CrossingSet* set) {
    const std::size_t pool = 2 * set->crossings.size();
    std::vector<long double> key(pool);
    for (std::size_t i = 0; i < pool; ++i) key[i] = ApproximateX(set->circles, set->points[i]);
    std::vector<std::uint32_t> order(pool);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key[a] < key[b]; });
    auto& pairs = set->pairs[static_cast<int>(CrossingWorkload::kNeighbours)];
    for (std::size_t k = 0; pairs.size() < kComparedPairs; ++k) {
        const std::size_t rank = (2 * k) % (pool - 1);
        const std::uint32_t x = order[rank], y = order[rank + 1];
        pairs.push_back(random.Coin() ? PointPair{x, y} : PointPair{y, x});
    }
}

// Pencils of three circles through an integer point h: centres h + v_i with
// the components of v_i in [-(2^(k-1) - 1), 2^(k-1) - 1] and |v_i|^2 at least
// 2^(2k-4), so that the centres stay within 2^k - 1, the radii lie in
// [2^(k-2), 2^k) and s_i = |v_i|^2 < 2^(2k-1) is exact in doubles. The
// crossings (C1, C2) and (C1, C3) both pass through h; h is the point to the
// left of the directed line from the first centre to the second when the
// cross product of (c2 - c1) and (h - c1) is positive (sigma = +1), and the
// smaller-x point when sigma*dy > 0.
void AddPencils(Random& random, int bits, CrossingSet* set) {
    const std::int64_t half = (std::int64_t{1} << (bits - 1)) - 1;
    const std::int64_t minSquare = std::int64_t{1} << (2 * bits - 4);
    auto& pairs = set->pairs[static_cast<int>(CrossingWorkload::kTies)];
    auto offset = [&] {
        for (;;) {
            const std::int64_t vx = random.Between(-half, half), vy = random.Between(-half, half);
            if (vx * vx + vy * vy >= minSquare) return IntCircle{vx, vy, vx * vx + vy * vy};
        }
    };
    auto atH = [&](std::uint32_t first, std::uint32_t second, std::int64_t hx, std::int64_t hy) {
        const IntCircle& c1 = set->circles[first];
        const IntCircle& c2 = set->circles[second];
        const Wide cross = Wide(c2.x - c1.x) * (hy - c1.y) - Wide(c2.y - c1.y) * (hx - c1.x);
        const int sigma = cross > 0 ? 1 : -1;
        const bool smaller = sigma * (c2.y - c1.y) > 0;
        return PointSource{CirclePair{first, second}, static_cast<std::uint8_t>(smaller ? 0 : 1)};
    };
    while (pairs.size() < kComparedPairs) {
        const std::int64_t hx = random.Between(-half, half), hy = random.Between(-half, half);
        const IntCircle v1 = offset(), v2 = offset(), v3 = offset();
        const IntCircle c1{hx + v1.x, hy + v1.y, v1.s}, c2{hx + v2.x, hy + v2.y, v2.s}, c3{hx + v3.x, hy + v3.y, v3.s};
        // Not tangent at h (centres not on one line with h), no shared centre
        // coordinate, and two different circles C2, C3.
        if (v1.x * v2.y == v1.y * v2.x || v1.x * v3.y == v1.y * v3.x) continue;
        if (c1.x == c2.x || c1.y == c2.y || c1.x == c3.x || c1.y == c3.y) continue;
        if (v2.x == v3.x && v2.y == v3.y) continue;
        const auto i1 = static_cast<std::uint32_t>(set->circles.size());
        set->circles.push_back(c1);
        set->circles.push_back(c2);
        set->circles.push_back(c3);
        const auto p = static_cast<std::uint32_t>(set->points.size());
        set->points.push_back(atH(i1, i1 + 1, hx, hy));
        set->points.push_back(atH(i1, i1 + 2, hx, hy));
        pairs.push_back(random.Coin() ? PointPair{p, p + 1} : PointPair{p + 1, p});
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
    AddPencils(random, bits, &set);
    for (int w = 0; w < static_cast<int>(CrossingWorkload::kCount); ++w) {
        for (const PointPair& p : set.pairs[w]) {
            set.signs[w].push_back(ExactCompareX(set.circles, set.points[p.left], set.points[p.right]));
        }
    }
    // The ties are ties by construction: a check of the oracle.
    for (int s : set.signs[static_cast<int>(CrossingWorkload::kTies)]) {
        if (s != 0) throw std::logic_error("a pencil's crossings at h are not an exact tie");
    }
    return set;
}

}  // namespace

const char* Name(CrossingWorkload workload) {
    switch (workload) {
        case CrossingWorkload::kRandom: return "random";
        case CrossingWorkload::kNeighbours: return "neighbours";
        case CrossingWorkload::kTies: return "ties";
        case CrossingWorkload::kCount: break;
    }
    return "?";
}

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
