// The process-wide objects.
#include "setup/process_state.h"

#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_CORE_UNIT)

std::atomic<RuntimeLogger*> g_runtimeLogger{nullptr};
std::atomic<AssertLogger*> g_assertLogger{nullptr};

// In this order: the device goes before the lock at exit.
LibLock g_initLock DV_INIT_PRIORITY(DV_PRIORITY_UNIT_OBJECTS(DV_PRIORITY_CORE_UNIT));
DeviceHolder g_device DV_INIT_PRIORITY(DV_PRIORITY_UNIT_OBJECTS(DV_PRIORITY_CORE_UNIT));
