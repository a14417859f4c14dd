// The process-wide objects.
#include "setup/process_state.h"

#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_CORE_UNIT)

std::atomic<RuntimeLogger*> g_runtimeLogger{nullptr};
std::atomic<AssertLogger*> g_assertLogger{nullptr};

// In this order: the device goes before the lock at exit. g_device is
// declared beside its type in logger/, for the loggers that forward to it;
// it is defined here, in the one unit whose order of definition puts its
// destruction before g_initLock's.
LibLock g_initLock DV_INIT_PRIORITY(DV_PRIORITY_UNIT_OBJECTS(DV_PRIORITY_CORE_UNIT));
DeviceHolder g_device DV_INIT_PRIORITY(DV_PRIORITY_UNIT_OBJECTS(DV_PRIORITY_CORE_UNIT));
