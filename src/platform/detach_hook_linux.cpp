#include "platform/detach_hook.h"
#include "platform/module_guards.h"
#include "win32/win32_api.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace dvplatform {
namespace {

// The library's end: dlclose, or at the end of the process the loader's
// finalisation, which exit() runs after every exit-time handler the host
// registered once it was running (before or after loading the library or
// setting it up), so that their records are still written. The library's
// sources are built so that their static objects are destroyed there too
// (-fno-use-cxa-atexit puts their destructors beside this function instead
// of among the host's handlers), in the reverse order of their priorities;
// this function has the highest, so the detach work comes first.
DV_AT_LIBRARY_END(DV_PRIORITY_LAST) void RunDetachAtLibraryEnd() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }

}  // namespace

bool ThreadsMayBeInsideAtDetach() { return true; }

}  // namespace dvplatform
