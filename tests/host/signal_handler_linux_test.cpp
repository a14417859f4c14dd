// A host whose signal handler ends the process (exit) or forks while the
// thread it interrupted is inside an export. Linux only: Windows has no
// such signals. Each round is a child process with a deadline, so that a
// hang fails the test.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host_library.h"
#include "host_logs.h"
#include "logging_threads.h"
#include "test_support.h"

namespace {

using dvhost::HostLibrary;

HostLibrary* g_library = nullptr;

// In a forked child the strings of the parent's stack look leaked to the
// leak checker.
volatile sig_atomic_t g_forkedChild = 0;

}  // namespace

extern "C" __attribute__((visibility("default"))) int __lsan_is_turned_off() { return g_forkedChild ? 1 : 0; }

namespace {

const dvlogger_char16 kFormat[] = {'n', '=', '%', 'd', 0};
const dvlogger_char16 kWide[] = {'w', 'i', 'd', 'e', 0};

// Each record's own text, made without allocating: the handler's exit()
// must not find the thread inside the allocator, where a host's exit-time
// work that allocates would wait for ever (exit() is not async-signal-safe;
// the test keeps the host's part of it sound).
void RecordText(char* text, std::size_t size, int n) { std::snprintf(text, size, "record %d", n); }

// One export that writes, called again and again by the interrupted thread;
// n makes each record's text its own where the export takes a text.
struct ExportCase {
    const char* name;
    void (*call)(int n);
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

const ExportCase kCases[] = {
    {"Multibyte",
     [](int n) {
         char text[32];
         RecordText(text, sizeof text, n);
         g_library->RuntimeInfoToLogfileA("signal.cpp", n, text, 0);
     }},
    {"Wide", [](int n) { g_library->RuntimeInfoToLogfile("signal.cpp", n, kWide, 0); }},
    {"Formatted", [](int n) { dvhost::Formatted(*g_library, "signal.cpp", n, kFormat, 0, n); }},
    {"Binary",
     [](int n) {
         const unsigned char bytes[] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8)};
         g_library->RuntimeInfoToLogfileBinary("signal.cpp", n, bytes, sizeof bytes, 0);
     }},
    {"Assertion",
     [](int n) {
         char text[32];
         RecordText(text, sizeof text, n);
         g_library->AssertToLogfile("signal.cpp", n, text);
     }},
};

constexpr int kRounds = 6;
constexpr int kChildSeconds = 30;

// A timer's signal after ms milliseconds, once.
void ArmTimer(int ms) {
    itimerval timer{};
    timer.it_value.tv_sec = ms / 1000;
    timer.it_value.tv_usec = (ms % 1000) * 1000;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

void OnSignal(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Both logs set up and a first record in each, before the signal can come.
void SetUpInChild() {
    g_library = new HostLibrary;
    if (!g_library->Load()) std::_Exit(3);
    g_library->Keep();
    bool assertEnabled = false;
    if (!g_library->InitializeLogger(&assertEnabled, 0, nullptr) || !assertEnabled) std::_Exit(3);
    g_library->RuntimeInfoToLogfileA("signal.cpp", 1, "before the signal", 0);
    g_library->AssertToLogfile("signal.cpp", 2, "before_the_signal()");
}

// Both logs on in logs. Under ThreadSanitizer the child keeps its checks,
// but not the one that flags exit() and fork() in a signal handler: these
// are the host's own calls (the end runs the host's exit-time work, the
// fork the C library's), which the test makes on purpose.
std::vector<dvhost::EnvSetting> BothLogsIn(const std::string& logs) {
    const char* tsan = std::getenv("TSAN_OPTIONS");
    const std::string tsanOptions = std::string(tsan != nullptr ? tsan : "") + ":report_signal_unsafe=0";
    return {dvhost::Set("LOGGING_ENABLED_RUNTIME", "1"), dvhost::Set("LOGGING_ENABLED_ASSERT", "1"),
            dvhost::Set("LOGGING_DIR", logs), dvhost::Unset("LOGGING_ENABLED_NIMBREL"),
            dvhost::Set("TSAN_OPTIONS", tsanOptions)};
}

// Both files of a child: the first line, then whole records only, each
// line once, unless allowTwice (a fork copies the record under way, and
// parent and child each finish it). The bytes of both files together.
std::string ExpectWholeLogs(const std::string& logs, bool allowTwice) {
    const std::vector<std::string> files = dvtest::ListFiles(logs);
    EXPECT_EQ(files.size(), 2u);
    std::string all;
    for (const std::string& name : files) {
        const bool assertLog = name.find("_assert.log") != std::string::npos;
        const std::string path = logs + dvtest::PathSeparator() + name;
        const std::string header = assertLog ? dvtest::kAssertHeader : dvtest::kRuntimeHeader;
        dvhost::ExpectWholeRecords(path, header, assertLog ? 5 : 6,
                                   assertLog ? "before_the_signal()" : "before the signal");
        const std::string bytes = dvtest::ReadFileBytes(path);
        std::map<std::string, int> seen;
        for (const std::string& line : dvtest::SplitRecords(bytes.substr(header.size()))) ++seen[line];
        for (const auto& entry : seen)
            EXPECT_LE(entry.second, allowTwice ? 2 : 1) << name << ": " << dvtest::Printable(entry.first);
        all += bytes;
    }
    return all;
}

// The handler lands inside the export, which allocates. AddressSanitizer's
// allocator takes a lock where the C library's mostly does not, so there
// the handler often finds the thread holding it, and the end of the process
// (the host's and the stand-ins' exit-time work allocates) waits for ever:
// the host's exit() in a handler is not async-signal-safe, and only the
// C library's allocator makes that rare enough to test.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAllocatorTakesLocks = true;
#else
constexpr bool kAllocatorTakesLocks = false;
#endif

class SignalHandlerLinux : public ::testing::TestWithParam<ExportCase> {
protected:
    void SetUp() override {
        if (kAllocatorTakesLocks) GTEST_SKIP() << "an allocator that takes a lock on most calls (AddressSanitizer's)";
    }
};

void ExitFromHandler(int) { std::exit(0); }

// The handler's exit() comes while the only thread is inside the export
// (nearly always: the loop does little else). The end must not wait for
// that call, which cannot leave before the end is done; the record it was
// writing is dropped or whole, never half.
TEST_P(SignalHandlerLinux, ExitFromAHandlerThatInterruptedAnExportEnds) {
    if (dvhost::InChild()) {
        SetUpInChild();
        OnSignal(SIGALRM, ExitFromHandler);
        const char* delay = std::getenv("DVLOGGER_TEST_SIGNAL_MS");
        ArmTimer(std::atoi(delay != nullptr ? delay : "10"));
        for (int n = 0;; ++n) GetParam().call(n);
    }
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        dvtest::ScratchDir dir;
        const std::string logs = dir.join("logs");
        std::vector<dvhost::EnvSetting> settings = BothLogsIn(logs);
        settings.push_back(dvhost::Set("DVLOGGER_TEST_SIGNAL_MS", std::to_string(5 + 7 * round)));
        ASSERT_EQ(dvhost::RunThisTestInChild(settings, kChildSeconds), 0);
        ExpectWholeLogs(logs, false);
    }
}

// Forks from the handler, again and again, while the thread it interrupted
// is inside the export. The child returns from the handler, so the
// interrupted call leaves in the child as well; the child then writes a
// record of its own and ends with exit(), which must find the count of
// calls under way true (it hung when the count was off by that call).
constexpr int kForks = 8;
constexpr int kForkChildSeconds = 20;
volatile sig_atomic_t g_forks = 0;
volatile sig_atomic_t g_forkResult = 0;

// The parent waits in the handler for each child, with a deadline.
void ForkFromHandler(int) {
    const pid_t child = fork();
    if (child == 0) {
        g_forkedChild = 1;
        return;
    }
    int status = 0;
    bool ended = false;
    for (int i = 0; child > 0 && i < kForkChildSeconds * 1000 && !ended; ++i) {
        ended = waitpid(child, &status, WNOHANG) == child;
        const timespec ms{0, 1000 * 1000};
        if (!ended) nanosleep(&ms, nullptr);
    }
    if (!ended) {
        if (child > 0) kill(child, SIGKILL);
        g_forkResult = dvhost::kChildTimedOut;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        g_forkResult = 3;
    }
    g_forks = g_forks + 1;
    if (g_forks < kForks && g_forkResult == 0) ArmTimer(3 + g_forks);
}

std::string ForkedText(int fork) { return "forked child " + std::to_string(fork); }

TEST_P(SignalHandlerLinux, ForkFromAHandlerThatInterruptedAnExportLeavesAChildThatEnds) {
    if (dvhost::InChild()) {
        SetUpInChild();
        OnSignal(SIGALRM, ForkFromHandler);
        ArmTimer(3);
        for (int n = 0; !g_forkedChild && g_forks < kForks && g_forkResult == 0; ++n) GetParam().call(n);
        if (g_forkedChild) {
            const std::string text = ForkedText(g_forks);
            g_library->RuntimeInfoToLogfileA("forked.cpp", g_forks, text.c_str(), 1);
            g_library->AssertToLogfile("forked.cpp", g_forks, text.c_str());
            std::exit(0);
        }
        std::exit(g_forkResult);
    }
    dvtest::ScratchDir dir;
    const std::string logs = dir.join("logs");
    ASSERT_EQ(dvhost::RunThisTestInChild(BothLogsIn(logs), kChildSeconds * 2), 0);
    const std::string bytes = ExpectWholeLogs(logs, true);
    for (int i = 0; i < kForks; ++i) {
        EXPECT_NE(bytes.find("\t" + ForkedText(i) + "\t1\r\r\n"), std::string::npos) << ForkedText(i);
        EXPECT_NE(bytes.find("\t" + ForkedText(i) + "\r\r\n"), std::string::npos) << ForkedText(i);
    }
}

INSTANTIATE_TEST_SUITE_P(Host, SignalHandlerLinux, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return info.param.name; });

}  // namespace
