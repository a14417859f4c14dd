// The process-wide objects and the DLL entry callback.
#include "setup/process_state.h"

#include <chrono>
#include <cstddef>
#include <thread>

#include "assert_log/assert_logger.h"
#include "platform/detach_hook.h"
#include "platform/fork_handlers.h"
#include "platform/module_guards.h"
#include "runtime_log/runtime_logger.h"
#include "setup/export_gate.h"
#include "win32/win32_api.h"

DV_MODULE_GUARDS(DV_PRIORITY_CORE_UNIT)

std::atomic<RuntimeLogger*> g_runtimeLogger{nullptr};
std::atomic<AssertLogger*> g_assertLogger{nullptr};

// In this order: the device goes before the lock at exit.
LibLock g_initLock __attribute__((init_priority(DV_PRIORITY_UNIT_OBJECTS(DV_PRIORITY_CORE_UNIT))));
DeviceHolder g_device __attribute__((init_priority(DV_PRIORITY_UNIT_OBJECTS(DV_PRIORITY_CORE_UNIT))));
ExportGate g_exportGate;
__thread int g_threadPasses = 0;

namespace {

// How long the end of a process waits for the calls of other threads under
// way. A record takes microseconds; a call that has not left after seconds
// is stopped or blocked (on a lock that the ending thread holds, say), and
// would not leave at all.
constexpr std::chrono::seconds kDrainBound{3};
constexpr int kYieldsBeforeSleeping = 1000;

}  // namespace

bool ExportGate::CloseAndDrain() noexcept {
    m_closed.store(true);
    const auto deadline = std::chrono::steady_clock::now() + kDrainBound;
    // The shared count never falls below the thread's own (see Enter).
    for (int round = 0; m_inside.load() > g_threadPasses; ++round) {
        if (round < kYieldsBeforeSleeping) {
            std::this_thread::yield();
            continue;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

namespace {

// A fork copies the process with the forking thread alone. So that the
// child starts with every lock of the library free, no half-built line in a
// stream and no call counted in the export gate, the forking thread first
// takes the library's locks, in the order the library takes them (set-up
// before a logger's, the loggers' and the level's only one at a time), and
// its copy in each process leaves them after the fork. A fork thus waits for
// a set-up or a record under way. The fork counts as a call in the gate, so
// that the detach work at the end of the process waits for it too; once the
// gate is closed, a fork leaves the library alone.
//
// Written by the forking thread only, between its handlers: whether it holds
// the locks, and which, in the order taken.
bool s_lockedForFork = false;
CRITICAL_SECTION* s_forkLocks[4];
std::size_t s_forkLockCount = 0;

void TakeLocksBeforeFork() {
    s_lockedForFork = g_exportGate.Enter();
    if (!s_lockedForFork) return;
    std::size_t n = 0;
    s_forkLocks[n++] = g_initLock.get();
    EnterCriticalSection(s_forkLocks[0]);
    // Stable from here: the loggers are created under g_initLock.
    if (RuntimeLogger* logger = g_runtimeLogger.load(std::memory_order_acquire)) s_forkLocks[n++] = logger->RecordLock();
    if (AssertLogger* logger = g_assertLogger.load(std::memory_order_acquire)) s_forkLocks[n++] = logger->RecordLock();
    s_forkLocks[n++] = g_levelLock.get();
    for (std::size_t i = 1; i < n; ++i) EnterCriticalSection(s_forkLocks[i]);
    s_forkLockCount = n;
}

void LeaveLocksAfterFork() {
    while (s_forkLockCount > 0) LeaveCriticalSection(s_forkLocks[--s_forkLockCount]);
}

void AfterForkInParent() {
    if (!s_lockedForFork) return;
    LeaveLocksAfterFork();
    g_exportGate.Leave();
}

void AfterForkInChild() {
    g_exportGate.KeepOnlyThisThreadAfterFork();
    if (!s_lockedForFork) return;
    LeaveLocksAfterFork();
    g_exportGate.Leave();
}

struct ForkArming {
    ForkArming() { dvplatform::ArmForkHandlers(&TakeLocksBeforeFork, &AfterForkInParent, &AfterForkInChild); }
};
ForkArming s_forkArming __attribute__((init_priority(DV_PRIORITY_LAST)));

template <class T>
void DeleteInstance(std::atomic<T*>& instance) {
    if (T* logger = instance.load(std::memory_order_acquire)) {
        delete static_cast<DvLogger*>(logger);
        instance.store(nullptr, std::memory_order_release);
    }
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) {
        // Where other threads may still call in (the end of a process on
        // Linux), the calls under way end before anything they use goes.
        if (dvplatform::ThreadsMayBeInsideAtDetach()) {
            const bool othersLeft = g_exportGate.CloseAndDrain();
            // A call still under way (this thread's own, which a signal
            // handler that ends the process interrupted, or one that did not
            // leave in time) may hold half a record in its logger's stream,
            // and closing the stream would write that half out. So nothing
            // is deleted then: every record that was finished was flushed
            // before its call returned, and the end of the process closes
            // the files.
            if (!othersLeft || ExportGate::ThisThreadInside()) {
                g_device.KeepToProcessEnd();
                return TRUE;
            }
        }
        DeleteInstance(g_runtimeLogger);
        DeleteInstance(g_assertLogger);
    }
    return TRUE;
}
