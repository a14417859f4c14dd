/*
 * Replaces the global operator new and delete so that a test can make one chosen allocation fail,
 * or count what a stretch of code allocates and frees. The operators funnel into a plain and an
 * aligned pair of helpers, which consult the state of the calling thread; other threads are
 * neither failed nor counted. A test arms the thread, runs the code, disarms and then reads the
 * counts, which stay until the next arming.
 */
#include "alloc_failure.h"

#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#endif

namespace {

// failurePending has an effect only while armed is set, and remaining is the number of allocations
// still to succeed before the failing one. Counting goes on after the failure, because armed stays
// set.
struct ThreadState {
    bool armed;
    bool failurePending;
    std::size_t remaining;
    dvtest::AllocationCounts counts;
};

// Constant-initialised, so touching it never allocates through operator new.
thread_local ThreadState t_state{};

// Decides whether this allocation is the one that fails.
bool InjectFailure() {
    ThreadState& state = t_state;
    if (!state.armed || !state.failurePending) return false;
    // After FailAllocationAfter(2) the first two allocations lower remaining to 0 and succeed, the
    // third fails, and the fourth succeeds because failurePending is gone.
    if (state.remaining > 0) {
        --state.remaining;
        return false;
    }
    state.failurePending = false;
    ++state.counts.failures;
    return true;
}

void NoteAllocation(void* p) {
    // An injected failure returns before this call, so it shows up in failures and not here.
    if (p != nullptr && t_state.armed) ++t_state.counts.allocations;
}

void NoteDeallocation(void* p) {
    // Counts blocks allocated before arming or by another thread as well, so the two totals need
    // not match.
    if (p != nullptr && t_state.armed) ++t_state.counts.deallocations;
}

void* PlainAllocate(std::size_t size) {
    if (InjectFailure()) return nullptr;
    // malloc(0) may return null, which OrThrow would take for a failure, so an empty request asks
    // for one byte.
    void* p = std::malloc(size != 0 ? size : 1);
    NoteAllocation(p);
    return p;
}

void PlainRelease(void* p) {
    NoteDeallocation(p);
    std::free(p);
}

// The aligned forms pair with the heap functions the C++ runtime itself uses
// for them, so memory may cross between it and this replacement.
void* AlignedAllocate(std::size_t size, std::align_val_t alignment) {
    if (InjectFailure()) return nullptr;
    std::size_t align = static_cast<std::size_t>(alignment);
    // posix_memalign rejects alignments below the size of a pointer; with 8-byte pointers a
    // request for 4 is raised to 8.
    if (align < sizeof(void*)) align = sizeof(void*);
    if (size == 0) size = 1;
#if defined(_WIN32)
    void* p = _aligned_malloc(size, align);
#else
    void* p = nullptr;
    // Failure is reported by the return code and p is not reliable then, so it is set to null for
    // the callers.
    if (posix_memalign(&p, align, size) != 0) p = nullptr;
#endif
    NoteAllocation(p);
    return p;
}

void AlignedRelease(void* p) {
    NoteDeallocation(p);
#if defined(_WIN32)
    // Memory from _aligned_malloc must go back through _aligned_free, which is why the aligned
    // operators need a release of their own.
    _aligned_free(p);
#else
    std::free(p);
#endif
}

void* OrThrow(void* p) {
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace dvtest {

// Overwrites the whole state, so earlier counts are lost. With n = 0 the very next allocation of
// this thread fails.
void FailAllocationAfter(std::size_t n) { t_state = ThreadState{true, true, n, AllocationCounts{0, 0, 0}}; }

void CountAllocations() { t_state = ThreadState{true, false, 0, AllocationCounts{0, 0, 0}}; }

// Leaves the counts alone, so they can be read after disarming without the reader's own
// allocations being added.
void DisarmAllocationFailure() {
    t_state.armed = false;
    t_state.failurePending = false;
}

AllocationCounts AllocationCountsWhileArmed() { return t_state.counts; }

}  // namespace dvtest

void* operator new(std::size_t size) { return OrThrow(PlainAllocate(size)); }
void* operator new[](std::size_t size) { return OrThrow(PlainAllocate(size)); }
// The nothrow forms skip OrThrow, so a real or injected failure reaches the caller as null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return PlainAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return PlainAllocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return OrThrow(AlignedAllocate(size, alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return OrThrow(AlignedAllocate(size, alignment)); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AlignedAllocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AlignedAllocate(size, alignment);
}

void operator delete(void* p) noexcept { PlainRelease(p); }
void operator delete[](void* p) noexcept { PlainRelease(p); }
// The size is not needed, as free finds the block from its pointer.
void operator delete(void* p, std::size_t) noexcept { PlainRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { PlainRelease(p); }
// Called when a constructor throws after a nothrow new, so that block is released and counted like
// others.
void operator delete(void* p, const std::nothrow_t&) noexcept { PlainRelease(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { PlainRelease(p); }
void operator delete(void* p, std::align_val_t) noexcept { AlignedRelease(p); }
void operator delete[](void* p, std::align_val_t) noexcept { AlignedRelease(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { AlignedRelease(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { AlignedRelease(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { AlignedRelease(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { AlignedRelease(p); }
