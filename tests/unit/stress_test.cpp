// Load: many threads write through every record export of both logs at
// once while others read and set the level and call InitializeLogger again.
// Afterwards every line must be whole, none lost or doubled, each thread's
// records in its own order, and the tracing library must have received
// exactly the lines of the files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dvlogger.h"
#include "export_calls.h"
#include "log_lines.h"
#include "logger/device_holder.h"
#include "nimbrel/nimbrel_test.h"
#include "ostrin/ostrin.h"
#include "setup/process_state.h"
#include "test_support.h"

namespace {

using Strings = std::vector<std::string>;
using dvtest::Wide;

constexpr int kWriterThreads = 16;
// Records per writer thread, over all five exports together (about 5 s on
// Linux, 18 s under Wine).
constexpr int kRecordsPerThread = 20000;
constexpr int kLevelThreads = 2;
constexpr int kInitThreads = 2;
constexpr const char kEnvLevel[] = "5";

// The five roads into the logs, taken in turn by every writer.
enum Kind { kNarrow, kWide, kFormatted, kBinary, kAssert, kKinds };
const char kKindTag[kKinds] = {'A', 'W', 'F', 'B', 'E'};

std::string SourceName(int thread) {
    char name[32];
    std::snprintf(name, sizeof name, "stress_t%02d.cpp", thread);
    return name;
}

// "tTT sSSSSSS K": thread, sequence and the export's tag.
std::string Tagged(int thread, int sequence, char tag) {
    char text[32];
    std::snprintf(text, sizeof text, "t%02d s%06d %c", thread, sequence, tag);
    return text;
}

using dvtest::Formatted;
using dvtest::Widen;

// The binary record's data: a marker, the thread, the sequence big-endian.
constexpr unsigned char kBinaryMarker = 0xB1;
std::string BinaryText(int thread, int sequence) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%08X", kBinaryMarker, static_cast<unsigned>(thread),
                  static_cast<unsigned>(sequence));
    return text;
}

void WriteRecords(int thread) {
    const std::string source = SourceName(thread);
    const Wide format = Widen("t%02d s%06d %s");
    const Wide formattedTag = Widen("F");
    for (int s = 0; s < kRecordsPerThread; ++s) {
        const Kind kind = static_cast<Kind>(s % kKinds);
        switch (kind) {
            case kNarrow: {
                // The tab becomes a space in the file.
                std::string text = Tagged(thread, s, 'A');
                text[3] = '\t';
                RuntimeInfoToLogfileA(source.c_str(), s, text.c_str(), kind);
                break;
            }
            case kWide:
                RuntimeInfoToLogfile(source.c_str(), s, Widen(Tagged(thread, s, 'W')).c_str(), kind);
                break;
            case kFormatted:
                Formatted(source.c_str(), s, format.c_str(), kind, thread, s, formattedTag.c_str());
                break;
            case kBinary: {
                const unsigned char data[6] = {kBinaryMarker,
                                               static_cast<unsigned char>(thread),
                                               static_cast<unsigned char>(s >> 24),
                                               static_cast<unsigned char>(s >> 16),
                                               static_cast<unsigned char>(s >> 8),
                                               static_cast<unsigned char>(s)};
                RuntimeInfoToLogfileBinary(source.c_str(), s, data, sizeof data, kind);
                break;
            }
            case kAssert:
                AssertToLogfile(source.c_str(), s, Tagged(thread, s, 'E').c_str());
                break;
            case kKinds:
                break;
        }
    }
}

bool ParseInt(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

// "Y-M-D-h-m-s" without padding, each part a plausible value.
bool IsTimestamp(const std::string& text) {
    Strings parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dash = text.find('-', start);
        parts.push_back(text.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos) break;
        start = dash + 1;
    }
    if (parts.size() != 6) return false;
    const long low[6] = {2000, 1, 1, 0, 0, 0};
    const long high[6] = {9999, 12, 31, 23, 59, 60};
    for (int i = 0; i < 6; ++i) {
        long value = 0;
        if (!ParseInt(parts[i], value) || value < low[i] || value > high[i] || std::to_string(value) != parts[i])
            return false;
    }
    return true;
}

// One record line of either log taken apart: writer thread, sequence, kind.
struct Parsed {
    int thread;
    int sequence;
    Kind kind;
};

// Checks a record line and says whose it is; an empty message means it is whole.
std::string ParseRecord(const std::string& line, bool runtime, const std::string& pid, Parsed& out) {
    // Split leaves out an empty last column: a line that ends in a tab has
    // one column more than it shows.
    if (!line.empty() && line.back() == '\t') return "a tab at the end";
    const Strings columns = dvtest::Split(line, "\t");
    if (columns.size() != (runtime ? 6u : 5u)) return "column count " + std::to_string(columns.size());
    if (!IsTimestamp(columns[0])) return "timestamp";
    if (columns[1] != pid) return "process id";
    long thread = 0;
    if (columns[2].size() != SourceName(0).size() || columns[2].compare(0, 8, "stress_t") != 0 ||
        !ParseInt(columns[2].substr(8, 2), thread) || thread < 0 || thread >= kWriterThreads ||
        columns[2] != SourceName(static_cast<int>(thread)))
        return "source name";
    long sequence = 0;
    if (!ParseInt(columns[3], sequence) || sequence < 0 || sequence >= kRecordsPerThread) return "line number";
    const Kind kind = static_cast<Kind>(sequence % kKinds);
    const int t = static_cast<int>(thread);
    const int s = static_cast<int>(sequence);
    if (runtime) {
        if (kind == kAssert) return "an assertion sequence in the runtime log";
        const std::string expected = kind == kBinary ? BinaryText(t, s) : Tagged(t, s, kKindTag[kind]);
        if (columns[4] != expected) return "text, expected " + expected;
        if (columns[5] != std::to_string(static_cast<int>(kind))) return "level";
    } else {
        if (kind != kAssert) return "a runtime sequence in the assertion log";
        if (columns[4] != Tagged(t, s, 'E')) return "expression";
    }
    out = Parsed{t, s, kind};
    return std::string();
}

struct LogCheck {
    Strings lines;  // header included, without line ends
};

// The file's lines; fails unless every line, the last included, ends in CR CR LF.
LogCheck ReadLog(const std::string& path) {
    LogCheck log;
    const std::string bytes = dvtest::ReadFileBytes(path);
    EXPECT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(bytes.size() >= 3 ? bytes.size() - 3 : 0), "\r\r\n") << "a cut last line in " << path;
    log.lines = dvtest::SplitRecords(bytes);
    return log;
}

// Every record whole, each thread's records exactly its own sequences of
// this log, in order.
void CheckRecords(const LogCheck& log, bool runtime, const std::string& header, const std::string& pid) {
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0], header);
    std::vector<std::vector<int>> seen(kWriterThreads);
    std::size_t bad = 0;
    for (std::size_t i = 1; i < log.lines.size(); ++i) {
        Parsed parsed{};
        const std::string problem = ParseRecord(log.lines[i], runtime, pid, parsed);
        if (!problem.empty()) {
            if (++bad <= 5) ADD_FAILURE() << "line " << i << ": " << problem << ": " << dvtest::Printable(log.lines[i]);
            continue;
        }
        seen[parsed.thread].push_back(parsed.sequence);
    }
    EXPECT_EQ(bad, 0u);
    std::size_t expectedCount = 0;
    for (int t = 0; t < kWriterThreads; ++t) {
        std::vector<int> expected;
        for (int s = 0; s < kRecordsPerThread; ++s)
            if ((s % kKinds == kAssert) != runtime) expected.push_back(s);
        expectedCount += expected.size();
        // Equal lists: none lost, none doubled, and in the thread's own order.
        EXPECT_TRUE(seen[t] == expected) << "thread " << t << ": " << seen[t].size() << " records of "
                                         << expected.size() << " or out of order";
    }
    EXPECT_EQ(log.lines.size() - 1, expectedCount);
}

std::size_t CountTabs(const std::string& line) {
    std::size_t n = 0;
    for (char c : line) n += c == '\t';
    return n;
}

// The lines delivered for one log (told apart by their column count) must be
// the lines of its file, with CR LF where the file has CR CR LF.
void CheckForwarded(const std::vector<Nimbrel400::Test::Delivered>& delivered, int device, const LogCheck& log,
                    std::size_t tabs) {
    std::size_t index = 0;
    std::size_t mismatches = 0;
    for (const Nimbrel400::Test::Delivered& d : delivered) {
        if (CountTabs(d.line) != tabs) continue;
        EXPECT_EQ(d.device, device);
        if (index < log.lines.size() && d.line != log.lines[index] + "\r\n" && ++mismatches <= 5)
            ADD_FAILURE() << "forwarded line " << index << ": " << dvtest::Printable(d.line) << " file has "
                          << dvtest::Printable(log.lines[index]);
        ++index;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(index, log.lines.size());
}

TEST(StressTest, AllExportsOfBothLogsFromManyThreadsWhileLevelAndSetUpAreCalled) {
    // The library's set-up lasts for the process; ctest runs each test alone.
    ASSERT_EQ(g_runtimeLogger.load(), nullptr) << "run this test in a process of its own";
    dvtest::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    dvtest::ScopedEnv runtime("LOGGING_ENABLED_RUNTIME", kEnvLevel);
    dvtest::ScopedEnv assertion("LOGGING_ENABLED_ASSERT", "1");
    dvtest::ScopedEnv nimbrel("LOGGING_ENABLED_NIMBREL", "1");
    dvtest::ScopedEnv logDir("LOGGING_DIR", nullptr);
    // Asked before the first line, the stand-in keeps every line delivered.
    Nimbrel400::Test::ClearDelivered();

    bool assertEnabled = false;
    ASSERT_TRUE(InitializeLogger(&assertEnabled, 0, dir.path().c_str()));
    ASSERT_TRUE(assertEnabled);
    ASSERT_NE(g_device.get(), nullptr);
    const int device = g_device.get()->serial();
    const std::string runtimePath = dvtest::FindLog(dir.path(), "_runtime.log");
    const std::string assertPath = dvtest::FindLog(dir.path(), "_assert.log");
    ASSERT_FALSE(runtimePath.empty());
    ASSERT_FALSE(assertPath.empty());

    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    std::atomic<long> levelCalls{0};
    std::atomic<long> badLevels{0};
    std::atomic<long> initCalls{0};
    std::atomic<long> badInits{0};

    std::vector<std::thread> control;
    for (int l = 0; l < kLevelThreads; ++l) {
        control.emplace_back([&, l] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; !done.load(); ++i) {
                // Thread 0 stores 100..109, thread 1 stores -1..-10.
                SetLoggingLevel(l == 0 ? 100 + i % 10 : -1 - i % 10);
                const int level = GetLoggingLevel();
                if (level != 5 && !(level >= 100 && level <= 109) && !(level <= -1 && level >= -10))
                    badLevels.fetch_add(1);
                levelCalls.fetch_add(1);
            }
        });
    }
    for (int i = 0; i < kInitThreads; ++i) {
        control.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            while (!done.load()) {
                bool enabled = false;
                // After a completed call this only reports the stored decision.
                if (!InitializeLogger(&enabled, -1, nullptr) || !enabled) badInits.fetch_add(1);
                initCalls.fetch_add(1);
            }
        });
    }

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriterThreads; ++t)
        writers.emplace_back([&go, t] {
            while (!go.load()) std::this_thread::yield();
            WriteRecords(t);
        });
    go.store(true);
    for (std::thread& w : writers) w.join();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    done.store(true);
    for (std::thread& c : control) c.join();

    std::printf("[ stress   ] %d records in %lld ms\n", kWriterThreads * kRecordsPerThread,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    EXPECT_GT(levelCalls.load(), 0);
    EXPECT_EQ(badLevels.load(), 0);
    EXPECT_GT(initCalls.load(), 0);
    EXPECT_EQ(badInits.load(), 0);
    const int finalLevel = GetLoggingLevel();
    EXPECT_TRUE((finalLevel >= 100 && finalLevel <= 109) || (finalLevel <= -1 && finalLevel >= -10)) << finalLevel;

    const std::string pid = std::to_string(OstrinA500::KelProcess::GetCurrentProcessID());
    const LogCheck runtimeLog = ReadLog(runtimePath);
    const LogCheck assertLog = ReadLog(assertPath);
    CheckRecords(runtimeLog, true, dvtest::WithoutLineEnd(dvtest::kRuntimeHeader), pid);
    CheckRecords(assertLog, false, dvtest::WithoutLineEnd(dvtest::kAssertHeader), pid);
    // No follow-on file and nothing else in the directory.
    EXPECT_EQ(dvtest::ListFiles(dir.path()).size(), 2u);

    const std::vector<Nimbrel400::Test::Delivered> delivered = Nimbrel400::Test::DeliveredLines();
    EXPECT_EQ(delivered.size(), runtimeLog.lines.size() + assertLog.lines.size());
    CheckForwarded(delivered, device, runtimeLog, 5);
    CheckForwarded(delivered, device, assertLog, 4);
}

}  // namespace
