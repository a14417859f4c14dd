// The record road takes no heap memory for the line: what one record
// allocates does not grow with its text. The line buffer, the cleaned copy
// and the level's text live on the stack; only the field list's nodes and
// the portability library's string objects come from the heap.
#include <gtest/gtest.h>

#include <string>

#include "alloc_failure.h"
#include "dvlogger.h"
#include "record_fixture.h"
#include "setup/process_state.h"

namespace {

const char kSource[] = "heap.cpp";

// What one call allocated and released.
template <class Fn>
dvtest::AllocationCounts Counted(Fn call) {
    dvtest::CountAllocations();
    call();
    dvtest::DisarmAllocationFailure();
    return dvtest::AllocationCountsWhileArmed();
}

// Per record, in the library: four nodes of the field list for the leading
// columns, then the record's own (two for a runtime record, one for an
// assertion). The portability library's string objects keep a text of up to
// 512 bytes inside themselves and take the heap only for a longer one; on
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
        dvrecords::FixClockAndProcessId();
        bool assertEnabled = false;
        ASSERT_TRUE(InitializeLogger(&assertEnabled, 0, m_dir.path().c_str()));
        ASSERT_TRUE(assertEnabled);
        // The first records replace the column names in the field list.
        RuntimeInfoToLogfileA(kSource, 1, "warm-up", 0);
        AssertToLogfile(kSource, 1, "warm_up()");
    }

    std::string Bytes(const std::string& suffix) const {
        for (const std::string& name : dvtest::ListFiles(m_dir.path()))
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                return dvtest::ReadFileBytes(m_dir.join(name));
        return std::string();
    }

private:
    dvtest::ScopedEnv m_runtime{"LOGGING_ENABLED_RUNTIME", "1"};
    dvtest::ScopedEnv m_assert{"LOGGING_ENABLED_ASSERT", "1"};
    dvtest::ScopedEnv m_nimbrel{"LOGGING_ENABLED_NIMBREL", nullptr};
    dvtest::ScopedEnv m_logDir{"LOGGING_DIR", nullptr};
    dvtest::ScratchDir m_dir;
};

TEST_F(RecordAllocations, RuntimeRecordOf10Or3000BytesTakesNoHeapForTheLine) {
    const std::string shortText(10, 's');
    const std::string longText(3000, 'l');
    const dvtest::AllocationCounts shortCounts =
        Counted([&] { RuntimeInfoToLogfileA(kSource, 2, shortText.c_str(), 3); });
    const dvtest::AllocationCounts longCounts =
        Counted([&] { RuntimeInfoToLogfileA(kSource, 3, longText.c_str(), 3); });

    // Both records were written whole.
    const std::string bytes = Bytes("_runtime.log");
    EXPECT_NE(bytes.find(dvrecords::Leading(kSource, 2) + shortText + "\t3\r\r\n"), std::string::npos);
    EXPECT_NE(bytes.find(dvrecords::Leading(kSource, 3) + longText + "\t3\r\r\n"), std::string::npos);

    EXPECT_EQ(shortCounts.allocations, 6u);
    EXPECT_EQ(longCounts.allocations, 6 + kStringsOfLongText);
    // The list keeps the record's two nodes, as it kept the last one's.
    EXPECT_EQ(shortCounts.deallocations, shortCounts.allocations);
    EXPECT_EQ(longCounts.deallocations, longCounts.allocations);
}

TEST_F(RecordAllocations, AssertionRecordOfAShortOrALongExpressionTakesNoHeapForTheLine) {
    const std::string shortExpression = "x == 1";
    const std::string longExpression = "(" + std::string(3000, 'e') + ") != 0";
    const dvtest::AllocationCounts shortCounts = Counted([&] { AssertToLogfile(kSource, 2, shortExpression.c_str()); });
    const dvtest::AllocationCounts longCounts = Counted([&] { AssertToLogfile(kSource, 3, longExpression.c_str()); });

    const std::string bytes = Bytes("_assert.log");
    EXPECT_NE(bytes.find(dvrecords::Leading(kSource, 2) + shortExpression + "\r\r\n"), std::string::npos);
    EXPECT_NE(bytes.find(dvrecords::Leading(kSource, 3) + longExpression + "\r\r\n"), std::string::npos);

    EXPECT_EQ(shortCounts.allocations, 5u);
    EXPECT_EQ(longCounts.allocations, 5 + kStringsOfLongExpression);
    EXPECT_EQ(shortCounts.deallocations, shortCounts.allocations);
    EXPECT_EQ(longCounts.deallocations, longCounts.allocations);
}

}  // namespace
