#include "platform/cancellation.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvplatform {

// Win32 threads are not cancelled at cancellation points: nothing to hold.
HeldCancellation HoldCancellation() { return HeldCancellation{0, 0}; }
void AllowCancellationAgain(HeldCancellation) {}
void ReleaseCancellation(HeldCancellation) {}
void RethrowCancellation() {}

}  // namespace dvplatform
