#include <time.h>

#include "calendar.h"
#include "zone.h"

namespace OstrinA500 {
namespace zone {

bool LocalOffset(int64_t moment, int64_t& utcMinusLocal, bool& daylightSaving) {
    // The C runtime, not the system's zone API, so that TZ counts as it does
    // for the runtime's own time functions.
    __time64_t t = moment;
    struct tm local;
    if (_localtime64_s(&local, &t) != 0) return false;
    int64_t wall = calendar::DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) *
                       calendar::kSecondsPerDay +
                   local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    utcMinusLocal = moment - wall;
    daylightSaving = local.tm_isdst > 0;
    return true;
}

int64_t StandardOffset() {
    _tzset();
    return _timezone;
}

}  // namespace zone
}  // namespace OstrinA500
