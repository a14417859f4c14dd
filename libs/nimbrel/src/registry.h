// The process-wide record of what the stand-in was asked to do: journals,
// counters and test switches, behind one lock.
#pragma once

#include <mutex>
#include <string>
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

struct Registry {
    RegistryMutex mutex;
    std::vector<std::string> journal;
    std::vector<Test::Delivered> delivered;
    std::vector<EventInfo> loggerRequests;
    int quendleGuards = 0;
    int nimbrelGuards = 0;
    int devices = 0;
    bool loggersWithoutStream = false;
    int stateElements = 1;
};

// Never destroyed: guards and devices of other modules journal from their
// static destructors, after this library's own statics would be gone.
Registry& GetRegistry();

// Appends an entry to the memory journal and, when asked for, to the file
// journal. The caller holds the registry's mutex.
void JournalLocked(Registry& registry, const std::string& entry);

}  // namespace Detail
}  // namespace Nimbrel400
