// Creates a process-wide logger at most once.
#pragma once

#include <atomic>

#include "logger/lib_lock.h"
#include "setup/process_state.h"

// Whenever it returns, the instance exists. A creation that throws leaves
// the pointer empty, so that the next call tries again.
template <class T>
void CreateSingleton(std::atomic<T*>& instance) {
    static LibLock s_lock;
    static const bool s_detachFirst = (KeepDetachWorkFirst(), true);
    (void)s_detachFirst;

    if (instance.load(std::memory_order_acquire) == nullptr) {
        CriticalSectionLock lock(s_lock.get());
        if (instance.load(std::memory_order_acquire) == nullptr)
            instance.store(new T(), std::memory_order_release);
    }
    // No call returns while another is still creating the instance.
    CriticalSectionLock pass(s_lock.get());
}
