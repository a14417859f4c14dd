// A host that forks while its threads log, and whose children log and end
// with exit(). Linux only: Windows has no fork.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host_library.h"
#include "logging_threads.h"

namespace {

using dvhost::HostLibrary;

// A fork of a process with threads takes seconds under ThreadSanitizer,
// whose stage runs a quarter of the forks.
#if defined(__SANITIZE_THREAD__)
constexpr int kForkDivisor = 4;
#else
constexpr int kForkDivisor = 1;
#endif
constexpr int kForks = 20 / kForkDivisor;

// In a forked child the strings of the parent's logging threads, whose
// stacks the child has no thread for, look leaked to the leak checker.
bool g_forkedChild = false;

}  // namespace

// The leak checker asks the program whether to look (AddressSanitizer's
// hook; unused without it).
extern "C" __attribute__((visibility("default"))) int __lsan_is_turned_off() { return g_forkedChild ? 1 : 0; }

namespace {

enum ChildFailure { kChildHung = 2, kChildFailed = 3 };

std::string ForkedText(int child) { return "forked child " + std::to_string(child); }

// Waits up to ten seconds for the child; a child still running by then hung.
bool EndedWithZero(pid_t child, bool& hung) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            hung = true;
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Forks forks children one after the other, each of which writes one record
// of each kind and ends through exit(), which runs the library's detach
// work in a copy of the process that has only the forking thread; and ends
// this process with 0, or how the first child that failed did.
void ForkChildrenThatLogThenEnd(HostLibrary& library, int forks) {
    int result = 0;
    for (int i = 0; i < forks && result == 0; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            g_forkedChild = true;
            const std::string text = ForkedText(i);
            library.RuntimeInfoToLogfileA("forked.cpp", i, text.c_str(), 1);
            library.AssertToLogfile("forked.cpp", i, text.c_str());
            std::exit(0);
        }
        if (child < 0) std::_Exit(kChildFailed);
        bool hung = false;
        if (!EndedWithZero(child, hung)) result = hung ? kChildHung : kChildFailed;
    }
    std::exit(result);
}

// Forks while six threads log.
void ForkWhileThreadsLog(HostLibrary& library) {
    bool assertEnabled = false;
    if (!library.InitializeLogger(&assertEnabled, 0, nullptr) || !assertEnabled) std::_Exit(kChildFailed);
    library.RuntimeInfoToLogfileA("fork.cpp", 1, "before the forks", 0);
    library.AssertToLogfile("fork.cpp", 2, "before_the_forks()");
    dvhost::StartLoggingThreads(library.RuntimeInfoToLogfileA, library.AssertToLogfile);
    ForkChildrenThatLogThenEnd(library, kForks);
}

TEST(ForkLinux, ChildrenOfAProcessWhoseThreadsLogWriteWholeRecordsAndEnd) {
    if (dvhost::InChild()) {
        HostLibrary* library = new HostLibrary;
        ASSERT_TRUE(library->Load());
        library->Keep();
        ForkWhileThreadsLog(*library);
        return;
    }
    for (bool forward : {false, true}) {
        SCOPED_TRACE(forward ? "forwarding" : "not forwarding");
        dvtest::ScratchDir dir;
        const std::string logs = dir.join("logs");
        const int code = dvhost::RunThisTestInChild(
            {dvhost::Set("LOGGING_ENABLED_RUNTIME", "1"), dvhost::Set("LOGGING_ENABLED_ASSERT", "1"),
             dvhost::Set("LOGGING_DIR", logs),
             forward ? dvhost::Set("LOGGING_ENABLED_NIMBREL", "1") : dvhost::Unset("LOGGING_ENABLED_NIMBREL")});
        ASSERT_NE(code, kChildHung) << "a forked child did not end";
        ASSERT_EQ(code, 0);
        const std::vector<std::string> files = dvtest::ListFiles(logs);
        ASSERT_EQ(files.size(), 2u);
        for (const std::string& name : files) {
            const bool assertLog = name.find("_assert.log") != std::string::npos;
            const std::string path = logs + dvtest::PathSeparator() + name;
            dvhost::ExpectWholeRecords(path, assertLog ? dvtest::kAssertHeader : dvtest::kRuntimeHeader,
                                       assertLog ? 5 : 6, assertLog ? "before_the_forks()" : "before the forks");
            // Each child's record, whole; and every record once (each text
            // is different): no child wrote again what a thread of the
            // parent had put into the stream before the fork.
            const std::string bytes = dvtest::ReadFileBytes(path);
            for (int i = 0; i < kForks; ++i) {
                const std::string record = "\t" + ForkedText(i) + (assertLog ? "\r\r\n" : "\t1\r\r\n");
                EXPECT_NE(bytes.find(record), std::string::npos) << name << ": " << ForkedText(i);
            }
            const std::vector<std::string> lines = dvtest::SplitRecords(bytes.substr(
                (assertLog ? std::string(dvtest::kAssertHeader) : std::string(dvtest::kRuntimeHeader)).size()));
            EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << name;
        }
    }
}

// A host with a lock of its own that its fork handlers take, registered
// before the library was loaded (so they run after the library's before a
// fork), and threads that log while they hold that lock: the library's
// handler must not wait for them while the host's waits for the lock.
// Every fork completes; a child whose fork found another thread inside an
// export leaves the library alone (its records are dropped), any other
// child writes its records; no line is cut or doubled.
constexpr int kHostLockForks = 40 / kForkDivisor;
constexpr int kHostLockThreads = 3;
std::mutex g_hostLock;

void ForkWithHostHandlersRegisteredFirst() {
    pthread_atfork([] { g_hostLock.lock(); }, [] { g_hostLock.unlock(); }, [] { g_hostLock.unlock(); });
    HostLibrary* library = new HostLibrary;
    if (!library->Load()) std::_Exit(kChildFailed);
    library->Keep();
    bool assertEnabled = false;
    if (!library->InitializeLogger(&assertEnabled, 0, nullptr) || !assertEnabled) std::_Exit(kChildFailed);
    library->RuntimeInfoToLogfileA("fork.cpp", 1, "before the forks", 0);
    library->AssertToLogfile("fork.cpp", 2, "before_the_forks()");
    // Threads that log under the host's lock, and threads that log without it.
    static std::atomic<int> started{0};
    for (int t = 0; t < 2 * kHostLockThreads; ++t) {
        std::thread([t, library] {
            for (long n = 0;; ++n) {
                const std::string text = dvhost::RecordText(t, n);
                if (t < kHostLockThreads) {
                    std::lock_guard<std::mutex> hold(g_hostLock);
                    library->RuntimeInfoToLogfileA("threads.cpp", t, text.c_str(), 0);
                } else {
                    library->AssertToLogfile("threads.cpp", t, text.c_str());
                }
                if (n == 1) started.fetch_add(1);
            }
        }).detach();
    }
    while (started.load() < 2 * kHostLockThreads) std::this_thread::yield();
    ForkChildrenThatLogThenEnd(*library, kHostLockForks);
}

TEST(ForkLinux, HostForkHandlersRegisteredBeforeLoadingThatWaitForALoggingThreadLetEveryForkComplete) {
    if (dvhost::InChild()) {
        ForkWithHostHandlersRegisteredFirst();
        return;
    }
    for (bool forward : {false, true}) {
        SCOPED_TRACE(forward ? "forwarding" : "not forwarding");
        dvtest::ScratchDir dir;
        const std::string logs = dir.join("logs");
        // A fork that never returned shows as the deadline.
        const int code = dvhost::RunThisTestInChild({dvhost::Set("LOGGING_ENABLED_RUNTIME", "1"),
                                                     dvhost::Set("LOGGING_ENABLED_ASSERT", "1"),
                                                     dvhost::Set("LOGGING_DIR", logs),
                                                     forward ? dvhost::Set("LOGGING_ENABLED_NIMBREL", "1")
                                                             : dvhost::Unset("LOGGING_ENABLED_NIMBREL")},
                                                    60);
        ASSERT_NE(code, dvhost::kChildTimedOut) << "a fork did not return";
        ASSERT_NE(code, kChildHung) << "a forked child did not end";
        ASSERT_EQ(code, 0);
        const std::vector<std::string> files = dvtest::ListFiles(logs);
        ASSERT_EQ(files.size(), 2u);
        int written = 0;
        for (const std::string& name : files) {
            const bool assertLog = name.find("_assert.log") != std::string::npos;
            const std::string path = logs + dvtest::PathSeparator() + name;
            const std::string header = assertLog ? dvtest::kAssertHeader : dvtest::kRuntimeHeader;
            dvhost::ExpectWholeRecords(path, header, assertLog ? 5 : 6,
                                       assertLog ? "before_the_forks()" : "before the forks");
            const std::string bytes = dvtest::ReadFileBytes(path);
            for (int i = 0; i < kHostLockForks; ++i)
                written += bytes.find("\t" + ForkedText(i) + "\t") != std::string::npos ||
                           bytes.find("\t" + ForkedText(i) + "\r") != std::string::npos;
            const std::vector<std::string> lines = dvtest::SplitRecords(bytes.substr(header.size()));
            EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << name;
        }
        std::printf("children that wrote their records: %d of %d\n", written / 2, kHostLockForks);
    }
}

}  // namespace
