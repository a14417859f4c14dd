// What a host test expects of the library's files and of the stand-ins'
// journals. The lines themselves are those of log_lines.h: the clock and the
// process id are fixed through the portability stand-in, which the library
// shares with the test executable.
#pragma once

#include <string>
#include <vector>

#include "log_lines.h"
#include "nimbrel/nimbrel_test.h"
#include "ostrin/ostrin_test.h"

namespace dvhost {

// The name of a log of the host executable exe (its base name) under the
// fixed clock and process id.
inline std::string LogName(const std::string& exe, const char* suffix) { return dvtest::NameStem(exe) + suffix; }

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

inline std::vector<std::string> DirectoriesMade() { return Entries(OstrinA500::Test::Journal(), {"makeDirectories "}); }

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
