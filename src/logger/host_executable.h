// The host executable's path and base name, shared by both loggers and read
// anew at each opening of a log file.
#pragma once

#include <cstddef>

constexpr std::size_t kHostExePathSize = 260;  // with its terminator
constexpr std::size_t kHostExeNameSize = 256;  // with its terminator

extern char g_hostExePath[kHostExePathSize];
extern char g_hostExeName[kHostExeNameSize];

// Fills both: the path as the platform gives it (cut to fit), the base name
// as the file name without its directory, cut at its last dot and to fit.
// False when the platform cannot tell the path.
bool ReadHostExecutable();
