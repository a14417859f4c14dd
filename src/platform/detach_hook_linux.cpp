#include "platform/detach_hook.h"
#include "platform/module_guards.h"
#include "win32/win32_api.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

// The C++ runtime's registration of exit-time work, bound to a shared object.
extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* dso);
extern "C" void* __dso_handle;

namespace dvplatform {
namespace {

void RunDetach(void*) { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }

}  // namespace

// Exit-time handlers run in the reverse order of their registration, both
// at exit and when the library is unloaded with dlclose: a handler
// registered after an object runs before that object's destruction. It is
// bound to this library (as static destructors are), so that dlclose runs it
// and nothing calls it once the library is gone. The detach work is
// idempotent.
void ArmDetachHook() { __cxa_atexit(RunDetach, nullptr, &__dso_handle); }

bool ThreadsMayBeInsideAtDetach() { return true; }

}  // namespace dvplatform
