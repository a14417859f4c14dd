// The process-wide record of what the stand-in was asked to do: journals,
// counters and test switches, behind one lock.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "nimbrel/nimbrel.h"
#include "nimbrel/nimbrel_test.h"

namespace Nimbrel400 {
namespace Detail {

// True once a Windows process has begun to end: its other threads have then
// been ended wherever they were. Never true elsewhere.
bool ProcessEnding();

// The registry's lock. A thread ended at the end of a Windows process may
// have held it; the one thread left then goes on without it instead of
// waiting forever for an owner that is gone.
class RegistryMutex {
public:
    void lock() {
        if (m_mutex.try_lock()) return;
        if (ProcessEnding()) {
            ++m_passedBy;
            return;
        }
        m_mutex.lock();
    }
    void unlock() {
        if (m_passedBy > 0)
            --m_passedBy;
        else
            m_mutex.unlock();
    }

private:
    std::mutex m_mutex;
    int m_passedBy = 0;  // entries without the lock; only at process end
};

// How many of the latest entries each record keeps until the test interface
// is first called: enough for the entries a test makes before it asks, and a
// bound on what a host that forwards every line ever holds.
constexpr std::size_t kKeptUnasked = 1000;

struct Registry {
    RegistryMutex mutex;
    // Set by the first call of the test interface; from then on every entry
    // is kept until a test clears it.
    bool asked = false;
    std::deque<std::string> journal;
    std::deque<Test::Delivered> delivered;
    std::deque<EventInfo> loggerRequests;
    std::size_t deliveredTotal = 0;
    int quendleGuards = 0;
    int nimbrelGuards = 0;
    int devices = 0;
    bool loggersWithoutStream = false;
    int stateElements = 1;
};

// Never destroyed: guards and devices of other modules journal from their
// static destructors, after this library's own statics would be gone.
Registry& GetRegistry();

// Appends an item to one of the registry's records; while no test has asked,
// the oldest item beyond the bound goes. The caller holds the mutex.
template <typename T>
void KeepLocked(const Registry& registry, std::deque<T>& record, T item) {
    record.push_back(std::move(item));
    if (!registry.asked && record.size() > kKeptUnasked) record.pop_front();
}

// Appends an entry to the memory journal and, when asked for, to the file
// journal. The caller holds the registry's mutex.
void JournalLocked(Registry& registry, const std::string& entry);

// The registry for a call of the test interface, which marks it asked.
// The caller holds the registry's mutex.
Registry& AskedLocked();

}  // namespace Detail
}  // namespace Nimbrel400
