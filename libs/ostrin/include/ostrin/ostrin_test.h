// Test interface of the Ostrin stand-in: a fixed clock, a forced temporary
// directory and process id, and a journal of what the library did.
#pragma once

#include <string>
#include <vector>

#include "ostrin/ostrin.h"

namespace OstrinA500 {
namespace Test {

// From now on GetCurrentDateTime returns this local wall-clock time, and
// TZ_Local is the fixed zone local = UTC + utcOffsetMinutes.
OSTRIN_API void SetFixedClock(int year, int month, int day, int hour, int minute, int second, int utcOffsetMinutes = 0);
// From now on GetCurrentDateTime returns this moment (seconds since the
// epoch), and TZ_Local stays the zone of the process.
OSTRIN_API void SetFixedMoment(int64_t secondsSinceEpoch);
// Back to the real clock and zone.
OSTRIN_API void ClearFixedClock();
// How many times GetCurrentDateTime has been called in the process.
OSTRIN_API long ClockReadings();

// getTempDirname returns name (the empty one included) until cleared.
OSTRIN_API void ForceTempDirname(const char* name);
OSTRIN_API void ClearTempDirname();

// GetCurrentProcessID returns pid until cleared.
OSTRIN_API void ForceProcessId(uint32_t pid);
OSTRIN_API void ClearProcessId();

// Journal entries, in order:
//   "CS_Wrapper::~CS_Wrapper <address of the wrapper>"   (as 0x<lowercase hex>)
//   "makeDirectories <path> <mode in octal>"   (0755 for 493; also when it throws)
// When the environment variable DVLOGGER_TEST_JOURNAL names a file, every
// entry is also appended to that file at once as "ostrin: <entry>", so that
// it survives unloading and the end of the process.
OSTRIN_API std::vector<std::string> Journal();
OSTRIN_API void ClearJournal();

}  // namespace Test
}  // namespace OstrinA500
