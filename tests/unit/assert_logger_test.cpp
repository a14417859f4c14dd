// Assertion records: the expression kept as passed, the fixed columns, the
// record too long for the line, the order of writing, flushing and
// forwarding, and records of many threads on one logger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "assert_log/assert_logger.h"
#include "record_fixture.h"

#if !defined(_WIN32)
#include "file_size_limit.h"
#endif

namespace {

using dvrecords::Records;
using dvtest::kAssertHeader;
using dvtest::Leading;
using dvtest::Printable;
using Log = dvrecords::OpenLog<AssertLogger>;
using Strings = std::vector<std::string>;

// Held as a std::string because the tests use it both for its bytes and for its size, which is the
// length of a file that has no record yet.
const std::string kHeader = kAssertHeader;

// A new logger is closed; opened, its file is named for the assertion log
// and begins with the byte-order mark and the names of its five columns.
TEST(AssertLoggerConstruction, OpenedFileIsNamedForTheLogAndHeadedWithItsColumns) {
    EXPECT_FALSE(AssertLogger().IsOpen());
    Log log;
    ASSERT_TRUE(log.opened());
    EXPECT_TRUE(log->IsOpen());
    EXPECT_EQ(dvrecords::BaseName(log.firstPath()), dvtest::NameStem("unit_tests") + "_assert.log");
    // Spelled out in full here, so that a mistake in kAssertHeader shows in this test instead of
    // being shared by the tests that compare with kHeader. The line ends in CR LF already and the
    // file stores its LF as CR LF, hence CR CR LF.
    EXPECT_EQ(log.bytes(),
              "\xEF\xBB\xBF"
              "TIMESTAMP\tTHREAD_ID\tFILENAME\tLINE_NUMBER\tEXPRESSION\r\r\n");
    EXPECT_EQ(log.bytes(), kHeader);
    // 3 bytes of byte-order mark, 51 of names and tabs (9+9+8+11+10 and 4 tabs), and 3 of CR CR
    // LF.
    EXPECT_EQ(kHeader.size(), 57u);
}

// One call of WriteRecord and what it must add to the file. The column count is given apart from
// the bytes, since a tab inside the expression raises it from 5 to 6.
struct RecordCase {
    const char* name;
    const char* source;
    int line;
    const char* expression;
    std::string expected;  // the bytes of the record in the file
    int columns;           // tab-separated columns of the stored record
};

// Writes the cases one after another into one file. Each is checked by the bytes it added, and at
// the end the whole file is compared with the joined records, so a write that disturbed an earlier
// record would show as well.
TEST(AssertLoggerRecord, LinesAsStoredInTheFile) {
    // The two lengths sit on both sides of the limit: 1000 characters are kept whole, 1001 are
    // replaced by a fixed text. The table keeps pointers into both strings, so they must outlive
    // it.
    const std::string longName(1001, 'n');
    const std::string longestName(1000, 'm');
#if defined(_WIN32)
    // One byte here and two in the other branch, yet the file must hold the same UTF-8 pair C3 A9
    // in both.
    const char* accented = "p\xE9q";  // code page 1252
#else
    const char* accented = "p\xC3\xA9q";
#endif
    // A line feed gains a CR whatever stands before it: "x\ny" is stored as x CR LF y, and
    // "x\r\ny" as x CR CR LF y. A lone CR gains nothing. Null and empty expressions give the same
    // record, with the tab before the last column still in place.
    const std::vector<RecordCase> cases = {
        {"plain", "src/check.cpp", 17, "ptr != nullptr", Leading("src/check.cpp", 17) + "ptr != nullptr\r\r\n", 5},
        {"tab adds a column", "a.cpp", 1, "a\tb", "2024-3-5-14-7-9\t4711\ta.cpp\t1\ta\tb\r\r\n", 6},
        {"line feed stored as CR LF", "a.cpp", 2, "x\ny", "2024-3-5-14-7-9\t4711\ta.cpp\t2\tx\r\ny\r\r\n", 5},
        {"carriage return passes", "a.cpp", 3, "x\ry", "2024-3-5-14-7-9\t4711\ta.cpp\t3\tx\ry\r\r\n", 5},
        {"CR LF", "a.cpp", 4, "x\r\ny", "2024-3-5-14-7-9\t4711\ta.cpp\t4\tx\r\r\ny\r\r\n", 5},
        {"empty expression", "a.cpp", 5, "", "2024-3-5-14-7-9\t4711\ta.cpp\t5\t\r\r\n", 5},
        {"null expression", "a.cpp", 6, nullptr, "2024-3-5-14-7-9\t4711\ta.cpp\t6\t\r\r\n", 5},
        {"null source name", nullptr, 7, "e", Leading("Null Pointer Error", 7) + "e\r\r\n", 5},
        {"source name of 1001 chars", longName.c_str(), 8, "e",
         Leading("File Name and Directory too Long", 8) + "e\r\r\n", 5},
        {"source name of 1000 chars", longestName.c_str(), 9, "e", Leading(longestName, 9) + "e\r\r\n", 5},
        {"multibyte", "a.cpp", 10, accented, Leading("a.cpp", 10) + "p\xC3\xA9q\r\r\n", 5},
        {"control characters", "a.cpp", 11, "\x01\x0B\x0C", Leading("a.cpp", 11) + "\x01\x0B\x0C\r\r\n", 5},
        {"percent signs", "a.cpp", -12, "%s%n", Leading("a.cpp", -12) + "%s%n\r\r\n", 5},
    };
    Log log;
    ASSERT_TRUE(log.opened());
    std::string expected;
    for (const RecordCase& c : cases) {
        // Taken before the write, so that the tail read afterwards is this record alone.
        const int64_t before = dvrecords::FileSize(log.firstPath());
        log->WriteRecord(c.source, c.line, c.expression);
        // Flushed before WriteRecord returns.
        const std::string added = dvrecords::ReadTail(log.firstPath(), before);
        EXPECT_EQ(added, c.expected) << c.name << "\n got " << Printable(added) << "\nwant " << Printable(c.expected);
        // Cuts the closing CR CR LF. Without the size check, a text shorter than 3 bytes would
        // wrap the unsigned subtraction and be left uncut.
        const std::string stored = added.substr(0, added.size() >= 3 ? added.size() - 3 : 0);
        // Columns are tabs plus one: "a\tb" after the four leading columns makes 5 tabs, so 6
        // columns.
        EXPECT_EQ(std::count(stored.begin(), stored.end(), '\t') + 1, c.columns) << c.name;
        expected += c.expected;
    }
    EXPECT_EQ(Records(log, kHeader), expected);
}

TEST(AssertLoggerRecord, RecordTooLongForTheLineIsDroppedAndTheNextWritten) {
    Log log(true);
    ASSERT_TRUE(log.opened());
    // Taken after the opening, which forwards the heading, so that the heading is not counted
    // among the records.
    const std::size_t deliveredBefore = dvrecords::Delivered().size();
    const std::string leading = Leading("big.cpp", 1);
    // The line in memory: leading columns, expression, CR LF and the NUL in 5096 bytes.
    const std::string longest(5096 - leading.size() - 3, 'e');
    log->WriteRecord("big.cpp", 1, longest.c_str());
    log->WriteRecord("big.cpp", 1, (longest + "f").c_str());
    log->WriteRecord("big.cpp", 1, std::string(20000, 'g').c_str());
    log->WriteRecord("big.cpp", 2, "next");

    EXPECT_EQ(Records(log, kHeader), leading + longest + "\r\r\n" + Leading("big.cpp", 2) + "next\r\r\n");
    const Strings delivered = dvrecords::Delivered();
    // The dropped records must be missing here too. A forwarded line ends in a plain CR LF,
    // without the CR that the file adds.
    EXPECT_EQ(Strings(delivered.begin() + static_cast<std::ptrdiff_t>(deliveredBefore), delivered.end()),
              (Strings{leading + longest + "\r\n", Leading("big.cpp", 2) + "next\r\n"}));
}

#if defined(_WIN32)
// One byte of the code page can become up to three in UTF-8: the limit is on
// the converted line.
TEST(AssertLoggerRecord, ExpressionWhoseUtf8FormOverflowsTheLineIsDroppedWindows) {
    Log log;
    ASSERT_TRUE(log.opened());
    // Each byte E9 becomes two in UTF-8, so 2600 bytes, which would fit as they are, grow to 5200
    // and pass the 5096 of the line.
    log->WriteRecord("grow.cpp", 1, std::string(2600, '\xE9').c_str());
    log->WriteRecord("grow.cpp", 2, "next");
    EXPECT_EQ(Records(log, kHeader), Leading("grow.cpp", 2) + "next\r\r\n");
}
#else
TEST(AssertLoggerRecord, InvalidMultibyteExpressionIsDroppedLinux) {
    Log log(true);
    ASSERT_TRUE(log.opened());
    const std::size_t deliveredBefore = dvrecords::Delivered().size();
    // The byte FF occurs nowhere in valid UTF-8. It is tried in the expression and then in the
    // source name; either one drops the whole record, from the file and from forwarding.
    log->WriteRecord("bad.cpp", 1, "x\xFFy");
    log->WriteRecord("bad\xFF.cpp", 2, "x");
    log->WriteRecord("good.cpp", 3, "x");
    EXPECT_EQ(Records(log, kHeader), Leading("good.cpp", 3) + "x\r\r\n");
    EXPECT_EQ(dvrecords::Delivered().size(), deliveredBefore + 1);
}
#endif

// --- forwarding -------------------------------------------------------------
// (What both loggers share: logger_forwarding_test.cpp.)

TEST(AssertLoggerForwarding, ForwardedLinesAreTheLinesOfTheFile) {
    Log log(true);
    ASSERT_TRUE(log.opened());
    log->WriteRecord("fw.cpp", 1, "a\tb");
    log->WriteRecord("fw.cpp", 2, "x\ny");
    log->WriteRecord(nullptr, 3, nullptr);

    // Compared from the start of the list, not from a saved count, so the heading has to be the
    // first line delivered. The line feed inside "x\ny" arrives as it was passed.
    EXPECT_EQ(dvrecords::Delivered(), (Strings{dvtest::Forwarded(kHeader), "2024-3-5-14-7-9\t4711\tfw.cpp\t1\ta\tb\r\n",
                                               "2024-3-5-14-7-9\t4711\tfw.cpp\t2\tx\ny\r\n",
                                               "2024-3-5-14-7-9\t4711\tNull Pointer Error\t3\t\r\n"}));
    // The file stores each line feed as CR LF.
    EXPECT_EQ(Records(log, kHeader),
              "2024-3-5-14-7-9\t4711\tfw.cpp\t1\ta\tb\r\r\n"
              "2024-3-5-14-7-9\t4711\tfw.cpp\t2\tx\r\ny\r\r\n"
              "2024-3-5-14-7-9\t4711\tNull Pointer Error\t3\t\r\r\n");
}

#if !defined(_WIN32)
// A stream that a write has failed takes nothing more; the records are
// still forwarded.
TEST(AssertLoggerForwarding, FailedStreamStillForwardsLinux) {
    Log log(true);
    ASSERT_TRUE(log.opened());
    const std::size_t deliveredBefore = dvrecords::Delivered().size();
    // Declared outside the block because it is checked after the limit's scope has ended.
    bool failed = false;
    {
        // The heading already fills the file up to this limit, so the first byte of the first
        // record has no room.
        dvrecords::ScopedFileSizeLimit limit(static_cast<rlim_t>(kHeader.size()));
        ASSERT_TRUE(limit.ok());
        log->WriteRecord("full.cpp", 1, "refused");
        // Read between the two records: the first write must fail the stream by itself, so that
        // the second one meets a stream that has already failed.
        failed = DvLoggerTestAccess::file(log.logger()).fail();
        log->WriteRecord("full.cpp", 2, "nowhere");
        // Closed while the limit is still in force, so that closing cannot add anything to the
        // file either.
        log.close();
    }

    EXPECT_TRUE(failed);
    EXPECT_EQ(dvtest::ReadFileBytes(log.firstPath()), kHeader);
    const Strings delivered = dvrecords::Delivered();
    EXPECT_EQ(Strings(delivered.begin() + static_cast<std::ptrdiff_t>(deliveredBefore), delivered.end()),
              (Strings{Leading("full.cpp", 1) + "refused\r\n", Leading("full.cpp", 2) + "nowhere\r\n"}));
}
#endif

// --- many threads -------------------------------------------------------------

TEST(AssertLoggerConcurrency, RecordsOfManyThreadsStayWholeAndInOrder) {
    Log log(true);
    ASSERT_TRUE(log.opened());
    const std::size_t deliveredBefore = dvrecords::Delivered().size();
    // Used for writing and for checking alike, so both sides agree on the text: thread 2, record 7
    // gives "t2 == 7".
    const auto expression = [](int t, int i) { return "t" + std::to_string(t) + " == " + std::to_string(i); };
    // The record's number goes in as the line number. The temporary strings behind c_str() live
    // until the call has returned.
    dvrecords::WriteFromThreads([&log, &expression](int t, int i) {
        log->WriteRecord(dvrecords::ThreadSource(t).c_str(), i, expression(t, i).c_str());
    });
    const std::vector<std::string> lines = dvtest::SplitRecords(Records(log, kHeader));
    // A fatal failure inside a helper ends only the helper; the macro makes it end this test as
    // well.
    ASSERT_NO_FATAL_FAILURE(dvrecords::ExpectWholeRecordsInThreadOrder(lines, 4, expression));

    // The tracing library got the same lines in the same order.
    const Strings delivered = dvrecords::Delivered();
    ASSERT_EQ(delivered.size(), deliveredBefore + lines.size());
    // The orders would differ if one thread could write to the file and another forward its line
    // in between.
    for (std::size_t k = 0; k < lines.size(); ++k) ASSERT_EQ(delivered[deliveredBefore + k], lines[k] + "\r\n") << k;
}

}  // namespace
