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

struct Registry {
    std::mutex mutex;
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
