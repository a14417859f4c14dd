// The DLL entry callback: the detach work.
#include "assert_log/assert_logger.h"
#include "platform/detach_hook.h"
#include "platform/module_guards.h"
#include "runtime_log/runtime_logger.h"
#include "setup/export_gate.h"
#include "setup/process_state.h"
#include "win32/win32_api.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace {

template <class T>
void DeleteInstance(std::atomic<T*>& instance) {
    if (T* logger = instance.load(std::memory_order_acquire)) {
        delete static_cast<DvLogger*>(logger);
        instance.store(nullptr, std::memory_order_release);
    }
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH) {
        // The end of a Windows process (reserved is not null then; it is
        // for FreeLibrary): Windows has ended the other threads wherever they
        // were, some perhaps inside a record, and a logger's stream may hold
        // the half line such a thread left in its buffer, which closing the
        // stream would write out. So the loggers are left as they are: every
        // record whose call returned was flushed, and the end of the process
        // closes the files. The static objects still go after this (the
        // tracing device and the locks, as the DLL's exit-time destruction
        // has them).
        if (reserved != nullptr) return TRUE;
        // Where other threads may still call in (the end of a process on
        // Linux), the calls under way end before anything they use goes.
        if (dvplatform::ThreadsMayBeInsideAtDetach()) {
            const bool othersLeft = g_exportGate.CloseAndDrain();
            // A call still under way (this thread's own, which a signal
            // handler that ends the process interrupted, or one that did not
            // leave in time; or, in a forked child that leaves the library
            // alone, one of a thread the child does not have) may hold half a
            // record in its logger's stream, and closing the stream would
            // write that half out. So nothing is deleted then: every record
            // that was finished was flushed before its call returned, and the
            // end of the process closes the files.
            if (!othersLeft || ExportGate::ThisThreadInside()) {
                g_device.KeepToProcessEnd();
                dvplatform::KeepModuleGuardsToProcessEnd();
                return TRUE;
            }
        }
        DeleteInstance(g_runtimeLogger);
        DeleteInstance(g_assertLogger);
    }
    return TRUE;
}
