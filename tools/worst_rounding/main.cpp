// worst_rounding_search: pairs of records (a, b, c, flag) whose first-stage
// determinants
//   J = a1*b2 - a2*b1
//   K = (a1*c2 + a2*c1) - (2*b1)*b2
//   L = a1*c2 - a2*c1
//   M = (2*b1)*J - a1*L
//   N = b1*c2 - b2*c1
//   R = (4*J)*N - L*L
// evaluated in doubles under a given rounding mode, carry the largest error
// |X~ - X| against the stage's a-priori bound E_X = e_d * H_X (which holds for
// round-to-nearest only). The exact X comes from GMP, on the coefficients
// scaled to integers. A hill climb moves one coefficient (or one parameter of
// an exact-tie family) at a time by a few ulps and keeps the moves that do not
// lower the score.
//
// Two scores per determinant:
//   ratio = |X~ - X| / E_X                         (the size of the error)
//   wrong = -sign(X) * X~ / E_X, or |X~| / E_X for X = 0
// wrong > 1 means the unguarded stage would certify a wrong sign (or a
// non-zero where X = 0); its climb therefore aims at pairs with X near zero.
//
// Every record satisfies the comparisons' preconditions (a > 0 and
// D = b^2 - a*c > 0, checked exactly) and the first stage's range gate (each
// coefficient zero or of magnitude in [2^-200, 2^200]).
//
// The search is deterministic for a given seed: every task has its own
// generator, seeded from the seed and the task's number, and draws raw bits
// only; the threads only change which task runs where.

#include <gmp.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#define SEARCH_NOINLINE __attribute__((noinline))

namespace {

// 128-bit integers for the exact-tie families' parameters (GCC and Clang).
__extension__ typedef __int128 Int128;

// ---------------------------------------------------------------------------
// Records, pairs, determinants.

struct Record {
    double a, b, c;
    bool lower;
};

struct Pair {
    Record q1, q2;
    double& Coefficient(int i) {
        double* p[6] = {&q1.a, &q1.b, &q1.c, &q2.a, &q2.b, &q2.c};
        return *p[i];
    }
};

enum Det { kJ, kK, kL, kM, kN, kR, kDets };
const char* const kDetName[kDets] = {"J", "K", "L", "M", "N", "R"};
// The degree of each determinant in the coefficients (for the integer scaling).
const int kDegree[kDets] = {2, 2, 2, 3, 2, 4};

const int kModes = 4;
const int kModeValue[kModes] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
const char* const kModeName[kModes] = {"nearest", "upward", "downward", "towardzero"};

// ---------------------------------------------------------------------------
// The first stage's arithmetic, straight-line, in the stage's grouping.
// Compiled with -ffp-contract=off -frounding-math and kept out of line, so
// that each operation is rounded on its own in the mode set around the call.

constexpr double kUnit = 0x1p-53;
constexpr double kMargin = 1 + 0x1p-40;
constexpr double kBound2 = 2 * kUnit * kMargin;  // J, L, N
constexpr double kBound3 = 3 * kUnit * kMargin;  // K
constexpr double kBound4 = 4 * kUnit * kMargin;  // M
constexpr double kBound6 = 6 * kUnit * kMargin;  // R

struct Computed {
    double value[kDets];
    double bound[kDets];
};

SEARCH_NOINLINE void EvaluateStage(const volatile double* in, Computed* out) {
    const double a1 = in[0], b1 = in[1], c1 = in[2], a2 = in[3], b2 = in[4], c2 = in[5];
    const double twoB1 = b1 * 2.0;
    const double p1 = a1 * b2, p2 = a2 * b1;
    const double p3 = a1 * c2, p4 = a2 * c1;
    const double p5 = twoB1 * b2;
    const double p6 = b1 * c2, p7 = b2 * c1;
    const double j = p1 - p2;
    const double l = p3 - p4;
    const double n = p6 - p7;
    out->value[kJ] = j;
    out->value[kK] = (p3 + p4) - p5;
    out->value[kL] = l;
    out->value[kN] = n;
    out->value[kM] = twoB1 * j - a1 * l;
    out->value[kR] = (j * 4.0) * n - l * l;
    const double hJ = std::fabs(p1) + std::fabs(p2);
    const double hL = std::fabs(p3) + std::fabs(p4);
    const double hN = std::fabs(p6) + std::fabs(p7);
    out->bound[kJ] = hJ * kBound2;
    out->bound[kL] = hL * kBound2;
    out->bound[kN] = hN * kBound2;
    out->bound[kK] = (hL + std::fabs(p5)) * kBound3;
    out->bound[kM] = (std::fabs(twoB1) * hJ + std::fabs(a1) * hL) * kBound4;
    out->bound[kR] = ((hJ * 4.0) * hN + hL * hL) * kBound6;
}

// The stage's values and bounds under one rounding mode; the mode is set in
// this thread only, and round-to-nearest is restored before returning.
Computed EvaluateIn(int mode, const Pair& p) {
    volatile double in[6] = {p.q1.a, p.q1.b, p.q1.c, p.q2.a, p.q2.b, p.q2.c};
    Computed out;
    std::fesetround(kModeValue[mode]);
    EvaluateStage(in, &out);
    std::fesetround(FE_TONEAREST);
    return out;
}

// ---------------------------------------------------------------------------
// Exact arithmetic (GMP): every non-zero coefficient is m * 2^e with m an
// integer below 2^53; with E the least such e over the pair, coefficient
// x = X * 2^E for an integer X, and a determinant of degree d is an integer
// times 2^(d*E).

// Splits a finite non-zero double into an integer mantissa (|m| < 2^53) and
// an exponent: x = m * 2^e.
void Split(double x, double* m, long* e) {
    int ex;
    const double f = std::frexp(x, &ex);
    *m = std::ldexp(f, 53);
    *e = ex - 53;
}

struct Exact {
    mpz_t A1, B1, C1, A2, B2, C2, J, K, L, M, N, R, t, u, v;
    Exact() {
        for (mpz_t* z : All()) mpz_init(*z);
    }
    ~Exact() {
        for (mpz_t* z : All()) mpz_clear(*z);
    }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;
    std::vector<mpz_t*> All() { return {&A1, &B1, &C1, &A2, &B2, &C2, &J, &K, &L, &M, &N, &R, &t, &u, &v}; }

    // Sets `out` to x * 2^-base (an integer by the choice of base).
    static void Scaled(mpz_t out, double x, long base) {
        if (x == 0) {
            mpz_set_ui(out, 0);
            return;
        }
        double m;
        long e;
        Split(x, &m, &e);
        mpz_set_d(out, m);
        mpz_mul_2exp(out, out, static_cast<unsigned long>(e - base));
    }
    static long Base(const double* x, int n) {
        long base = 0;
        bool any = false;
        for (int i = 0; i < n; ++i) {
            if (x[i] == 0) continue;
            double m;
            long e;
            Split(x[i], &m, &e);
            if (!any || e < base) base = e;
            any = true;
        }
        return base;
    }

    // D = b^2 - a*c > 0, exactly.
    bool DiscriminantPositive(const Record& q) {
        const double x[3] = {q.a, q.b, q.c};
        const long base = Base(x, 3);
        Scaled(t, q.a, base);
        Scaled(u, q.b, base);
        Scaled(v, q.c, base);
        mpz_mul(u, u, u);
        mpz_mul(t, t, v);
        return mpz_cmp(u, t) > 0;
    }

    // The exact determinants of the pair, as integers times 2^(degree*base).
    long Determinants(const Pair& p) {
        const double x[6] = {p.q1.a, p.q1.b, p.q1.c, p.q2.a, p.q2.b, p.q2.c};
        const long base = Base(x, 6);
        Scaled(A1, p.q1.a, base);
        Scaled(B1, p.q1.b, base);
        Scaled(C1, p.q1.c, base);
        Scaled(A2, p.q2.a, base);
        Scaled(B2, p.q2.b, base);
        Scaled(C2, p.q2.c, base);
        mpz_mul(J, A1, B2);
        mpz_submul(J, A2, B1);
        mpz_mul(L, A1, C2);
        mpz_submul(L, A2, C1);
        mpz_mul(N, B1, C2);
        mpz_submul(N, B2, C1);
        mpz_mul(K, A1, C2);
        mpz_addmul(K, A2, C1);
        mpz_mul(t, B1, B2);
        mpz_submul_ui(K, t, 2);
        mpz_mul(M, B1, J);
        mpz_mul_2exp(M, M, 1);
        mpz_submul(M, A1, L);
        mpz_mul(R, J, N);
        mpz_mul_2exp(R, R, 2);
        mpz_submul(R, L, L);
        return base;
    }
    mpz_t& Value(int det) {
        mpz_t* v[kDets] = {&J, &K, &L, &M, &N, &R};
        return *v[det];
    }
};

// How one pair fares on one determinant under one mode.
struct Score {
    double ratio = 0;     // |X~ - X| / E_X
    double wrong = -1e300;  // -sign(X) X~ / E_X, or |X~| / E_X when X = 0
    bool zero = false;    // X = 0 exactly
};

// Scores determinant `det` of the pair from the stage's computed value and
// bound and the exact value (ex.Value(det) times 2^(degree*base)).
Score ScoreOf(Exact& ex, long base, int det, double value, double bound) {
    Score s;
    const mpz_t& X = ex.Value(det);
    const int sign = mpz_sgn(X);
    s.zero = sign == 0;
    if (!(bound > 0)) {
        // A zero bound means every term is zero, X~ = X = 0.
        s.ratio = 0;
        s.wrong = -1e300;
        return s;
    }
    const long scale = kDegree[det] * base;
    // diff = X~ - X, as an integer times 2^low.
    long low = scale;
    double m = 0;
    long e = scale;
    if (value != 0) {
        Split(value, &m, &e);
        low = std::min(scale, e);
    }
    mpz_mul_2exp(ex.u, X, static_cast<unsigned long>(scale - low));
    if (value != 0) {
        mpz_set_d(ex.t, m);
        mpz_mul_2exp(ex.t, ex.t, static_cast<unsigned long>(e - low));
    } else {
        mpz_set_ui(ex.t, 0);
    }
    mpz_sub(ex.t, ex.t, ex.u);
    long dexp;
    const double d = std::fabs(mpz_get_d_2exp(&dexp, ex.t));
    int bexp;
    const double bm = std::frexp(bound, &bexp);
    s.ratio = d == 0 ? 0 : std::ldexp(d / bm, static_cast<int>(dexp + low - bexp));
    s.wrong = sign == 0 ? std::fabs(value) / bound : -sign * value / bound;
    return s;
}

// ---------------------------------------------------------------------------
// Random bits (std::mt19937_64, raw output only).

struct Bits {
    std::mt19937_64 g;
    explicit Bits(std::uint64_t seed) : g(seed) {}
    std::uint64_t Next() { return g(); }
    // Uniform in [0, n) for n >= 1 (the bias of the modulo is immaterial here).
    std::uint64_t Below(std::uint64_t n) { return Next() % n; }
    long Range(long lo, long hi) { return lo + static_cast<long>(Below(static_cast<std::uint64_t>(hi - lo + 1))); }
    bool Coin() { return (Next() >> 63) != 0; }
    // 1 in n.
    bool OneIn(std::uint64_t n) { return Below(n) == 0; }
};

std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// An exponent for a random coefficient: mostly moderate, sometimes anywhere
// in the gate's range.
long RandomExponent(Bits& r) {
    if (r.OneIn(8)) return r.Range(-199, 199);
    return r.Range(-30, 30);
}

// A random double of full precision with the given exponent (1 <= |x|/2^e < 2).
double RandomWithExponent(Bits& r, long e, bool negative) {
    const std::uint64_t mant = (r.Next() >> 12) | (std::uint64_t(1) << 52);
    const double x = std::ldexp(static_cast<double>(mant), static_cast<int>(e - 52));
    return negative ? -x : x;
}

bool InGate(double x) {
    const double m = std::fabs(x);
    return m == 0 || (m >= 0x1p-200 && m <= 0x1p200);
}

bool Valid(Exact& ex, const Pair& p) {
    for (const Record* q : {&p.q1, &p.q2}) {
        if (!(q->a > 0) || !InGate(q->a) || !InGate(q->b) || !InGate(q->c)) return false;
    }
    return ex.DiscriminantPositive(p.q1) && ex.DiscriminantPositive(p.q2);
}

// A random record with a > 0 and D > 0 (c < 0 always gives D > 0; for c > 0
// its exponent is drawn below that of b^2/a).
Record RandomRecord(Bits& r, Exact& ex) {
    for (;;) {
        Record q;
        const long ea = RandomExponent(r);
        const long eb = r.OneIn(4) ? ea + r.Range(-8, 8) : RandomExponent(r);
        q.a = RandomWithExponent(r, ea, false);
        q.b = r.OneIn(32) ? 0.0 : RandomWithExponent(r, eb, r.Coin());
        if (r.Coin()) {
            q.c = RandomWithExponent(r, RandomExponent(r), true);
        } else {
            const long ec = 2 * eb - ea - r.Range(1, 12);
            q.c = RandomWithExponent(r, ec, false);
        }
        if (r.OneIn(64)) q.c = 0.0;
        q.lower = r.Coin();
        if (!InGate(q.a) || !InGate(q.b) || !InGate(q.c)) continue;
        if (ex.DiscriminantPositive(q)) return q;
    }
}

// Moves x by n ulps away from zero (n > 0) or towards it (n < 0), keeping its
// sign; zero stays zero.
double MoveUlps(double x, std::int64_t n) {
    if (x == 0 || !std::isfinite(x)) return x;
    std::uint64_t bits;
    const double m = std::fabs(x);
    std::memcpy(&bits, &m, sizeof bits);
    const std::int64_t moved = static_cast<std::int64_t>(bits) + n;
    if (moved <= 0) return x;
    const std::uint64_t ub = static_cast<std::uint64_t>(moved);
    double y;
    std::memcpy(&y, &ub, sizeof y);
    return x < 0 ? -y : y;
}

// ---------------------------------------------------------------------------
// Candidates and tasks.

struct Candidate {
    Pair pair;
    int det = 0;
    int mode = 0;
    Score score;
    const char* origin = "";  // how the pair was found: max, near-zero, tie
};

// The score of a pair on one determinant and mode.
Score Measure(Exact& ex, const Pair& p, int det, int mode) {
    const Computed c = EvaluateIn(mode, p);
    const long base = ex.Determinants(p);
    return ScoreOf(ex, base, det, c.value[det], c.bound[det]);
}

double Objective(const Score& s, bool wrong) { return wrong ? s.wrong : s.ratio; }

// A near-zero start for `det`: a random pair with one coefficient solved (in
// doubles) so that the determinant nearly vanishes, or, for R, two records
// built around a shared root; or, with `tie`, a pair of (nearly) equal numbers
// or equal vertices, one coefficient then moved by a few ulps.
bool NearZeroStart(Bits& r, Exact& ex, int det, Pair* out) {
    Pair p{RandomRecord(r, ex), RandomRecord(r, ex)};
    const double a1 = p.q1.a, b1 = p.q1.b, c1 = p.q1.c, a2 = p.q2.a;
    double& b2 = p.q2.b;
    double& c2 = p.q2.c;
    const int kind = static_cast<int>(r.Below(4));
    if (kind == 0) {
        // Records of (nearly) the same numbers: q2 = k*q1 rounded.
        const double k = RandomWithExponent(r, r.Range(-20, 20), false);
        p.q2 = Record{k * p.q1.a, k * p.q1.b, k * p.q1.c, p.q1.lower};
    } else if (kind == 1 && det != kR) {
        // Equal vertices: b2/a2 = b1/a1 (rounded).
        b2 = a2 * (b1 / a1);
    } else if (det == kR || kind == 1) {
        // A shared root x0: a*(x - x0)*(x - s) rounded, for random s.
        const double x0 = RandomWithExponent(r, r.Range(-10, 10), r.Coin());
        for (Record* q : {&p.q1, &p.q2}) {
            const double s = RandomWithExponent(r, r.Range(-10, 10), r.Coin());
            if (s == x0) return false;
            q->b = q->a * ((x0 + s) * 0.5);
            q->c = q->a * (x0 * s);
            q->lower = x0 < s;
        }
    } else {
        // Solve the last coefficient for X = 0 in doubles.
        switch (det) {
            case kJ: b2 = a2 * b1 / a1; break;
            case kL: c2 = a2 * c1 / a1; break;
            case kN:
                if (b1 == 0) return false;
                c2 = b2 * c1 / b1;
                break;
            case kK: c2 = (2 * b1 * b2 - a2 * c1) / a1; break;
            case kM: c2 = (2 * b1 * (a1 * b2 - a2 * b1) + a1 * a2 * c1) / (a1 * a1); break;
            default: break;
        }
    }
    // A few ulps on one coefficient.
    if (r.Coin()) {
        double& x = p.Coefficient(static_cast<int>(r.Below(6)));
        x = MoveUlps(x, r.Range(-4, 4));
    }
    if (!Valid(ex, p)) return false;
    *out = p;
    return true;
}

// Hill climb in the coefficients: one coefficient at a time by +-(1..2^k)
// ulps; keeps moves that do not lower the score.
Candidate Climb(Bits& r, Exact& ex, Pair p, int det, int mode, bool wrong, int steps) {
    Score best = Measure(ex, p, det, mode);
    int sinceBetter = 0;
    for (int s = 0; s < steps && sinceBetter < steps / 4 + 200; ++s) {
        Pair next = p;
        const int moves = r.OneIn(4) ? 2 : 1;
        for (int m = 0; m < moves; ++m) {
            const int k = r.OneIn(8) ? static_cast<int>(r.Range(0, 40)) : static_cast<int>(r.Range(0, 6));
            std::int64_t n = 1 + static_cast<std::int64_t>(r.Below(std::uint64_t(1) << k));
            if (r.Coin()) n = -n;
            double& x = next.Coefficient(static_cast<int>(r.Below(6)));
            x = MoveUlps(x, n);
        }
        if (!Valid(ex, next)) continue;
        const Score sc = Measure(ex, next, det, mode);
        const double o = Objective(sc, wrong), ob = Objective(best, wrong);
        if (o >= ob) {
            if (o > ob) sinceBetter = 0;
            p = next;
            best = sc;
        } else {
            ++sinceBetter;
        }
    }
    Candidate c;
    c.pair = p;
    c.det = det;
    c.mode = mode;
    c.score = best;
    c.origin = wrong ? "near-zero" : "max";
    return c;
}

// ---------------------------------------------------------------------------
// Exact ties with rounding: families of pairs built from small integer
// parameters so that one determinant is exactly zero while the coefficients
// have long mantissas and the products round. Each family gives the records
// as integers (twice a, b, c, times 2^e per record); the climb moves one
// parameter at a time and keeps the coefficients exact doubles.
//
//  R = 0, a shared rational root h/g:
//    q_i = 2^e_i (g x - h)(u_i x - v_i) = 2^e_i (g u_i, (g v_i + h u_i)/2, h v_i),
//    each flag picking h/g, so the two numbers are equal.
//  K = 0, harmonic roots: q1 = (p0 x - p1)(p2 x - p3), q2 = (p4 x - p5)(eta x - theta)
//    with 2K = theta*P + eta*Q, P = 2 a1 p5 - 2 b1 p4, Q = 2 c1 p4 - 2 b1 p5,
//    solved by eta = P/g, theta = -Q/g (g = gcd, sign making a2 > 0).
//  M = 0, the monic forms equal at the vertex s/t of q1 (M = -a1^2 q2(x1) - a2 D1):
//    q1 = (t x - s)^2 - t d,  q2 = p4 [(t x - s)(z x - y) - d z]   (d > 0).

enum Family { kSharedRoot, kHarmonic, kVertexValue, kFamilies };
const int kFamilyDet[kFamilies] = {kR, kK, kM};
const int kFamilyParameters = 8;

struct Parameters {
    std::int64_t p[kFamilyParameters];
    int e1, e2;
};

// An exact double from an integer n/2, or false when it needs more than 53
// bits (or leaves the gate).
bool HalfToDouble(Int128 n, int e, double* out) {
    if (n == 0) {
        *out = 0;
        return true;
    }
    Int128 m = n < 0 ? -n : n;
    int shift = -1;
    while ((m & 1) == 0) {
        m >>= 1;
        ++shift;
    }
    if (m >= (Int128(1) << 53)) return false;
    const double x = std::ldexp(static_cast<double>(static_cast<std::int64_t>(m)), shift + e);
    *out = n < 0 ? -x : x;
    return InGate(*out);
}

std::int64_t Gcd(std::int64_t a, std::int64_t b) {
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b) {
        const std::int64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

const Int128 kParameterLimit = Int128(1) << 52;

// Records from twice their coefficients (integers) and a scale.
bool RecordOf(Int128 twoA, Int128 twoB, Int128 twoC, int e, Record* q) {
    const Int128 lim = Int128(1) << 100;
    if (twoA <= 0 || twoA > lim || twoB > lim || -twoB > lim || twoC > lim || -twoC > lim) return false;
    return HalfToDouble(twoA, e, &q->a) && HalfToDouble(twoB, e, &q->b) && HalfToDouble(twoC, e, &q->c);
}

bool FamilyPair(Family f, const Parameters& t, Pair* out) {
    for (std::int64_t v : t.p) {
        if (v >= kParameterLimit || v <= -kParameterLimit) return false;
    }
    switch (f) {
        case kSharedRoot: {
            const Int128 g = t.p[0], h = t.p[1];
            if (g <= 0) return false;
            Record* rec[2] = {&out->q1, &out->q2};
            const int e[2] = {t.e1, t.e2};
            for (int i = 0; i < 2; ++i) {
                const Int128 u = t.p[2 + 2 * i], v = t.p[3 + 2 * i];
                if (u <= 0 || h * u == v * g) return false;
                if (!RecordOf(2 * g * u, g * v + h * u, 2 * h * v, e[i], rec[i])) return false;
                rec[i]->lower = h * u < v * g;  // h/g < v/u: the shared root is the lower one
            }
            return true;
        }
        case kHarmonic: {
            const Int128 a1 = Int128(t.p[0]) * t.p[2], B1 = Int128(t.p[0]) * t.p[3] + Int128(t.p[1]) * t.p[2];
            const Int128 c1 = Int128(t.p[1]) * t.p[3];
            const Int128 e4 = t.p[4], z5 = t.p[5];
            const Int128 P = 2 * a1 * z5 - B1 * e4, Q = 2 * c1 * e4 - B1 * z5;
            if (P == 0 || e4 == 0) return false;
            const Int128 lim = Int128(1) << 62;
            if (P > lim || -P > lim || Q > lim || -Q > lim) return false;
            const std::int64_t g = Gcd(static_cast<std::int64_t>(P), static_cast<std::int64_t>(Q));
            Int128 eta = P / g, theta = -Q / g;
            if (e4 * eta < 0) eta = -eta, theta = -theta;
            const Int128 a2 = e4 * eta, B2 = e4 * theta + z5 * eta, c2 = z5 * theta;
            if (!RecordOf(2 * a1, B1, 2 * c1, t.e1, &out->q1) || !RecordOf(2 * a2, B2, 2 * c2, t.e2, &out->q2))
                return false;
            out->q1.lower = (t.p[6] & 1) != 0;
            out->q2.lower = (t.p[7] & 1) != 0;
            return true;
        }
        case kVertexValue: {
            const Int128 tt = t.p[0], s = t.p[1], d = t.p[2], z = t.p[3], y = t.p[5], beta = t.p[4];
            if (tt <= 0 || d <= 0 || beta * z <= 0) return false;
            if (!RecordOf(2 * tt * tt, 2 * tt * s, 2 * (s * s - tt * d), t.e1, &out->q1)) return false;
            if (!RecordOf(2 * beta * tt * z, beta * (tt * y + s * z), 2 * beta * (s * y - d * z), t.e2, &out->q2))
                return false;
            out->q1.lower = (t.p[6] & 1) != 0;
            out->q2.lower = (t.p[7] & 1) != 0;
            return true;
        }
        default: return false;
    }
}

// A random parameter of `bits` bits (top bit set, odd), of random sign unless
// positive.
std::int64_t RandomBits(Bits& r, int bits, bool positive) {
    std::int64_t x = static_cast<std::int64_t>(r.Next() >> (64 - bits)) | 1;
    x |= std::int64_t(1) << (bits - 1);
    if (!positive && r.Coin()) x = -x;
    return x;
}

Parameters RandomParameters(Bits& r, Family f) {
    Parameters t{};
    t.e1 = static_cast<int>(r.Range(-60, 20));
    t.e2 = static_cast<int>(r.Range(-60, 20));
    t.p[6] = static_cast<std::int64_t>(r.Below(2));
    t.p[7] = static_cast<std::int64_t>(r.Below(2));
    switch (f) {
        case kSharedRoot: {
            // The shared factor short or long, the others filling 53 bits.
            const int bg = static_cast<int>(r.Range(3, 30)), bh = static_cast<int>(r.Range(3, 30));
            const int room = 53 - std::max(bg, bh);
            t.p[0] = RandomBits(r, bg, true);
            t.p[1] = RandomBits(r, bh, false);
            for (int i = 0; i < 2; ++i) {
                t.p[2 + 2 * i] = RandomBits(r, static_cast<int>(r.Range(3, room)), true);
                t.p[3 + 2 * i] = RandomBits(r, static_cast<int>(r.Range(3, room)), false);
            }
            break;
        }
        case kHarmonic:
            for (int i = 0; i < 4; ++i) t.p[i] = RandomBits(r, static_cast<int>(r.Range(3, 16)), i == 0 || i == 2);
            t.p[4] = RandomBits(r, static_cast<int>(r.Range(3, 16)), false);
            t.p[5] = RandomBits(r, static_cast<int>(r.Range(3, 16)), false);
            break;
        case kVertexValue:
            t.p[0] = RandomBits(r, static_cast<int>(r.Range(2, 14)), true);                  // t
            t.p[1] = RandomBits(r, static_cast<int>(r.Range(4, 22)), false);                 // s
            t.p[2] = RandomBits(r, static_cast<int>(r.Range(2, 30)), true);                  // d
            t.p[3] = RandomBits(r, static_cast<int>(r.Range(2, 20)), false);                 // z
            t.p[4] = RandomBits(r, static_cast<int>(r.Range(2, 22)), true) * (t.p[3] < 0 ? -1 : 1);  // beta
            t.p[5] = RandomBits(r, static_cast<int>(r.Range(2, 20)), false);                 // y
            break;
        default: break;
    }
    return t;
}

Candidate ClimbFamily(Bits& r, Exact& ex, Family f, int mode, int steps) {
    const int det = kFamilyDet[f];
    Parameters t{};
    Pair p{};
    do {
        t = RandomParameters(r, f);
    } while (!FamilyPair(f, t, &p) || !Valid(ex, p));
    Score best = Measure(ex, p, det, mode);
    if (!best.zero) {
        std::fprintf(stderr, "internal error: family %d gives %s != 0\n", static_cast<int>(f), kDetName[det]);
        std::abort();
    }
    int sinceBetter = 0;
    for (int s = 0; s < steps && sinceBetter < steps / 4 + 200; ++s) {
        Parameters n = t;
        const int k = r.OneIn(8) ? static_cast<int>(r.Range(0, 20)) : static_cast<int>(r.Range(0, 4));
        std::int64_t d = 1 + static_cast<std::int64_t>(r.Below(std::uint64_t(1) << k));
        if (r.Coin()) d = -d;
        if (r.OneIn(16)) {
            (r.Coin() ? n.e1 : n.e2) += static_cast<int>(r.Range(-2, 2));
        } else {
            n.p[r.Below(6)] += d;
        }
        Pair q{};
        if (!FamilyPair(f, n, &q) || !Valid(ex, q)) continue;
        const Score sc = Measure(ex, q, det, mode);
        if (sc.wrong >= best.wrong) {
            if (sc.wrong > best.wrong) sinceBetter = 0;
            t = n;
            p = q;
            best = sc;
        } else {
            ++sinceBetter;
        }
    }
    Candidate c;
    c.pair = p;
    c.det = det;
    c.mode = mode;
    c.score = best;
    c.origin = "tie";
    return c;
}

// One task: a mode, a determinant and a kind of climb, with its own seed.
enum TaskKind { kMaxRatio, kNearZero, kTie };

struct Task {
    int mode, det;
    TaskKind kind;
    Family family;
    std::uint64_t seed;
    std::vector<Candidate> found;  // the best of each restart
};

void RunTask(Task& task, int restarts, int steps) {
    Bits r(task.seed);
    Exact ex;
    for (int i = 0; i < restarts; ++i) {
        Candidate c;
        if (task.kind == kTie) {
            c = ClimbFamily(r, ex, task.family, task.mode, steps);
        } else {
            Pair start{};
            if (task.kind == kNearZero || r.OneIn(4)) {
                while (!NearZeroStart(r, ex, task.det, &start)) {
                }
            } else {
                start = Pair{RandomRecord(r, ex), RandomRecord(r, ex)};
            }
            c = Climb(r, ex, start, task.det, task.mode, task.kind == kNearZero, steps);
        }
        task.found.push_back(c);
    }
}

// ---------------------------------------------------------------------------
// Output.

std::string Hex(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", x);
    return buf;
}

std::string Line(const Candidate& c) {
    std::string s;
    for (const Record* q : {&c.pair.q1, &c.pair.q2}) {
        s += Hex(q->a) + " " + Hex(q->b) + " " + Hex(q->c) + " " + (q->lower ? "lower" : "upper") + " ";
    }
    char tail[96];
    std::snprintf(tail, sizeof tail, "# %s %s %.4f %s", kDetName[c.det], kModeName[c.mode], c.score.ratio,
                  c.score.zero ? "tie" : c.origin);
    return s + tail;
}

bool SamePair(const Pair& x, const Pair& y) {
    return std::memcmp(&x.q1.a, &y.q1.a, sizeof(double) * 3) == 0 && x.q1.lower == y.q1.lower &&
           std::memcmp(&x.q2.a, &y.q2.a, sizeof(double) * 3) == 0 && x.q2.lower == y.q2.lower;
}

// The pairs found by earlier searches, kept in the family: shared roots (R = 0)
// that the unguarded stage certified wrongly under upward and downward rounding.
const Candidate kEarlier[] = {
    {{{0x1.1211f5822fb4p+0, -0x1.12126ce35a396p-2, 0x1.dd84aa158p-20, true},
      {0x1.fb9b199cp-9, -0x1.de4f0edcb9929p+8, 0x1.de4ecf69565f1p+8, false}},
     kR, 1, Score{}, "earlier"},
    {{{0x1.d1516f31f8b76p-2, -0x1.cd9573d98366ep-3, -0x1.ddfdac3aa84p-9, true},
      {0x1.daabb1p+20, -0x1.19d0a660b80fbp+38, 0x1.19d06b0b41efbp+39, false}},
     kR, 2, Score{}, "earlier"},
};

void Usage() {
    std::fprintf(stderr,
                 "usage: worst_rounding_search [--seed N] [--threads T] [--restarts N] [--steps N] [--out FILE]\n"
                 "  writes the pairs (one a line, hexadecimal floats) to FILE, or to stdout\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = 1;
    int threads = 4, restarts = 400, steps = 40000;
    const char* outPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--seed") {
            seed = std::strtoull(value("--seed"), nullptr, 0);
        } else if (a == "--threads") {
            threads = std::max(1, std::atoi(value("--threads")));
        } else if (a == "--restarts") {
            restarts = std::max(1, std::atoi(value("--restarts")));
        } else if (a == "--steps") {
            steps = std::max(1, std::atoi(value("--steps")));
        } else if (a == "--out") {
            outPath = value("--out");
        } else {
            Usage();
            return 2;
        }
    }

    // The tasks: every mode, every determinant, both scores; and the
    // exact-tie family (R) in every mode.
    std::vector<Task> tasks;
    for (int mode = 0; mode < kModes; ++mode) {
        for (int det = 0; det < kDets; ++det) {
            for (TaskKind kind : {kMaxRatio, kNearZero}) tasks.push_back(Task{mode, det, kind, kFamilies, 0, {}});
        }
        for (int f = 0; f < kFamilies; ++f)
            tasks.push_back(Task{mode, kFamilyDet[f], kTie, static_cast<Family>(f), 0, {}});
    }
    for (std::size_t i = 0; i < tasks.size(); ++i) tasks[i].seed = Mix(seed * 0x100000001b3ull + i);

    std::atomic<std::size_t> nextTask{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (std::size_t i; (i = nextTask.fetch_add(1)) < tasks.size();) RunTask(tasks[i], restarts, steps);
        });
    }
    for (std::thread& t : pool) t.join();

    // The per-determinant, per-mode maxima over everything the search met.
    double maxRatio[kDets][kModes] = {}, maxWrong[kDets][kModes];
    for (auto& row : maxWrong)
        for (double& x : row) x = -1e300;
    std::vector<Candidate> all;
    for (const Task& t : tasks) {
        for (const Candidate& c : t.found) {
            maxRatio[c.det][c.mode] = std::max(maxRatio[c.det][c.mode], c.score.ratio);
            maxWrong[c.det][c.mode] = std::max(maxWrong[c.det][c.mode], c.score.wrong);
            all.push_back(c);
        }
    }

    // The selection, per determinant (at most kMostPerDet): wrong certified
    // signs first, then directed-mode ratios above 1, the best near-zero and
    // tie pairs, the best under round-to-nearest, and the largest directed
    // ratios up to kPerDet.
    std::vector<Candidate> chosen;
    auto add = [&chosen](const Candidate& c) {
        for (const Candidate& d : chosen) {
            if (SamePair(d.pair, c.pair)) return false;
        }
        chosen.push_back(c);
        return true;
    };
    {
        Exact ex;
        for (Candidate c : kEarlier) {
            c.score = Measure(ex, c.pair, c.det, c.mode);
            add(c);
        }
    }
    const std::size_t kPerDet = 15, kMostPerDet = 20;
    for (int det = 0; det < kDets; ++det) {
        std::vector<Candidate> mine;
        for (const Candidate& c : all) {
            if (c.det == det) mine.push_back(c);
        }
        auto byRatio = [](const Candidate& x, const Candidate& y) { return x.score.ratio > y.score.ratio; };
        auto byWrong = [](const Candidate& x, const Candidate& y) { return x.score.wrong > y.score.wrong; };
        std::stable_sort(mine.begin(), mine.end(), byRatio);
        std::vector<Candidate> near = mine;
        std::stable_sort(near.begin(), near.end(), byWrong);
        std::size_t count = 0;
        for (const Candidate& c : chosen) count += c.det == det;
        auto take = [&](const std::vector<Candidate>& from, int mode, int most, auto&& wanted) {
            int taken = 0;
            for (const Candidate& c : from) {
                if (taken >= most || count >= kMostPerDet) break;
                if ((mode < 0 || c.mode == mode) && wanted(c) && add(c)) ++taken, ++count;
            }
        };
        // Wrong certified signs under directed rounding (wrong > 1): up to 3
        // per mode, the largest first.
        for (int mode = 1; mode < kModes; ++mode) take(near, mode, 3, [](const Candidate& c) { return c.score.wrong > 1; });
        // Directed, ratio above 1: up to 2 per mode.
        for (int mode = 1; mode < kModes; ++mode) take(mine, mode, 2, [](const Candidate& c) { return c.score.ratio > 1; });
        // Near zero and ties: the best wrong-sign score of each mode, then
        // more exact ties.
        for (int mode = 0; mode < kModes; ++mode)
            take(near, mode, 1, [](const Candidate& c) { return std::strcmp(c.origin, "max") != 0; });
        take(near, -1, 2, [](const Candidate& c) { return c.score.zero && c.score.ratio > 0; });
        // Round-to-nearest: the two largest ratios.
        take(mine, 0, 2, [](const Candidate&) { return true; });
        // Up to kPerDet: the largest directed ratios.
        for (const Candidate& c : mine) {
            if (count >= kPerDet) break;
            if (c.mode != 0 && add(c)) ++count;
        }
    }

    // The file.
    std::FILE* out = outPath ? std::fopen(outPath, "w") : stdout;
    if (!out) {
        std::perror(outPath);
        return 1;
    }
    std::fprintf(out,
                 "# Pairs of records with the largest rounding errors of the cascade's first-stage\n"
                 "# determinants (J K L M N R) against their a-priori bounds, under each rounding mode,\n"
                 "# and pairs where a determinant is (near) zero: exact ties (equal numbers, shared roots)\n"
                 "# and near ties. Under directed rounding a ratio above 1 is a pair the unguarded stage\n"
                 "# would certify wrongly. One pair a line: a1 b1 c1 F1 a2 b2 c2 F2 (hexadecimal floats;\n"
                 "# F lower or upper), then # determinant, rounding mode, ratio |X~ - X| / E_X, and how it\n"
                 "# was found (max, near-zero, tie: X = 0 exactly, earlier: kept from an earlier search).\n"
                 "# Regenerate: worst_rounding_search --seed %" PRIu64 " --restarts %d --steps %d --out "
                 "tests/data/worst_rounding_pairs.txt\n"
                 "# (tools/worst_rounding; the result does not depend on --threads).\n",
                 seed, restarts, steps);
    for (const Candidate& c : chosen) std::fprintf(out, "%s\n", Line(c).c_str());
    if (outPath) std::fclose(out);

    // The maxima, for the record.
    std::printf("max |X~ - X| / E_X (wrong-sign score in brackets)\n%-4s", "");
    for (int mode = 0; mode < kModes; ++mode) std::printf(" %22s", kModeName[mode]);
    std::printf("\n");
    for (int det = 0; det < kDets; ++det) {
        std::printf("%-4s", kDetName[det]);
        for (int mode = 0; mode < kModes; ++mode) std::printf("     %7.4f [%7.4f]", maxRatio[det][mode], maxWrong[det][mode]);
        std::printf("\n");
    }
    for (const Candidate& c : chosen) {
        if (std::strcmp(c.origin, "earlier") == 0)
            std::printf("earlier pair: %s %s ratio %.4f wrong %.4f%s\n", kDetName[c.det], kModeName[c.mode],
                        c.score.ratio, c.score.wrong, c.score.zero ? " (X = 0)" : "");
    }
    std::printf("%zu pairs written\n", chosen.size());
    return 0;
}
