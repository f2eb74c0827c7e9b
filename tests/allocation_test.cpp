// The filtered and interval kinds' predicates allocate nothing.
//
// This executable replaces the global operator new and delete with versions
// that count every allocation while a window is open. The operands are built
// before the window opens; inside it only the exported predicates run, over
// samples from every input family (ties, cancellation, extreme exponents,
// subnormals, NaN and infinities, inputs outside the preconditions), so that
// every branch of the trees and the interval layer's out-of-line paths are
// taken.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <malloc.h>
#endif

#include "QuadraticSamples.h"
#include "ZELExpQuadraticNumber.h"

namespace {

// Shared by the replaced operators and AllocationWindow: the flag decides whether a request is
// counted, the counter holds the total. Both atomics are constant-initialised, so an allocation
// made while other globals are being constructed already finds them valid, with counting off.
std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};

// Over-aligned blocks: Windows' C runtime has no aligned_alloc, and what
// _aligned_malloc returns must go back through _aligned_free, so the aligned
// operator delete overloads release with ReleaseAligned.
void* AllocateAligned(std::size_t size, std::size_t alignment) {
#if defined(_WIN32)
    // The argument order is size first, the reverse of aligned_alloc below.
    return _aligned_malloc(size, alignment);
#else
    // malloc already meets every alignment up to that of max_align_t.
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    // aligned_alloc is given a multiple of the alignment, so the size is rounded up: 40 bytes at
    // alignment 32 give (40 + 31) / 32 = 2 blocks, hence 64 bytes.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded);
#endif
}

// alignment 0: an ordinary operator new.
void* CountedAllocate(std::size_t size, std::size_t alignment) {
    // The request is counted before its outcome is known, so one that fails counts too. Relaxed
    // order is enough because the counter publishes no other data.
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    // operator new must return a non-null pointer even for 0 bytes, while malloc(0) may return
    // null, which the throwing forms would report as bad_alloc.
    if (size == 0) size = 1;
    return alignment == 0 ? std::malloc(size) : AllocateAligned(size, alignment);
}

// Kept out of line: inlined into a caller, a free of what operator new returned
// draws a mismatched-allocation warning although the pair is this file's own.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void Release(void* p) noexcept {
    std::free(p);
}

#if defined(__GNUC__)
__attribute__((noinline))
#endif
void ReleaseAligned(void* p) noexcept {
#if defined(_WIN32)
    _aligned_free(p);
#else
    // Serves both branches of AllocateAligned, since malloc and aligned_alloc blocks are both
    // released by free.
    std::free(p);
#endif
}

// Counts the allocations made while it lives.
class AllocationWindow {
public:
    // The counter is cleared before the flag goes up, so nothing counted in this window can be
    // wiped by the reset. Windows must not nest: an inner one would zero the outer one's total and
    // stop its counting on destruction.
    AllocationWindow() {
        allocations.store(0);
        counting.store(true);
    }
    // Only the flag is lowered; the total stays until the next window resets it.
    ~AllocationWindow() { counting.store(false); }
    std::size_t Count() const { return allocations.load(); }
    // A copy's destructor would lower the shared flag while the original window still lives, and
    // later allocations would go unseen.
    AllocationWindow(const AllocationWindow&) = delete;
    AllocationWindow& operator=(const AllocationWindow&) = delete;
};

}  // namespace

// The throwing forms turn a null result into bad_alloc, as callers of plain new never test for
// null. Each form calls CountedAllocate directly, not another operator, so one request counts
// once.
void* operator new(std::size_t size) {
    void* p = CountedAllocate(size, 0);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) {
    void* p = CountedAllocate(size, 0);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
// The nothrow forms hand the null through: they are noexcept, so a throw here would terminate the
// program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    void* p = CountedAllocate(size, static_cast<std::size_t>(alignment));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    void* p = CountedAllocate(size, static_cast<std::size_t>(alignment));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return CountedAllocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return CountedAllocate(size, static_cast<std::size_t>(alignment));
}
// The overloads without an alignment pair with the malloc path. The size in the sized forms is
// ignored, as free needs only the pointer.
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
// A block from an aligned operator new must come back through one of these overloads, because on
// Windows its memory came from _aligned_malloc.
void operator delete(void* p, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { ReleaseAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { ReleaseAligned(p); }

namespace {

using zelexp_test::SampleGenerator;

// The operands of every predicate in one kind, built from the same samples.
template <class T>
struct Operands {
    // The vectors are used in parallel: index i in one belongs with index i in its partner, so
    // partners must grow together. RunAll takes its loop bounds from one vector of each group and
    // does not check the others.
    std::vector<ZELExpRationalNumber<T>> rationalsLeft, rationalsRight, rationalsForScalar;
    std::vector<T> scalarsForRational;
    std::vector<ZELExpQuadraticNumber<T>> quadraticsForScalar;
    std::vector<T> scalarsForQuadratic;
    std::vector<ZELExpQuadraticNumber<T>> quadraticsForRational;
    std::vector<ZELExpRationalNumber<T>> rationalsForQuadratic;
    std::vector<ZELExpQuadraticNumber<T>> pairLeft, pairRight;
    std::vector<ZELExpSign_t> scalingSigns;
};

// The record's constructor gets no conjugate link here; the last test sets links by hand.
template <class T>
ZELExpQuadraticNumber<T> Make(const zelexp_test::QuadraticInput& q) {
    return ZELExpQuadraticNumber<T>(T(q.a), T(q.b), T(q.c), q.lowerRoot);
}
template <class T>
ZELExpRationalNumber<T> Make(const zelexp_test::RationalInput& r) {
    return ZELExpRationalNumber<T>(T(r.numerator), T(r.denominator));
}

template <class T>
Operands<T> BuildOperands(std::size_t perFamily) {
    // The seed is fixed and the order of draws does not depend on T, so both kinds are tested on
    // the same samples.
    SampleGenerator g(0xa110c);
    Operands<T> o;
    const int rationalPairFamilies = static_cast<int>(zelexp_test::RationalPairFamily::kCount);
    const int rationalScalarFamilies = static_cast<int>(zelexp_test::RationalScalarFamily::kCount);
    const int quadraticScalarFamilies = static_cast<int>(zelexp_test::QuadraticScalarFamily::kCount);
    const int quadraticPairFamilies = static_cast<int>(zelexp_test::QuadraticPairFamily::kCount);
    // Unknown is not named here because MultiplyByScalar throws on it, which would cut RunAll
    // short.
    static const ZELExpSign_t kSigns[] = {ZELExpSignNegative, ZELExpSignZero, ZELExpSignPositive,
                                          static_cast<ZELExpSign_t>(2)};
    for (std::size_t n = 0; n < perFamily; ++n) {
        for (int f = 0; f < rationalPairFamilies; ++f) {
            const auto c = g.RationalPair(static_cast<zelexp_test::RationalPairFamily>(f));
            o.rationalsLeft.push_back(Make<T>(c.left));
            o.rationalsRight.push_back(Make<T>(c.right));
        }
        for (int f = 0; f < rationalScalarFamilies; ++f) {
            const auto c = g.RationalScalar(static_cast<zelexp_test::RationalScalarFamily>(f));
            o.rationalsForScalar.push_back(Make<T>(c.rational));
            o.scalarsForRational.push_back(T(c.scalar));
        }
        for (int f = 0; f < quadraticScalarFamilies; ++f) {
            const auto c = g.QuadraticScalar(static_cast<zelexp_test::QuadraticScalarFamily>(f));
            o.quadraticsForScalar.push_back(Make<T>(c.q));
            o.scalarsForQuadratic.push_back(T(c.scalar));
            // The size is read before the push, so the signs cycle: sample 0 gets Negative, sample
            // 3 the cast value, sample 4 Negative again. They are independent of the scalar's real
            // sign, which MultiplyByScalar never checks.
            o.scalingSigns.push_back(kSigns[o.scalingSigns.size() % 4]);
            const auto r = g.QuadraticRational(static_cast<zelexp_test::QuadraticScalarFamily>(f));
            o.quadraticsForRational.push_back(Make<T>(r.q));
            o.rationalsForQuadratic.push_back(Make<T>(r.rational));
        }
        for (int f = 0; f < quadraticPairFamilies; ++f) {
            const auto c = g.QuadraticPair(static_cast<zelexp_test::QuadraticPairFamily>(f));
            o.pairLeft.push_back(Make<T>(c.left));
            o.pairRight.push_back(Make<T>(c.right));
        }
    }
    return o;
}

// Runs every exported predicate of the kind over the operands; returns a
// digest of the answers so that nothing is optimised away.
template <class T>
long RunAll(const Operands<T>& o) {
    long digest = 0;
    for (std::size_t i = 0; i < o.rationalsLeft.size(); ++i)
        digest += ZELExpCompareNumbers(o.rationalsLeft[i], o.rationalsRight[i]);
    for (std::size_t i = 0; i < o.rationalsForScalar.size(); ++i)
        digest += ZELExpCompareNumbers(o.rationalsForScalar[i], o.scalarsForRational[i]);
    for (std::size_t i = 0; i < o.quadraticsForScalar.size(); ++i) {
        digest += ZELExpCompareNumbers(o.quadraticsForScalar[i], o.scalarsForQuadratic[i]);
        digest += SignOf(o.quadraticsForScalar[i]);
        // The result is built inside the window, so constructing and destroying its coefficients
        // is measured along with the arithmetic.
        const ZELExpQuadraticNumber<T> scaled =
            MultiplyByScalar(o.quadraticsForScalar[i], o.scalarsForQuadratic[i], o.scalingSigns[i]);
        digest += scaled.lowerRoot ? 1 : 0;
        const double estimate = ToDouble(o.quadraticsForScalar[i]);
        // A comparison, not a cast, feeds the digest: converting NaN or an infinity to an integer
        // is undefined, whereas NaN > 0 is simply false and adds 0.
        digest += estimate > 0 ? 1 : 0;
    }
    for (std::size_t i = 0; i < o.quadraticsForRational.size(); ++i)
        digest += ZELExpCompareNumbers(o.quadraticsForRational[i], o.rationalsForQuadratic[i]);
    for (std::size_t i = 0; i < o.pairLeft.size(); ++i) {
        digest += ZELExpCompareNumbers(o.pairLeft[i], o.pairRight[i]);
        // Exchanging the operands matters when their flags differ: a lower-with-upper comparison
        // becomes an upper-with-lower one, which is a separate function.
        digest += ZELExpCompareNumbers(o.pairRight[i], o.pairLeft[i]);
        // An operand against itself forces a tie: J and L each subtract two equal products, which
        // leads to the equal-vertices exit when the kind can decide the zero.
        digest += ZELExpCompareNumbers(o.pairLeft[i], o.pairLeft[i]);
    }
    return digest;
}

// Guards the other tests: if the replaced operators were not the ones in use, their count of 0
// would prove nothing.
TEST(Allocations, TheCounterSeesAllocations) {
    std::size_t counted;
    {
        AllocationWindow window;
        // Direct calls: a new-expression paired with its delete may be elided.
        void* p = ::operator new(24);
        ::operator delete(p);
        // The array nothrow form checks a second entry point. Deletes are not counted, so the two
        // pairs give exactly 2.
        void* q = ::operator new[](8, std::nothrow);
        ::operator delete[](q);
        counted = window.Count();
    }
    EXPECT_EQ(counted, 2u);
}

// Must return void, because ASSERT_FALSE leaves the function with a plain return.
template <class T>
void ExpectNoAllocation(const char* kind) {
    // 40 rounds, each drawing from every family. The vectors allocate freely here, since no window
    // is open yet.
    const Operands<T> operands = BuildOperands<T>(40);
    // Without operands the loops would run zero times and the count of 0 would pass without
    // testing anything.
    ASSERT_FALSE(operands.pairLeft.empty());
    // Both results are declared outside the block so that the checks, which may allocate for
    // messages and strings, run after the window has closed.
    long digest;
    std::size_t counted;
    {
        AllocationWindow window;
        digest = RunAll(operands);
        counted = window.Count();
    }
    EXPECT_EQ(counted, 0u) << kind << " predicates allocated";
    ::testing::Test::RecordProperty(std::string(kind) + "_digest", std::to_string(digest));
}

TEST(Allocations, NoneInTheFilteredKind) { ExpectNoAllocation<ZELExpDynamic>("filtered"); }

TEST(Allocations, NoneInTheIntervalKind) { ExpectNoAllocation<ZELExpInterval>("interval"); }

// A linked pair goes through the conjugate shortcut: no allocation there
// either.
TEST(Allocations, NoneThroughTheConjugateShortcut) {
    // Coefficients 1, 2, 3 give the discriminant 2*2 - 1*3 = 1, so the roots are (2 - 1)/1 = 1 and
    // (2 + 1)/1 = 3.
    ZELExpQuadraticNumber<ZELExpInterval> lower(ZELExpInterval(1.0), ZELExpInterval(2.0), ZELExpInterval(3.0), true);
    ZELExpQuadraticNumber<ZELExpInterval> upper(ZELExpInterval(1.0), ZELExpInterval(2.0), ZELExpInterval(3.0), false);
    // The links hold addresses, so they are set once both records exist. Both directions are
    // needed because a comparison reads only its left operand's link, and each pair is compared
    // both ways.
    lower.conjugate = &upper;
    upper.conjugate = &lower;
    ZELExpQuadraticNumber<ZELExpDynamic> dLower(ZELExpDynamic(1.0), ZELExpDynamic(2.0), ZELExpDynamic(3.0), true);
    ZELExpQuadraticNumber<ZELExpDynamic> dUpper(ZELExpDynamic(1.0), ZELExpDynamic(2.0), ZELExpDynamic(3.0), false);
    dLower.conjugate = &dUpper;
    dUpper.conjugate = &dLower;
    int results[4];
    std::size_t counted;
    {
        AllocationWindow window;
        results[0] = ZELExpCompareNumbers(lower, upper);
        results[1] = ZELExpCompareNumbers(upper, lower);
        results[2] = ZELExpCompareNumbers(dLower, dUpper);
        results[3] = ZELExpCompareNumbers(dUpper, dLower);
        counted = window.Count();
    }
    EXPECT_EQ(counted, 0u);
    // With the lower root on the left the shortcut answers Negative (1 < 3); exchanged, it answers
    // Positive.
    EXPECT_EQ(results[0], ZELExpSignNegative);
    EXPECT_EQ(results[1], ZELExpSignPositive);
    EXPECT_EQ(results[2], ZELExpSignNegative);
    EXPECT_EQ(results[3], ZELExpSignPositive);
}

}  // namespace
