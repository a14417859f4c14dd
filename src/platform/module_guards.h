// Every source unit of the library holds one guard pair of the tracing
// library, built before the unit's other static objects and destroyed after
// them. The priorities fix the order among units as well: lower first.
#pragma once

#include "nimbrel/nimbrel.h"

// Construction priorities of the units' static objects.
#define DV_PRIORITY_ASSERT_UNIT 1100
#define DV_PRIORITY_CORE_UNIT 1200
#define DV_PRIORITY_RUNTIME_UNIT 1300
#define DV_PRIORITY_OTHER_UNIT 1400

#define DV_MODULE_GUARDS(priority)                                                            \
    namespace {                                                                               \
    Quendle400::QuendleInitExit s_quendleGuard __attribute__((init_priority(priority)));     \
    Nimbrel400::NimbrelInitExit s_nimbrelGuard __attribute__((init_priority(priority)));     \
    }
