/*
 * Holds the sample record contents and runs the life of a scratch log directory. SetUpLogging
 * comes first: it settles on an empty directory, points the logger at it through environment
 * variables, starts the logger and finds the two log files by their name endings. The paths it
 * returns then serve LastLine, TrimLogs and RemoveScratch. Problems in set-up, reading a last line
 * or trimming end the process with status 2, while clean-up ignores errors.
 */
#include "bench_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace dvbench {

const char kSourceFile[] = "src/modules/transfer/transfer_queue.cpp";
const char kText100[] =
    "Transfer 000123 of queue 'outbound' finished: 65536 bytes in 12 ms, retries 0, peer 10.1.2.33 ok....";
// sizeof counts the terminating zero, hence 101 for 100 bytes.
static_assert(sizeof kText100 == 101, "the text is 100 bytes");
const dvlogger_char16 kText100Utf16[] =
    u"Transfer 000123 of queue 'outbound' finished: 65536 bytes in 12 ms, retries 0, peer 10.1.2.33 ok....";
static_assert(sizeof kText100Utf16 / sizeof kText100Utf16[0] == 101, "the text is 100 units");
const dvlogger_char16 kFormat[] = u"%s %d %#x %-8.3d";
const dvlogger_char16 kFormatString[] = u"outbound";
// The record benchmark looks for the leading bytes as hex text in its sample line, so a change to
// them needs the same change there.
const unsigned char kData64[64] = {0x00, 0x01, 0x02, 0x03, 0x10, 0x20, 0x30, 0x40, 0x7F, 0x80, 0x81, 0xA5, 0x5A,
                                   0xC3, 0xA9, 0xFF, 0xDE, 0xAD, 0xBE, 0xEF, 0x0D, 0x0A, 0x09, 0x00, 0x11, 0x22,
                                   0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0,
                                   0x0F, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF1, 0x01, 0x23, 0x45, 0x67,
                                   0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
const char kExpression60[] = "queue != nullptr && queue->size() < kMaxQueued && !stopping_";
static_assert(sizeof kExpression60 == 61, "the expression is 60 bytes");

void WriteFormatted(const char* sourceFile, int line, const dvlogger_char16* format, int level, ...) {
    va_list args;
    va_start(args, level);
    RuntimeInfoToLogfileArglist(sourceFile, line, format, level, args);
    va_end(args);
}

// Exits without calling RemoveScratch, so the scratch directory stays behind.
void Fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(2);
}

namespace {

// Gives bare names in no set order; a directory that cannot be opened looks the same as an empty
// one.
std::vector<std::string> ListDir(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* entry = readdir(d)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(d);
    return names;
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    // The size test comes first because s.size() - n would wrap for a shorter string.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string FindOne(const std::string& dir, const char* tail) {
    for (const std::string& name : ListDir(dir))
        if (EndsWith(name, tail)) return dir + "/" + name;
    return std::string();
}

}  // namespace

Logs SetUpLogging() {
    Logs logs;
    const char* given = std::getenv("DVLOGGER_BENCH_DIR");
    if (given != nullptr && *given != '\0') {
        logs.dir = given;
        mkdir(logs.dir.c_str(), 0755);
        // Leftover files could be mistaken for this run's logs, and TrimLogs and RemoveScratch
        // would cut or delete them.
        if (!ListDir(logs.dir).empty()) Fail("scratch directory " + logs.dir + " is not empty");
    } else {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/dvlogger-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) Fail("cannot create a scratch directory");
        logs.dir = pattern;
    }
    // These replace inherited values and must be in place before InitializeLogger runs.
    setenv("LOGGING_ENABLED_RUNTIME", "1", 1);
    setenv("LOGGING_ENABLED_ASSERT", "1", 1);
    setenv("LOGGING_DIR", logs.dir.c_str(), 1);
    unsetenv("LOGGING_ENABLED_NIMBREL");
    bool assertEnabled = false;
    if (!InitializeLogger(&assertEnabled, 0, logs.dir.c_str()) || !assertEnabled)
        Fail("InitializeLogger failed in " + logs.dir);
    logs.runtimeLog = FindOne(logs.dir, "_runtime.log");
    logs.assertLog = FindOne(logs.dir, "_assert.log");
    if (logs.runtimeLog.empty() || logs.assertLog.empty()) Fail("no log files in " + logs.dir);
    return logs;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string LastLine(const std::string& path) {
    const std::string bytes = ReadFile(path);
    if (bytes.empty() || bytes.back() != '\n') Fail("no whole last line in " + path);
    // Starts before the final line feed, so as to find the one ahead of it: in "ab\ncd\n" the
    // search starts at index 4, finds 2 and returns "cd\n".
    const std::size_t previous = bytes.find_last_of('\n', bytes.size() - 2);
    return previous == std::string::npos ? bytes : bytes.substr(previous + 1);
}

void TrimLogs(const std::string& dir) {
    for (const std::string& name : ListDir(dir)) {
        const std::string path = dir + "/" + name;
        // The first files keep their byte-order mark and header line.
        off_t keep = 0;
        if (EndsWith(name, "_runtime.log") || EndsWith(name, "_assert.log")) {
            std::ifstream in(path, std::ios::binary);
            std::string first;
            // getline drops the line feed, so one is added: 40 bytes before it keep 41.
            if (std::getline(in, first)) keep = static_cast<off_t>(first.size() + 1);
        }
        if (truncate(path.c_str(), keep) != 0) Fail("cannot trim " + path);
    }
}

void RemoveScratch(const std::string& dir) {
    // rmdir needs an empty directory, so the files go first.
    for (const std::string& name : ListDir(dir)) unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

}  // namespace dvbench
