#include <cxxabi.h>
#include <pthread.h>

#include "platform/cancellation.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvplatform {

// Off first, then deferred: an asynchronous cancellation that comes before
// ends the thread before the export began.
CancellationHold::CancellationHold()
    : m_previousState(PTHREAD_CANCEL_ENABLE), m_previousType(PTHREAD_CANCEL_DEFERRED), m_released(false) {
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &m_previousState);
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &m_previousType);
}

CancellationHold::~CancellationHold() {
    if (!m_released) pthread_setcancelstate(m_previousState, nullptr);
}

void CancellationHold::Release() {
    m_released = true;
    // Allowing it while deferred acts on nothing; the test is where a
    // pending cancellation ends the thread.
    pthread_setcancelstate(m_previousState, nullptr);
    pthread_testcancel();
    // Asynchronous again: one that came after the test may act right here,
    // which is as good a place as the test.
    pthread_setcanceltype(m_previousType, nullptr);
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
