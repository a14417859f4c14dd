#include "platform/detach_hook.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvplatform {

// The loader calls DllMain, before the DLL's exit-time destruction.
bool ThreadsMayBeInsideAtDetach() { return false; }

}  // namespace dvplatform
