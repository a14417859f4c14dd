#include "platform/fork_handlers.h"

#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvplatform {

void ArmForkHandlers(void (*)(), void (*)(), void (*)()) {}

}  // namespace dvplatform
