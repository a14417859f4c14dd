/*
 * Takes the zone from the C library, so that TZ counts.
 */
#include <time.h>

#include "zone.h"

namespace OstrinA500 {
namespace zone {

bool LocalOffset(int64_t moment, int64_t& utcMinusLocal, bool& daylightSaving) {
    time_t t = static_cast<time_t>(moment);
    struct tm local;
    if (localtime_r(&t, &local) == nullptr) return false;
    // tm_gmtoff is seconds east of UTC, so 3600 becomes -3600.
    utcMinusLocal = -static_cast<int64_t>(local.tm_gmtoff);
    daylightSaving = local.tm_isdst > 0;
    return true;
}

int64_t StandardOffset() {
    // Sets timezone, so it must run before the read.
    tzset();
    return timezone;
}

}  // namespace zone
}  // namespace OstrinA500
