// Allocation failure on request, for reaching out-of-memory paths on purpose.
// This executable replaces the global operator new and delete (every form);
// while a thread is armed they count its allocations and deallocations, and
// one chosen allocation fails: the throwing forms raise std::bad_alloc, the
// nothrow forms return null. Disarmed, which is the default, they only
// forward to the C heap.
#pragma once

#include <cstddef>

namespace dvtest {

struct AllocationCounts {
    std::size_t allocations;    // successful ones
    std::size_t deallocations;  // of non-null pointers
    std::size_t failures;       // injected ones
};

// Arms the calling thread: n more allocations succeed, the one after fails.
// Only that one fails; counting goes on until disarmed. Resets the counts.
void FailAllocationAfter(std::size_t n);
// Arms the calling thread for counting only: no allocation fails.
void CountAllocations();
// Disarms the calling thread; the counts stay readable.
void DisarmAllocationFailure();
// What the calling thread allocated and released since it was last armed.
AllocationCounts AllocationCountsWhileArmed();

// Arms in the constructor, disarms in the destructor.
class ScopedAllocationFailure {
public:
    explicit ScopedAllocationFailure(std::size_t n) { FailAllocationAfter(n); }
    ~ScopedAllocationFailure() { DisarmAllocationFailure(); }
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

}  // namespace dvtest
