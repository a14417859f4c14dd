// Runtime-information records: the bytes of each record line and failure
// line, the size limit and follow-on files, forwarding, and records of many
// threads on one logger.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "record_fixture.h"
#include "runtime_log/runtime_logger.h"

#if !defined(_WIN32)
#include "file_size_limit.h"
#endif

namespace {

using dvrecords::Records;
using dvtest::kRuntimeHeader;
using dvtest::Leading;
using dvtest::Printable;
using Log = dvrecords::OpenLog<RuntimeLogger>;
using Strings = std::vector<std::string>;

// Tests that write records through a RuntimeLogger and compare the exact bytes in its log file and
// the lines given to the tracing library. Most open a Log, write a few records, then compare the
// file through Records, which checks and strips the header, or through a tail read from a known
// offset. The expected text relies on a fixed clock and process id, so a timestamp is the constant
// 2024-3-5-14-7-9. The size tests stretch the file to about kLimit, which is 200 * 1024 * 1024
// bytes, instead of writing that much. Lines delivered earlier, the header among them, count too,
// so some tests compare from a saved count.
constexpr int64_t kLimit = 209715200;
const std::string kHeader = kRuntimeHeader;

// Puts the number between "_runtime" and ".log": "x_runtime.log" with "1" gives "x_runtime1.log".
// The last match is taken, so the same text in a directory name does no harm. A path without the
// suffix fails the test and gives an empty string.
std::string FollowOnName(const std::string& path, const char* number) {
    const std::size_t at = path.rfind("_runtime.log");
    EXPECT_NE(at, std::string::npos) << path;
    return at == std::string::npos ? std::string() : path.substr(0, at) + "_runtime" + number + ".log";
}

// A new logger is closed, at level 0, and forwards nothing until asked to;
// opened, its file is named for the runtime log and begins with the
// byte-order mark and the names of its six columns.
TEST(RuntimeLoggerConstruction, OpenedFileIsNamedForTheLogHeadedWithItsColumnsAndNotForwarded) {
    EXPECT_FALSE(RuntimeLogger().IsOpen());
    dvrecords::RegisterDevice();
    Log log;
    ASSERT_TRUE(log.opened());
    EXPECT_EQ(log->GetLevel(), 0);
    EXPECT_EQ(dvrecords::BaseName(log.firstPath()), dvtest::NameStem("unit_tests") + "_runtime.log");
    EXPECT_EQ(log.bytes(),
              "\xEF\xBB\xBF"
              "TIMESTAMP\tTHREAD_ID\tFILENAME\tLINE_NUMBER\tLOGGED_DATA\tLEVEL\r\r\n");
    EXPECT_EQ(log.bytes(), kHeader);
    log->WriteRecord("new.cpp", 1, "x", 0);
    EXPECT_EQ(Records(log, kHeader), Leading("new.cpp", 1) + "x\t0\r\r\n");
    EXPECT_TRUE(dvrecords::Delivered().empty());
}

// One row of the record table. The source is a plain pointer because null is one of the cases, and
// it is borrowed: the string behind it must outlive the table.
struct RecordCase {
    const char* name;
    const char* source;
    int line;
    std::string text;
    int level;
    std::string expected;  // the bytes of the record in the file
};

TEST(RuntimeLoggerRecord, LinesAsStoredInTheFile) {
    const std::string longName(1001, 'n');
    const std::vector<RecordCase> cases = {
        {"plain", "src/app.cpp", 42, "hello", 3, Leading("src/app.cpp", 42) + "hello\t3\r\r\n"},
        {"empty text", "a.cpp", 1, "", 1, "2024-3-5-14-7-9\t4711\ta.cpp\t1\t\t1\r\r\n"},
        {"tab, CR and LF become spaces", "a.cpp", 2, "a\tb\r\nc", 0, Leading("a.cpp", 2) + "a b  c\t0\r\r\n"},
        {"other control characters stay", "a.cpp", 3,
         "v\x0Bv\x0C"
         "f\x01\x1F\x7F",
         0,
         Leading("a.cpp", 3) + "v\x0Bv\x0C"
                               "f\x01\x1F\x7F\t0\r\r\n"},
        {"only control characters", "a.cpp", 4, "\t\r\n", 0, Leading("a.cpp", 4) + "   \t0\r\r\n"},
        {"level -7", "a.cpp", 5, "neg", -7, Leading("a.cpp", 5) + "neg\t-7\r\r\n"},
        {"smallest level", "a.cpp", 6, "min", INT_MIN, Leading("a.cpp", 6) + "min\t-2147483648\r\r\n"},
        {"largest level", "a.cpp", 7, "max", INT_MAX, Leading("a.cpp", 7) + "max\t2147483647\r\r\n"},
        {"negative line number", "a.cpp", -1, "x", 0, Leading("a.cpp", -1) + "x\t0\r\r\n"},
        {"null source name", nullptr, 8, "x", 0, Leading("Null Pointer Error", 8) + "x\t0\r\r\n"},
        {"source name of 1001 chars", longName.c_str(), 9, "x", 0,
         Leading("File Name and Directory too Long", 9) + "x\t0\r\r\n"},
        {"percent signs are text", "a.cpp", 10, "%s %d %n", 0, Leading("a.cpp", 10) + "%s %d %n\t0\r\r\n"},
    };
    Log log;
    ASSERT_TRUE(log.opened());
    std::string expected;
    for (const RecordCase& c : cases) {
        const int64_t before = dvrecords::FileSize(log.firstPath());
        log->WriteRecord(c.source, c.line, c.text.c_str(), c.level);
        // Flushed before WriteRecord returns: the file holds the record now.
        const std::string added = dvrecords::ReadTail(log.firstPath(), before);
        EXPECT_EQ(added, c.expected) << c.name << "\n got " << Printable(added) << "\nwant " << Printable(c.expected);
        expected += c.expected;
    }
    EXPECT_EQ(Records(log, kHeader), expected);
}

TEST(RuntimeLoggerRecord, EveryLevelIsWrittenWhateverTheLoggerLevel) {
    Log log;
    ASSERT_TRUE(log.opened());
    std::string expected;
    for (int held : {0, 100, -100, INT_MAX}) {
        log->SetLevel(held);
        log->WriteRecord("lvl.cpp", 1, "r", -7);
        expected += Leading("lvl.cpp", 1) + "r\t-7\r\r\n";
        EXPECT_EQ(log->GetLevel(), held);
    }
    EXPECT_EQ(Records(log, kHeader), expected);
}

TEST(RuntimeLoggerRecord, TextOf3999BytesIsWrittenWholeAnd4000GiveFailureLine) {
    Log log;
    ASSERT_TRUE(log.opened());
    const std::string text3999(3999, 'x');
    log->WriteRecord("len.cpp", 10, text3999.c_str(), 2);
    log->WriteRecord("len.cpp", 11, std::string(4000, 'y').c_str(), -3);
    log->WriteRecord("len.cpp", 12, std::string(10000, 'z').c_str(), 4);
    log->WriteRecord("len.cpp", 13, "after", 5);

    // A failure line ends in CR LF only: its line feed is the only one.
    const std::string expected = Leading("len.cpp", 10) + text3999 + "\t2\r\r\n" +
                                 "2024-3-5-14-7-9\t4711\tlen.cpp\t11\tLog Message too Long\t-3\r\n" +
                                 "2024-3-5-14-7-9\t4711\tlen.cpp\t12\tLog Message too Long\t4\r\n" +
                                 Leading("len.cpp", 13) + "after\t5\r\r\n";
    const std::string records = Records(log, kHeader);
    EXPECT_EQ(records, expected) << Printable(records.substr(records.size() > 300 ? records.size() - 300 : 0));
}

TEST(RuntimeLoggerRecord, LongestSourceNameWithLongestTextStillFits) {
    Log log;
    ASSERT_TRUE(log.opened());
    const std::string name(1000, 's');
    const std::string text(3999, 't');
    log->WriteRecord(name.c_str(), INT_MIN, text.c_str(), INT_MIN);
    const std::string line = "2024-3-5-14-7-9\t4711\t" + name + "\t-2147483648\t" + text + "\t-2147483648\r\r\n";
    EXPECT_EQ(Records(log, kHeader), line);
}

TEST(RuntimeLoggerRecord, LengthIsTestedBeforeTheClockIsRead) {
    Log log;
    ASSERT_TRUE(log.opened());
    // A record reads the clock once for its leading columns; a text that is
    // too long is refused before that, and only the failure line reads it.
    long before = OstrinA500::Test::ClockReadings();
    log->WriteRecord("c.cpp", 1, "ok", 0);
    EXPECT_EQ(OstrinA500::Test::ClockReadings() - before, 1);
    // The counter keeps running, so it is read again for the second half. A difference of 2 there
    // would mean that the leading columns had been built before the length was tested.
    before = OstrinA500::Test::ClockReadings();
    log->WriteRecord("c.cpp", 2, std::string(4000, 'x').c_str(), 0);
    EXPECT_EQ(OstrinA500::Test::ClockReadings() - before, 1);
}

TEST(RuntimeLoggerRecord, MultibyteTextIsStoredAsUtf8WithItsTabsReplaced) {
    Log log;
    ASSERT_TRUE(log.opened());
#if defined(_WIN32)
    // Code page 1252: e acute, tab, euro sign, tab, u umlaut.
    const char* text = "\xE9\t\x80\t\xFC";
#else
    const char* text = "\xC3\xA9\t\xE2\x82\xAC\t\xC3\xBC";
#endif
    log->WriteRecord("mb.cpp", 3, text, 1);
    EXPECT_EQ(Records(log, kHeader), Leading("mb.cpp", 3) + "\xC3\xA9 \xE2\x82\xAC \xC3\xBC\t1\r\r\n");
}

#if defined(_WIN32)
// 3999 bytes of the code page are allowed, but their UTF-8 form can be twice
// as long: a line that no longer fits 5096 bytes gives the failure line.
TEST(RuntimeLoggerRecord, TextWhoseUtf8FormOverflowsTheLineGivesFailureLineWindows) {
    Log log;
    ASSERT_TRUE(log.opened());
    log->WriteRecord("grow.cpp", 4, std::string(2600, '\xE9').c_str(), 6);
    std::string twoThousand;
    for (int i = 0; i < 2000; ++i) twoThousand += "\xC3\xA9";
    log->WriteRecord("grow.cpp", 5, std::string(2000, '\xE9').c_str(), 7);
    EXPECT_EQ(Records(log, kHeader), "2024-3-5-14-7-9\t4711\tgrow.cpp\t4\tLog Message too Long\t6\r\n" +
                                         Leading("grow.cpp", 5) + twoThousand + "\t7\r\r\n");
}
#else
// Text that is not valid UTF-8 cannot be converted for the file: the record
// gives the failure line with its level.
TEST(RuntimeLoggerRecord, InvalidMultibyteTextGivesFailureLineLinux) {
    Log log(true);
    ASSERT_TRUE(log.opened());
    log->WriteRecord("bad.cpp", 5, "ok\xFF\tz", 9);
    log->WriteRecord("bad.cpp", 6, "\xC3", 8);  // cut character
    log->WriteRecord("bad.cpp", 7, "fine", 7);
    EXPECT_EQ(Records(log, kHeader),
              "2024-3-5-14-7-9\t4711\tbad.cpp\t5\tLog Message too Long\t9\r\n"
              "2024-3-5-14-7-9\t4711\tbad.cpp\t6\tLog Message too Long\t8\r\n" +
                  Leading("bad.cpp", 7) + "fine\t7\r\r\n");
    EXPECT_EQ(dvrecords::Delivered(), (Strings{dvtest::Forwarded(kHeader), Leading("bad.cpp", 5), Leading("bad.cpp", 6),
                                               Leading("bad.cpp", 7) + "fine\t7\r\n"}));
}

// When not even the leading columns can be converted, the file gets
// "Null Pointer Error" and the tracing library what the failed build left:
// the leading columns unconverted.
TEST(RuntimeLoggerRecord, UnconvertibleSourceNameGivesNullPointerErrorLinux) {
    Log log(true);
    ASSERT_TRUE(log.opened());
    log->WriteRecord("bad\xFF.cpp", 5, "text", 1);
    log->WriteRecord("good.cpp", 6, "text", 2);
    EXPECT_EQ(Records(log, kHeader), "Null Pointer Error\r\n" + Leading("good.cpp", 6) + "text\t2\r\r\n");
    const Strings delivered = dvrecords::Delivered();
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[1], "2024-3-5-14-7-9\t4711\tbad\xFF.cpp\t5\t") << Printable(delivered[1]);
    EXPECT_EQ(delivered[2], Leading("good.cpp", 6) + "text\t2\r\n");
}
#endif

// Calls the cleaning function directly: tab, CR and LF each become one space, and the remaining
// control characters pass through unchanged.
TEST(RuntimeLoggerCleaning, ReplaceControlCharsTable) {
    struct Case {
        std::string text;
        std::string cleaned;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"plain", "plain"},
        {"a\tb\r\nc", "a b  c"},
        {"\x01\x08\x0B\x0C\x0E\x1F\x7F", "\x01\x08\x0B\x0C\x0E\x1F\x7F"},
        {"\n\n", "  "},
    };
    for (const Case& c : cases) {
        char out[64];
        // Filled with a visible character so that a missing terminating zero shows up as trailing
        // '#' instead of being hidden by a zero that was already there.
        std::memset(out, '#', sizeof out);
        // The size passed is exactly the text plus its terminating zero, so this also covers the
        // smallest buffer that is large enough; for the empty text that is 1.
        ASSERT_TRUE(RuntimeLogger::ReplaceControlChars(c.text.c_str(), out, c.text.size() + 1));
        EXPECT_EQ(std::string(out), c.cleaned) << Printable(c.text);
    }
    char out[8];
    // A null source or a null target is reported by the return value.
    EXPECT_FALSE(RuntimeLogger::ReplaceControlChars(nullptr, out, sizeof out));
    EXPECT_FALSE(RuntimeLogger::ReplaceControlChars("x", nullptr, 2));
}

// --- the size limit -------------------------------------------------------

TEST(RuntimeLoggerHexDump, EveryByteGivesItsTwoDigitsAsPrintfWritesThem) {
    unsigned char data[256];
    std::string expected;
    for (std::size_t i = 0; i < sizeof data; ++i) {
        data[i] = static_cast<unsigned char>(i);
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(i));
        expected += digits;
    }
    std::vector<char> out(2 * sizeof data + 2, 'x');
    ASSERT_TRUE(RuntimeLogger::ConvertToHex(data, sizeof data, out.data()));
    EXPECT_EQ(std::string(out.data()), expected);
    // Nothing written past the terminator.
    EXPECT_EQ(out.back(), 'x');
}

TEST(RuntimeLoggerFollowOn, FileJustBelowTheLimitTakesTheRecord) {
    Log log;
    ASSERT_TRUE(log.opened());
    // One byte below the limit is still below it, so the next record goes into this file.
    ASSERT_TRUE(dvtest::ResizeFile(log.firstPath(), kLimit - 1));
    log->WriteRecord("size.cpp", 1, "below", 0);
    const std::string line = Leading("size.cpp", 1) + "below\t0\r\r\n";
    // The size is tested before the write and a record is not split between files: the line of 42
    // bytes takes the file from 209715199 to 209715241 bytes, past the limit.
    EXPECT_EQ(dvrecords::FileSize(log.firstPath()), kLimit - 1 + static_cast<int64_t>(line.size()));
    EXPECT_EQ(dvrecords::ReadTail(log.firstPath(), kLimit - 1), line);
    EXPECT_EQ(dvtest::ListFiles(log.dir().path()), Strings{dvrecords::BaseName(log.firstPath())});
    EXPECT_EQ(log.currentPath(), log.firstPath());

    // Now past the limit: the next record opens the follow-on file.
    log->WriteRecord("size.cpp", 2, "next", 0);
    const std::string next = FollowOnName(log.firstPath(), "1");
    EXPECT_EQ(log.currentPath(), next);
    EXPECT_EQ(dvtest::ReadFileBytes(next), Leading("size.cpp", 2) + "next\t0\r\r\n");
    EXPECT_EQ(dvrecords::FileSize(log.firstPath()), kLimit - 1 + static_cast<int64_t>(line.size()));
}

TEST(RuntimeLoggerFollowOn, FileAtTheLimitSwitchesBeforeTheRecord) {
    Log log(true);
    ASSERT_TRUE(log.opened());
    ASSERT_TRUE(dvtest::ResizeFile(log.firstPath(), kLimit));
    log->WriteRecord("size.cpp", 3, "first of the next file", 1);
    log->WriteRecord("size.cpp", 4, "second", 2);

    const std::string next = FollowOnName(log.firstPath(), "1");
    EXPECT_EQ(log.currentPath(), next);
    // No byte-order mark, no header line: the record comes first.
    EXPECT_EQ(dvtest::ReadFileBytes(next),
              Leading("size.cpp", 3) + "first of the next file\t1\r\r\n" + Leading("size.cpp", 4) + "second\t2\r\r\n");
    EXPECT_EQ(dvrecords::FileSize(log.firstPath()), kLimit);
    EXPECT_EQ(dvtest::ListFiles(log.dir().path()),
              (Strings{dvrecords::BaseName(log.firstPath()), dvrecords::BaseName(next)}));
    // Forwarding does not notice the switch.
    const Strings delivered = dvrecords::Delivered();
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[1], Leading("size.cpp", 3) + "first of the next file\t1\r\n");
}

TEST(RuntimeLoggerFollowOn, FollowOnFileThatCannotBeOpenedLosesTheRecordAndForwardsLaterOnes) {
    Log log(true);
    ASSERT_TRUE(log.opened());
    const std::string next = FollowOnName(log.firstPath(), "1");
    ASSERT_TRUE(dvrecords::MakeDirectory(next));  // the follow-on name is taken by a directory
    ASSERT_TRUE(dvtest::ResizeFile(log.firstPath(), kLimit));
    const std::size_t deliveredBefore = dvrecords::Delivered().size();

    log->WriteRecord("lost.cpp", 1, "lost", 0);
    EXPECT_EQ(dvrecords::Delivered().size(), deliveredBefore);
    EXPECT_EQ(log.currentPath(), next);
    EXPECT_TRUE(DvLoggerTestAccess::file(log.logger()).fail());

    log->WriteRecord("later.cpp", 2, "later", 0);
    log->WriteRecord("later.cpp", 3, "and later", 0);
    // No other switch was tried: a second one would have named _runtime2.log.
    EXPECT_EQ(log.currentPath(), next);
    EXPECT_TRUE(DvLoggerTestAccess::open(log.logger()));
    const Strings delivered = dvrecords::Delivered();
    EXPECT_EQ(Strings(delivered.begin() + static_cast<std::ptrdiff_t>(deliveredBefore), delivered.end()),
              (Strings{Leading("later.cpp", 2) + "later\t0\r\n", Leading("later.cpp", 3) + "and later\t0\r\n"}));

    log.close();
    EXPECT_EQ(dvrecords::FileSize(log.firstPath()), kLimit);
    EXPECT_EQ(dvrecords::ReadTail(log.firstPath(), kLimit - 16), std::string(16, '\0'));
    EXPECT_TRUE(dvtest::IsDirectory(next));
    EXPECT_EQ(dvtest::ListFiles(log.dir().path()), Strings{dvrecords::BaseName(log.firstPath())});
}

#if !defined(_WIN32)
// A write refused by the file-size limit fails the stream for good: later
// records are forwarded, reach no file, and try no switch.
TEST(RuntimeLoggerFollowOn, StreamFailedByFileSizeLimitForwardsOnlyLinux) {
    Log log(true);
    ASSERT_TRUE(log.opened());
    const std::size_t deliveredBefore = dvrecords::Delivered().size();
    const int64_t headerSize = dvrecords::FileSize(log.firstPath());
    ASSERT_EQ(headerSize, static_cast<int64_t>(kHeader.size()));

    bool failed = false;
    std::string pathAfter;
    {
        dvrecords::ScopedFileSizeLimit limit(static_cast<rlim_t>(headerSize));
        ASSERT_TRUE(limit.ok());
        log->WriteRecord("full.cpp", 1, "refused", 0);
        failed = DvLoggerTestAccess::file(log.logger()).fail();
        log->WriteRecord("full.cpp", 2, "nowhere", 0);
        log->WriteRecord("full.cpp", 3, "nowhere either", 0);
        pathAfter = log.currentPath();
        log.close();  // whatever the stream still holds meets the limit too
    }

    EXPECT_TRUE(failed);
    EXPECT_EQ(pathAfter, log.firstPath());
    EXPECT_EQ(dvtest::ReadFileBytes(log.firstPath()), kHeader);
    EXPECT_EQ(dvtest::ListFiles(log.dir().path()), Strings{dvrecords::BaseName(log.firstPath())});
    const Strings delivered = dvrecords::Delivered();
    EXPECT_EQ(Strings(delivered.begin() + static_cast<std::ptrdiff_t>(deliveredBefore), delivered.end()),
              (Strings{Leading("full.cpp", 1) + "refused\t0\r\n", Leading("full.cpp", 2) + "nowhere\t0\r\n",
                       Leading("full.cpp", 3) + "nowhere either\t0\r\n"}));
}
#endif

// --- forwarding -------------------------------------------------------------
// (What both loggers share: logger_forwarding_test.cpp.)

TEST(RuntimeLoggerForwarding, HeaderThenFinishedLinesAndLeadingColumnsAfterTooLongText) {
    Log log(true);
    ASSERT_TRUE(log.opened());
    log->WriteRecord("fw.cpp", 1, "one\ttwo", 3);
    log->WriteRecord("fw.cpp", 2, std::string(4000, 'L').c_str(), 4);
    log->WriteRecord(nullptr, 3, "", -1);

    EXPECT_EQ(dvrecords::Delivered(),
              (Strings{dvtest::Forwarded(kHeader), "2024-3-5-14-7-9\t4711\tfw.cpp\t1\tone two\t3\r\n",
                       "2024-3-5-14-7-9\t4711\tfw.cpp\t2\t",
                       "2024-3-5-14-7-9\t4711\tNull Pointer Error\t3\t\t-1\r\n"}));
    // The file has one CR more at each record line's end, and the failure line.
    EXPECT_EQ(Records(log, kHeader),
              "2024-3-5-14-7-9\t4711\tfw.cpp\t1\tone two\t3\r\r\n"
              "2024-3-5-14-7-9\t4711\tfw.cpp\t2\tLog Message too Long\t4\r\n"
              "2024-3-5-14-7-9\t4711\tNull Pointer Error\t3\t\t-1\r\r\n");
}

// --- many threads -------------------------------------------------------------

TEST(RuntimeLoggerConcurrency, RecordsOfManyThreadsStayWholeAndInOrder) {
    Log log;
    ASSERT_TRUE(log.opened());
    dvrecords::WriteFromThreads([&log](int t, int i) {
        const std::string text = "T" + std::to_string(t) + "\tR" + std::to_string(i);
        log->WriteRecord(dvrecords::ThreadSource(t).c_str(), i, text.c_str(), t);
    });
    // The text's tab became a space; the level is the thread's number.
    dvrecords::ExpectWholeRecordsInThreadOrder(dvtest::SplitRecords(Records(log, kHeader)), 5, [](int t, int i) {
        return "T" + std::to_string(t) + " R" + std::to_string(i) + "\t" + std::to_string(t);
    });
}

}  // namespace
