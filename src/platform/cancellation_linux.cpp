#include <cxxabi.h>
#include <pthread.h>

#include "platform/cancellation.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvplatform {

// Off first, then deferred: an asynchronous cancellation that comes before
// ends the thread before the export began.
HeldCancellation HoldCancellation() {
    HeldCancellation previous{PTHREAD_CANCEL_ENABLE, PTHREAD_CANCEL_DEFERRED};
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous.state);
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &previous.type);
    return previous;
}

void AllowCancellationAgain(HeldCancellation previous) { pthread_setcancelstate(previous.state, nullptr); }

void ReleaseCancellation(HeldCancellation previous) {
    AllowCancellationAgain(previous);
    pthread_testcancel();
    // Asynchronous again: one that came after the test may act right here,
    // which is as good a place as the test.
    pthread_setcanceltype(previous.type, nullptr);
}

void RethrowCancellation() {
    try {
        throw;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
    }
}

}  // namespace dvplatform
