// What the log-file tests share: the part that is the same on both
// platforms (log_file_test.cpp) and each platform's half
// (log_file_test_linux.cpp, log_file_test_windows.cpp, picked by the build),
// which also says how its file system differs where a test meets that.
#pragma once

#include <cstring>
#include <string>

#include "log_lines.h"
#include "logger_test_access.h"

namespace dvlogfile {

// Base name, process-id piece and timestamp of the fixed clock and process id.
inline const std::string kNameStem = dvtest::NameStem("unit_tests");
// Put into a logger's name before an opening that must leave the name alone.
inline constexpr char kMarker[] = "untouched";

inline std::string LogPath(DvLogger& logger) { return DvLoggerTestAccess::logPath(logger); }
inline void MarkLogPath(DvLogger& logger) { std::strcpy(DvLoggerTestAccess::logPath(logger), kMarker); }

// The platform's half.
// The file name of the test executable.
extern const char kExecutableFile[];
// Whether the file system also takes the other platform's separator as one
// (Windows reads a forward slash as a backslash; on Linux a backslash is a
// character of the name).
extern const bool kTakesTheOtherSeparator;
// Whether a path longer than Windows' 260 characters can be opened.
extern const bool kOpensLongPaths;

}  // namespace dvlogfile
