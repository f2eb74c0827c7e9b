/*
 * GMP's requests arrive in the static functions, which find the guard through the file's pointer,
 * count the request or throw, pass it to the saved functions and then update the block map. The
 * constructor and destructor bracket this path, so the pointer is set for as long as the static
 * functions are installed.
 */
#include "GmpFaultInjection.h"

#include <gmp.h>

#include <stdexcept>

namespace zelexp_test {

namespace {
// GMP's allocation functions carry no context: they reach the installed guard
// through this pointer.
GmpFaultInjection* installed = nullptr;
}  // namespace

GmpFaultInjection::GmpFaultInjection() {
    // Throwing here, before any state changes, leaves the first guard installed; the destructor of
    // the failed object does not run.
    if (installed != nullptr) throw std::logic_error("a GmpFaultInjection guard is already installed");
    // The previous functions are saved before the replacement, because the static functions
    // delegate to them.
    mp_get_memory_functions(&previousAllocate_, &previousReallocate_, &previousFree_);
    installed = this;
    mp_set_memory_functions(&Allocate, &Reallocate, &Free);
}

GmpFaultInjection::~GmpFaultInjection() {
    mp_set_memory_functions(previousAllocate_, previousReallocate_, previousFree_);
    installed = nullptr;
}

void GmpFaultInjection::ArmAfter(std::size_t successes) {
    armed_ = true;
    remaining_ = successes;
    fired_ = false;
}

void GmpFaultInjection::Disarm() { armed_ = false; }

void GmpFaultInjection::CountRequest() {
    if (armed_) {
        // After ArmAfter(2) two requests lower remaining_ to 1 and 0, and the third throws.
        // Disarming first lets requests made during unwinding succeed, and the refused request is
        // not added to requests_.
        if (remaining_ == 0) {
            armed_ = false;
            fired_ = true;
            throw std::bad_alloc();
        }
        --remaining_;
    }
    ++requests_;
}

void GmpFaultInjection::Forget(void* block, std::size_t size) {
    const auto it = live_.find(block);
    if (it == live_.end()) return;  // allocated before the guard
    if (it->second != size) ++sizeMismatches_;
    // Subtracting the recorded size rather than the one passed in keeps liveBytes_ equal to the
    // sum over live_ even after a mismatch.
    liveBytes_ -= it->second;
    live_.erase(it);
}

void* GmpFaultInjection::Allocate(std::size_t size) {
    GmpFaultInjection& g = *installed;
    g.CountRequest();
    void* block = g.previousAllocate_(size);
    g.live_.emplace(block, size);
    g.liveBytes_ += size;
    return block;
}

void* GmpFaultInjection::Reallocate(void* block, std::size_t oldSize, std::size_t newSize) {
    GmpFaultInjection& g = *installed;
    g.CountRequest();  // throws before the block is touched
    // This must be read before Forget erases the entry. A block from before the guard stays
    // untracked after it moves, so it does not raise the live count.
    const bool tracked = g.live_.count(block) != 0;
    g.Forget(block, oldSize);
    void* moved = g.previousReallocate_(block, oldSize, newSize);
    if (tracked) {
        g.live_.emplace(moved, newSize);
        g.liveBytes_ += newSize;
    }
    return moved;
}

void GmpFaultInjection::Free(void* block, std::size_t size) {
    GmpFaultInjection& g = *installed;
    g.Forget(block, size);
    g.previousFree_(block, size);
}

}  // namespace zelexp_test
