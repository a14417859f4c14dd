#include "logger/timestamp.h"

#include <algorithm>
#include <cstring>

#include "logger/decimal_text.h"
#include "ostrin/ostrin.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace {

// Year, month, day, hour, minute and second.
constexpr std::size_t kTimestampFields = 6;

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
    // "%d-%d-%d-%d-%d-%d", cut to size as snprintf would.
    char text[kTimestampFields * (kMaxDecimalChars + 1)];  // each value and its '-' (or the end)
    char* end = text;
    for (int value : {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), static_cast<int>(hour),
                      static_cast<int>(minute), static_cast<int>(second)}) {
        if (end != text) *end++ = '-';
        end = WriteDecimal(end, value);
    }
    if (size == 0) return;
    const std::size_t length = std::min(static_cast<std::size_t>(end - text), size - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}
