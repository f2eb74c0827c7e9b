#ifndef ZELEXP_TEST_GMP_FAULT_INJECTION_H
#define ZELEXP_TEST_GMP_FAULT_INJECTION_H

// Fault injection into GMP's allocations.
//
// GmpFaultInjection installs counting allocation functions through
// mp_set_memory_functions for its lifetime and restores the previous ones when
// it is destroyed. The functions delegate to the previous ones, so blocks may
// cross the guard's lifetime in either direction. It tracks every block
// allocated while it is installed (pointer and size) until GMP frees it, and
// it can be armed to throw std::bad_alloc from one allocation or reallocation
// request; a failed reallocation leaves its block untouched, as realloc does.
//
// The allocation functions are process-wide, so at most one guard may be
// installed at a time, and nothing else may use GMP from another thread while
// it is.
//
// CountAllocationsUnderFaults runs an operation again and again, the first time
// failing its first allocation, then its second, and so on, until one run
// completes. After every run it checks (as a GoogleTest failure) that the run
// left no block live that it allocated, and that a run that hit the fault let
// std::bad_alloc out. It returns how many allocation requests the completing
// run made. The operation must release what it allocates, e.g.
//
//     GmpFaultInjection guard;
//     const std::size_t n = CountAllocationsUnderFaults(guard, [&] { (void)(x * y).Sign(); });

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <unordered_map>

namespace zelexp_test {

class GmpFaultInjection {
public:
    GmpFaultInjection();   // throws std::logic_error if another guard is installed
    ~GmpFaultInjection();  // restores the previous allocation functions
    GmpFaultInjection(const GmpFaultInjection&) = delete;
    GmpFaultInjection& operator=(const GmpFaultInjection&) = delete;

    // The next `successes` allocation requests succeed and the one after them
    // throws std::bad_alloc; then the guard is disarmed again.
    void ArmAfter(std::size_t successes);
    void Disarm();
    bool Fired() const { return fired_; }  // the armed fault has been thrown

    // Allocation and reallocation requests served since installation.
    std::size_t Requests() const { return requests_; }
    // Blocks allocated while installed and not yet freed, and their bytes.
    std::size_t LiveBlocks() const { return live_.size(); }
    std::size_t LiveBytes() const { return liveBytes_; }
    // Frees or reallocations that gave a size other than the block's own.
    std::size_t SizeMismatches() const { return sizeMismatches_; }

private:
    static void* Allocate(std::size_t size);
    static void* Reallocate(void* block, std::size_t oldSize, std::size_t newSize);
    static void Free(void* block, std::size_t size);
    void CountRequest();  // throws when armed and due
    void Forget(void* block, std::size_t size);

    void* (*previousAllocate_)(std::size_t) = nullptr;
    void* (*previousReallocate_)(void*, std::size_t, std::size_t) = nullptr;
    void (*previousFree_)(void*, std::size_t) = nullptr;

    std::unordered_map<void*, std::size_t> live_;
    std::size_t liveBytes_ = 0;
    std::size_t requests_ = 0;
    std::size_t sizeMismatches_ = 0;
    bool armed_ = false;
    std::size_t remaining_ = 0;
    bool fired_ = false;
};

template <class Operation>
std::size_t CountAllocationsUnderFaults(GmpFaultInjection& guard, Operation&& operation,
                                        std::size_t maxAllocations = 100000) {
    for (std::size_t failAt = 0; failAt <= maxAllocations; ++failAt) {
        const std::size_t liveBefore = guard.LiveBlocks();
        const std::size_t requestsBefore = guard.Requests();
        bool completed = false;
        guard.ArmAfter(failAt);
        try {
            operation();
            completed = true;
        } catch (const std::bad_alloc&) {
            if (!guard.Fired()) {
                guard.Disarm();
                throw;  // not ours
            }
        }
        const bool fired = guard.Fired();
        guard.Disarm();
        if (guard.LiveBlocks() != liveBefore) {
            ADD_FAILURE() << "allocation " << failAt << " failing: " << guard.LiveBlocks()
                          << " blocks live after the run instead of " << liveBefore;
            return guard.Requests() - requestsBefore;
        }
        if (completed && fired) {
            ADD_FAILURE() << "allocation " << failAt << " failed but the operation completed: "
                          << "std::bad_alloc was swallowed";
            return guard.Requests() - requestsBefore;
        }
        if (completed) return guard.Requests() - requestsBefore;
    }
    ADD_FAILURE() << "the operation did not complete within " << maxAllocations << " allocations";
    return maxAllocations;
}

}  // namespace zelexp_test

#endif
