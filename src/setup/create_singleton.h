// Creates a process-wide logger at most once.
#pragma once

#include <atomic>

#include "logger/lib_lock.h"

// Whenever it returns, the instance exists. A creation that throws leaves
// the pointer empty, so that the next call tries again. lock is the
// instance's own creation lock.
template <class T>
void CreateSingleton(std::atomic<T*>& instance, LibLock& lock) {
    if (instance.load(std::memory_order_acquire) == nullptr) {
        CriticalSectionLock creating(lock.get());
        if (instance.load(std::memory_order_acquire) == nullptr) instance.store(new T(), std::memory_order_release);
    }
    // No call returns while another is still creating the instance.
    CriticalSectionLock pass(lock.get());
}
