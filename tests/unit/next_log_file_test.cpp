// Follow-on files of the runtime-information log: the next name, and the
// switch from the current file to the next.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "log_lines.h"
#include "logger_test_access.h"
#include "runtime_log/next_log_file.h"
#include "runtime_log/runtime_logger.h"
#include "test_support.h"

namespace {

const char kSep = dvtest::PathSeparator();
const std::string kNameStem = dvtest::NameStem("unit_tests");
const std::string kRuntimeFirstLine = dvtest::kRuntimeHeader;

struct NameCase {
    const char* what;
    std::string current;
    NextNameResult result;
    std::string next;  // for kOk
};

// The filler is neither a digit nor a dot, so it adds length without changing which number is
// counted up.
std::string Repeat(std::size_t n) { return std::string(n, 'a'); }

}  // namespace

TEST(NextLogFileName, CountsUpTheNumberBeforeTheExtension) {
    const std::string dir = std::string("C:\\logs\\host_4711_2024-3-5-14-7-9");
    const NameCase cases[] = {
        {"first file", dir + "_runtime.log", NextNameResult::kOk, dir + "_runtime1.log"},
        {"second file", dir + "_runtime1.log", NextNameResult::kOk, dir + "_runtime2.log"},
        {"ninth to tenth", dir + "_runtime9.log", NextNameResult::kOk, dir + "_runtime10.log"},
        {"leading zeros are dropped", dir + "_runtime007.log", NextNameResult::kOk, dir + "_runtime8.log"},
        {"zero", dir + "_runtime0.log", NextNameResult::kOk, dir + "_runtime1.log"},
        {"many digits", "x_runtime99999.log", NextNameResult::kOk, "x_runtime100000.log"},
        {"zeros and nines", "x_runtime0099.log", NextNameResult::kOk, "x_runtime100.log"},
        // Beyond 32 bits the number still counts up, never repeating the current name.
        {"past INT_MAX", "x_runtime2147483647.log", NextNameResult::kOk, "x_runtime2147483648.log"},
        {"far past INT_MAX", "x_runtime99999999999999999999.log", NextNameResult::kOk,
         "x_runtime100000000000000000000.log"},
        // Only ASCII digits count: 0xB7 would be '7' with the top bit cleared.
        {"byte 0xB7 ends the run",
         "x\xB7"
         "5.log",
         NextNameResult::kOk,
         "x\xB7"
         "6.log"},
        {"byte 0xB9 before the dot", "x\xB9.log", NextNameResult::kOk,
         "x\xB9"
         "1.log"},
        {"byte 0xFF ends the run",
         "x\xFF"
         "12.log",
         NextNameResult::kOk,
         "x\xFF"
         "13.log"},
        {"two-byte character before digits",
         "caf\xC3\xA9"
         "3.log",
         NextNameResult::kOk,
         "caf\xC3\xA9"
         "4.log"},
        {"only digits before the dot", "41.log", NextNameResult::kOk, "42.log"},
        {"empty stem", ".log", NextNameResult::kOk, "1.log"},
        {"the last dot counts", "a.b2.c3.log", NextNameResult::kOk, "a.b2.c4.log"},
        {"empty extension", "name7.", NextNameResult::kOk, "name8."},
        {"the dot may be in the directory", "/var/log.d/host_runtime", NextNameResult::kOk, "/var/log1.d/host_runtime"},
        {"no dot", "C:\\logs\\host_runtime", NextNameResult::kNoDot, ""},
        {"empty name", "", NextNameResult::kNoDot, ""},
        // 519 characters at most, the terminator aside.
        {"518 giving 519", Repeat(513) + "9.log", NextNameResult::kOk, Repeat(513) + "10.log"},
        {"519 giving 519", Repeat(514) + "8.log", NextNameResult::kOk, Repeat(514) + "9.log"},
        {"519 giving 520", Repeat(514) + "9.log", NextNameResult::kTooLong, ""},
        {"519 without digits giving 520", Repeat(515) + ".log", NextNameResult::kTooLong, ""},
        {"518 without digits giving 519", Repeat(514) + ".log", NextNameResult::kOk, Repeat(514) + "1.log"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.current.size(), kMaxPathChars);
        char out[kPathSize];
        std::memset(out, 0x55, sizeof out);
        const NextNameResult result = NextLogFileName(c.current.c_str(), out);
        EXPECT_EQ(static_cast<int>(result), static_cast<int>(c.result));
        if (c.result == NextNameResult::kOk && result == NextNameResult::kOk) {
            EXPECT_EQ(std::string(out), c.next) << dvtest::Printable(out);
        }
    }
}

namespace {

using dvtest::MakeDirectory;

class FollowOn : public ::testing::Test {
protected:
    void SetUp() override {
        dvtest::FixClockAndProcessId();
        logger.SetLogDirectory(dir.path().c_str());
        ASSERT_TRUE(logger.OpenLogFile());
        first = DvLoggerTestAccess::logPath(logger);
        ASSERT_EQ(first, dir.join(kNameStem + "_runtime.log"));
    }

    // Members are destroyed in reverse order, so the logger closes its file before the directory
    // is removed. Declared the other way round, the directory would have to go while the file is
    // still open, which Windows normally refuses.
    dvtest::ScratchDir dir;
    RuntimeLogger logger;
    std::string first;
};

}  // namespace

TEST_F(FollowOn, SwitchOpensAnEmptyFileUnderTheNextName) {
    ASSERT_TRUE(logger.OpenNextLogFile());
    const std::string second = DvLoggerTestAccess::logPath(logger);
    EXPECT_EQ(second, dir.join(kNameStem + "_runtime1.log"));
    EXPECT_TRUE(dvtest::FileExists(second));
    EXPECT_EQ(dvtest::ReadFileBytes(second), "");
    // The first file is closed complete, and the logger stays open.
    EXPECT_EQ(dvtest::ReadFileBytes(first), kRuntimeFirstLine);
    EXPECT_TRUE(logger.IsOpen());

    // What is written now goes into the new file, line feeds as CR LF.
    std::fstream& file = DvLoggerTestAccess::file(logger);
    file << "record\n";
    // The flush is needed before the bytes are read back through another stream; until then they
    // may sit in this stream's buffer.
    file.flush();
    EXPECT_EQ(dvtest::ReadFileBytes(second), "record\r\n");

    ASSERT_TRUE(logger.OpenNextLogFile());
    EXPECT_EQ(DvLoggerTestAccess::logPath(logger), dir.join(kNameStem + "_runtime2.log"));
    EXPECT_EQ(dvtest::ReadFileBytes(second), "record\r\n");
    EXPECT_EQ(dvtest::ListFiles(dir.path()),
              (std::vector<std::string>{kNameStem + "_runtime.log", kNameStem + "_runtime1.log",
                                        kNameStem + "_runtime2.log"}));
}

TEST_F(FollowOn, ExistingFileUnderTheNextNameKeepsItsBytesAndIsContinued) {
    const std::string next = dir.join(kNameStem + "_runtime1.log");
    const std::string earlier = "2024-3-5-14-7-9\t4711\ta.cpp\t1\tearlier\t0\r\r\n";
    ASSERT_TRUE(dvtest::WriteFileBytes(next, earlier));
    ASSERT_TRUE(logger.OpenNextLogFile());
    EXPECT_EQ(DvLoggerTestAccess::logPath(logger), next);
    EXPECT_EQ(dvtest::ReadFileBytes(next), earlier);
    std::fstream& file = DvLoggerTestAccess::file(logger);
    file << "record\n";
    file.flush();
    EXPECT_EQ(dvtest::ReadFileBytes(next), earlier + "record\r\n");
}

TEST_F(FollowOn, NextFileThatCannotBeOpenedFailsWithTheNewNameStored) {
    const std::string next = dir.join(kNameStem + "_runtime1.log");
    ASSERT_TRUE(MakeDirectory(next));
    EXPECT_FALSE(logger.OpenNextLogFile());
    EXPECT_EQ(DvLoggerTestAccess::logPath(logger), next);
    std::fstream& file = DvLoggerTestAccess::file(logger);
    EXPECT_TRUE(file.fail());
    EXPECT_FALSE(file.is_open());
    // IsOpen stays true although the stream is closed and failed, so it cannot be used to tell
    // whether a record will reach a file.
    EXPECT_TRUE(logger.IsOpen());
    // The current file was closed whole before.
    EXPECT_EQ(dvtest::ReadFileBytes(first), kRuntimeFirstLine);
}

TEST_F(FollowOn, NextNameTooLongKeepsTheCurrentFile) {
    // A current name whose next one would have 520 characters.
    const std::string longName = Repeat(514) + "9.log";
    // Only the stored name changes; the stream is still on the first file, which is why the text
    // written below is looked for in first.
    std::strcpy(DvLoggerTestAccess::logPath(logger), longName.c_str());
    // A name that would grow too long counts as success: 514 + 5 characters give 519, and turning
    // 9 into 10 would give 520. Logging goes on in the current file, whereas a name without a dot
    // gives false.
    EXPECT_TRUE(logger.OpenNextLogFile());
    EXPECT_EQ(std::string(DvLoggerTestAccess::logPath(logger)), longName);
    std::fstream& file = DvLoggerTestAccess::file(logger);
    ASSERT_TRUE(file.good());
    ASSERT_TRUE(file.is_open());
    file << "still here\n";
    file.flush();
    EXPECT_EQ(dvtest::ReadFileBytes(first), kRuntimeFirstLine + "still here\r\n");
    EXPECT_EQ(dvtest::ListFiles(dir.path()).size(), 1u);
}

TEST_F(FollowOn, NameWithoutDotFailsAndKeepsTheCurrentFile) {
    // The scratch directory's path must hold no dot either, because the last dot is looked for in
    // the whole path and not just in the file name.
    const std::string noDot = dir.path() + kSep + "no_dot_here";
    std::strcpy(DvLoggerTestAccess::logPath(logger), noDot.c_str());
    EXPECT_FALSE(logger.OpenNextLogFile());
    EXPECT_EQ(std::string(DvLoggerTestAccess::logPath(logger)), noDot);
    std::fstream& file = DvLoggerTestAccess::file(logger);
    ASSERT_TRUE(file.good());
    file << "kept\n";
    file.flush();
    EXPECT_EQ(dvtest::ReadFileBytes(first), kRuntimeFirstLine + "kept\r\n");
    EXPECT_EQ(dvtest::ListFiles(dir.path()).size(), 1u);
}
