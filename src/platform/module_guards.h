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

#include "nimbrel/nimbrel.h"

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

#define DV_MODULE_GUARDS(priority)                                                            \
    namespace {                                                                               \
    Quendle400::QuendleInitExit s_quendleGuard __attribute__((init_priority(priority)));     \
    Nimbrel400::NimbrelInitExit s_nimbrelGuard __attribute__((init_priority(priority)));     \
    }
