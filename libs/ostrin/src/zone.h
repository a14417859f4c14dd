// The process's time zone as the C runtime knows it. One implementation per
// platform.
#pragma once

#include <cstdint>

namespace OstrinA500 {
namespace zone {

// UTC minus local wall-clock time at the moment, and whether daylight saving
// time is in force then; false when the runtime cannot tell.
bool LocalOffset(int64_t moment, int64_t& utcMinusLocal, bool& daylightSaving);
// UTC minus local standard time as the runtime keeps it for the zone.
int64_t StandardOffset();

}  // namespace zone
}  // namespace OstrinA500
