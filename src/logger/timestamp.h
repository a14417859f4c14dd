// The local date and time of one clock reading, as "%d-%d-%d-%d-%d-%d" over
// year, month, day, hour, minute and second, without leading zeros.
#pragma once

#include <cstddef>

// Large enough for any value the clock can give.
constexpr std::size_t kTimestampSize = 64;

void FormatLocalTimestamp(char* out, std::size_t size);
