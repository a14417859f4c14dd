// The end of a process that loaded the library, while its threads log.
// Linux only: there exit() runs while the other threads still run; Windows
// ends them first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "host_library.h"
#include "logging_threads.h"

namespace {

using dvhost::HostLibrary;

HostLibrary* g_library = nullptr;

TEST(ProcessEndLinux, WhileThreadsLogEndsCleanlyWithWholeRecords) {
    if (dvhost::InChild()) {
        g_library = new HostLibrary;
        ASSERT_TRUE(g_library->Load());
        g_library->Keep();
        dvhost::LogInThreadsThenExit(g_library->InitializeLogger, g_library->RuntimeInfoToLogfileA,
                                     g_library->AssertToLogfile);
        return;
    }
    dvhost::ExpectProcessEndsCleanlyWhileThreadsLog();
}

// Far more threads than cores keep calling in while the process ends. The
// calls that come after the end began must not keep the end waiting: the
// child gives itself 30 seconds (an alarm ends it with a signal) where it
// needs a fraction of one.
TEST(ProcessEndLinux, WhileFarMoreThreadsThanCoresCallInEndsWithoutWaitingOnThem) {
    if (dvhost::InChild()) {
        g_library = new HostLibrary;
        ASSERT_TRUE(g_library->Load());
        g_library->Keep();
        bool assertEnabled = false;
        ASSERT_TRUE(g_library->InitializeLogger(&assertEnabled, 0, nullptr));
        g_library->RuntimeInfoToLogfileA("end.cpp", 1, "before the end", 0);
        const unsigned threads = 4 * std::max(1u, std::thread::hardware_concurrency());
        static std::atomic<unsigned> started{0};
        for (unsigned t = 0; t < threads; ++t) {
            std::thread([] {
                started.fetch_add(1);
                for (long n = 0;; ++n) {
                    g_library->GetLoggingLevel();
                    if (n % 64 == 0) g_library->RuntimeInfoToLogfileA("end.cpp", 2, "calling in", 0);
                }
            }).detach();
        }
        while (started.load() < threads) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        alarm(30);
        std::exit(0);
    }
    dvtest::ScratchDir dir;
    const std::string logs = dir.join("logs");
    ASSERT_EQ(dvhost::RunThisTestInChild({dvhost::Set("LOGGING_ENABLED_RUNTIME", "1"),
                                          dvhost::Unset("LOGGING_ENABLED_ASSERT"), dvhost::Set("LOGGING_DIR", logs),
                                          dvhost::Unset("LOGGING_ENABLED_NIMBREL")}),
              0);
    const std::vector<std::string> files = dvtest::ListFiles(logs);
    ASSERT_EQ(files.size(), 1u);
    dvhost::ExpectWholeRecords(logs + dvtest::PathSeparator() + files[0], dvtest::kRuntimeHeader, 6, "before the end");
}

}  // namespace
