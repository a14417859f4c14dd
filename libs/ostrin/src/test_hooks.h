// What the test interface has set, as the library reads it, and the journal.
#pragma once

#include <cstdint>
#include <string>

namespace OstrinA500 {
namespace hooks {

void CountClockReading();
// The fixed moment (seconds since the epoch) when the clock is fixed.
bool FixedMoment(int64_t& moment);
// UTC minus local time in seconds when the clock is fixed.
bool FixedUtcOffset(int64_t& seconds);
bool ForcedTempDirname(std::string& name);
bool ForcedProcessId(uint32_t& pid);

// Records one entry; never throws.
void Journal(const std::string& entry) noexcept;

}  // namespace hooks
}  // namespace OstrinA500
