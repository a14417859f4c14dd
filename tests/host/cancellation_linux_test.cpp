// Threads cancelled (pthread_cancel) while they call an export, with
// deferred and with asynchronous cancellation: each ends as cancelled, the
// lock it held is free again, no line is cut, and the records of the other
// threads and later ones go on. Linux only: Win32 threads are not cancelled.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "host_library.h"
#include "host_logs.h"
#include "logging_threads.h"
#include "test_support.h"

namespace {

using dvhost::HostLibrary;

HostLibrary* g_library = nullptr;

const dvlogger_char16 kFormat[] = {'n', '=', '%', 'd', 0};
const dvlogger_char16 kWide[] = {'w', 'i', 'd', 'e', 0};
const unsigned char kBytes[] = {0xCA, 0xFE};

struct ExportLoop {
    const char* name;
    void (*call)(int n);
    bool asynchronousOnly = false;  // no cancellation point inside: a deferred cancellation never comes
};

struct CancelCase {
    const char* name;
    void (*call)(int n);
    int type;  // PTHREAD_CANCEL_DEFERRED or PTHREAD_CANCEL_ASYNCHRONOUS
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

// Each export, called without pause. (The level accessors are no
// cancellation points, so a loop of them is cancelled only asynchronously.)
const ExportLoop kExports[] = {
    {"Multibyte", [](int n) { g_library->RuntimeInfoToLogfileA("cancel.cpp", n, "multibyte", 0); }},
    {"Wide", [](int n) { g_library->RuntimeInfoToLogfile("cancel.cpp", n, kWide, 0); }},
    {"Formatted", [](int n) { dvhost::Formatted(*g_library, "cancel.cpp", n, kFormat, 0, n); }},
    {"Binary", [](int n) { g_library->RuntimeInfoToLogfileBinary("cancel.cpp", n, kBytes, sizeof kBytes, 0); }},
    {"Assertion", [](int n) { g_library->AssertToLogfile("cancel.cpp", n, "assertion"); }},
    {"SetUp",
     [](int) {
         bool assertEnabled = false;
         g_library->InitializeLogger(&assertEnabled, 0, nullptr);
     }},
    {"GetLevel", [](int) { g_library->GetLoggingLevel(); }, true},
    {"SetLevel", [](int n) { g_library->SetLoggingLevel(n % 5); }, true},
};

// Each export once with deferred cancellation, where it has a cancellation
// point, and once with asynchronous cancellation.
std::vector<CancelCase> Cases() {
    std::vector<CancelCase> cases;
    for (const ExportLoop& e : kExports) {
        if (!e.asynchronousOnly) cases.push_back({e.name, e.call, PTHREAD_CANCEL_DEFERRED});
        cases.push_back({e.name, e.call, PTHREAD_CANCEL_ASYNCHRONOUS});
    }
    return cases;
}

std::string CaseName(const CancelCase& c) {
    return std::string(c.name) + (c.type == PTHREAD_CANCEL_ASYNCHRONOUS ? "Asynchronous" : "Deferred");
}

// ThreadSanitizer calls its runtime on every function's entry and exit and
// on every access to memory, also in the cancelled thread's own loop; an
// asynchronous cancellation that acts inside that runtime, which is not
// written to be cancelled anywhere, can end the process there.
#if defined(__SANITIZE_THREAD__)
constexpr bool kRuntimeInEveryInstruction = true;
#else
constexpr bool kRuntimeInEveryInstruction = false;
#endif

class CancelledThreadLinux : public ::testing::TestWithParam<CancelCase> {
protected:
    void SetUp() override {
        if (kRuntimeInEveryInstruction && GetParam().type == PTHREAD_CANCEL_ASYNCHRONOUS)
            GTEST_SKIP() << "asynchronous cancellation inside ThreadSanitizer's runtime";
    }
};

void* CallWithoutPause(void* argument) {
    const CancelCase* c = static_cast<const CancelCase*>(argument);
    pthread_setcanceltype(c->type, nullptr);
    for (int n = 0;; ++n) c->call(n);
    return nullptr;
}

TEST_P(CancelledThreadLinux, EndsCancelledAndLaterRecordsGoOn) {
    dvtest::ScratchDir dir;
    dvtest::ScopedEnv runtime("LOGGING_ENABLED_RUNTIME", "1");
    dvtest::ScopedEnv assertion("LOGGING_ENABLED_ASSERT", "1");
    dvtest::ScopedEnv logDir("LOGGING_DIR", dir.path().c_str());
    HostLibrary library;
    ASSERT_TRUE(library.Load());
    g_library = &library;
    bool assertEnabled = false;
    ASSERT_TRUE(library.InitializeLogger(&assertEnabled, 0, nullptr));

    // A second thread keeps logging through the cancellation.
    std::atomic<bool> stop{false};
    std::thread other([&] {
        for (int n = 0; !stop.load(); ++n) library.RuntimeInfoToLogfileA("other.cpp", n, "other thread", 1);
    });
    for (int round = 0; round < 5; ++round) {
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, nullptr, CallWithoutPause, const_cast<CancelCase*>(&GetParam())), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 5 * round));
        ASSERT_EQ(pthread_cancel(thread), 0);
        void* result = nullptr;
        ASSERT_EQ(pthread_join(thread, &result), 0);
        EXPECT_EQ(result, PTHREAD_CANCELED) << "round " << round;
    }
    stop.store(true);
    other.join();

    // The locks are free: these records and the level get through.
    library.RuntimeInfoToLogfileA("cancel.cpp", 1, "after the cancellation", 0);
    library.AssertToLogfile("cancel.cpp", 2, "after_the_cancellation()");
    library.SetLoggingLevel(3);
    EXPECT_EQ(library.GetLoggingLevel(), 3);

    const std::vector<std::string> files = dvtest::ListFiles(dir.path());
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& name : files) {
        const bool assertLog = name.find("_assert.log") != std::string::npos;
        const std::string path = dir.join(name);
        dvhost::ExpectWholeRecords(path, assertLog ? dvtest::kAssertHeader : dvtest::kRuntimeHeader, assertLog ? 5 : 6,
                                   assertLog ? "cancel.cpp" : "");
        const std::vector<std::string> lines = dvtest::SplitRecords(dvtest::ReadFileBytes(path));
        ASSERT_FALSE(lines.empty());
        const std::string last = assertLog ? "after_the_cancellation()" : "after the cancellation\t0";
        EXPECT_NE(lines.back().find("\t" + last), std::string::npos) << dvtest::Printable(lines.back());
    }
}

INSTANTIATE_TEST_SUITE_P(Host, CancelledThreadLinux, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return CaseName(info.param); });

}  // namespace
