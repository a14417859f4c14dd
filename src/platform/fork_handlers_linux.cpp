#include "platform/fork_handlers.h"

#include <pthread.h>

#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvplatform {

// glibc forgets handlers registered from a shared library when it is
// unloaded, so none of them outlives its code.
void ArmForkHandlers(void (*prepare)(), void (*parent)(), void (*child)()) { pthread_atfork(prepare, parent, child); }

}  // namespace dvplatform
