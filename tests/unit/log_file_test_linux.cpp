// The Linux half of the log-file tests: the platform's facts, and the tests
// that need a limit on the size of files or a hard link to the executable.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "log_file_test.h"
#include "logger/host_executable.h"
#include "logger_test_access.h"
#include "nimbrel/nimbrel_test.h"
#include "ostrin/ostrin_test.h"
#include "record_fixture.h"
#include "runtime_log/runtime_logger.h"
#include "test_support.h"

namespace dvlogfile {

const char kExecutableFile[] = "unit_tests";
const bool kTakesTheOtherSeparator = false;
const bool kOpensLongPaths = true;

}  // namespace dvlogfile

namespace {

namespace OTest = OstrinA500::Test;
namespace NTest = Nimbrel400::Test;

const std::string kRuntimeFirstLine = dvtest::kRuntimeHeader;

using dvlogfile::kMarker;
using dvlogfile::kNameStem;
using dvlogfile::LogPath;
using dvlogfile::MarkLogPath;
using dvrecords::RegisterDevice;
using dvtest::FixClockAndProcessId;
using dvtest::MakeDirectory;

}  // namespace

TEST(LogFileOpening, FailedWriteOfTheFirstLineFailsEveryLaterOpeningLinux) {
    FixClockAndProcessId();
    RegisterDevice();
    dvtest::ScratchDir dir;
    RuntimeLogger logger;
    logger.SetLogDirectory(dir.path().c_str());
    logger.EnableForwarding();

    bool opened = false;
    {
        dvrecords::ScopedFileSizeLimit limit(10);
        ASSERT_TRUE(limit.ok());
        opened = logger.OpenLogFile();
    }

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

// The stream's positions are the file's bytes, each line feed counted as
// its CR LF: a position query or a seek first writes out what is pending,
// and only the current position and the two ends can be sought from.
TEST(LogFileOpening, PositionsAreTheStoredBytesAndWriteOutWhatIsPendingLinux) {
    dvrecords::OpenLog<TestLogger> log;
    ASSERT_TRUE(log.opened());
    std::fstream& file = DvLoggerTestAccess::file(log.logger());
    const std::string first = log.bytes();
    ASSERT_FALSE(first.empty());

    file << "a\nb";
    EXPECT_EQ(static_cast<std::streamoff>(file.tellg()), static_cast<std::streamoff>(first.size() + 4));
    EXPECT_EQ(log.bytes(), first + "a\r\nb");

    file << "\n\n";
    file.seekg(0, std::ios_base::end);
    const std::string stored = first + "a\r\nb\r\n\r\n";
    EXPECT_EQ(log.bytes(), stored);
    EXPECT_EQ(static_cast<std::streamoff>(file.tellg()), static_cast<std::streamoff>(stored.size()));

    file.seekg(0, std::ios_base::beg);
    EXPECT_EQ(static_cast<std::streamoff>(file.tellg()), 0);
    file.seekg(std::streampos(3));
    EXPECT_EQ(static_cast<std::streamoff>(file.tellg()), 3);
    ASSERT_TRUE(file.good());

    // Opened for appending: whatever the position, writes go to the end.
    file << "c\n";
    file.flush();
    EXPECT_EQ(log.bytes(), stored + "c\r\n");

    file.seekg(1, std::ios_base::cur);
    EXPECT_TRUE(file.fail());
}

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
        EXPECT_EQ(LogPath(logger),
                  std::string(logDir) + "/" + g_hostExeName + "_-214748364_" + kPieceTimestamp + "_test.log");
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
