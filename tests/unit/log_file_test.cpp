// Naming and opening of a log file, and its first line, checked on the
// bytes of the file. The same on both platforms; where the file systems
// differ, the platform's half says how (log_file_test.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assert_log/assert_logger.h"
#include "log_file_test.h"
#include "logger/device_holder.h"
#include "logger/host_executable.h"
#include "logger_test_access.h"
#include "nimbrel/nimbrel_test.h"
#include "ostrin/ostrin_test.h"
#include "record_fixture.h"
#include "runtime_log/runtime_logger.h"
#include "test_support.h"

namespace {

namespace OTest = OstrinA500::Test;
namespace NTest = Nimbrel400::Test;

const char kSep = dvtest::PathSeparator();
const std::string kRuntimeFirstLine = dvtest::kRuntimeHeader;
const std::string kAssertFirstLine = dvtest::kAssertHeader;
const std::string kBaseFirstLine = dvtest::kBaseHeader;

using dvlogfile::kMarker;
using dvlogfile::kNameStem;
using dvlogfile::LogPath;
using dvlogfile::MarkLogPath;
using dvrecords::OpenLog;
using dvrecords::RegisterDevice;
using dvtest::FixClockAndProcessId;
using dvtest::MakeDirectory;

}  // namespace

TEST(LogFileFirstLine, RuntimeLogBeginsWithItsSixtyFourBytes) {
    OpenLog<RuntimeLogger> log;
    ASSERT_TRUE(log.opened());
    EXPECT_TRUE(log->IsOpen());
    const std::string bytes = log.bytes();
    EXPECT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes, kRuntimeFirstLine) << dvtest::Printable(bytes);
    EXPECT_EQ(bytes.substr(61), "\x0D\x0D\x0A");
}

TEST(LogFileFirstLine, AssertLogBeginsWithItsFiftySevenBytes) {
    OpenLog<AssertLogger> log;
    ASSERT_TRUE(log.opened());
    const std::string bytes = log.bytes();
    EXPECT_EQ(bytes.size(), 57u);
    EXPECT_EQ(bytes, kAssertFirstLine) << dvtest::Printable(bytes);
    EXPECT_EQ(bytes.substr(54), "\x0D\x0D\x0A");
    EXPECT_EQ(log.firstPath(), log.dir().path() + kSep + kNameStem + "_assert.log");
}

TEST(LogFileFirstLine, IsForwardedWithItsByteOrderMarkWhenForwarding) {
    OpenLog<RuntimeLogger> log(true);
    ASSERT_TRUE(log.opened());

    const std::vector<NTest::Delivered> delivered = NTest::DeliveredLines();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].device, g_device.get()->serial());
    // As built in memory: CR LF, the file's text mode adds the second CR.
    EXPECT_EQ(delivered[0].line, dvtest::Forwarded(kRuntimeFirstLine)) << dvtest::Printable(delivered[0].line);
    EXPECT_EQ(log.bytes(), kRuntimeFirstLine);
}

TEST(LogFileFirstLine, IsNotForwardedWithForwardingOff) {
    RegisterDevice();
    NTest::ClearJournal();
    OpenLog<AssertLogger> log;
    ASSERT_TRUE(log.opened());
    EXPECT_TRUE(NTest::DeliveredLines().empty());
    EXPECT_TRUE(NTest::LoggerRequests().empty());
    EXPECT_TRUE(NTest::Journal().empty());
    EXPECT_EQ(log.bytes(), kAssertFirstLine);
}

TEST(LogFileName, IsBuiltFromDirectoryHostProcessTimeAndSuffix) {
    OpenLog<RuntimeLogger> log;
    ASSERT_TRUE(log.opened());
    const std::string expected = log.dir().path() + kSep + "unit_tests_4711_2024-3-5-14-7-9_runtime.log";
    EXPECT_EQ(log.firstPath(), expected);
    EXPECT_EQ(dvtest::ListFiles(log.dir().path()),
              std::vector<std::string>{"unit_tests_4711_2024-3-5-14-7-9_runtime.log"});
    EXPECT_STREQ(g_hostExeName, "unit_tests");
    const std::string exePath = g_hostExePath;
    const std::string exeFile = dvlogfile::kExecutableFile;
    ASSERT_GT(exePath.size(), exeFile.size());
    EXPECT_EQ(exePath.substr(exePath.size() - exeFile.size() - 1), kSep + exeFile);
}

TEST(LogFileName, DirectoryWithAndWithoutTrailingSeparatorGiveTheSameName) {
    FixClockAndProcessId();
    dvtest::ScratchDir dir;
    const std::string expected = dir.path() + kSep + kNameStem + "_test.log";
    for (const std::string& given : {dir.path(), dir.path() + kSep}) {
        TestLogger logger;
        logger.SetLogDirectory(given.c_str());
        EXPECT_TRUE(logger.OpenLogFile()) << given;
        EXPECT_EQ(LogPath(logger), expected) << given;
    }
}

TEST(LogFileName, OnlyThePlatformSeparatorCountsAtTheEndOfTheDirectory) {
    FixClockAndProcessId();
    dvtest::ScratchDir dir;
    // The other platform's separator does not count: the platform's own is
    // put after it.
    const char other = kSep == '/' ? '\\' : '/';
    const std::string given = dir.path() + other;
    const std::string expected = dir.path() + other + kSep + kNameStem + "_test.log";
    TestLogger logger;
    logger.SetLogDirectory(given.c_str());
    // Whether the file opens is the file system's reading of the path.
    EXPECT_EQ(logger.OpenLogFile(), dvlogfile::kTakesTheOtherSeparator);
    EXPECT_EQ(LogPath(logger), expected);
}

TEST(LogFileName, EmptyDirectoryGivesANameStartingWithTheSeparator) {
    FixClockAndProcessId();
    // The suffix reaches into a directory named after the name stem, which
    // the root does not hold: the opening fails, whoever runs the test, and
    // creates nothing at the root.
    const std::string suffix = kSep + std::string("_test.log");
    const std::string stemAtRoot = kSep + kNameStem;
    ASSERT_FALSE(dvtest::IsDirectory(stemAtRoot));
    TestLogger logger(suffix.c_str());
    logger.SetLogDirectory("");
    EXPECT_FALSE(logger.OpenLogFile());
    EXPECT_EQ(LogPath(logger), stemAtRoot + suffix);
    EXPECT_FALSE(dvtest::FileExists(LogPath(logger)));
}

namespace {

// A directory of exactly dirLength characters under dir, created.
std::string LongDirectory(const dvtest::ScratchDir& dir, std::size_t dirLength) {
    // One more than the path, for the separator that join puts in between. With a path of 20
    // characters, a request for 240 gives a name of 219 letters.
    const std::size_t base = dir.path().size() + 1;
    // Keeps the unsigned subtraction below from wrapping and the new name from being empty.
    // Callers notice the empty result, here or after a failed creation, by checking the size.
    if (dirLength <= base) return std::string();
    const std::string path = dir.join(std::string(dirLength - base, 'L'));
    return MakeDirectory(path) ? path : std::string();
}

}  // namespace

TEST(LogFileName, WholeNameOf519CharactersIsOpenedAnd520Refused) {
    FixClockAndProcessId();
    dvtest::ScratchDir dir;
    // A directory of 240 characters; the suffix reaches into a directory named
    // after the name stem, so that no single name exceeds what file systems take.
    const std::string logDir = LongDirectory(dir, 240);
    ASSERT_EQ(logDir.size(), 240u) << "cannot create the long directory under " << dir.path();
    const std::string stemDir = logDir + kSep + kNameStem;
    if (dvlogfile::kOpensLongPaths) {
        ASSERT_TRUE(MakeDirectory(stemDir));
    }
    const std::size_t fixedPart = logDir.size() + 1 + kNameStem.size();  // 272
    const std::string suffix519 = kSep + std::string(519 - fixedPart - 1 - 4, 's') + ".log";
    const std::string suffix520 = kSep + std::string(520 - fixedPart - 1 - 4, 's') + ".log";
    ASSERT_LT(suffix520.size(), kSuffixSize);

    {
        TestLogger logger(suffix520.c_str());
        logger.SetLogDirectory(logDir.c_str());
        MarkLogPath(logger);
        EXPECT_FALSE(logger.OpenLogFile());
        EXPECT_STREQ(DvLoggerTestAccess::logPath(logger), kMarker);
        EXPECT_FALSE(DvLoggerTestAccess::file(logger).is_open());
        EXPECT_TRUE(DvLoggerTestAccess::file(logger).good());
        EXPECT_TRUE(dvtest::ListFiles(logDir).empty());
        EXPECT_TRUE(dvtest::ListFiles(stemDir).empty());
    }
    {
        TestLogger logger(suffix519.c_str());
        logger.SetLogDirectory(logDir.c_str());
        const bool opened = logger.OpenLogFile();
        const std::string path = LogPath(logger);
        EXPECT_EQ(path.size(), 519u);
        EXPECT_EQ(path, logDir + kSep + kNameStem + suffix519);
        // Where the platform refuses paths this long, the name is stored
        // before the open all the same.
        EXPECT_EQ(opened, dvlogfile::kOpensLongPaths);
        if (dvlogfile::kOpensLongPaths) {
            EXPECT_EQ(dvtest::ReadFileBytes(path), kBaseFirstLine);
        }
    }
}

TEST(LogFileName, DirectoryOf260CharactersFailsTheOpeningAndCreatesNothing) {
    FixClockAndProcessId();
    dvtest::ScratchDir dir;
    // The 259 characters that a cut copy would keep name an existing directory.
    const std::string existing = LongDirectory(dir, 259);
    ASSERT_EQ(existing.size(), 259u) << "cannot create the long directory under " << dir.path();
    for (const std::string& tooLong : {existing + "x", existing + kSep + "deeper"}) {
        SCOPED_TRACE(tooLong.size());
        TestLogger logger;
        logger.SetLogDirectory(tooLong.c_str());
        MarkLogPath(logger);
        EXPECT_FALSE(logger.OpenLogFile());
        EXPECT_FALSE(logger.IsOpen());
        EXPECT_STREQ(DvLoggerTestAccess::logPath(logger), kMarker);
        EXPECT_FALSE(DvLoggerTestAccess::file(logger).is_open());
        EXPECT_TRUE(dvtest::ListFiles(existing).empty());
        EXPECT_TRUE(dvtest::ListFiles(dir.path()).empty());

        // A directory given afterwards works as usual.
        dvtest::ScratchDir other;
        logger.SetLogDirectory(other.path().c_str());
        EXPECT_TRUE(logger.OpenLogFile());
        EXPECT_EQ(LogPath(logger), other.path() + kSep + kNameStem + "_test.log");
    }
}

TEST(LogFileOpening, SecondOpeningReadsNoClockAndWritesNoSecondHeader) {
    OpenLog<RuntimeLogger> log;
    ASSERT_TRUE(log.opened());

    const long readings = OTest::ClockReadings();
    OTest::SetFixedClock(2024, 3, 5, 14, 7, 10);
    log->SetLogDirectory(log.dir().join("elsewhere").c_str());
    EXPECT_TRUE(log->OpenLogFile());
    EXPECT_TRUE(log->OpenLogFile());

    EXPECT_EQ(OTest::ClockReadings(), readings);
    EXPECT_EQ(log.currentPath(), log.firstPath());
    EXPECT_EQ(dvtest::ListFiles(log.dir().path()).size(), 1u);
    EXPECT_EQ(log.bytes(), kRuntimeFirstLine);
}

TEST(LogFileOpening, FailedAttemptInAMissingDirectoryThenSuccessGivesOneFile) {
    FixClockAndProcessId();
    dvtest::ScratchDir dir;
    const std::string missing = dir.join("missing");
    RuntimeLogger logger;
    logger.SetLogDirectory(missing.c_str());
    EXPECT_FALSE(logger.OpenLogFile());
    EXPECT_FALSE(logger.IsOpen());
    // The name is stored before the open; the stream is marked failed.
    EXPECT_EQ(LogPath(logger), missing + kSep + kNameStem + "_runtime.log");
    EXPECT_TRUE(DvLoggerTestAccess::file(logger).fail());
    EXPECT_FALSE(dvtest::IsDirectory(missing));

    OTest::SetFixedClock(2024, 3, 5, 14, 8, 0);
    logger.SetLogDirectory(dir.path().c_str());
    ASSERT_TRUE(logger.OpenLogFile());
    EXPECT_TRUE(DvLoggerTestAccess::file(logger).good());
    const std::vector<std::string> files = dvtest::ListFiles(dir.path());
    ASSERT_EQ(files, std::vector<std::string>{"unit_tests_4711_2024-3-5-14-8-0_runtime.log"});
    EXPECT_EQ(LogPath(logger), dir.join(files[0]));
    EXPECT_EQ(dvtest::ReadFileBytes(dir.join(files[0])), kRuntimeFirstLine);
}

// A file of the same name that already exists (this process opened it a
// moment ago) is never emptied: a new or empty file gets the first line, one
// with bytes in it is continued after them, without a second header. When
// its last line was cut, that piece is ended as a line of its own.
struct ExistingFileCase {
    const char* name;
    bool exists;
    std::string before;   // the bytes the file holds at the opening
    bool headerExpected;  // the opening writes and forwards the first line
    std::string added;    // what the opening writes after the bytes that were there
};

class LogFileExisting : public ::testing::TestWithParam<ExistingFileCase> {};

TEST_P(LogFileExisting, KeepsEveryByteAndWritesTheHeaderOnlyIntoAnEmptyFile) {
    const ExistingFileCase& c = GetParam();
    FixClockAndProcessId();
    RegisterDevice();
    dvtest::ScratchDir dir;
    const std::string path = dir.join(kNameStem + "_assert.log");
    if (c.exists) {
        ASSERT_TRUE(dvtest::WriteFileBytes(path, c.before));
    }
    AssertLogger logger;
    logger.SetLogDirectory(dir.path().c_str());
    logger.EnableForwarding();
    NTest::ClearJournal();
    ASSERT_TRUE(logger.OpenLogFile());
    EXPECT_TRUE(logger.IsOpen());
    EXPECT_EQ(LogPath(logger), path);
    const std::string expected = c.before + c.added + (c.headerExpected ? kAssertFirstLine : std::string());
    EXPECT_EQ(dvtest::ReadFileBytes(path), expected) << dvtest::Printable(dvtest::ReadFileBytes(path));
    // The tracing library receives what the file receives.
    EXPECT_EQ(NTest::DeliveredLines().size(), c.headerExpected ? 1u : 0u);

    // Records go after the bytes that were there.
    logger.WriteRecord("e.cpp", 3, "next");
    const std::string bytes = dvtest::ReadFileBytes(path);
    ASSERT_GT(bytes.size(), expected.size());
    EXPECT_EQ(bytes.compare(0, expected.size(), expected), 0) << dvtest::Printable(bytes);
    EXPECT_EQ(bytes.substr(expected.size()), "2024-3-5-14-7-9\t4711\te.cpp\t3\tnext\r\r\n") << dvtest::Printable(bytes);
}

INSTANTIATE_TEST_SUITE_P(
    LogFileOpening, LogFileExisting,
    ::testing::Values(ExistingFileCase{"Missing", false, "", true, ""}, ExistingFileCase{"Empty", true, "", true, ""},
                      ExistingFileCase{"WithAnEarlierOpeningsRecords", true,
                                       kAssertFirstLine + "2024-3-5-14-7-9\t4711\ta.cpp\t1\told\r\r\n", false, ""},
                      ExistingFileCase{"WithForeignBytes", true, std::string(1000, 'o') + "\nold records\n", false, ""},
                      ExistingFileCase{"WithoutALastLineEnd", true, "partial", false, "\r\r\n"},
                      ExistingFileCase{"WithACutRecord", true, kAssertFirstLine + "2024-3-5-14-7-9\t4711\ta.c", false,
                                       "\r\r\n"},
                      ExistingFileCase{"WithACutLineEnd", true,
                                       kAssertFirstLine + "2024-3-5-14-7-9\t4711\ta.cpp\t1\told\r\r", false, "\r\r\n"},
                      ExistingFileCase{"WithOneLineFeed", true, "\n", false, ""}),
    [](const ::testing::TestParamInfo<ExistingFileCase>& info) { return info.param.name; });

TEST(LogFileOpening, EveryLineFeedWrittenLaterIsStoredAsCrLf) {
    OpenLog<TestLogger> log;
    ASSERT_TRUE(log.opened());
    std::fstream& file = DvLoggerTestAccess::file(log.logger());
    file << "a\nb\r\n\n";
    file.flush();
    EXPECT_EQ(log.bytes(), kBaseFirstLine + "a\r\nb\r\r\n\r\n");
}
