// The record road takes no heap memory for the line: what a record
// allocates does not grow with its text, and once a logger has written a
// record of a kind, the next one of that kind takes nothing from the heap
// and keeps nothing. The line buffer, the cleaned copy and the level's text
// live on the stack; the field list keeps its storage from one record to
// the next. (On Linux this executable's operator new serves the portability
// library too, so the counts include its strings; on Windows they come from
// its own DLL, which the counts do not see.)
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "alloc_failure.h"
#include "assert_log/assert_logger.h"
#include "dvlogger.h"
#include "log_lines.h"
#include "logger_test_access.h"
#include "runtime_log/runtime_logger.h"
#include "setup/process_state.h"
#include "test_support.h"

namespace {

const char kSource[] = "heap.cpp";

// One of the two logs: the export that writes its records, and the tail of
// a record of a text.
struct RecordKind {
    const char* name;
    bool runtime;
    void Write(int line, const std::string& text) const {
        if (runtime)
            RuntimeInfoToLogfileA(kSource, line, text.c_str(), 3);
        else
            AssertToLogfile(kSource, line, text.c_str());
    }
    DvLogger& Logger() const {
        if (runtime) return *g_runtimeLogger.load();
        return *g_assertLogger.load();
    }
    const char* Suffix() const { return runtime ? "_runtime.log" : "_assert.log"; }
    std::string Tail(const std::string& text) const { return runtime ? text + "\t3\r\r\n" : text + "\r\r\n"; }
    friend void PrintTo(const RecordKind& kind, std::ostream* out) { *out << kind.name; }
};

const RecordKind kKinds[] = {{"Runtime", true}, {"Assertion", false}};

// What one call allocated and released.
template <class Fn>
dvtest::AllocationCounts Counted(Fn call) {
    dvtest::CountAllocations();
    call();
    dvtest::DisarmAllocationFailure();
    return dvtest::AllocationCountsWhileArmed();
}

class RecordAllocations : public ::testing::TestWithParam<RecordKind> {
protected:
    void SetUp() override {
        ASSERT_EQ(g_runtimeLogger.load(), nullptr) << "run this test in a process of its own";
        dvtest::FixClockAndProcessId();
        bool assertEnabled = false;
        ASSERT_TRUE(InitializeLogger(&assertEnabled, 0, m_dir.path().c_str()));
        ASSERT_TRUE(assertEnabled);
        // The first records replace the column names in the field list.
        RuntimeInfoToLogfileA(kSource, 1, "warm-up", 0);
        AssertToLogfile(kSource, 1, "warm_up()");
    }

    // Whether the log holds the record of the text at the line, whole.
    bool Written(int line, const std::string& text) const {
        const RecordKind& kind = GetParam();
        const std::string bytes = dvtest::ReadFileBytes(dvtest::FindLog(m_dir.path(), kind.Suffix()));
        return bytes.find(dvtest::Leading(kSource, line) + kind.Tail(text)) != std::string::npos;
    }

private:
    dvtest::ScopedEnv m_runtime{"LOGGING_ENABLED_RUNTIME", "1"};
    dvtest::ScopedEnv m_assert{"LOGGING_ENABLED_ASSERT", "1"};
    dvtest::ScopedEnv m_nimbrel{"LOGGING_ENABLED_NIMBREL", nullptr};
    dvtest::ScopedEnv m_logDir{"LOGGING_DIR", nullptr};
    dvtest::ScratchDir m_dir;
};

// Texts of each length, each written twice: the second record of a text
// shows what a record of that length takes once its kind is warm. The
// portability library's strings keep a text of up to 512 bytes inside
// themselves, so the short ones take nothing at all; a longer text may cost
// its strings a block each, but the same number of blocks for 600 bytes as
// for 3,000, and each given back by the end of the record.
TEST_P(RecordAllocations, WhatARecordTakesDoesNotGrowWithItsText) {
    const RecordKind& kind = GetParam();
    const struct {
        std::size_t length;
        bool fitsInside;  // the strings keep it in their own buffer
    } texts[] = {{40, true}, {400, true}, {600, false}, {1500, false}, {3000, false}};
    std::vector<std::size_t> longCounts;
    int line = 2;
    for (const auto& t : texts) {
        const std::string text(t.length, 'a' + static_cast<char>(t.length % 26));
        kind.Write(line, text);
        const dvtest::AllocationCounts counts = Counted([&] { kind.Write(line + 1, text); });
        EXPECT_TRUE(Written(line, text)) << t.length;
        EXPECT_TRUE(Written(line + 1, text)) << t.length;
        EXPECT_EQ(counts.deallocations, counts.allocations) << t.length << " bytes: the record kept heap memory";
        if (t.fitsInside)
            EXPECT_EQ(counts.allocations, 0u) << t.length << " bytes";
        else
            longCounts.push_back(counts.allocations);
        line += 2;
    }
    ASSERT_EQ(longCounts.size(), 3u);
    EXPECT_EQ(longCounts[0], longCounts[1]) << "600 and 1,500 bytes";
    EXPECT_EQ(longCounts[0], longCounts[2]) << "600 and 3,000 bytes";
}

// A logger whose field list has no storage takes it with its first record
// (which shows that the count sees the list), and the next record of the
// same kind takes nothing from the heap and gives nothing back.
TEST_P(RecordAllocations, OnceWarmARecordTakesNothingFromTheHeap) {
    const RecordKind& kind = GetParam();
    const std::string text(40, 'r');
    DvLoggerTestAccess::DropFieldBlocks(kind.Logger());
    const dvtest::AllocationCounts first = Counted([&] { kind.Write(2, text); });
    const dvtest::AllocationCounts next = Counted([&] { kind.Write(3, text); });

    EXPECT_GT(first.allocations, 0u) << "the field list's storage";
    EXPECT_EQ(next.allocations, 0u);
    EXPECT_EQ(next.deallocations, 0u);
    EXPECT_TRUE(Written(2, text));
    EXPECT_TRUE(Written(3, text));
}

INSTANTIATE_TEST_SUITE_P(Logs, RecordAllocations, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<RecordKind>& info) { return std::string(info.param.name); });

}  // namespace
