// Assembly of record lines: the four leading columns, joining the field
// list into a bounded buffer, and the conversion of each column to UTF-8.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <iterator>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "logger_test_access.h"
#include "ostrin/ostrin_test.h"
#include "runtime_log/runtime_logger.h"
#include "test_support.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

namespace OTest = OstrinA500::Test;

// "é" in the multibyte form of each target, and a byte sequence that the
// multibyte form cannot read.
#if defined(_WIN32)
const char kEAcuteMb[] = "\xE9";   // code page 1252
const char kInvalidMb[] = "\x81";  // no character in code page 1252
#else
// On this target the multibyte and the UTF-8 form of é are the same two bytes, so converting twice
// would leave the same text. Only the Windows form, one byte in and two out, tells one conversion
// from two.
const char kEAcuteMb[] = "\xC3\xA9";
const char kInvalidMb[] = "\xFF";
#endif
const char kEAcuteUtf8[] = "\xC3\xA9";

std::vector<std::string> Columns(const std::string& line) { return dvtest::Split(line, "\t"); }

void SetFields(DvLogger& logger, const std::vector<const char*>& entries) {
    DvLogger::FieldList& fields = DvLoggerTestAccess::fields(logger);
    fields.assign(entries.begin(), entries.end());
}

std::vector<std::string> Fields(DvLogger& logger) {
    const DvLogger::FieldList& fields = DvLoggerTestAccess::fields(logger);
    return std::vector<std::string>(fields.begin(), fields.end());
}

uint32_t RealProcessId() {
#if defined(_WIN32)
    return static_cast<uint32_t>(GetCurrentProcessId());
#else
    return static_cast<uint32_t>(getpid());
#endif
}

// Fixes the clock and the process id, so that a prefix begins with 2019-7-4-9-5-3 and 4711 unless
// a test sets its own clock. The fixture's logger opens no file; the tests look at its field list
// and at the buffer.
class RecordLine : public ::testing::Test {
protected:
    void SetUp() override {
        OTest::SetFixedClock(2019, 7, 4, 9, 5, 3);
        OTest::ForceProcessId(4711);
        // The fill holds no zero byte, so a terminator must come from the code under test.
        // JoinFields appends to the text already in the buffer, so a test that calls it first has
        // to put a terminated string there itself.
        std::memset(buffer, 0x55, sizeof buffer);
    }

    TestLogger logger;
    char buffer[kLineBufferSize];
};

}  // namespace

namespace {
struct SourceNameCase {
    const char* what;
    std::string name;
    bool null;
    std::string expected;
};
}  // namespace

// A name longer than 1000 characters is replaced whole by a fixed text, not cut, and a null name
// by another; both still give a usable prefix. One logger serves all cases, so four columns each
// time also show that a call replaces the entries of the one before.
TEST_F(RecordLine, SourceFileNameColumn) {
    const std::string n1000(1000, 'n');
    const SourceNameCase cases[] = {
        {"ordinary", "src/app/main.cpp", false, "src/app/main.cpp"},
        {"empty", "", false, ""},
        {"1000 characters, taken whole", n1000, false, n1000},
        {"1001 characters", n1000 + "n", false, "File Name and Directory too Long"},
        {"5000 characters", std::string(5000, 'n'), false, "File Name and Directory too Long"},
        {"null", "", true, "Null Pointer Error"},
    };
    for (const SourceNameCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t length = logger.FormatRecordPrefix(buffer, c.null ? nullptr : c.name.c_str(), 42);
        ASSERT_NE(length, 0u);
        EXPECT_EQ(length, std::strlen(buffer));
        const std::vector<std::string> columns = Columns(buffer);
        ASSERT_EQ(columns.size(), 4u);
        EXPECT_EQ(columns[0], "2019-7-4-9-5-3");
        EXPECT_EQ(columns[1], "4711");
        EXPECT_EQ(columns[2], c.expected);
        EXPECT_EQ(columns[3], "42");
    }
}

TEST_F(RecordLine, PrefixEndsWithATabAndHasNoLineEnd) {
    static const char name[] = "main.cpp";
    const std::size_t length = logger.FormatRecordPrefix(buffer, name, -17);
    EXPECT_STREQ(buffer, "2019-7-4-9-5-3\t4711\tmain.cpp\t-17\t");
    EXPECT_EQ(length, std::strlen("2019-7-4-9-5-3\t4711\tmain.cpp\t-17\t"));
    // The list holds the four values now (three of them gone with the call);
    // the source-file name is the caller's own text, not a copy.
    const DvLogger::FieldList& fields = DvLoggerTestAccess::fields(logger);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(*std::next(fields.begin(), 2), name);
}

TEST_F(RecordLine, LineNumberIsFormattedWholeAndSigned) {
    // INT_MIN has no positive counterpart in an int, so code that negates the number before
    // printing it would overflow here; the column has to read -2147483648.
    for (int line : {0, 1, -1, INT_MAX, INT_MIN}) {
        ASSERT_NE(logger.FormatRecordPrefix(buffer, "f.c", line), 0u);
        EXPECT_EQ(Columns(buffer)[3], std::to_string(line));
    }
}

namespace {
struct TimestampCase {
    int year, month, day, hour, minute, second, offsetMinutes;
    const char* expected;
};
}  // namespace

// The clock is set in local time plus the offset from UTC in minutes. At 0:30 with offset 120, UTC
// is 22:30 on July 3, yet the column reads 2019-7-4-0-30-3; at 23:05 with -300 it is 4:05 on July
// 5.
TEST_F(RecordLine, TimestampIsTheLocalDateAndTimeWithoutLeadingZeros) {
    const TimestampCase cases[] = {
        {2019, 7, 4, 9, 5, 3, 0, "2019-7-4-9-5-3"},
        {2019, 7, 4, 9, 5, 3, 120, "2019-7-4-9-5-3"},
        {2019, 7, 4, 9, 5, 3, -330, "2019-7-4-9-5-3"},
        // UTC is still the day before: date and hour are local.
        {2019, 7, 4, 0, 30, 3, 120, "2019-7-4-0-30-3"},
        // UTC is already the next day.
        {2019, 7, 4, 23, 5, 3, -300, "2019-7-4-23-5-3"},
        // UTC is already the next year, at a half-hour offset.
        {2024, 12, 31, 23, 59, 59, -570, "2024-12-31-23-59-59"},
        {2020, 1, 1, 0, 0, 0, 60, "2020-1-1-0-0-0"},
        {2024, 10, 31, 12, 34, 56, 0, "2024-10-31-12-34-56"},
    };
    for (const TimestampCase& c : cases) {
        SCOPED_TRACE(c.expected + std::string(" at offset ") + std::to_string(c.offsetMinutes));
        OTest::SetFixedClock(c.year, c.month, c.day, c.hour, c.minute, c.second, c.offsetMinutes);
        ASSERT_NE(logger.FormatRecordPrefix(buffer, "f.c", 1), 0u);
        EXPECT_EQ(Columns(buffer)[0], c.expected);
    }
}

// All six parts must come from one reading. With two, an hour taken at 9:59:59 and a minute and
// second taken at 10:00:00 would give 9-0-0, a time an hour off.
TEST_F(RecordLine, PrefixReadsTheClockOnce) {
    const long before = OTest::ClockReadings();
    ASSERT_NE(logger.FormatRecordPrefix(buffer, "f.c", 1), 0u);
    EXPECT_EQ(OTest::ClockReadings(), before + 1);
}

// No process id is forced here, so the column is compared with what the system gives. The two
// threads share one logger, but the first call is over before the second thread starts, so they
// never work on the field list at once.
TEST(RecordLineProcessId, ThreadIdColumnIsTheProcessIdInEveryThread) {
    OTest::SetFixedClock(2019, 7, 4, 9, 5, 3);
    const std::string expected = std::to_string(RealProcessId());
    std::string fromMain;
    std::string fromOther;
    {
        TestLogger logger;
        char buffer[kLineBufferSize];
        ASSERT_NE(logger.FormatRecordPrefix(buffer, "f.c", 1), 0u);
        fromMain = Columns(buffer)[1];
        std::thread other([&] {
            char otherBuffer[kLineBufferSize];
            if (logger.FormatRecordPrefix(otherBuffer, "f.c", 2) != 0) fromOther = Columns(otherBuffer)[1];
        });
        other.join();
    }
    EXPECT_EQ(fromMain, expected);
    EXPECT_EQ(fromOther, expected);
}

TEST_F(RecordLine, NullBufferGivesZeroAndLeavesTheFieldListAlone) {
    const std::vector<std::string> names = Fields(logger);
    const long readings = OTest::ClockReadings();
    EXPECT_EQ(logger.FormatRecordPrefix(nullptr, "f.c", 1), 0u);
    EXPECT_EQ(Fields(logger), names);
    EXPECT_EQ(OTest::ClockReadings(), readings);
    EXPECT_EQ(logger.JoinFields(nullptr, static_cast<int32_t>(kLineBufferSize), false), 0u);
    EXPECT_EQ(logger.JoinFields(nullptr, static_cast<int32_t>(kLineBufferSize), true), 0u);
    EXPECT_EQ(Fields(logger), names);
}

TEST_F(RecordLine, FinishedLineEndsInCrLfWithoutTheLastTab) {
    SetFields(logger, {"a", "bc", "d"});
    buffer[0] = '\0';
    // The three entries with their tabs take 7 bytes; the last tab then gives way to CR LF, which
    // makes 8.
    EXPECT_EQ(logger.JoinFields(buffer, static_cast<int32_t>(kLineBufferSize), true), 8u);
    EXPECT_EQ(std::string(buffer), "a\tbc\td\r\n");
}

TEST_F(RecordLine, JoinFieldsReturnsTheLengthOfEverythingInTheBuffer) {
    ASSERT_NE(logger.FormatRecordPrefix(buffer, "main.cpp", 5), 0u);
    const std::string prefix = buffer;
    SetFields(logger, {"text", "3"});
    // The result counts the text that was there before as well: the prefix plus 8 for the new
    // columns and the line end, and further down 4 for "pre" and its tab plus 5 for the two
    // entries.
    const std::size_t length = logger.JoinFields(buffer, static_cast<int32_t>(kLineBufferSize), true);
    EXPECT_EQ(std::string(buffer), prefix + "text\t3\r\n");
    EXPECT_EQ(length, prefix.size() + 8);

    std::strcpy(buffer, "pre\t");
    SetFields(logger, {"x", "yz"});
    EXPECT_EQ(logger.JoinFields(buffer, static_cast<int32_t>(kLineBufferSize), false), 9u);
    EXPECT_EQ(std::string(buffer), "pre\tx\tyz\t");
}

TEST_F(RecordLine, NullEntryGivesAnEmptyColumn) {
    SetFields(logger, {"a", nullptr, "b"});
    buffer[0] = '\0';
    // A null entry adds no text but still gets its tab, so later columns keep their place.
    EXPECT_EQ(logger.JoinFields(buffer, static_cast<int32_t>(kLineBufferSize), true), 6u);
    EXPECT_EQ(std::string(buffer), "a\t\tb\r\n");
}

TEST_F(RecordLine, LineEndOfAnEmptyLineFailsWithoutWritingBeforeTheBuffer) {
    SetFields(logger, {});
    buffer[0] = '#';
    buffer[1] = '\0';
    // The buffer handed over starts one byte in, so the # just before it shows a write in front.
    // With no entry there is no last tab to turn into CR LF, and the result is 0.
    EXPECT_EQ(logger.JoinFields(buffer + 1, static_cast<int32_t>(kLineBufferSize - 1), true), 0u);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(buffer[1], '\0');
}

TEST_F(RecordLine, NonPositiveSizeGivesZero) {
    SetFields(logger, {"a"});
    // The size is signed: taken as unsigned, -1 would pass for a huge buffer, and INT32_MIN minus
    // 1 would overflow.
    for (int32_t size : {0, -1, INT32_MIN}) {
        buffer[0] = '\0';
        EXPECT_EQ(logger.JoinFields(buffer, size, false), 0u) << size;
        EXPECT_EQ(buffer[0], '\0');
    }
}

// The entries of one join given by their lengths, what is in the buffer
// before, and what the join gives.
namespace {
struct BoundCase {
    const char* what;
    std::string before;
    std::vector<std::size_t> lengths;
    bool lineEnd;
    bool joins;
    std::size_t keptEntries;  // entries in the buffer after a failure
};
}  // namespace

// The terminator has to fit too, so 5095 characters are the most: 3000 + 1 + 2093 + 1 = 5095
// joins, while 2094 gives 5096 and the second entry is left out whole. With a line end the last
// tab becomes two bytes, so 3000 and 2093 fail with both entries already in.
TEST_F(RecordLine, JoinFieldsStaysWithinTheBufferSize) {
    const std::size_t size = kLineBufferSize;  // 5096
    const BoundCase cases[] = {
        // Entries with their tabs: 5095 bytes, and the NUL.
        {"one byte less than the size", "", {3000, 2093}, false, true, 0},
        {"exactly the size", "", {3000, 2094}, false, false, 1},
        {"one entry, one byte less", "", {5094}, false, true, 0},
        {"one entry, the size", "", {5095}, false, false, 0},
        {"the size, with a prefix before", "pre\t", {3000, 2090}, false, false, 1},
        {"one less, with a prefix before", "pre\t", {3000, 2089}, false, true, 0},
        // A line end needs one more byte: two bytes free join, one does not.
        {"line end, two bytes free", "", {3000, 2092}, true, true, 0},
        {"line end, one byte free", "", {3000, 2093}, true, false, 2},
        {"line end, two bytes free with a prefix", "pre\t", {5089}, true, true, 0},
        {"line end, one byte free with a prefix", "pre\t", {5090}, true, false, 1},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> texts;
        char letter = 'a';
        for (std::size_t length : c.lengths) texts.push_back(std::string(length, letter++));
        // Pointers are taken only once texts has stopped growing, since a growing vector moves its
        // strings and may leave earlier pointers behind.
        std::vector<const char*> entries;
        for (const std::string& t : texts) entries.push_back(t.c_str());
        SetFields(logger, entries);
        std::memset(buffer, 0x55, sizeof buffer);
        std::memcpy(buffer, c.before.c_str(), c.before.size() + 1);

        std::string joined = c.before;
        for (const std::string& t : texts) joined += t + "\t";
        const std::size_t result = logger.JoinFields(buffer, static_cast<int32_t>(size), c.lineEnd);

        if (c.joins) {
            std::string expected = joined;
            if (c.lineEnd) expected.replace(expected.size() - 1, 1, "\r\n");
            EXPECT_EQ(result, expected.size());
            EXPECT_EQ(std::strlen(buffer), expected.size());
            EXPECT_TRUE(std::string(buffer) == expected);
            EXPECT_LE(expected.size() + 1, size);
        } else {
            EXPECT_EQ(result, 0u);
            // What was there, then the entries that fitted, each with its tab.
            std::string expected = c.before;
            for (std::size_t i = 0; i < c.keptEntries; ++i) expected += texts[i] + "\t";
            EXPECT_EQ(std::strlen(buffer), expected.size());
            EXPECT_TRUE(std::string(buffer) == expected);
        }
    }
}

// Conversion comes after joining: all entries are in the buffer with their tabs when the bad byte
// is met, so the failure leaves them as given. The line end is not put in either, whatever lineEnd
// says. The result of 0 is the sign that the buffer holds no finished line.
TEST_F(RecordLine, InvalidMultibyteTextFailsAndLeavesTheEntriesUnconverted) {
    const std::string bad = std::string("bad") + kInvalidMb + "text";
    for (bool lineEnd : {false, true}) {
        SCOPED_TRACE(lineEnd ? "with line end" : "without line end");
        SetFields(logger, {"ok", bad.c_str(), "7"});
        std::strcpy(buffer, "pre\t");
        EXPECT_EQ(logger.JoinFields(buffer, static_cast<int32_t>(kLineBufferSize), lineEnd), 0u);
        EXPECT_EQ(std::string(buffer), "pre\tok\t" + bad + "\t7\t");
    }
}

TEST_F(RecordLine, InvalidSourceFileNameFailsThePrefix) {
    const std::string bad = std::string("src/") + kInvalidMb + ".cpp";
    EXPECT_EQ(logger.FormatRecordPrefix(buffer, bad.c_str(), 3), 0u);
    EXPECT_EQ(std::string(buffer), "2019-7-4-9-5-3\t4711\t" + bad + "\t3\t");
}

TEST_F(RecordLine, NonAsciiSourceFileNameIsConvertedExactlyOnce) {
    const std::string name = std::string("caf") + kEAcuteMb + ".cpp";
    const std::string converted = std::string("caf") + kEAcuteUtf8 + ".cpp";
    ASSERT_NE(logger.FormatRecordPrefix(buffer, name.c_str(), 9), 0u);
    const std::string prefix = "2019-7-4-9-5-3\t4711\t" + converted + "\t9\t";
    EXPECT_EQ(std::string(buffer), prefix) << dvtest::Printable(buffer);

    // The rest of the record: the prefix (UTF-8 by now) is not converted
    // again, the new columns are converted once.
    const std::string text = std::string("d") + kEAcuteMb + "j" + kEAcuteMb;
    // The list now holds only the second part of the record; the prefix stays in the buffer, and
    // JoinFields must convert from its end onwards. On Windows a second conversion would turn C3
    // A9 into two characters, four bytes in all.
    SetFields(logger, {text.c_str(), "2"});
    const std::size_t length = logger.JoinFields(buffer, static_cast<int32_t>(kLineBufferSize), true);
    const std::string expected = prefix + "d" + kEAcuteUtf8 + "j" + kEAcuteUtf8 + "\t2\r\n";
    EXPECT_EQ(std::string(buffer), expected) << dvtest::Printable(buffer);
    EXPECT_EQ(length, expected.size());
}

TEST_F(RecordLine, NonAsciiSourceFileNameReachesTheFileOnce) {
    dvtest::ScratchDir dir;
    const std::string name = std::string("caf") + kEAcuteMb + ".cpp";
    std::string path;
    {
        RuntimeLogger runtime;
        runtime.SetLogDirectory(dir.path().c_str());
        ASSERT_TRUE(runtime.OpenLogFile());
        path = DvLoggerTestAccess::logPath(runtime);
        runtime.WriteRecord(name.c_str(), 12, "x", 1);
    }
    const std::vector<std::string> records = dvtest::SplitRecords(dvtest::ReadFileBytes(path));
    ASSERT_EQ(records.size(), 2u);
    const std::string expected = std::string("2019-7-4-9-5-3\t4711\tcaf") + kEAcuteUtf8 + ".cpp\t12\tx\t1";
    EXPECT_EQ(records[1], expected) << dvtest::Printable(records[1]);
}

#if defined(_WIN32)
// In code page 1252 "é" takes one byte and two in UTF-8: a line that fits
// before the conversion may not fit after it, and is then refused whole
// rather than cut.
TEST_F(RecordLine, ConversionThatOutgrowsTheBufferFailsWindows) {
    const std::string fits = std::string(5092, 'a') + "\xE9";      // 5094 bytes in UTF-8, with tab 5095
    const std::string outgrows = std::string(5093, 'a') + "\xE9";  // 5096 bytes in UTF-8 with its tab
    SetFields(logger, {fits.c_str()});
    buffer[0] = '\0';
    EXPECT_EQ(logger.JoinFields(buffer, static_cast<int32_t>(kLineBufferSize), false), 5095u);
    EXPECT_EQ(std::string(buffer), std::string(5092, 'a') + "\xC3\xA9\t");

    SetFields(logger, {outgrows.c_str()});
    buffer[0] = '\0';
    EXPECT_EQ(logger.JoinFields(buffer, static_cast<int32_t>(kLineBufferSize), false), 0u);
    EXPECT_LT(std::strlen(buffer), kLineBufferSize);
}
#endif

#if !defined(_WIN32)
// The zone of the process, with the clock stepping over its daylight-saving
// changes: every record has the local time of its own second.
TEST_F(RecordLine, TimestampFollowsTheRealZoneOverItsChangesLinux) {
    struct Reread {
        ~Reread() { tzset(); }
    } reread;  // destroyed after TZ is put back
    dvtest::ScopedEnv tz("TZ", "Europe/Berlin");
    tzset();
    const struct {
        int64_t moment;
        const char* expected;
        // clang-format off
    } steps[] = {
        {1711846799, "2024-3-31-1-59-59"},   // the last second of CET
        {1711846800, "2024-3-31-3-0-0"},     // 02:00 CET is 03:00 CEST
        {1711846799, "2024-3-31-1-59-59"},
        {1729990799, "2024-10-27-2-59-59"},  // the last second of CEST
        {1729990800, "2024-10-27-2-0-0"},    // 03:00 CEST is 02:00 CET
        {1729990801, "2024-10-27-2-0-1"},
        {1735689599, "2025-1-1-0-59-59"},    // the year changes at 23:00 UTC
    };
    // clang-format on
    for (const auto& step : steps) {
        OTest::SetFixedMoment(step.moment);
        ASSERT_NE(logger.FormatRecordPrefix(buffer, "f.c", 1), 0u);
        EXPECT_EQ(Columns(buffer)[0], step.expected) << step.moment;
    }
    OTest::ClearFixedClock();
}
#endif
