#include "platform/detach_hook.h"
#include "platform/module_guards.h"
#include "platform/win32_api.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

// The C++ runtime's registration of exit-time work, bound to a shared object.
extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* dso);
extern "C" void* __dso_handle;

namespace dvplatform {
namespace {

// An unloading runs the library's own finalizers (this one) before the
// exit-time work bound to it; exit() runs that work first and the
// finalizers afterwards. So the flag is set by the time the detach work
// runs exactly when the library is being unloaded.
bool s_unloading = false;
__attribute__((destructor)) void MarkUnloading() { s_unloading = true; }

// As on Windows, a reserved argument that is not null means the process ends.
void RunDetach(void*) {
    static int processEnd;
    DllMain(nullptr, DLL_PROCESS_DETACH, s_unloading ? nullptr : &processEnd);
}

}  // namespace

// Exit-time handlers run in the reverse order of their registration, both
// at exit and when the library is unloaded with dlclose: a handler
// registered after an object runs before that object's destruction. It is
// bound to this library (as static destructors are), so that dlclose runs it
// and nothing calls it once the library is gone. The detach work is
// idempotent.
void ArmDetachHook() { __cxa_atexit(RunDetach, nullptr, &__dso_handle); }

bool ThreadsRunAtProcessEnd() { return true; }

}  // namespace dvplatform
