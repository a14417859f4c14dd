// The process-wide objects and the DLL entry callback.
#include "setup/process_state.h"

#include "assert_log/assert_logger.h"
#include "platform/detach_hook.h"
#include "platform/module_guards.h"
#include "platform/win32_api.h"
#include "runtime_log/runtime_logger.h"

DV_MODULE_GUARDS(DV_PRIORITY_CORE_UNIT)

std::atomic<RuntimeLogger*> g_runtimeLogger{nullptr};
std::atomic<AssertLogger*> g_assertLogger{nullptr};

LibLock g_initLock __attribute__((init_priority(DV_PRIORITY_CORE_UNIT + 1)));
DeviceHolder g_device __attribute__((init_priority(DV_PRIORITY_CORE_UNIT + 1)));

namespace {

// Built after every other static object of the library, so that the
// detach work comes before all their exit-time destructions.
struct DetachArming {
    DetachArming() { dvplatform::ArmDetachHook(); }
};
DetachArming s_detachArming __attribute__((init_priority(DV_PRIORITY_OTHER_UNIT + 50)));

template <class T>
void DeleteInstance(std::atomic<T*>& instance) {
    if (T* logger = instance.load(std::memory_order_acquire)) {
        delete static_cast<DvLogger*>(logger);
        instance.store(nullptr, std::memory_order_release);
    }
}

// The end of a process whose other threads may still be inside the exports:
// the detach work waits for each lock in turn, in the library's lock order,
// and keeps it, so that a record under way is finished whole and nothing
// starts after it; the files are closed. The loggers and the locks stay to
// the end of the process, as the threads waiting on them do.
void CloseForProcessEnd() {
    static bool s_closed = false;
    if (s_closed) return;
    s_closed = true;
    EnterCriticalSection(g_initLock.get());
    if (DvLogger* logger = g_runtimeLogger.load(std::memory_order_acquire)) logger->CloseForProcessEnd();
    if (DvLogger* logger = g_assertLogger.load(std::memory_order_acquire)) logger->CloseForProcessEnd();
    EnterCriticalSection(g_levelLock.get());
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason != DLL_PROCESS_DETACH) return TRUE;
    if (reserved != nullptr && dvplatform::ThreadsRunAtProcessEnd()) {
        CloseForProcessEnd();
        return TRUE;
    }
    DeleteInstance(g_runtimeLogger);
    DeleteInstance(g_assertLogger);
    return TRUE;
}
