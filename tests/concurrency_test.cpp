// Every exported function, in every arithmetic kind, called from many threads
// at once on shared constant operands: each answer must be the one the same
// call gives on a single thread. Built normally it checks that nothing keeps
// state between calls; built with -DZELEXP_SANITIZE=thread it lets
// ThreadSanitizer watch the library's memory accesses (the module, the
// interval library, the exact library and GMP's allocations through it) while
// the calls overlap.
//
// The operands are built once, before any thread starts, and only read
// afterwards: quadratic numbers linked to one another, rationals, scalars. The
// calls cover the five comparisons, SignOf, MultiplyByScalar (every sign,
// Unknown included, which throws) and ToDouble; and the cascade's Compare,
// Sign and CompareBatch on both instruction-set paths of its first stage.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "InputRecords.h"
#include "QuadraticSamples.h"
#include "ZELExpCascade.h"
#include "ZELExpQuadraticNumber.h"

namespace {

using Exact = ZELExpFloatRingExtensionTS;
using zelexp_test::QuadraticInput;
using zelexp_test::RationalInput;
using zelexp_test::SampleGenerator;

constexpr int kThreads = 8;
constexpr int kRounds = 20;
constexpr int kCasesPerPredicate = 48;

// What a call gave, as integers: a sign, the bits of a double, or the parts of
// a scaled number. Equal results are equal vectors.
using Result = std::vector<std::uint64_t>;

std::uint64_t Bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void Append(Result& r, const ZELExpDynamic& x) {
    r.push_back(Bits(x.value));
    r.push_back(Bits(x.magnitude));
    r.push_back(x.index);
}

void Append(Result& r, const ZELExpInterval& x) {
    r.push_back(Bits(x.Lower()));
    r.push_back(Bits(x.Upper()));
}

void Append(Result& r, const Exact& x) {
    r.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(x.exponent)));
    r.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(mpz_sgn(x.mantissa.Get()))));
    const std::size_t limbs = mpz_size(x.mantissa.Get());
    for (std::size_t i = 0; i < limbs; ++i) r.push_back(mpz_getlimbn(x.mantissa.Get(), static_cast<mp_size_t>(i)));
}

// Exact values need finite doubles.
template <class T>
bool Accepts(std::initializer_list<double> values) {
    (void)values;
    return true;
}
template <>
bool Accepts<Exact>(std::initializer_list<double> values) {
    for (const double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// The shared operands of one kind and the calls that read them. Containers
// whose elements are linked or referenced are deques: growing them moves
// nothing.
template <class T>
class Workload {
public:
    using Quadratic = ZELExpQuadraticNumber<T>;
    using Rational = ZELExpRationalNumber<T>;

    explicit Workload(std::uint64_t seed) {
        SampleGenerator gen(seed);
        for (int i = 0; i < kCasesPerPredicate; ++i) {
            AddRationalPair(gen.NextRationalPair());
            AddRationalScalar(gen.NextRationalScalar());
            AddQuadraticScalar(gen.NextQuadraticScalar());
            AddQuadraticRational(gen.NextQuadraticRational());
            AddQuadraticPair(gen.NextQuadraticPair(), i);
        }
    }

    const std::vector<std::function<Result()>>& Calls() const { return calls_; }

private:
    static Quadratic Make(const QuadraticInput& q) { return Quadratic(T(q.a), T(q.b), T(q.c), q.lowerRoot); }
    static Rational Make(const RationalInput& r) { return Rational(T(r.numerator), T(r.denominator)); }

    void AddRationalPair(const zelexp_test::RationalPairCase& c) {
        if (!Accepts<T>({c.left.numerator, c.left.denominator, c.right.numerator, c.right.denominator})) return;
        const Rational& x = rationals_.emplace_back(Make(c.left));
        const Rational& y = rationals_.emplace_back(Make(c.right));
        calls_.push_back([&x, &y] { return Result{static_cast<std::uint64_t>(ZELExpCompareNumbers(x, y))}; });
    }

    void AddRationalScalar(const zelexp_test::RationalScalarCase& c) {
        if (!Accepts<T>({c.rational.numerator, c.rational.denominator, c.scalar})) return;
        const Rational& x = rationals_.emplace_back(Make(c.rational));
        const T& s = scalars_.emplace_back(c.scalar);
        calls_.push_back([&x, &s] { return Result{static_cast<std::uint64_t>(ZELExpCompareNumbers(x, s))}; });
    }

    void AddQuadraticScalar(const zelexp_test::QuadraticScalarCase& c) {
        if (!Accepts<T>({c.q.a, c.q.b, c.q.c, c.scalar})) return;
        const Quadratic& q = quadratics_.emplace_back(Make(c.q));
        const T& s = scalars_.emplace_back(c.scalar);
        calls_.push_back([&q, &s] { return Result{static_cast<std::uint64_t>(ZELExpCompareNumbers(q, s))}; });
        calls_.push_back([&q] { return Result{static_cast<std::uint64_t>(SignOf(q))}; });
        calls_.push_back([&q] { return Result{Bits(ToDouble(q))}; });
        // Every sign, the unknown one and one outside the enumeration included.
        for (const int sign : {-1, 0, 1, 5, -2}) {
            calls_.push_back([&q, &s, sign] {
                try {
                    const Quadratic y = MultiplyByScalar(q, s, static_cast<ZELExpSign_t>(sign));
                    Result r{y.lowerRoot ? 1u : 0u, y.conjugate == nullptr ? 1u : 0u};
                    Append(r, y.a);
                    Append(r, y.b);
                    Append(r, y.c);
                    // The product then compared, as callers use it.
                    r.push_back(static_cast<std::uint64_t>(ZELExpCompareNumbers(y, s)));
                    return r;
                } catch (char* text) {
                    return Result{static_cast<std::uint64_t>(std::strlen(text))};
                }
            });
        }
    }

    void AddQuadraticRational(const zelexp_test::QuadraticRationalCase& c) {
        if (!Accepts<T>({c.q.a, c.q.b, c.q.c, c.rational.numerator, c.rational.denominator})) return;
        const Quadratic& q = quadratics_.emplace_back(Make(c.q));
        const Rational& r = rationals_.emplace_back(Make(c.rational));
        calls_.push_back([&q, &r] { return Result{static_cast<std::uint64_t>(ZELExpCompareNumbers(q, r))}; });
    }

    // Every fourth pair is linked both ways, so that the conjugate shortcut
    // runs too; every pair is compared in both orders and in all four flag
    // combinations.
    void AddQuadraticPair(const zelexp_test::QuadraticPairCase& c, int i) {
        if (!Accepts<T>({c.left.a, c.left.b, c.left.c, c.right.a, c.right.b, c.right.c})) return;
        for (const bool l : {true, false}) {
            for (const bool r : {true, false}) {
                QuadraticInput left = c.left, right = c.right;
                left.lowerRoot = l;
                right.lowerRoot = r;
                Quadratic& x = quadratics_.emplace_back(Make(left));
                Quadratic& y = quadratics_.emplace_back(Make(right));
                if (i % 4 == 0) {
                    x.conjugate = &y;
                    y.conjugate = &x;
                }
                calls_.push_back([&x, &y] { return Result{static_cast<std::uint64_t>(ZELExpCompareNumbers(x, y))}; });
                calls_.push_back([&x, &y] { return Result{static_cast<std::uint64_t>(ZELExpCompareNumbers(y, x))}; });
            }
        }
    }

    std::deque<Quadratic> quadratics_;
    std::deque<Rational> rationals_;
    std::deque<T> scalars_;
    std::vector<std::function<Result()>> calls_;
};

// Runs every call on this thread for the expected results, then from
// kThreads threads at once, each starting at its own offset so that different
// calls overlap, kRounds times; returns the mismatches.
int MismatchesUnderConcurrency(const std::vector<std::function<Result()>>& calls) {
    std::vector<Result> expected;
    expected.reserve(calls.size());
    for (const auto& call : calls) expected.push_back(call());

    std::atomic<int> ready{0};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();  // start together
            int local = 0;
            const std::size_t n = calls.size();
            for (int round = 0; round < kRounds; ++round) {
                for (std::size_t k = 0; k < n; ++k) {
                    const std::size_t i = (k + static_cast<std::size_t>(t) * n / kThreads) % n;
                    if (calls[i]() != expected[i]) ++local;
                }
            }
            mismatches.fetch_add(local);
        });
    }
    for (std::thread& thread : threads) thread.join();
    return mismatches.load();
}

TEST(Concurrency, FilteredKindGivesTheSingleThreadedAnswers) {
    const Workload<ZELExpDynamic> work(11);
    ASSERT_GT(work.Calls().size(), 0u);
    EXPECT_EQ(MismatchesUnderConcurrency(work.Calls()), 0);
}

TEST(Concurrency, IntervalKindGivesTheSingleThreadedAnswers) {
    const Workload<ZELExpInterval> work(12);
    ASSERT_GT(work.Calls().size(), 0u);
    EXPECT_EQ(MismatchesUnderConcurrency(work.Calls()), 0);
}

TEST(Concurrency, ExactKindGivesTheSingleThreadedAnswers) {
    const Workload<Exact> work(13);
    ASSERT_GT(work.Calls().size(), 0u);
    EXPECT_EQ(MismatchesUnderConcurrency(work.Calls()), 0);
}

// The three kinds interleaved in one list: threads run different kinds'
// code, and different libraries, at the same moment.
TEST(Concurrency, AllKindsTogetherGiveTheSingleThreadedAnswers) {
    const Workload<ZELExpDynamic> filtered(21);
    const Workload<ZELExpInterval> interval(21);
    const Workload<Exact> exact(21);
    std::vector<std::function<Result()>> calls;
    const std::size_t most =
        std::max({filtered.Calls().size(), interval.Calls().size(), exact.Calls().size()});
    for (std::size_t i = 0; i < most; ++i) {
        for (const auto* list : {&filtered.Calls(), &interval.Calls(), &exact.Calls()})
            if (i < list->size()) calls.push_back((*list)[i]);
    }
    EXPECT_EQ(MismatchesUnderConcurrency(calls), 0);
}

// The cascade: its first stage on both paths, the chain behind it, and the
// batch comparisons, each call on shared records (a block of eight pairs for
// the batches).
TEST(Concurrency, CascadeGivesTheSingleThreadedAnswers) {
    SampleGenerator generator(31);
    std::deque<ZELExpCascade::Quadratic> records;
    std::deque<double> scalars;
    auto record = [](const QuadraticInput& q) { return ZELExpCascade::Quadratic{q.a, q.b, q.c, q.lowerRoot}; };
    auto decision = [](const ZELExpCascade::Decision& d) {
        return Result{static_cast<std::uint64_t>(static_cast<std::int64_t>(d.sign)),
                      static_cast<std::uint64_t>(d.kind)};
    };
    std::vector<std::function<Result()>> calls;
    for (int i = 0; i < kCasesPerPredicate; ++i) {
        const zelexp_test::QuadraticPairCase p = generator.NextQuadraticPair(false);
        const ZELExpCascade::Quadratic& x = records.emplace_back(record(p.left));
        const ZELExpCascade::Quadratic& y = records.emplace_back(record(p.right));
        for (const auto set : {ZELExpCascade::InstructionSet::Generic, ZELExpCascade::InstructionSet::Avx2Fma})
            calls.push_back([&x, &y, set, decision] { return decision(ZELExpCascade::Compare(x, y, set)); });
        const zelexp_test::QuadraticScalarCase c = generator.NextQuadraticScalar(false);
        const ZELExpCascade::Quadratic& q = records.emplace_back(record(c.q));
        const double& s = scalars.emplace_back(c.scalar);
        calls.push_back([&q, &s, decision] { return decision(ZELExpCascade::Compare(q, s)); });
        calls.push_back([&q, decision] { return decision(ZELExpCascade::Sign(q)); });
    }
    std::vector<ZELExpCascade::Quadratic> left, right;
    for (int i = 0; i < 64; ++i) {
        const zelexp_test::QuadraticPairCase p = generator.NextQuadraticPair(false);
        left.push_back(record(p.left));
        right.push_back(record(p.right));
    }
    for (std::size_t first = 0; first + 8 <= left.size(); first += 8) {
        for (const auto set : {ZELExpCascade::InstructionSet::Generic, ZELExpCascade::InstructionSet::Avx2Fma}) {
            calls.push_back([&left, &right, first, set] {
                std::int8_t signs[8];
                ZELExpCascade::CompareBatch(left.data() + first, right.data() + first, 8, signs, set);
                Result r;
                for (const std::int8_t v : signs) r.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
                return r;
            });
        }
    }
    EXPECT_EQ(MismatchesUnderConcurrency(calls), 0);
}

}  // namespace
