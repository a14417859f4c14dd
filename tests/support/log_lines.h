// The lines of a log as the tests write them out: the first line of each
// log, and the leading columns of a record under the clock and process id
// that FixClockAndProcessId fixes through the portability stand-in (the
// library shares it with the test executable).
#pragma once

#include <cstdint>
#include <string>

#include "ostrin/ostrin_test.h"

namespace dvtest {

constexpr uint32_t kProcessId = 4711;
// The TIMESTAMP column, and the time piece of a name, under the fixed clock.
constexpr const char kTimestamp[] = "2024-3-5-14-7-9";

inline void FixClockAndProcessId() {
    OstrinA500::Test::SetFixedClock(2024, 3, 5, 14, 7, 9);
    OstrinA500::Test::ForceProcessId(kProcessId);
}

// The name of a log of the executable exe (its base name) without its
// suffix, under the fixed clock and process id.
inline std::string NameStem(const std::string& exe) {
    return exe + "_" + std::to_string(kProcessId) + "_" + kTimestamp;
}

// The first lines as the file holds them: every line end of a log is
// stored as CR CR LF.
constexpr const char kRuntimeHeader[] =
    "\xEF\xBB\xBF"
    "TIMESTAMP\tTHREAD_ID\tFILENAME\tLINE_NUMBER\tLOGGED_DATA\tLEVEL\r\r\n";
constexpr const char kAssertHeader[] =
    "\xEF\xBB\xBF"
    "TIMESTAMP\tTHREAD_ID\tFILENAME\tLINE_NUMBER\tEXPRESSION\r\r\n";
// That of a logger of the four base columns alone.
constexpr const char kBaseHeader[] =
    "\xEF\xBB\xBF"
    "TIMESTAMP\tTHREAD_ID\tFILENAME\tLINE_NUMBER\r\r\n";

// A line of the file without its CR CR LF, as SplitRecords gives it.
inline std::string WithoutLineEnd(const std::string& fileLine) {
    return fileLine.substr(0, fileLine.size() >= 3 ? fileLine.size() - 3 : 0);
}

// A line of the file as the tracing library receives it: ending in CR LF.
inline std::string Forwarded(const std::string& fileLine) { return WithoutLineEnd(fileLine) + "\r\n"; }

// The four leading columns of a record, each with its tab.
inline std::string Leading(const std::string& source, int line) {
    return std::string(kTimestamp) + "\t" + std::to_string(kProcessId) + "\t" + source + "\t" + std::to_string(line) +
           "\t";
}

}  // namespace dvtest
