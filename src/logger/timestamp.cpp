#include "logger/timestamp.h"

#include <algorithm>
#include <cstring>

#include "logger/decimal_text.h"
#include "ostrin/ostrin.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace {

// The longest timestamp the portability library's fields can give: a year
// of int16_t and five fields of uint8_t, "-32768-255-255-255-255-255".
constexpr std::size_t kMaxTimestampChars = 6 + 5 * 4;

}  // namespace

void FormatLocalTimestamp(char* out, std::size_t size) {
    using namespace OstrinA500;
    const SDateTime now = SDateTime::GetCurrentDateTime();
    const STimeZone& zone = STimeZone::TZ_Local();
    const unsigned day = (now - zone.UTCOffset(now, true)).GetDate().GetDay();
    const unsigned month = (now - zone.UTCOffset(now, true)).GetDate().GetMonth();
    const int year = (now - zone.UTCOffset(now, true)).GetDate().GetYear();
    const unsigned minute = now.GetMinute(zone);
    const unsigned hour = now.GetHour(zone);
    const unsigned second = now.GetTime().GetSecond();
    // "%d-%d-%d-%d-%d-%d", cut to size as snprintf would: straight into out
    // when any timestamp fits there.
    char text[kMaxTimestampChars];
    char* const start = size > kMaxTimestampChars ? out : text;
    char* end = WriteDecimal(start, year);
    for (unsigned value : {month, day, hour, minute, second}) {
        *end++ = '-';
        end = WriteDecimal(end, static_cast<int>(value));
    }
    if (size == 0) return;
    const std::size_t length = std::min(static_cast<std::size_t>(end - start), size - 1);
    if (start != out) std::memcpy(out, text, length);
    out[length] = '\0';
}
