// The log files that a host test expects, written out as bytes: the clock
// and the process id are fixed through the portability stand-in, which the
// library shares with the test executable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nimbrel/nimbrel_test.h"
#include "ostrin/ostrin_test.h"

namespace dvhost {

constexpr uint32_t kProcessId = 4711;

inline void FixClockAndProcessId() {
    OstrinA500::Test::SetFixedClock(2024, 3, 5, 14, 7, 9);
    OstrinA500::Test::ForceProcessId(kProcessId);
}

// The name of a log of the host executable exe (its base name) under the
// fixed clock and process id.
inline std::string LogName(const std::string& exe, const char* suffix) {
    return exe + "_4711_2024-3-5-14-7-9" + suffix;
}

constexpr const char kRuntimeHeader[] =
    "\xEF\xBB\xBF" "TIMESTAMP\tTHREAD_ID\tFILENAME\tLINE_NUMBER\tLOGGED_DATA\tLEVEL\r\r\n";
constexpr const char kAssertHeader[] =
    "\xEF\xBB\xBF" "TIMESTAMP\tTHREAD_ID\tFILENAME\tLINE_NUMBER\tEXPRESSION\r\r\n";

// The four leading columns of a record, each with its tab.
inline std::string Leading(const std::string& source, int line) {
    return "2024-3-5-14-7-9\t4711\t" + source + "\t" + std::to_string(line) + "\t";
}

// Entries of a journal that begin with one of the prefixes.
inline std::vector<std::string> Entries(const std::vector<std::string>& journal,
                                        const std::vector<std::string>& prefixes) {
    std::vector<std::string> kept;
    for (const std::string& entry : journal)
        for (const std::string& prefix : prefixes)
            if (entry.rfind(prefix, 0) == 0) {
                kept.push_back(entry);
                break;
            }
    return kept;
}

// What set-up asked of the tracing library's administration.
inline std::vector<std::string> Registrations() {
    return Entries(Nimbrel400::Test::Journal(), {"get_state", "Device ", "apply_state ", "~Device "});
}

inline std::vector<std::string> DirectoriesMade() {
    return Entries(OstrinA500::Test::Journal(), {"makeDirectories "});
}

// The state text that a registration with dir hands to the device.
inline std::string RegisteredState(const std::string& dir) {
    return "name=dvlogger logdir=" + dir + " mode=0 limit=-1 filters=0,3,1 sinks=0,3,1";
}

inline std::vector<std::string> DeliveredLines() {
    std::vector<std::string> lines;
    for (const Nimbrel400::Test::Delivered& d : Nimbrel400::Test::DeliveredLines())
        lines.push_back(std::to_string(d.device) + " " + d.line);
    return lines;
}

}  // namespace dvhost
