#include <cstdlib>

#include "platform/detach_hook.h"
#include "platform/module_guards.h"
#include "platform/win32_api.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace dvplatform {
namespace {

void RunDetach() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }

}  // namespace

// Exit-time handlers run in the reverse order of their registration, both
// at exit and when the library is unloaded with dlclose, and those of a
// shared library are bound to it: a handler registered after an object
// runs before that object's destruction. The detach work is idempotent.
void ArmDetachHook() { std::atexit(RunDetach); }

}  // namespace dvplatform
