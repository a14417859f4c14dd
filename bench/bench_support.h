// What the benchmarks share: a scratch log directory with the library set up
// in it, the records they write, and reading back what reached the files.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "dvlogger.h"

namespace dvbench {

// The record that every benchmark writes: a typical source-file name, line
// and level, and texts of the sizes the measurements name.
extern const char kSourceFile[];
constexpr int kLine = 4242;
constexpr int kLevel = 3;
extern const char kText100[];                  // 100 ASCII bytes
extern const dvlogger_char16 kText100Utf16[];  // the same 100 characters
extern const dvlogger_char16 kFormat[];        // "%s %d %#x %-8.3d"
extern const dvlogger_char16 kFormatString[];  // the "%s" argument
constexpr int kFormatInt = -42;
constexpr unsigned kFormatHex = 255;
constexpr int kFormatPadded = 7;
extern const unsigned char kData64[64];
extern const char kExpression60[];  // 60 ASCII bytes

// RuntimeInfoToLogfileArglist with the arguments of kFormat.
void WriteFormatted(const char* sourceFile, int line, const dvlogger_char16* format, int level, ...);

struct Logs {
    std::string dir;
    std::string runtimeLog;  // the first runtime log file
    std::string assertLog;
};

// Creates the scratch directory (DVLOGGER_BENCH_DIR, else a new one under
// /tmp), sets the environment so that both logs are written there without
// forwarding, and calls InitializeLogger. Exits the process on failure.
Logs SetUpLogging();

// Cuts every log file of dir back to its first line (follow-on files to
// nothing), so that a long run does not fill the disk; the library seeks to
// the end before each record, so it carries on where the file now ends.
void TrimLogs(const std::string& dir);

// The bytes of the file's last line, its line end included.
std::string LastLine(const std::string& path);
std::string ReadFile(const std::string& path);

// Removes the files in dir and dir itself.
void RemoveScratch(const std::string& dir);

[[noreturn]] void Fail(const std::string& what);

}  // namespace dvbench
