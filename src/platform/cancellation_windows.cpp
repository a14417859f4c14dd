#include "platform/cancellation.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvplatform {

// Win32 threads are not cancelled at cancellation points: nothing to hold.
CancellationHold::CancellationHold() : m_previousState(0), m_previousType(0), m_released(false) {}
CancellationHold::~CancellationHold() {}
void CancellationHold::Release() { m_released = true; }
void RethrowCancellation() {}

}  // namespace dvplatform
