// The Windows half of the log-file tests: the platform's facts, and the
// directory's last character in double-byte code pages.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "cp932_test.h"
#include "log_file_test.h"
#include "test_support.h"

namespace dvlogfile {

const char kExecutableFile[] = "unit_tests.exe";
const bool kTakesTheOtherSeparator = true;
// The ANSI file functions refuse longer paths (MAX_PATH).
const bool kOpensLongPaths = false;

}  // namespace dvlogfile

namespace {

using dvlogfile::kNameStem;
using dvlogfile::LogPath;
using dvtest::FixClockAndProcessId;
using dvtest::MakeDirectory;
const std::string kBaseFirstLine = dvtest::kBaseHeader;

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
    FixClockAndProcessId();
    const struct {
        const char* created;
        const char* given;  // after created
    } cases[] = {
        {"\x95\x5C", ""},          // 表: its trail byte is not a backslash
        {"\x95\x5C", "\\"},        // 表 and a backslash
        {"\x83\x5C\x95\x5C", ""},  // ソ表
        {"\x95\x95", "\\"},        // 封 and a backslash: 95 5C there is no character
    };
    for (const auto& c : cases) ExpectOneFileInside(c.created, c.given);
}

TEST(LogFileNameWindows, SingleByteCodePageTakes5CAfter95AsABackslash) {
    if (GetACP() != 1252) GTEST_SKIP() << "written for code page 1252";
    FixClockAndProcessId();
    ExpectOneFileInside("\x95", "\\");  // the bullet, then a backslash
}
