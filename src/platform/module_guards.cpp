#include "platform/module_guards.h"

#include <atomic>

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvplatform {
namespace {

std::atomic<bool> s_guardsKept{false};

}  // namespace

void KeepModuleGuardsToProcessEnd() { s_guardsKept.store(true); }
bool ModuleGuardsKept() { return s_guardsKept.load(); }

}  // namespace dvplatform
