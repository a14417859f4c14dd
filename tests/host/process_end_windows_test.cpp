// The end of a Windows process while 16 threads log: Windows ends the
// threads wherever they are (some inside a record) before the library's
// detach. Each way of ending, many rounds, each in a child process with a
// deadline. On the bytes: no line is cut or doubled, and every record whose
// call had returned when the end began is in the file.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_library.h"
#include "host_logs.h"
#include "logging_threads.h"
#include "test_support.h"

namespace {

using dvhost::HostLibrary;

constexpr int kThreads = 16;
constexpr int kRounds = 52;
constexpr int kChildSeconds = 60;
constexpr const char kCountsVariable[] = "DVLOGGER_TEST_RETURNED_COUNTS";
constexpr const char kEndingVariable[] = "DVLOGGER_TEST_ENDING";

enum Ending { kReturnFromMain, kExit, kExitProcess, kExitFromAnotherThread, kEndings };
const char* const kEndingNames[] = {"return from main", "exit", "ExitProcess", "exit from another thread"};

HostLibrary* g_library = nullptr;
// Per thread: how many of its calls have returned.
std::atomic<long> g_returned[kThreads];

// Even threads write runtime records, odd ones assertion records, each text
// its own ("thread t record n").
void Log(int t) {
    for (long n = 0;; ++n) {
        const std::string text = dvhost::RecordText(t, n);
        if (t % 2 == 0)
            g_library->RuntimeInfoToLogfileA("threads.cpp", t, text.c_str(), 0);
        else
            g_library->AssertToLogfile("threads.cpp", t, text.c_str());
        g_returned[t].store(n + 1);
    }
}

// The counts of returned calls, written before the end begins.
void WriteReturnedCounts() {
    std::FILE* file = std::fopen(std::getenv(kCountsVariable), "wb");
    if (file == nullptr) std::_Exit(3);
    for (int t = 0; t < kThreads; ++t) std::fprintf(file, "%ld\n", g_returned[t].load());
    std::fclose(file);
}

TEST(ProcessEndWindows, WhileSixteenThreadsLogNoLineIsCutOrDoubledAndEveryReturnedRecordIsKept) {
    if (dvhost::InChild()) {
        g_library = new HostLibrary;
        ASSERT_TRUE(g_library->Load());
        g_library->Keep();
        bool assertEnabled = false;
        ASSERT_TRUE(g_library->InitializeLogger(&assertEnabled, 0, nullptr));
        ASSERT_TRUE(assertEnabled);
        g_library->RuntimeInfoToLogfileA("end.cpp", 1, "before the end", 0);
        g_library->AssertToLogfile("end.cpp", 2, "before_the_end()");
        for (int t = 0; t < kThreads; ++t) std::thread(Log, t).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int ending = std::atoi(std::getenv(kEndingVariable));
        if (ending == kExitFromAnotherThread) {
            std::thread([] {
                WriteReturnedCounts();
                std::exit(0);
            }).detach();
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        WriteReturnedCounts();
        if (ending == kExit) std::exit(0);
        if (ending == kExitProcess) ExitProcess(0);
        return;  // the test's main returns
    }
    for (int round = 0; round < kRounds; ++round) {
        const int ending = round % kEndings;
        const bool forward = (round / kEndings) % 2 == 1;
        SCOPED_TRACE(std::string("round ") + std::to_string(round) + ", " + kEndingNames[ending] +
                     (forward ? ", forwarding" : ""));
        dvtest::ScratchDir dir;
        const std::string logs = dir.join("logs");
        const std::string counts = dir.join("returned.txt");
        ASSERT_EQ(dvhost::RunThisTestInChild(
                      {dvhost::Set("LOGGING_ENABLED_RUNTIME", "1"), dvhost::Set("LOGGING_ENABLED_ASSERT", "1"),
                       dvhost::Set("LOGGING_DIR", logs),
                       forward ? dvhost::Set("LOGGING_ENABLED_NIMBREL", "1") : dvhost::Unset("LOGGING_ENABLED_NIMBREL"),
                       dvhost::Set(kCountsVariable, counts), dvhost::Set(kEndingVariable, std::to_string(ending))},
                      kChildSeconds),
                  0);
        std::vector<long> returned;
        std::istringstream in(dvtest::ReadFileBytes(counts));
        for (long n = 0; in >> n;) returned.push_back(n);
        ASSERT_EQ(returned.size(), static_cast<std::size_t>(kThreads));

        const std::vector<std::string> files = dvtest::ListFiles(logs);
        ASSERT_EQ(files.size(), 2u);
        for (const std::string& name : files) {
            const bool assertLog = name.find("_assert.log") != std::string::npos;
            const std::string path = logs + dvtest::PathSeparator() + name;
            const std::string header = assertLog ? dvtest::kAssertHeader : dvtest::kRuntimeHeader;
            // Whole lines only, the file ending in one.
            dvhost::ExpectWholeRecords(path, header, assertLog ? 5 : 6,
                                       assertLog ? "before_the_end()" : "before the end");
            const std::vector<std::string> lines = dvtest::SplitRecords(
                dvtest::ReadFileBytes(path).substr(header.size()));
            // Each record once; per thread, records 0 to its last, none
            // missing, at least those whose call had returned.
            std::map<int, std::vector<long>> records;
            std::map<std::string, int> seen;
            for (const std::string& line : lines) {
                EXPECT_EQ(++seen[line], 1) << name << ": doubled: " << dvtest::Printable(line);
                int t = 0;
                long n = 0;
                const std::size_t at = line.find("\tthread ");
                if (at != std::string::npos && std::sscanf(line.c_str() + at, "\tthread %d record %ld", &t, &n) == 2)
                    records[t].push_back(n);
            }
            for (int t = assertLog ? 1 : 0; t < kThreads; t += 2) {
                const std::vector<long>& r = records[t];
                for (std::size_t i = 0; i < r.size(); ++i) {
                    EXPECT_EQ(r[i], static_cast<long>(i)) << name << ": thread " << t;
                    if (r[i] != static_cast<long>(i)) break;
                }
                EXPECT_GE(static_cast<long>(r.size()), returned[t]) << name << ": thread " << t;
            }
        }
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
