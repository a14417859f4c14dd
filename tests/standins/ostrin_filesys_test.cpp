// File system of the Ostrin stand-in: making directories and the temporary
// directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ostrin/ostrin.h"
#include "ostrin/ostrin_test.h"
#include "test_support.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

using OstrinA500::SAnsiString;
using OstrinA500::SFileSys;
using OstrinA500::SFileSysError;
namespace ot = OstrinA500::Test;

namespace {

// A text that fromMBCS rejects is a non-fatal failure here, so the test goes on with whatever
// string the load left.
SAnsiString Path(const std::string& text) {
    SAnsiString s;
    EXPECT_TRUE(s.fromMBCS(text.c_str())) << dvtest::Printable(text);
    return s;
}

// Inverse of Path. toMBCS counts the terminator and returns 0 when the text does not fit, so names
// of up to 1023 bytes can be read back; an empty string still returns 1 and passes.
std::string Text(const SAnsiString& s) {
    char buffer[1024];
    EXPECT_NE(0u, s.toMBCS(buffer, sizeof buffer));
    return buffer;
}

const std::string kSep(1, dvtest::PathSeparator());

// The journal and the forced name outlive a single test. The journal is emptied first because
// tests compare it as a whole, and the forced name is dropped afterwards so that no later test
// sees it. Google Test builds a new fixture for each test, so each one gets its own m_dir.
class OstrinFileSys : public ::testing::Test {
protected:
    void SetUp() override { ot::ClearJournal(); }
    void TearDown() override { ot::ClearTempDirname(); }
    dvtest::ScratchDir m_dir;
};

}  // namespace

TEST_F(OstrinFileSys, MakesEveryMissingDirectory) {
    std::string path = m_dir.join("a") + kSep + "b" + kSep + "c";
    SFileSys::makeDirectories(Path(path), 0755);
    EXPECT_TRUE(dvtest::IsDirectory(m_dir.join("a")));
    EXPECT_TRUE(dvtest::IsDirectory(m_dir.join("a") + kSep + "b"));
    EXPECT_TRUE(dvtest::IsDirectory(path));
    // One call gives one entry, however many directories it had to make.
    EXPECT_EQ(std::vector<std::string>{"makeDirectories " + path + " 0755"}, ot::Journal());
}

TEST_F(OstrinFileSys, ExistingDirectoryIsSuccess) {
    std::string path = m_dir.join("x");
    SFileSys::makeDirectories(Path(path), 0755);
    ASSERT_TRUE(dvtest::IsDirectory(path));
    EXPECT_NO_THROW(SFileSys::makeDirectories(Path(path), 0755));
    EXPECT_NO_THROW(SFileSys::makeDirectories(Path(m_dir.path()), 0755));
    // The two calls that found their directory in place are journalled like the first.
    EXPECT_EQ(3u, ot::Journal().size());
}

TEST_F(OstrinFileSys, DoubledAndTrailingSeparators) {
    // With a slash as separator this is "p//q/": the empty parts between and after the separators
    // must not count as names.
    std::string path = m_dir.join("p") + kSep + kSep + "q" + kSep;
    SFileSys::makeDirectories(Path(path), 0755);
    EXPECT_TRUE(dvtest::IsDirectory(m_dir.join("p") + kSep + "q"));
}

TEST_F(OstrinFileSys, NonAsciiDirectoryName) {
#if defined(_WIN32)
    const std::string name = "caf\xE9";  // code page 1252
#else
    const std::string name = "caf\xC3\xA9";
#endif
    std::string path = m_dir.join(name) + kSep + "sub";
    SFileSys::makeDirectories(Path(path), 0755);
    EXPECT_TRUE(dvtest::IsDirectory(path));
    // The entry holds the path in the same multibyte bytes that went in.
    EXPECT_EQ(std::vector<std::string>{"makeDirectories " + path + " 0755"}, ot::Journal());
}

TEST_F(OstrinFileSys, FailuresThrowAndAreJournalled) {
    std::string file = m_dir.join("file");
    ASSERT_TRUE(dvtest::WriteFileBytes(file, "x"));
    const std::string paths[] = {
        file + kSep + "sub",  // under a regular file
        file + kSep + "sub" + kSep + "deeper",
        file,                               // the path is a regular file
        m_dir.join(std::string(300, 'n')),  // a name longer than any file system takes
        "",
    };
    std::vector<std::string> expected;
    for (const std::string& path : paths) {
        EXPECT_THROW(SFileSys::makeDirectories(Path(path), 0755), SFileSysError) << path;
        // The entry is expected although the call threw. For the empty path it has two spaces in a
        // row, "makeDirectories  0755".
        expected.push_back("makeDirectories " + path + " 0755");
    }
    EXPECT_EQ(expected, ot::Journal());
    EXPECT_EQ("x", dvtest::ReadFileBytes(file));
    EXPECT_FALSE(dvtest::IsDirectory(file + kSep + "sub"));
}

TEST_F(OstrinFileSys, ErrorIsAStdRuntimeErrorNamingThePath) {
    std::string file = m_dir.join("file");
    ASSERT_TRUE(dvtest::WriteFileBytes(file, "x"));
    try {
        SFileSys::makeDirectories(Path(file + kSep + "sub"), 0755);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The search is for the parent file, a prefix of the requested path, so a message naming
        // either of the two passes.
        EXPECT_NE(std::string::npos, std::string(e.what()).find(file)) << e.what();
    }
}

TEST_F(OstrinFileSys, ModeIsJournalledInOctal) {
    std::string path = m_dir.join("m");
    SFileSys::makeDirectories(Path(path), 0700);
    // The directory exists by now, so mode 0 creates nothing and shows just its journal form: a
    // plain "0", without the extra leading zero that 0700 gets.
    SFileSys::makeDirectories(Path(path), 0);
    EXPECT_EQ((std::vector<std::string>{"makeDirectories " + path + " 0700", "makeDirectories " + path + " 0"}),
              ot::Journal());
}

TEST_F(OstrinFileSys, ForcedTempDirname) {
    const char* names[] = {"/forced/tmp/", "C:\\forced\\", ""};
    for (const char* name : names) {
        ot::ForceTempDirname(name);
        SAnsiString dir = SFileSys::getTempDirname();
        // Just the last name is empty, so a forced empty name has to come back as an empty string
        // and not fall back to the system's directory.
        EXPECT_EQ(*name == '\0', dir.isEmpty()) << name;
        EXPECT_EQ(name, Text(dir));
    }
    // Null also forces an empty name; going back to the real directory takes ClearTempDirname.
    ot::ForceTempDirname(nullptr);
    EXPECT_TRUE(SFileSys::getTempDirname().isEmpty());
}

#if !defined(_WIN32)

TEST_F(OstrinFileSys, LinuxModeAppliesToEveryNewDirectory) {
    // A fixed mask makes the result independent of the caller's. 022 removes write for group and
    // others, which 0750 does not grant, so 0750 arrives whole. The old mask is put back before
    // the first ASSERT, which could leave the test early.
    mode_t old = umask(022);
    std::string parent = m_dir.join("r");
    std::string path = parent + "/s";
    SFileSys::makeDirectories(Path(path), 0750);
    umask(old);
    struct stat st;
    ASSERT_EQ(0, stat(parent.c_str(), &st));
    // The mask 0777 drops the file type bits. The parent must have the requested mode too, not
    // some default for directories made on the way.
    EXPECT_EQ(0750u, st.st_mode & 0777);
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0750u, st.st_mode & 0777);
}

TEST_F(OstrinFileSys, LinuxPermissionDeniedThrows) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write into any directory";
    std::string locked = m_dir.join("locked");
    // 0500 lets the owner list and enter the directory but not create anything in it.
    SFileSys::makeDirectories(Path(locked), 0500);
    EXPECT_THROW(SFileSys::makeDirectories(Path(locked + "/sub"), 0755), SFileSysError);
    EXPECT_FALSE(dvtest::IsDirectory(locked + "/sub"));
}

TEST_F(OstrinFileSys, LinuxRootIsADirectory) { EXPECT_NO_THROW(SFileSys::makeDirectories(Path("/"), 0755)); }

TEST_F(OstrinFileSys, LinuxTempDirnameFromTmpdir) {
    const struct {
        const char* tmpdir;  // null: unset
        const char* expected;
    } cases[] = {
        {"/var/scratch", "/var/scratch"},
        {"/var/scratch/", "/var/scratch/"},  // kept as given
        {"", "/tmp"},
        {nullptr, "/tmp"},
        {"/bad\xFF", "/tmp"},  // no UTF-8 text
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so each case's setting ends before the next one begins.
        dvtest::ScopedEnv env("TMPDIR", c.tmpdir);
        EXPECT_EQ(c.expected, Text(SFileSys::getTempDirname())) << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

TEST_F(OstrinFileSys, LinuxClearedTempDirnameIsTheRealOne) {
    dvtest::ScopedEnv env("TMPDIR", "/var/scratch");
    // An empty name is forced first so that the clear has something to undo; afterwards TMPDIR
    // must count again.
    ot::ForceTempDirname("");
    ot::ClearTempDirname();
    EXPECT_EQ("/var/scratch", Text(SFileSys::getTempDirname()));
}

#else

TEST_F(OstrinFileSys, WindowsBothSeparators) {
    // Slash and backslash both separate names, giving w, x and y, while the journal keeps the
    // mixture as it was passed.
    std::string path = m_dir.path() + "/w\\x/y";
    SFileSys::makeDirectories(Path(path), 0755);
    EXPECT_TRUE(dvtest::IsDirectory(m_dir.join("w")));
    EXPECT_TRUE(dvtest::IsDirectory(m_dir.join("w") + "\\x\\y"));
    EXPECT_EQ(std::vector<std::string>{"makeDirectories " + path + " 0755"}, ot::Journal());
}

TEST_F(OstrinFileSys, WindowsDriveRootIsADirectory) { EXPECT_NO_THROW(SFileSys::makeDirectories(Path("C:\\"), 0755)); }

TEST_F(OstrinFileSys, WindowsTempDirnameIsGetTempPath) {
    ot::ForceTempDirname("");
    ot::ClearTempDirname();
    // GetTempPath can return up to MAX_PATH + 1 characters, terminator not counted in its result,
    // and 0 on failure.
    char expected[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof expected, expected);
    ASSERT_GT(n, 0u);
    std::string dir = Text(SFileSys::getTempDirname());
    EXPECT_EQ(expected, dir);
    EXPECT_EQ('\\', dir.back());
}

#endif
