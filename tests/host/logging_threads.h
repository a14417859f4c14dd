// Hosts that end or cancel threads while they log: threads that write runtime
// and assertion records without pause, and the check that a log file holds
// its header and whole records only.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host_library.h"
#include "host_logs.h"
#include "test_support.h"

namespace dvhost {

constexpr int kLoggingThreads = 6;

// The text of thread t's n-th record: the test can tell every record apart.
inline std::string RecordText(int thread, long n) {
    return "thread " + std::to_string(thread) + " record " + std::to_string(n);
}

// Starts kLoggingThreads threads that log through the two exports until the
// process ends, and returns once each has written at least one record.
template <class Runtime, class Assert>
void StartLoggingThreads(Runtime runtime, Assert assertion) {
    static std::atomic<int> started{0};
    for (int t = 0; t < kLoggingThreads; ++t) {
        std::thread([t, runtime, assertion] {
            for (long n = 0;; ++n) {
                const std::string text = RecordText(t, n);
                if (n % 2 == 0)
                    runtime("threads.cpp", t, text.c_str(), static_cast<int>(n % 7));
                else
                    assertion("threads.cpp", t, text.c_str());
                if (n == 1) started.fetch_add(1);
            }
        }).detach();
    }
    while (started.load() < kLoggingThreads) std::this_thread::yield();
}

// The file begins with header, and every line after it is a whole record of
// columns tab-separated columns ending in CR CR LF; first is the text of its
// first record. Returns the number of records.
inline std::size_t ExpectWholeRecords(const std::string& path, const std::string& header, std::size_t columns,
                                      const std::string& first) {
    const std::string bytes = dvtest::ReadFileBytes(path);
    EXPECT_EQ(bytes.compare(0, header.size(), header), 0) << path;
    EXPECT_GE(bytes.size(), 3u);
    if (bytes.size() >= 3) {
        EXPECT_EQ(bytes.substr(bytes.size() - 3), "\r\r\n") << path << ": the last line is cut";
    }
    const std::vector<std::string> lines = dvtest::SplitRecords(bytes.substr(header.size()));
    EXPECT_FALSE(lines.empty()) << path;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t tabs = 0;
        for (char c : lines[i]) tabs += c == '\t' ? 1 : 0;
        EXPECT_EQ(tabs, columns - 1) << path << " line " << i + 1 << ": " << dvtest::Printable(lines[i]);
        if (tabs != columns - 1) break;
    }
    if (!lines.empty()) {
        EXPECT_NE(lines[0].find("\t" + first), std::string::npos) << dvtest::Printable(lines[0]);
    }
    return lines.size();
}

// The child's part of a process-end test: both logs set up through init, one
// record each, then threads that log until the main thread ends the process
// in the middle of their records.
template <class Init, class Runtime, class Assert>
void LogInThreadsThenExit(Init init, Runtime runtime, Assert assertion) {
    bool assertEnabled = false;
    ASSERT_TRUE(init(&assertEnabled, 0, nullptr));
    ASSERT_TRUE(assertEnabled);
    runtime("end.cpp", 1, "before the end", 0);
    assertion("end.cpp", 2, "before_the_end()");
    StartLoggingThreads(runtime, assertion);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::exit(0);
}

// The parent's part: several rounds, each in a child process (the end meets
// the threads at a different point each time, with and without
// forwarding). Each child ends with code 0 and leaves two logs of whole
// records, the first ones written before the threads started.
inline void ExpectProcessEndsCleanlyWhileThreadsLog() {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        dvtest::ScratchDir dir;
        const std::string logs = dir.join("logs");
        ASSERT_EQ(RunThisTestInChild(
                      {Set("LOGGING_ENABLED_RUNTIME", "1"), Set("LOGGING_ENABLED_ASSERT", "1"),
                       Set("LOGGING_DIR", logs),
                       round % 2 == 1 ? Set("LOGGING_ENABLED_NIMBREL", "1") : Unset("LOGGING_ENABLED_NIMBREL")}),
                  0);
        const std::vector<std::string> files = dvtest::ListFiles(logs);
        ASSERT_EQ(files.size(), 2u);
        for (const std::string& name : files) {
            const bool assertLog = name.find("_assert.log") != std::string::npos;
            const std::size_t records = ExpectWholeRecords(logs + dvtest::PathSeparator() + name,
                                                           assertLog ? dvtest::kAssertHeader : dvtest::kRuntimeHeader,
                                                           assertLog ? 5 : 6,
                                                           assertLog ? "before_the_end()" : "before the end");
            // The threads had written before the end came.
            EXPECT_GT(records, 1u) << name;
        }
    }
}

}  // namespace dvhost
