// How a log file is opened: for output, created when missing, written after
// the bytes it already holds, shareable with other processes, and in text
// mode so that every line feed is stored as a carriage return and a line
// feed. log_stream.cpp holds what both platforms share, log_stream_<platform>.cpp
// the rest.
#pragma once

#include <cstddef>
#include <fstream>

namespace dvplatform {

// The separator put between the log directory and the file name: a
// backslash on Windows, a slash elsewhere.
extern const char kPathSeparator;

// Whether the directory's last character is kPathSeparator. In a double-byte
// ANSI code page (932, 936, 949, 950) a trail byte may be 0x5C, so on Windows
// the characters are read as the file functions read them.
bool EndsInPathSeparator(const char* dir, std::size_t length);

// Gives a newly built stream what its files need before the first open.
void PrepareLogStream(std::fstream& stream);

// Opens path on the stream in the log files' mode. On failure the stream is
// marked failed; a stream that already holds a file is marked failed too.
void OpenLogStream(std::fstream& stream, const char* path);

}  // namespace dvplatform
