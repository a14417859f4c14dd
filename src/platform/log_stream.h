// How a log file is opened: for output, created when missing, written after
// the bytes it already holds, shareable with other processes, and in text mode so that every
// line feed is stored as a carriage return and a line feed.
#pragma once

#include <fstream>

namespace dvplatform {

// The separator put between the log directory and the file name.
#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// Gives a newly built stream what its files need before the first open.
void PrepareLogStream(std::fstream& stream);

// Opens path on the stream in the log files' mode. On failure the stream is
// marked failed; a stream that already holds a file is marked failed too.
void OpenLogStream(std::fstream& stream, const char* path);

}  // namespace dvplatform
