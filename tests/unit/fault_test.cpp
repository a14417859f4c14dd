// Faults reached on purpose through the exports: an allocation that fails
// at each allocation in turn, writes refused by a file-size limit or a full
// file system, and a log directory removed while the logs are open. After
// each of them no lock stays held, nothing leaks, no half record is left in
// a file, and later records still take their road.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <new>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

#include "file_size_limit.h"
#endif

#include "alloc_failure.h"
#include "assert_log/assert_logger.h"
#include "dvlogger.h"
#include "export_calls.h"
#include "record_fixture.h"
#include "runtime_log/runtime_logger.h"
#include "setup/process_state.h"
#include "win32/win32_api.h"

// The detach work of the library, which closes both logs.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

using dvtest::Forwarded;
using dvtest::Leading;
using dvtest::Printable;
using Strings = std::vector<std::string>;
using dvtest::Wide;

const char kSource[] = "fault.cpp";
const std::string kRuntimeHeader = dvtest::kRuntimeHeader;
const std::string kAssertHeader = dvtest::kAssertHeader;
const char kFallbackText[] = "Exception occurred during formatting";
constexpr int64_t kFollowOnSize = 209715200;
// More than any one call of the library allocates.
constexpr std::size_t kMaxAllocations = 400;
constexpr auto kTimeout = std::chrono::seconds(30);

using dvtest::Formatted;
using dvtest::Widen;

// Runs fn on a thread of its own and waits for it. A call still blocked
// after the timeout waits for a lock that stayed held; that thread can never
// be joined, so the test process ends right there.
template <class Fn>
void RunOnOtherThread(const char* what, Fn fn) {
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread thread([&] {
        fn();
        finished.set_value();
    });
    if (done.wait_for(kTimeout) != std::future_status::ready) {
        ADD_FAILURE() << what << " still blocked after " << kTimeout.count() << " s: a lock stayed held";
        std::fflush(stdout);
        std::_Exit(1);
    }
    thread.join();
}

// What one call made with allocation n failing did.
struct ArmedCall {
    bool badAlloc = false;  // std::bad_alloc reached the caller
    bool other = false;     // any other exception reached the caller
    dvtest::AllocationCounts counts{};
    long fieldsBefore = 0;  // blocks of heap the logger's field list keeps around the call
    long fieldsAfter = 0;
    bool hit() const { return counts.failures != 0; }
    // Allocations still held when the call returned.
    long held() const { return static_cast<long>(counts.allocations) - static_cast<long>(counts.deallocations); }
};

// The call runs on a new thread, so that a lock left held by the call of the
// previous round would block it.
template <class Fn>
ArmedCall CallWithFailingAllocation(std::size_t n, DvLogger* logger, Fn call) {
    ArmedCall result;
    RunOnOtherThread("the call with a failing allocation", [&] {
        // Storage kept from the last record would spare this one its own:
        // without it, each growth of the list comes from operator new and
        // is made to fail in turn.
        if (logger != nullptr) {
            DvLoggerTestAccess::DropFieldBlocks(*logger);
            result.fieldsBefore = static_cast<long>(DvLoggerTestAccess::fieldBlocks(*logger));
        }
        dvtest::FailAllocationAfter(n);
        try {
            call();
        } catch (const std::bad_alloc&) {
            result.badAlloc = true;
        } catch (...) {
            result.other = true;
        }
        dvtest::DisarmAllocationFailure();
        result.counts = dvtest::AllocationCountsWhileArmed();
        if (logger != nullptr) result.fieldsAfter = static_cast<long>(DvLoggerTestAccess::fieldBlocks(*logger));
    });
    return result;
}

std::string RuntimeLine(int line, const std::string& text, int level) {
    return Leading(kSource, line) + text + "\t" + std::to_string(level) + "\r\r\n";
}
std::string AssertLine(int line, const std::string& expression) {
    return Leading(kSource, line) + expression + "\r\r\n";
}

Strings DeliveredSince(std::size_t from) {
    const Strings all = dvrecords::Delivered();
    return from < all.size() ? Strings(all.begin() + static_cast<std::ptrdiff_t>(from), all.end()) : Strings();
}

// Both logs opened by InitializeLogger in a scratch directory, with the clock
// and the process id fixed so that whole lines can be written out. Each test
// runs in a process of its own (ctest runs every test alone), since the
// library's set-up lasts for the process.
class Logs {
public:
    explicit Logs(bool forward, const std::string& subdir = std::string())
        : m_runtime("LOGGING_ENABLED_RUNTIME", "3"),
          m_assert("LOGGING_ENABLED_ASSERT", "1"),
          m_nimbrel("LOGGING_ENABLED_NIMBREL", forward ? "1" : nullptr),
          m_logDir("LOGGING_DIR", nullptr) {
        dvtest::FixClockAndProcessId();
        m_path = subdir.empty() ? m_scratch.path() : m_scratch.join(subdir);
    }

    // Call once; false when the set-up failed.
    bool open() {
        if (g_runtimeLogger.load() != nullptr) {
            ADD_FAILURE() << "the library is set up already: run this test in a process of its own";
            return false;
        }
        bool assertEnabled = false;
        if (!InitializeLogger(&assertEnabled, 0, m_path.c_str()) || !assertEnabled) return false;
        runtimePath = dvtest::FindLog(m_path, "_runtime.log");
        assertPath = dvtest::FindLog(m_path, "_assert.log");
        return !runtimePath.empty() && !assertPath.empty() && dvtest::ReadFileBytes(runtimePath) == kRuntimeHeader &&
               dvtest::ReadFileBytes(assertPath) == kAssertHeader;
    }

    const std::string& dir() const { return m_path; }
    const dvtest::ScratchDir& scratch() const { return m_scratch; }
    std::string runtimePath;
    std::string assertPath;

private:
    dvtest::ScopedEnv m_runtime;
    dvtest::ScopedEnv m_assert;
    dvtest::ScopedEnv m_nimbrel;
    dvtest::ScopedEnv m_logDir;
    dvtest::ScratchDir m_scratch;
    std::string m_path;
};

RuntimeLogger* Runtime() { return g_runtimeLogger.load(); }
AssertLogger* Assertion() { return g_assertLogger.load(); }

// --- allocation failure through the record exports ---------------------------

struct RecordCase {
    const char* name;
    bool runtimeLog;
    // The formatting export catches the failure and writes the fallback text.
    bool fallback;
    void (*write)(int line);
    // The record line as the file holds it.
    std::string (*line)(int line);
};

// Long enough that no text here fits a string's inline buffer.
const char kNarrowText[] = "narrow record\twith a tab, long enough";
const char kWideText[] = "wide record long enough for the heap";
const char kExpression[] = "allocation_failure(expression) == 42";
const unsigned char kData[20] = {0x00, 0x01, 0x0F, 0x10, 0x7F, 0x80, 0xAB, 0xFF, 0x12, 0x34,
                                 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44};
const char kDataHex[] = "00010F107F80ABFF123456789ABCDEF011223344";
// Built before any allocation is made to fail.
const Wide kWide = Widen(kWideText);
const Wide kFormat = Widen("formatted %d|%5s|%#x and a tail");
const Wide kFormatArgument = Widen("ab");

const RecordCase kRecordCases[] = {
    {"Narrow", true, false, [](int line) { RuntimeInfoToLogfileA(kSource, line, kNarrowText, 1); },
     [](int line) { return RuntimeLine(line, "narrow record with a tab, long enough", 1); }},
    {"Wide", true, false, [](int line) { RuntimeInfoToLogfile(kSource, line, kWide.c_str(), 2); },
     [](int line) { return RuntimeLine(line, kWideText, 2); }},
    {"Formatted", true, true,
     [](int line) { Formatted(kSource, line, kFormat.c_str(), 3, 42, kFormatArgument.c_str(), 255u); },
     [](int line) { return RuntimeLine(line, "formatted 42|   ab|0xff and a tail", 3); }},
    {"Binary", true, false, [](int line) { RuntimeInfoToLogfileBinary(kSource, line, kData, sizeof kData, 4); },
     [](int line) { return RuntimeLine(line, kDataHex, 4); }},
    {"Assertion", false, false, [](int line) { AssertToLogfile(kSource, line, kExpression); },
     [](int line) { return AssertLine(line, kExpression); }},
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

// The record's case, and whether both logs forward to the tracing library.
class RecordAllocationFailure : public ::testing::TestWithParam<std::tuple<RecordCase, bool>> {};

// The whole lines of text, each ending in CR CR LF, as the tracing library
// gets them; a cut line at the end is left out.
Strings ForwardedLines(const std::string& text) {
    const std::size_t last = text.rfind("\r\r\n");
    if (last == std::string::npos) return Strings();
    Strings lines = dvtest::Split(text.substr(0, last + 3), "\r\r\n");
    for (std::string& line : lines) line += "\r\n";
    return lines;
}

// Whether each of sub is the front of one of all, in the same order (the
// tracing library's own stream keeps what it had when it could not grow).
bool IsSubsequenceOfFronts(const Strings& sub, const Strings& all) {
    std::size_t i = 0;
    for (const std::string& line : all)
        if (i < sub.size() && !sub[i].empty() && line.compare(0, sub[i].size(), sub[i]) == 0) ++i;
    return i == sub.size();
}

// Fails each allocation of one record in turn until a record passes without
// meeting the failure. Each time: the failure reaches the caller as
// std::bad_alloc and the file holds nothing of the record, or the call
// completes and the file holds the whole record; the formatting export
// writes its fallback record instead. When the failure comes from the
// tracing library, the record has reached the file already and stays there
// whole (for the formatting export, with the fallback record after it). The
// next record, from another thread, is written after it, and the tracing
// library has received lines of the file only (cut, where its own stream
// could not grow, but never run together). Without forwarding, the
// call holds nothing it allocated beyond the field list's storage, which
// keeps the last record's values.
TEST_P(RecordAllocationFailure, EachAllocationInTurnLeavesTheWholeRecordOrNothing) {
    const RecordCase& c = std::get<0>(GetParam());
    const bool forward = std::get<1>(GetParam());
    Logs logs(forward);
    ASSERT_TRUE(logs.open());
    DvLogger* logger = c.runtimeLog ? static_cast<DvLogger*>(Runtime()) : static_cast<DvLogger*>(Assertion());
    const std::string& path = c.runtimeLog ? logs.runtimePath : logs.assertPath;
    const std::string& otherPath = c.runtimeLog ? logs.assertPath : logs.runtimePath;
    if (forward) {
        ASSERT_NE(g_device.get(), nullptr);
    }

    std::size_t n = 0;
    std::size_t failedCalls = 0;
    for (;; ++n) {
        ASSERT_LT(n, kMaxAllocations) << "the failure was never passed";
        const int line = 100 + 2 * static_cast<int>(n);
        const std::string before = dvtest::ReadFileBytes(path);
        const std::string otherBefore = dvtest::ReadFileBytes(otherPath);
        const std::size_t deliveredBefore = dvrecords::Delivered().size();

        const ArmedCall call = CallWithFailingAllocation(n, logger, [&] { c.write(line); });
        RunOnOtherThread("the next record", [&] {
            if (c.runtimeLog)
                RuntimeInfoToLogfileA(kSource, line + 1, "next", 0);
            else
                AssertToLogfile(kSource, line + 1, "next");
        });
        const std::string next = c.runtimeLog ? RuntimeLine(line + 1, "next", 0) : AssertLine(line + 1, "next");
        const std::string after = dvtest::ReadFileBytes(path);
        const std::string record = c.line(line);
        const std::string fallback = RuntimeLine(line, kFallbackText, 3);

        EXPECT_FALSE(call.other) << "allocation " << n;
        Strings allowed;
        if (c.fallback) {
            EXPECT_FALSE(call.badAlloc) << "allocation " << n;
            allowed.push_back(call.hit() ? fallback : record);
            // A failure inside the tracing library: after the written record,
            // or absorbed there.
            if (call.hit() && forward) allowed.insert(allowed.end(), {record + fallback, record});
        } else {
            EXPECT_TRUE(call.hit() || !call.badAlloc) << "allocation " << n;
            allowed.push_back(call.badAlloc ? std::string() : record);
            if (call.badAlloc && forward) allowed.push_back(record);
        }
        bool matched = false;
        for (const std::string& middle : allowed) matched = matched || after == before + middle + next;
        EXPECT_TRUE(matched) << "allocation " << n << ": "
                             << Printable(after.substr(std::min(before.size(), after.size())));
        EXPECT_EQ(dvtest::ReadFileBytes(otherPath), otherBefore) << "allocation " << n;
        if (forward) {
            const std::string written = after.substr(std::min(before.size(), after.size()));
            const Strings delivered = DeliveredSince(deliveredBefore);
            EXPECT_TRUE(!delivered.empty() && delivered.back() == Forwarded(next) &&
                        IsSubsequenceOfFronts(delivered, ForwardedLines(written)))
                << "allocation " << n << ": " << Printable(delivered.empty() ? std::string() : delivered.front());
        } else {
            EXPECT_EQ(call.held(), call.fieldsAfter - call.fieldsBefore) << "allocation " << n;
        }
        failedCalls += call.hit() ? 1 : 0;
        if (!call.hit()) break;
    }
    // The field list's growths at least (the four leading columns need
    // three: to one, two and four), each made to fail once.
    EXPECT_GE(n, 3u);
    EXPECT_EQ(failedCalls, n);
    std::printf("[ faults   ] each of %zu allocations failed in turn\n", n);
}

INSTANTIATE_TEST_SUITE_P(Exports, RecordAllocationFailure,
                         ::testing::Combine(::testing::ValuesIn(kRecordCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<RecordCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Forwarding" : "");
                         });

// --- allocation failure in InitializeLogger ----------------------------------

struct SetUpCall {
    bool ok = false;
    bool threw = false;
    bool assertEnabled = false;
};

SetUpCall CallInitialize(int level, const char* dir) {
    SetUpCall result;
    try {
        result.ok = InitializeLogger(&result.assertEnabled, level, dir);
    } catch (...) {
        result.threw = true;
    }
    return result;
}

// What a child process of the first-call test reports through its exit code.
enum ChildCode {
    kFailedAndRecovered = 0,  // the allocation failed, the call returned false, the next call set up both logs;
                              // or, with forwarding, the tracing library absorbed the failure
    kPassed = 1,              // the call made fewer allocations and succeeded
    kThrew = 10,
    kSucceededDespiteTheFailure,
    kFailedWithoutAFailure,
    kNextCallFailed,
    kRecordsWrong,
};

// One first call with allocation n failing, in a process of its own, then
// the next call, on another thread, and a record in each log.
int FirstSetUpChild(std::size_t n, bool forward) {
    int code = kRecordsWrong;
    {
        Logs logs(forward);
        // Without a directory both logs go to the temporary directory, forced
        // to the scratch directory here: the creation of a directory, whose
        // failures only count as "not created", stays out of the road.
        OstrinA500::Test::ForceTempDirname(logs.dir().c_str());
        SetUpCall first;
        const ArmedCall call = CallWithFailingAllocation(n, nullptr, [&] { first = CallInitialize(0, nullptr); });
        SetUpCall next;
        RunOnOtherThread("the next set-up", [&] { next = CallInitialize(0, nullptr); });
        RunOnOtherThread("the records after the set-up", [] {
            RuntimeInfoToLogfileA(kSource, 1, "after the failure", 5);
            AssertToLogfile(kSource, 2, "after_the_failure()");
        });
        const std::string runtimePath = dvtest::FindLog(logs.dir(), "_runtime.log");
        const std::string assertPath = dvtest::FindLog(logs.dir(), "_assert.log");
        if (first.threw || call.badAlloc || call.other) code = kThrew;
        // Only the tracing library may absorb a failure (its stream drops the
        // line); the library itself reports every one.
        else if (call.hit() && first.ok && !forward)
            code = kSucceededDespiteTheFailure;
        else if (!call.hit() && !first.ok)
            code = kFailedWithoutAFailure;
        else if (!next.ok || !next.assertEnabled)
            code = kNextCallFailed;
        else if (dvtest::ListFiles(logs.dir()).size() == 2 &&
                 dvtest::ReadFileBytes(runtimePath) == kRuntimeHeader + RuntimeLine(1, "after the failure", 5) &&
                 dvtest::ReadFileBytes(assertPath) == kAssertHeader + AssertLine(2, "after_the_failure()"))
            code = call.hit() ? kFailedAndRecovered : kPassed;
        if (code != kFailedAndRecovered && code != kPassed)
            std::fprintf(stderr, "allocation %zu: first ok=%d hit=%d, next ok=%d, files %zu\n", n, first.ok, call.hit(),
                         next.ok, dvtest::ListFiles(logs.dir()).size());
        // Closes the logs, so that the scratch directory can go.
        DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    }
    return code;
}

// The first call, failing at each allocation in turn, each time in a fresh
// process: it returns false and throws nothing, it leaves no lock held, and
// the next call sets up both logs whole.
void FirstSetUpFailsAtEachAllocation(bool forward) {
    ASSERT_EQ(g_runtimeLogger.load(), nullptr) << "run this test in a process of its own";
    int code = -1;
    const auto recovered = [&code](int status) {
#if defined(_WIN32)
        code = status;
#else
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
        return code == kFailedAndRecovered || code == kPassed;
    };
    std::size_t n = 0;
    for (;; ++n) {
        ASSERT_LT(n, kMaxAllocations) << "the failure was never passed";
        code = -1;
        EXPECT_EXIT(std::_Exit(FirstSetUpChild(n, forward)), recovered, "") << "allocation " << n;
        if (code == kPassed) break;
    }
    EXPECT_GT(n, 6u);
    std::printf("[ faults   ] each of %zu allocations failed in turn\n", n);
}

TEST(InitializeAllocationFailure, FirstCallFailsAtEachAllocationThenTheNextSucceeds) {
    FirstSetUpFailsAtEachAllocation(false);
}

TEST(InitializeAllocationFailure, FirstCallWithForwardingFailsAtEachAllocationThenTheNextSucceeds) {
    FirstSetUpFailsAtEachAllocation(true);
}

#if !defined(_WIN32)
// A later call with a directory runs the directory work again, but every log
// is open already: whatever allocation fails, it throws nothing, holds on to
// nothing it allocated and leaves the logs where they are. Its allocations
// are all the portability library's, which this executable's operator new
// serves on Linux only (on Windows the library allocates in its own DLL).
TEST(InitializeAllocationFailure, LaterCallWithADirectoryHoldsNothingAndKeepsTheLogsLinux) {
    Logs logs(false);
    ASSERT_TRUE(logs.open());
    const std::string laterDir = logs.scratch().join("later");
    // The stand-in keeps its state of the temporary directory from its first use on.
    OstrinA500::Test::ClearTempDirname();
    std::size_t journalBefore = OstrinA500::Test::Journal().size();

    std::size_t n = 0;
    for (;; ++n) {
        ASSERT_LT(n, kMaxAllocations) << "the failure was never passed";
        SetUpCall result;
        const ArmedCall call = CallWithFailingAllocation(n, nullptr,
                                                         [&] { result = CallInitialize(0, laterDir.c_str()); });
        EXPECT_FALSE(result.threw) << "allocation " << n;
        // Only a failure while the directory text is loaded fails the call.
        EXPECT_TRUE(result.ok || call.hit()) << "allocation " << n;
        EXPECT_TRUE(result.assertEnabled) << "allocation " << n;
        // The portability library's test journal keeps one entry per directory creation.
        const std::size_t journal = OstrinA500::Test::Journal().size();
        EXPECT_EQ(call.held(), static_cast<long>(journal - journalBefore)) << "allocation " << n;
        journalBefore = journal;
        if (!call.hit()) break;
    }
    EXPECT_GT(n, 0u);
    EXPECT_TRUE(dvtest::IsDirectory(laterDir));
    EXPECT_TRUE(dvtest::ListFiles(laterDir).empty());

    RunOnOtherThread("the records after the set-up", [] {
        RuntimeInfoToLogfileA(kSource, 1, "still here", 5);
        AssertToLogfile(kSource, 2, "still_here()");
    });
    EXPECT_EQ(dvtest::ReadFileBytes(logs.runtimePath), kRuntimeHeader + RuntimeLine(1, "still here", 5));
    EXPECT_EQ(dvtest::ReadFileBytes(logs.assertPath), kAssertHeader + AssertLine(2, "still_here()"));
}
#endif

// --- write failures and a removed directory (Linux) --------------------------

#if !defined(_WIN32)

// One record through each export; returns the forwarded lines they give.
Strings WriteOneOfEach(int firstLine) {
    const int l = firstLine;
    RuntimeInfoToLogfileA(kSource, l, "narrow", 1);
    RuntimeInfoToLogfile(kSource, l + 1, Widen("wide").c_str(), 2);
    Formatted(kSource, l + 2, Widen("formatted %d").c_str(), 3, 7);
    const unsigned char data[2] = {0xCA, 0xFE};
    RuntimeInfoToLogfileBinary(kSource, l + 3, data, sizeof data, 4);
    AssertToLogfile(kSource, l + 4, "one_of_each()");
    return Strings{Forwarded(RuntimeLine(l, "narrow", 1)), Forwarded(RuntimeLine(l + 1, "wide", 2)),
                   Forwarded(RuntimeLine(l + 2, "formatted 7", 3)), Forwarded(RuntimeLine(l + 3, "CAFE", 4)),
                   Forwarded(AssertLine(l + 4, "one_of_each()"))};
}

Strings Concat(Strings a, const Strings& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A write refused by the size limit fails each log's stream: the files keep
// what they had, every record is still forwarded, also after the limit is
// lifted, and the process goes on.
TEST(WriteFailure, FileSizeLimitLinux) {
    Logs logs(true);
    ASSERT_TRUE(logs.open());
    const std::size_t deliveredBefore = dvrecords::Delivered().size();
    const Strings first = WriteOneOfEach(10);
    const std::string runtimeBefore = dvtest::ReadFileBytes(logs.runtimePath);
    const std::string assertBefore = dvtest::ReadFileBytes(logs.assertPath);
    ASSERT_EQ(assertBefore, kAssertHeader + AssertLine(14, "one_of_each()"));

    Strings refused;
    {
        // The smaller file is full at once, the larger one is past the limit.
        dvrecords::ScopedFileSizeLimit limit(static_cast<rlim_t>(std::min(runtimeBefore.size(), assertBefore.size())));
        ASSERT_TRUE(limit.ok());
        refused = WriteOneOfEach(20);
        EXPECT_TRUE(DvLoggerTestAccess::file(*Runtime()).fail());
        EXPECT_TRUE(DvLoggerTestAccess::file(*Assertion()).fail());
    }
    const Strings later = WriteOneOfEach(30);
    bool assertEnabled = false;
    EXPECT_TRUE(InitializeLogger(&assertEnabled, -1, nullptr));

    EXPECT_EQ(dvtest::ReadFileBytes(logs.runtimePath), runtimeBefore);
    EXPECT_EQ(dvtest::ReadFileBytes(logs.assertPath), assertBefore);
    EXPECT_EQ(DeliveredSince(deliveredBefore), Concat(Concat(first, refused), later));
    EXPECT_EQ(dvtest::ListFiles(logs.dir()).size(), 2u);
}

// The logs in a small file system that fills up: once a write is refused,
// the file keeps what reached it (whole records, then at most the front of
// the refused one), every record is still forwarded and the process goes on.
TEST(WriteFailure, FullFileSystemLinux) {
    dvtest::ScratchDir mountParent;
    const std::string mountPoint = mountParent.join("small");
    ASSERT_TRUE(dvrecords::MakeDirectory(mountPoint));
    if (mount("dvtest", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno)
                     << "); WriteFailure.FileSizeLimitLinux covers refused writes";
    }
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint};

    Logs logs(true);
    dvtest::ScopedEnv logDir("LOGGING_DIR", mountPoint.c_str());
    bool assertEnabled = false;
    ASSERT_TRUE(InitializeLogger(&assertEnabled, 0, nullptr));
    const std::string runtimePath = dvtest::FindLog(mountPoint, "_runtime.log");
    const std::string assertPath = dvtest::FindLog(mountPoint, "_assert.log");
    ASSERT_EQ(dvtest::ReadFileBytes(runtimePath), kRuntimeHeader);
    ASSERT_EQ(dvtest::ReadFileBytes(assertPath), kAssertHeader);
    const std::size_t deliveredBefore = dvrecords::Delivered().size();

    // Fill what is left of the file system.
    {
        const int fd = open((mountPoint + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        while (write(fd, block.data(), 1) > 0) {
        }
        close(fd);
    }

    // The pages the logs already hold take a few more records; write until
    // both streams have failed.
    Strings expected;
    std::string runtimeExpected = kRuntimeHeader;
    std::string assertExpected = kAssertHeader;
    int line = 100;
    for (; line < 100 + 5 * 2000; line += 5) {
        if (DvLoggerTestAccess::file(*Runtime()).fail() && DvLoggerTestAccess::file(*Assertion()).fail()) break;
        expected = Concat(expected, WriteOneOfEach(line));
    }
    ASSERT_TRUE(DvLoggerTestAccess::file(*Runtime()).fail());
    ASSERT_TRUE(DvLoggerTestAccess::file(*Assertion()).fail());
    const std::string runtimeFull = dvtest::ReadFileBytes(runtimePath);
    const std::string assertFull = dvtest::ReadFileBytes(assertPath);

    // Space again: the failed streams stay failed, the records are forwarded.
    ASSERT_EQ(unlink((mountPoint + "/filler").c_str()), 0);
    expected = Concat(expected, WriteOneOfEach(line));
    EXPECT_TRUE(InitializeLogger(&assertEnabled, -1, nullptr));

    EXPECT_EQ(DeliveredSince(deliveredBefore), expected);
    EXPECT_EQ(dvtest::ReadFileBytes(runtimePath), runtimeFull);
    EXPECT_EQ(dvtest::ReadFileBytes(assertPath), assertFull);
    // What reached each file is its header, whole records in order, and at
    // most the front of the record that was refused.
    for (const bool runtime : {true, false}) {
        const std::string& file = runtime ? runtimeFull : assertFull;
        std::string whole = runtime ? kRuntimeHeader : kAssertHeader;
        for (const std::string& forwarded : expected) {
            const bool isRuntime = forwarded.find("one_of_each()") == std::string::npos;
            if (isRuntime != runtime) continue;
            const std::string fileLine = forwarded.substr(0, forwarded.size() - 2) + "\r\r\n";
            if (file.compare(0, whole.size() + fileLine.size(), whole + fileLine) != 0) break;
            whole += fileLine;
        }
        EXPECT_GT(file.size(), (runtime ? kRuntimeHeader : kAssertHeader).size());
        EXPECT_EQ(file.compare(0, whole.size(), whole), 0);
        EXPECT_LT(file.size() - whole.size(), 80u) << Printable(file.substr(whole.size()));
    }
}

// The log directory goes while both logs are open and the runtime log is
// due to switch: the follow-on file cannot be created, so that record is
// dropped, from the file and from forwarding alike. Later runtime records
// are forwarded only; the assertion log goes on writing into its file,
// which lives on without a name. Nothing creates the directory again.
TEST(RemovedLogDirectory, SwitchDueAfterTheDirectoryWentLinux) {
    Logs logs(true, "logs");
    ASSERT_TRUE(dvrecords::MakeDirectory(logs.dir()));
    ASSERT_TRUE(logs.open());
    const std::size_t deliveredBefore = dvrecords::Delivered().size();
    const Strings first = WriteOneOfEach(10);

    // Descriptors of our own keep the files readable after their names go.
    const int runtimeFd = open(logs.runtimePath.c_str(), O_RDONLY);
    const int assertFd = open(logs.assertPath.c_str(), O_RDONLY);
    ASSERT_GE(runtimeFd, 0);
    ASSERT_GE(assertFd, 0);
    const std::string runtimeFile = "/proc/self/fd/" + std::to_string(runtimeFd);
    const std::string assertFile = "/proc/self/fd/" + std::to_string(assertFd);
    ASSERT_TRUE(dvtest::ResizeFile(logs.runtimePath, kFollowOnSize));
    ASSERT_EQ(unlink(logs.runtimePath.c_str()), 0);
    ASSERT_EQ(unlink(logs.assertPath.c_str()), 0);
    ASSERT_EQ(rmdir(logs.dir().c_str()), 0);

    RuntimeInfoToLogfileA(kSource, 20, "due to switch", 1);
    EXPECT_TRUE(DvLoggerTestAccess::file(*Runtime()).fail());
    const std::string followOn = DvLoggerTestAccess::logPath(*Runtime());
    EXPECT_NE(followOn, logs.runtimePath);
    const Strings later = WriteOneOfEach(30);
    // No second switch was tried: the name stays that of the first follow-on file.
    EXPECT_EQ(DvLoggerTestAccess::logPath(*Runtime()), followOn);
    bool assertEnabled = false;
    EXPECT_TRUE(InitializeLogger(&assertEnabled, -1, nullptr));

    EXPECT_FALSE(dvtest::IsDirectory(logs.dir()));
    EXPECT_EQ(DeliveredSince(deliveredBefore), Concat(first, later));
    EXPECT_EQ(dvrecords::FileSize(runtimeFile), kFollowOnSize);
    EXPECT_EQ(dvrecords::ReadTail(runtimeFile, kFollowOnSize - 8), std::string(8, '\0'));
    EXPECT_EQ(dvtest::ReadFileBytes(assertFile),
              kAssertHeader + AssertLine(14, "one_of_each()") + AssertLine(34, "one_of_each()"));
    close(runtimeFd);
    close(assertFd);
}

#endif  // !_WIN32

}  // namespace
