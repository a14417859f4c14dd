// Naming and opening of a log file, and its first line, checked on the
// bytes of the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assert_log/assert_logger.h"
#include "logger/device_holder.h"
#include "logger/host_executable.h"
#include "logger_test_access.h"
#include "nimbrel/nimbrel_test.h"
#include "ostrin/ostrin_test.h"
#include "runtime_log/runtime_logger.h"
#include "test_support.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace OTest = OstrinA500::Test;
namespace NTest = Nimbrel400::Test;

const char kSep = dvtest::PathSeparator();
const char kBom[] = "\xEF\xBB\xBF";
const std::string kRuntimeFirstLine =
    std::string(kBom) + "TIMESTAMP\tTHREAD_ID\tFILENAME\tLINE_NUMBER\tLOGGED_DATA\tLEVEL\r\r\n";
const std::string kAssertFirstLine = std::string(kBom) + "TIMESTAMP\tTHREAD_ID\tFILENAME\tLINE_NUMBER\tEXPRESSION\r\r\n";
const std::string kBaseFirstLine = std::string(kBom) + "TIMESTAMP\tTHREAD_ID\tFILENAME\tLINE_NUMBER\r\r\n";
// Base name, process-id piece and timestamp of the fixed clock and process id.
const std::string kNameStem = "unit_tests_4711_2024-3-5-14-7-9";
const char kMarker[] = "untouched";

void FixClock() {
    OTest::SetFixedClock(2024, 3, 5, 14, 7, 9);
    OTest::ForceProcessId(4711);
}

void RegisterDevice() {
    Nimbrel400::Admin::State state;
    state.info.name("dvlogger");
    g_device.adopt(new Nimbrel400::Admin::Device(state));
}

using dvtest::MakeDirectory;

std::string LogPath(DvLogger& logger) { return DvLoggerTestAccess::logPath(logger); }

void MarkLogPath(DvLogger& logger) { std::strcpy(DvLoggerTestAccess::logPath(logger), kMarker); }

}  // namespace

TEST(LogFileFirstLine, RuntimeLogBeginsWithItsSixtyFourBytes) {
    FixClock();
    dvtest::ScratchDir dir;
    RuntimeLogger logger;
    logger.SetLogDirectory(dir.path().c_str());
    ASSERT_TRUE(logger.OpenLogFile());
    EXPECT_TRUE(logger.IsOpen());
    const std::string bytes = dvtest::ReadFileBytes(LogPath(logger));
    EXPECT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes, kRuntimeFirstLine) << dvtest::Printable(bytes);
    EXPECT_EQ(bytes.substr(61), "\x0D\x0D\x0A");
}

TEST(LogFileFirstLine, AssertLogBeginsWithItsFiftySevenBytes) {
    FixClock();
    dvtest::ScratchDir dir;
    AssertLogger logger;
    logger.SetLogDirectory(dir.path().c_str());
    ASSERT_TRUE(logger.OpenLogFile());
    const std::string bytes = dvtest::ReadFileBytes(LogPath(logger));
    EXPECT_EQ(bytes.size(), 57u);
    EXPECT_EQ(bytes, kAssertFirstLine) << dvtest::Printable(bytes);
    EXPECT_EQ(bytes.substr(54), "\x0D\x0D\x0A");
    EXPECT_EQ(LogPath(logger), dir.path() + kSep + kNameStem + "_assert.log");
}

TEST(LogFileFirstLine, IsForwardedWithItsByteOrderMarkWhenForwarding) {
    FixClock();
    RegisterDevice();
    dvtest::ScratchDir dir;
    RuntimeLogger logger;
    logger.SetLogDirectory(dir.path().c_str());
    logger.EnableForwarding();
    ASSERT_TRUE(logger.OpenLogFile());

    const std::vector<NTest::Delivered> delivered = NTest::DeliveredLines();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].device, g_device.get()->serial());
    // As built in memory: CR LF, the file's text mode adds the second CR.
    EXPECT_EQ(delivered[0].line,
              std::string(kBom) + "TIMESTAMP\tTHREAD_ID\tFILENAME\tLINE_NUMBER\tLOGGED_DATA\tLEVEL\r\n")
        << dvtest::Printable(delivered[0].line);
    EXPECT_EQ(dvtest::ReadFileBytes(LogPath(logger)), kRuntimeFirstLine);
}

TEST(LogFileFirstLine, IsNotForwardedWithForwardingOff) {
    FixClock();
    RegisterDevice();
    dvtest::ScratchDir dir;
    AssertLogger logger;
    logger.SetLogDirectory(dir.path().c_str());
    NTest::ClearJournal();
    ASSERT_TRUE(logger.OpenLogFile());
    EXPECT_TRUE(NTest::DeliveredLines().empty());
    EXPECT_TRUE(NTest::LoggerRequests().empty());
    EXPECT_TRUE(NTest::Journal().empty());
    EXPECT_EQ(dvtest::ReadFileBytes(LogPath(logger)), kAssertFirstLine);
}

TEST(LogFileName, IsBuiltFromDirectoryHostProcessTimeAndSuffix) {
    FixClock();
    dvtest::ScratchDir dir;
    RuntimeLogger logger;
    logger.SetLogDirectory(dir.path().c_str());
    ASSERT_TRUE(logger.OpenLogFile());
    const std::string expected = dir.path() + kSep + "unit_tests_4711_2024-3-5-14-7-9_runtime.log";
    EXPECT_EQ(LogPath(logger), expected);
    EXPECT_EQ(dvtest::ListFiles(dir.path()), std::vector<std::string>{"unit_tests_4711_2024-3-5-14-7-9_runtime.log"});
    EXPECT_STREQ(g_hostExeName, "unit_tests");
    const std::string exePath = g_hostExePath;
#if defined(_WIN32)
    const std::string exeFile = "unit_tests.exe";
#else
    const std::string exeFile = "unit_tests";
#endif
    ASSERT_GT(exePath.size(), exeFile.size());
    EXPECT_EQ(exePath.substr(exePath.size() - exeFile.size() - 1), kSep + exeFile);
}

TEST(LogFileName, DirectoryWithAndWithoutTrailingSeparatorGiveTheSameName) {
    FixClock();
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
    FixClock();
    dvtest::ScratchDir dir;
#if defined(_WIN32)
    const std::string given = dir.path() + "/";  // a forward slash does not count
    const std::string expected = dir.path() + "/\\" + kNameStem + "_test.log";
#else
    const std::string given = dir.path() + "\\";  // a backslash is part of the name
    const std::string expected = dir.path() + "\\/" + kNameStem + "_test.log";
#endif
    TestLogger logger;
    logger.SetLogDirectory(given.c_str());
    logger.OpenLogFile();  // whether it opens depends on the platform's reading of the path
    EXPECT_EQ(LogPath(logger), expected);
}

TEST(LogFileName, EmptyDirectoryGivesANameStartingWithTheSeparator) {
    FixClock();
    std::string path;
    {
        TestLogger logger;
        logger.SetLogDirectory("");
        // The root may not be writable; only the name matters here.
        logger.OpenLogFile();
        path = LogPath(logger);
    }
    std::remove(path.c_str());
    EXPECT_EQ(path, std::string(1, kSep) + kNameStem + "_test.log");
}

#if defined(_WIN32)

namespace {

// Opens a logger on dir joined with created plus given, where created is a
// directory made for it, and checks that the one file lands inside created
// with exactly one backslash before its name, and nothing beside created.
void ExpectOneFileInside(const std::string& created, const std::string& given) {
    SCOPED_TRACE(dvtest::Printable(created + given));
    dvtest::ScratchDir dir;
    const std::string inside = dir.join(created);
    ASSERT_TRUE(MakeDirectory(inside));
    const std::string name = kNameStem + "_test.log";
    {
        TestLogger logger;
        logger.SetLogDirectory((inside + given).c_str());
        ASSERT_TRUE(logger.OpenLogFile());
        EXPECT_EQ(LogPath(logger), inside + "\\" + name) << dvtest::Printable(LogPath(logger));
    }
    EXPECT_EQ(dvtest::ListFiles(inside), std::vector<std::string>{name});
    EXPECT_TRUE(dvtest::ListFiles(dir.path()).empty());
    EXPECT_EQ(dvtest::ReadFileBytes(inside + "\\" + name), kBaseFirstLine);
}

}  // namespace

// In Shift JIS the trail byte of a character may be 0x5C, and a byte that
// may lead one may as well be the trail of the character before it.
class LogFileNameCp932 : public dvtest::Cp932Test {};

TEST_F(LogFileNameCp932, SeparatorFollowsTheDirectorysLastCharacter) {
    FixClock();
    const struct {
        const char* created;
        const char* given;  // after created
    } cases[] = {
        {"\x95\x5C", ""},                // 表: its trail byte is not a backslash
        {"\x95\x5C", "\\"},              // 表 and a backslash
        {"\x83\x5C\x95\x5C", ""},        // ソ表
        {"\x95\x95", "\\"},              // 封 and a backslash: 95 5C there is no character
    };
    for (const auto& c : cases) ExpectOneFileInside(c.created, c.given);
}

TEST(LogFileNameWindows, SingleByteCodePageTakes5CAfter95AsABackslash) {
    if (GetACP() != 1252) GTEST_SKIP() << "written for code page 1252";
    FixClock();
    ExpectOneFileInside("\x95", "\\");  // the bullet, then a backslash
}

#endif

namespace {

// A directory of exactly dirLength characters under dir, created.
std::string LongDirectory(const dvtest::ScratchDir& dir, std::size_t dirLength) {
    const std::size_t base = dir.path().size() + 1;
    if (dirLength <= base) return std::string();
    const std::string path = dir.join(std::string(dirLength - base, 'L'));
    return MakeDirectory(path) ? path : std::string();
}

}  // namespace

TEST(LogFileName, WholeNameOf519CharactersIsOpenedAnd520Refused) {
    FixClock();
    dvtest::ScratchDir dir;
    // A directory of 240 characters; the suffix reaches into a directory named
    // after the name stem, so that no single name exceeds what file systems take.
    const std::string logDir = LongDirectory(dir, 240);
    ASSERT_EQ(logDir.size(), 240u) << "cannot create the long directory under " << dir.path();
    const std::string stemDir = logDir + kSep + kNameStem;
#if !defined(_WIN32)
    ASSERT_TRUE(MakeDirectory(stemDir));
#endif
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
#if defined(_WIN32)
        // Windows refuses paths this long (its own path limit); the name is
        // stored before the open either way.
        (void)opened;
#else
        EXPECT_TRUE(opened);
        EXPECT_EQ(dvtest::ReadFileBytes(path), kBaseFirstLine);
#endif
    }
}

TEST(LogFileName, DirectoryOf260CharactersFailsTheOpeningAndCreatesNothing) {
    FixClock();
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
    FixClock();
    dvtest::ScratchDir dir;
    RuntimeLogger logger;
    logger.SetLogDirectory(dir.path().c_str());
    ASSERT_TRUE(logger.OpenLogFile());
    const std::string path = LogPath(logger);

    const long readings = OTest::ClockReadings();
    OTest::SetFixedClock(2024, 3, 5, 14, 7, 10);
    logger.SetLogDirectory(dir.join("elsewhere").c_str());
    EXPECT_TRUE(logger.OpenLogFile());
    EXPECT_TRUE(logger.OpenLogFile());

    EXPECT_EQ(OTest::ClockReadings(), readings);
    EXPECT_EQ(LogPath(logger), path);
    EXPECT_EQ(dvtest::ListFiles(dir.path()).size(), 1u);
    EXPECT_EQ(dvtest::ReadFileBytes(path), kRuntimeFirstLine);
}

TEST(LogFileOpening, FailedAttemptInAMissingDirectoryThenSuccessGivesOneFile) {
    OTest::ForceProcessId(4711);
    OTest::SetFixedClock(2024, 3, 5, 14, 7, 9);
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
// with bytes in it is continued after them, without a second header.
struct ExistingFileCase {
    const char* name;
    bool exists;
    std::string before;    // the bytes the file holds at the opening
    bool headerExpected;   // the opening writes and forwards the first line
};

class LogFileExisting : public ::testing::TestWithParam<ExistingFileCase> {};

TEST_P(LogFileExisting, KeepsEveryByteAndWritesTheHeaderOnlyIntoAnEmptyFile) {
    const ExistingFileCase& c = GetParam();
    FixClock();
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
    const std::string expected = c.before + (c.headerExpected ? kAssertFirstLine : std::string());
    EXPECT_EQ(dvtest::ReadFileBytes(path), expected) << dvtest::Printable(dvtest::ReadFileBytes(path));
    // The tracing library receives what the file receives.
    EXPECT_EQ(NTest::DeliveredLines().size(), c.headerExpected ? 1u : 0u);

    // Records go after the bytes that were there.
    logger.WriteRecord("e.cpp", 3, "next");
    const std::string bytes = dvtest::ReadFileBytes(path);
    ASSERT_GT(bytes.size(), expected.size());
    EXPECT_EQ(bytes.compare(0, expected.size(), expected), 0) << dvtest::Printable(bytes);
    EXPECT_EQ(bytes.substr(expected.size()), "2024-3-5-14-7-9\t4711\te.cpp\t3\tnext\r\r\n")
        << dvtest::Printable(bytes);
}

INSTANTIATE_TEST_SUITE_P(
    LogFileOpening, LogFileExisting,
    ::testing::Values(ExistingFileCase{"Missing", false, "", true}, ExistingFileCase{"Empty", true, "", true},
                      ExistingFileCase{"WithAnEarlierOpeningsRecords", true,
                                       kAssertFirstLine + "2024-3-5-14-7-9\t4711\ta.cpp\t1\told\r\r\n", false},
                      ExistingFileCase{"WithForeignBytes", true, std::string(1000, 'o') + "\nold records\n", false},
                      ExistingFileCase{"WithoutALastLineEnd", true, "partial", false}),
    [](const ::testing::TestParamInfo<ExistingFileCase>& info) { return info.param.name; });

TEST(LogFileOpening, EveryLineFeedWrittenLaterIsStoredAsCrLf) {
    FixClock();
    dvtest::ScratchDir dir;
    TestLogger logger;
    logger.SetLogDirectory(dir.path().c_str());
    ASSERT_TRUE(logger.OpenLogFile());
    std::fstream& file = DvLoggerTestAccess::file(logger);
    file << "a\nb\r\n\n";
    file.flush();
    EXPECT_EQ(dvtest::ReadFileBytes(LogPath(logger)), kBaseFirstLine + "a\r\nb\r\r\n\r\n");
}

#if !defined(_WIN32)
TEST(LogFileOpening, FailedWriteOfTheFirstLineFailsEveryLaterOpeningLinux) {
    FixClock();
    RegisterDevice();
    dvtest::ScratchDir dir;
    RuntimeLogger logger;
    logger.SetLogDirectory(dir.path().c_str());
    logger.EnableForwarding();

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool opened = logger.OpenLogFile();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedHandler);

    EXPECT_FALSE(opened);
    EXPECT_FALSE(logger.IsOpen());
    const std::string path = LogPath(logger);
    EXPECT_EQ(dvtest::ReadFileBytes(path), kRuntimeFirstLine.substr(0, 10));
    // The tracing library got the line before the write.
    EXPECT_EQ(NTest::DeliveredLines().size(), 1u);

    // The stream still holds the file: no later opening gets anywhere.
    OTest::SetFixedClock(2024, 3, 5, 14, 7, 30);
    EXPECT_FALSE(logger.OpenLogFile());
    EXPECT_FALSE(logger.OpenLogFile());
    EXPECT_FALSE(logger.IsOpen());
    EXPECT_EQ(dvtest::ListFiles(dir.path()), std::vector<std::string>{kNameStem + "_runtime.log"});
    EXPECT_EQ(dvtest::ReadFileBytes(path), kRuntimeFirstLine.substr(0, 10));
    EXPECT_EQ(NTest::DeliveredLines().size(), 1u);
}

// The name test counts base name, process-id piece and timestamp. The base
// name is the executable's, so this runs the test executable under a long
// name (a hard link, or a copy); the child's part is the disabled test below.
namespace {

const char kPieceDirVariable[] = "DVLOGGER_PIECE_TEST_DIR";
const std::size_t kLongBaseLength = 228;
// 228 + "_-214748364_" (12) + "30000-12-31-23-59-59" (20) = 260.
const uint32_t kPidPiece12 = 4080218932u;  // -214748364 as a signed 32-bit number
const uint32_t kPidPiece13 = 2147483648u;  // -2147483648
const char kPieceTimestamp[] = "30000-12-31-23-59-59";

class ShortTempDir {
public:
    ShortTempDir() {
        char name[] = "/tmp/dvp_XXXXXX";
        if (mkdtemp(name) != nullptr) m_path = name;
    }
    ~ShortTempDir() {
        if (!m_path.empty()) std::system(("rm -rf '" + m_path + "'").c_str());
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace

TEST(LogFileName, DISABLED_PieceLimitChild) {
    const char* logDir = std::getenv(kPieceDirVariable);
    ASSERT_NE(logDir, nullptr);
    OTest::SetFixedClock(30000, 12, 31, 23, 59, 59);
    {
        // 260 passes the name test: the name is stored and opened. No file
        // system takes a single name of 269 bytes, so the open itself fails.
        OTest::ForceProcessId(kPidPiece12);
        TestLogger logger;
        logger.SetLogDirectory(logDir);
        EXPECT_FALSE(logger.OpenLogFile());
        EXPECT_EQ(std::strlen(g_hostExeName), kLongBaseLength);
        EXPECT_EQ(LogPath(logger), std::string(logDir) + "/" + g_hostExeName + "_-214748364_" + kPieceTimestamp +
                                       "_test.log");
        EXPECT_TRUE(DvLoggerTestAccess::file(logger).fail());
    }
    {
        // 261 fails before anything is stored or opened.
        OTest::ForceProcessId(kPidPiece13);
        TestLogger logger;
        logger.SetLogDirectory(logDir);
        MarkLogPath(logger);
        EXPECT_FALSE(logger.OpenLogFile());
        EXPECT_EQ(std::strlen(g_hostExeName), kLongBaseLength);
        EXPECT_STREQ(DvLoggerTestAccess::logPath(logger), kMarker);
        EXPECT_TRUE(DvLoggerTestAccess::file(logger).good());
        EXPECT_FALSE(DvLoggerTestAccess::file(logger).is_open());
    }
}

TEST(LogFileName, PiecesOf260PassAnd261FailLinux) {
    ShortTempDir temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string baseName(kLongBaseLength, 'b');
    const std::string exe = temp.path() + "/" + baseName;
    ASSERT_LT(exe.size(), 260u);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    if (link(self, exe.c_str()) != 0) {
        ASSERT_EQ(std::system(("cp '" + std::string(self) + "' '" + exe + "'").c_str()), 0);
    }
    const std::string logDir = temp.path() + "/logs";
    ASSERT_TRUE(MakeDirectory(logDir));

    dvtest::ScopedEnv env(kPieceDirVariable, logDir.c_str());
    const std::string command = "'" + exe +
                                "' --gtest_filter=LogFileName.DISABLED_PieceLimitChild"
                                " --gtest_also_run_disabled_tests > '" +
                                temp.path() + "/child.out' 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = dvtest::ReadFileBytes(temp.path() + "/child.out");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    EXPECT_TRUE(dvtest::ListFiles(logDir).empty());
}
#endif
