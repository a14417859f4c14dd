// Every source unit of the library holds one guard pair of the tracing
// library, built before the unit's other static objects and destroyed after
// them. The priorities fix the order among units as well: lower first, and
// destroyed in reverse. That order is what the tracing library is promised:
// the device, held in the core unit, is deleted after the runtime unit's
// guards and lock and the other units' guards are gone, and before the core
// and assertion units' guards go. The values are spread out so that a unit's
// own objects (+1) and what comes last (+50) fit between two units; all lie
// above 100, which the toolchain keeps for itself.
#pragma once

#include <new>

#include "nimbrel/nimbrel.h"
#include "platform/compiler.h"

// Construction priorities of the units' static objects.
#define DV_PRIORITY_ASSERT_UNIT 1100
#define DV_PRIORITY_CORE_UNIT 1200
#define DV_PRIORITY_RUNTIME_UNIT 1300
#define DV_PRIORITY_OTHER_UNIT 1400
// A unit's own static objects, built right after the guard pairs of its
// priority and destroyed right before them.
#define DV_PRIORITY_UNIT_OBJECTS(unit) ((unit) + 1)
// After every unit's guards and objects: what must be built last.
#define DV_PRIORITY_LAST (DV_PRIORITY_OTHER_UNIT + 50)

namespace dvplatform {

// Leaves every unit's guard pair in place at the library's end: where a call
// may still be under way, or a forked child has a copy of a call that was,
// the tracing library's state may be half changed (a lock of it held by a
// thread that is not there), and the library touches nothing of it then.
void KeepModuleGuardsToProcessEnd();
bool ModuleGuardsKept();

// A unit's guard pair: the Quendle guard built first, the Nimbrel guard
// second, destroyed in the reverse order unless kept.
class ModuleGuards {
public:
    ModuleGuards() {
        new (m_quendle) Quendle400::QuendleInitExit;
        new (m_nimbrel) Nimbrel400::NimbrelInitExit;
    }
    ~ModuleGuards() {
        if (ModuleGuardsKept()) return;
        std::launder(reinterpret_cast<Nimbrel400::NimbrelInitExit*>(m_nimbrel))->~NimbrelInitExit();
        std::launder(reinterpret_cast<Quendle400::QuendleInitExit*>(m_quendle))->~QuendleInitExit();
    }
    ModuleGuards(const ModuleGuards&) = delete;
    ModuleGuards& operator=(const ModuleGuards&) = delete;

private:
    alignas(Quendle400::QuendleInitExit) unsigned char m_quendle[sizeof(Quendle400::QuendleInitExit)];
    alignas(Nimbrel400::NimbrelInitExit) unsigned char m_nimbrel[sizeof(Nimbrel400::NimbrelInitExit)];
};

}  // namespace dvplatform

#define DV_MODULE_GUARDS(priority)                                      \
    namespace {                                                         \
    dvplatform::ModuleGuards s_moduleGuards DV_INIT_PRIORITY(priority); \
    }
