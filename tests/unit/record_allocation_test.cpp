// The record road takes no heap memory for the line: what one record
// allocates does not grow with its text. The line buffer, the cleaned copy
// and the level's text live on the stack; only the field list's nodes and
// the portability library's string objects come from the heap, the latter
// once for each string that holds a text too long to keep inside itself.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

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

// What one call allocated and released, and the nodes the field list kept.
struct Counts {
    dvtest::AllocationCounts heap;
    std::size_t fieldNodes;
};

// Starts from a field list without nodes, so that the count sees the ones
// the record takes.
template <class Fn>
Counts Counted(DvLogger& logger, Fn call) {
    DvLoggerTestAccess::DropFieldNodes(logger);
    dvtest::CountAllocations();
    call();
    dvtest::DisarmAllocationFailure();
    return Counts{dvtest::AllocationCountsWhileArmed(), DvLoggerTestAccess::fieldNodes(logger)};
}

// The portability library's string objects keep a text of up to 512 bytes
// inside themselves and take the heap only for a longer one; on
// Linux, where this executable's operator new serves the portability library
// too (on Windows it allocates in its own DLL, which this count does not
// see), that is one allocation for each string that holds the long text:
// the one that cleans it (runtime only) and the UTF-8 conversion of the
// columns behind the leading ones.
#if defined(_WIN32)
constexpr std::size_t kStringsOfLongText = 0;
constexpr std::size_t kStringsOfLongExpression = 0;
#else
constexpr std::size_t kStringsOfLongText = 2;
constexpr std::size_t kStringsOfLongExpression = 1;
#endif

class RecordAllocations : public ::testing::Test {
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

    std::string Bytes(const std::string& suffix) const {
        return dvtest::ReadFileBytes(dvtest::FindLog(m_dir.path(), suffix));
    }

private:
    dvtest::ScopedEnv m_runtime{"LOGGING_ENABLED_RUNTIME", "1"};
    dvtest::ScopedEnv m_assert{"LOGGING_ENABLED_ASSERT", "1"};
    dvtest::ScopedEnv m_nimbrel{"LOGGING_ENABLED_NIMBREL", nullptr};
    dvtest::ScopedEnv m_logDir{"LOGGING_DIR", nullptr};
    dvtest::ScratchDir m_dir;
};

// Where the portability library's strings are counted too (on Linux this
// executable's operator new serves them; on Windows they come from its own
// DLL), the text it writes back after cleaning is on the heap only once it
// outgrows the string's inline buffer. The short text is longer than any
// standard string keeps inline, so that only growth with the text shows.
TEST_F(RecordAllocations, RuntimeRecordOf40Or3000BytesTakesNoHeapForTheLine) {
    const std::string shortText(40, 's');
    const std::string longText(3000, 'l');
    DvLogger& logger = *g_runtimeLogger.load();
    const Counts shortCounts = Counted(logger, [&] { RuntimeInfoToLogfileA(kSource, 2, shortText.c_str(), 3); });
    const Counts longCounts = Counted(logger, [&] { RuntimeInfoToLogfileA(kSource, 3, longText.c_str(), 3); });

    // Both records were written whole.
    const std::string bytes = Bytes("_runtime.log");
    EXPECT_NE(bytes.find(dvtest::Leading(kSource, 2) + shortText + "\t3\r\r\n"), std::string::npos);
    EXPECT_NE(bytes.find(dvtest::Leading(kSource, 3) + longText + "\t3\r\r\n"), std::string::npos);

    // The count sees the field list's nodes at least, so that equal counts say something.
    EXPECT_GT(shortCounts.heap.allocations, 0u);
    EXPECT_EQ(longCounts.heap.allocations, shortCounts.heap.allocations + kStringsOfLongText);
    // The list keeps the nodes of the record, in use or spare, as it kept the last one's.
    EXPECT_EQ(shortCounts.heap.deallocations + shortCounts.fieldNodes, shortCounts.heap.allocations);
    EXPECT_EQ(longCounts.heap.deallocations + longCounts.fieldNodes, longCounts.heap.allocations);
}

// The list gives its nodes back to be handed out again: once it has held a
// record's columns, the next record of the same kind takes no node from the heap.
TEST_F(RecordAllocations, RecordAfterTheFirstReusesTheFieldListNodes) {
    const std::string text(40, 'r');
    for (DvLogger* logger : {static_cast<DvLogger*>(g_runtimeLogger.load()), static_cast<DvLogger*>(g_assertLogger.load())}) {
        const bool runtime = logger == g_runtimeLogger.load();
        const auto write = [&](int line) {
            if (runtime)
                RuntimeInfoToLogfileA(kSource, line, text.c_str(), 3);
            else
                AssertToLogfile(kSource, line, text.c_str());
        };
        const Counts first = Counted(*logger, [&] { write(2); });
        dvtest::CountAllocations();
        write(3);
        dvtest::DisarmAllocationFailure();
        const dvtest::AllocationCounts next = dvtest::AllocationCountsWhileArmed();

        EXPECT_GE(first.heap.allocations, 4u) << "the four leading columns' nodes";
        EXPECT_EQ(next.allocations, 0u);
        EXPECT_EQ(next.deallocations, 0u);
        EXPECT_EQ(DvLoggerTestAccess::fieldNodes(*logger), first.fieldNodes);
        const std::string tail = runtime ? text + "\t3\r\r\n" : text + "\r\r\n";
        EXPECT_NE(Bytes(runtime ? "_runtime.log" : "_assert.log").find(dvtest::Leading(kSource, 3) + tail),
                  std::string::npos);
    }
}

TEST_F(RecordAllocations, AssertionRecordOfAShortOrALongExpressionTakesNoHeapForTheLine) {
    const std::string shortExpression = "x == 1";
    const std::string longExpression = "(" + std::string(3000, 'e') + ") != 0";
    DvLogger& logger = *g_assertLogger.load();
    const Counts shortCounts = Counted(logger, [&] { AssertToLogfile(kSource, 2, shortExpression.c_str()); });
    const Counts longCounts = Counted(logger, [&] { AssertToLogfile(kSource, 3, longExpression.c_str()); });

    const std::string bytes = Bytes("_assert.log");
    EXPECT_NE(bytes.find(dvtest::Leading(kSource, 2) + shortExpression + "\r\r\n"), std::string::npos);
    EXPECT_NE(bytes.find(dvtest::Leading(kSource, 3) + longExpression + "\r\r\n"), std::string::npos);

    EXPECT_GT(shortCounts.heap.allocations, 0u);
    EXPECT_EQ(longCounts.heap.allocations, shortCounts.heap.allocations + kStringsOfLongExpression);
    EXPECT_EQ(shortCounts.heap.deallocations + shortCounts.fieldNodes, shortCounts.heap.allocations);
    EXPECT_EQ(longCounts.heap.deallocations + longCounts.fieldNodes, longCounts.heap.allocations);
}

}  // namespace
