#include <pthread.h>

#include "platform/cancellation.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvplatform {

CancellationHold::CancellationHold() : m_previous(PTHREAD_CANCEL_ENABLE) {
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &m_previous);
}

CancellationHold::~CancellationHold() { pthread_setcancelstate(m_previous, nullptr); }

void TakePendingCancellation() { pthread_testcancel(); }

}  // namespace dvplatform
