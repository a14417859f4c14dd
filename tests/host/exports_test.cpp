// The record and level exports as a host calls them: what reaches the
// files, byte for byte, for each export and each argument check, the size
// limit at the exports, and the level accessors.
#include <gtest/gtest.h>

#include <cstdarg>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host_library.h"
#include "host_logs.h"
#include "test_support.h"

namespace {

using dvhost::HostLibrary;
using dvtest::Leading;
using dvtest::Printable;
using Strings = std::vector<std::string>;

#if defined(_WIN32)
// Pastes the prefix that gives a literal 16-bit units: wchar_t has 16 bits on Windows but 32 on
// Linux, where char16_t is needed. The argument must be a string literal, because ## joins tokens
// and not values.
#define U16(text) L##text
#else
#define U16(text) u##text
#endif

const std::string kRuntimeFile = dvhost::LogName("exports_test", "_runtime.log");
const std::string kAssertFile = dvhost::LogName("exports_test", "_assert.log");

// The library loaded with both logs of a first call open in a scratch
// directory ("LOGGING_ENABLED_RUNTIME" is 3).
class Exports : public ::testing::Test {
protected:
    // The environment belongs to the whole process and outlasts a test, so every variable the
    // tests use is set or cleared here. This must come before InitializeLogger, which takes the
    // switches and the first level from it. With LOGGING_DIR cleared, the scratch directory
    // reaches the library only as the argument.
    void SetUp() override {
        for (const char* name : {"LOGGING_ENABLED_NIMBREL", "LOGGING_DIR"}) dvtest::SetEnv(name, nullptr);
        dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", "3");
        dvtest::SetEnv("LOGGING_ENABLED_ASSERT", "1");
        dvtest::FixClockAndProcessId();
        ASSERT_TRUE(lib.Load());
        // Starts as false, so that true afterwards proves that the call stored it.
        bool assertEnabled = false;
        ASSERT_TRUE(lib.InitializeLogger(&assertEnabled, 0, dir.path().c_str()));
        ASSERT_TRUE(assertEnabled);
        // The comparison covers order and count too: exactly these two files, the assert log
        // listed first.
        ASSERT_EQ(dvtest::ListFiles(dir.path()), (Strings{kAssertFile, kRuntimeFile}));
    }
    // Read while the library still has the file open, so a record must have reached the file by
    // the time its export returns.
    std::string RuntimeBytes() const { return dvtest::ReadFileBytes(dir.join(kRuntimeFile)); }
    std::string AssertBytes() const { return dvtest::ReadFileBytes(dir.join(kAssertFile)); }

    // The library goes before the directory, closing its files.
    dvtest::ScratchDir dir;
    // Must stay declared after dir: members are destroyed in reverse order.
    HostLibrary lib;
};

TEST_F(Exports, ARecordThroughEachExportOnTheBytesOfTheFiles) {
#if defined(_WIN32)
    // The multibyte form is the ANSI code page, 1252 under Wine.
    const char* multibyte = "caf\xE9";
    const char* wideInFile = "wide \xC3\xA9 ?";  // U+4E2D has no place in code page 1252
#else
    const char* multibyte = "caf\xC3\xA9";
    const char* wideInFile = "wide \xC3\xA9 \xE4\xB8\xAD";
#endif
    // Values that show the form of the dump: two upper-case digits for each byte, leading zeros
    // kept, no separators. 0x00 0x0F 0x10 gives 000F10.
    const unsigned char bytes[] = {0x00, 0x0F, 0x10, 0xAB, 0xFF};
    // Each call has its own line number and level, so a column taken from the wrong call would
    // show in the comparison.
    lib.RuntimeInfoToLogfileA("src/a.cpp", 12, multibyte, 3);
    lib.RuntimeInfoToLogfile("src/w.cpp", 13, U16("wide \u00E9 \u4E2D"), 4);
    lib.RuntimeInfoToLogfileBinary("src/b.cpp", 14, bytes, sizeof bytes, 5);
    lib.AssertToLogfile("src/t.cpp", 15, "p != nullptr");

    // The columns are time, process id, source, line, text and level, parted by tabs. The time has
    // no zero padding (2024-3-5-14-7-9), and a record ends with two carriage returns and a line
    // feed. Text is UTF-8 in the file whatever form it came in: the single byte E9 passed on
    // Windows is C3 A9 here.
    const std::string runtime = std::string(dvtest::kRuntimeHeader) +
                                "2024-3-5-14-7-9\t4711\tsrc/a.cpp\t12\tcaf\xC3\xA9\t3\r\r\n"
                                "2024-3-5-14-7-9\t4711\tsrc/w.cpp\t13\t" +
                                wideInFile +
                                "\t4\r\r\n"
                                "2024-3-5-14-7-9\t4711\tsrc/b.cpp\t14\t000F10ABFF\t5\r\r\n";
    EXPECT_EQ(RuntimeBytes(), runtime) << Printable(RuntimeBytes());
    // An assert record has no level, so its line ends right after the expression.
    const std::string assertion = std::string(dvtest::kAssertHeader) +
                                  "2024-3-5-14-7-9\t4711\tsrc/t.cpp\t15\tp != nullptr\r\r\n";
    EXPECT_EQ(AssertBytes(), assertion) << Printable(AssertBytes());
}

// One call and what it adds to each file.
struct ExportCase {
    std::string name;
    std::function<void(HostLibrary&)> call;
    // Exactly what the call appends to the file; empty means that the file must not grow.
    std::string runtimeAdded;
    std::string assertAdded;
};

// The record that stands in for a runtime text over the limit. Source, line and level are kept and
// only the text is replaced; it ends with one carriage return, where ordinary records have two.
// Failure("a.cpp", 12, 7) ends in "Log Message too Long", a tab, 7 and "\r\n".
std::string Failure(const std::string& source, int line, int level) {
    return Leading(source, line) + "Log Message too Long\t" + std::to_string(level) + "\r\n";
}

TEST_F(Exports, ArgumentChecksAndTheSizeLimit) {
    // The data is static because the lambdas below capture nothing and can still name static
    // locals.
    static const unsigned char five[] = {1, 2, 3, 4, 5};
    // Sizes on both sides of the limit of 3999 characters. A dump takes two digits a byte, so 1999
    // bytes give 3998 digits and fit, while 2000 bytes give 4000 and do not.
    static const std::vector<unsigned char> bytes1999(1999, 0xA5), bytes2000(2000, 0x5A);
    static const std::string text3999(3999, 'x'), text4000(4000, 'y'), expression5100(5100, 'e');
    static const std::u16string wide3999Text(3999, u'w'), wide4000Text(4000, u'v');
    static const std::vector<dvlogger_char16> wide3999(wide3999Text.begin(), wide3999Text.end() + 1);
    static const std::vector<dvlogger_char16> wide4000(wide4000Text.begin(), wide4000Text.end() + 1);
    // The exports differ in what they do with a null. A missing source name becomes "Null Pointer
    // Error" in the multibyte, binary and assert exports, but the wide one drops the record.
    // Missing text or data drops the record, while a missing expression leaves an empty column.
    // Null data with count 4000 adds nothing, not even the too-long record, so the null decides
    // before the size. Each case uses its place in the table as line number, which ties a record
    // to its case.
    const std::vector<ExportCase> cases = {
        {"A: missing source name", [](HostLibrary& l) { l.RuntimeInfoToLogfileA(nullptr, 1, "t", 1); },
         Leading("Null Pointer Error", 1) + "t\t1\r\r\n", ""},
        {"W: missing source name", [](HostLibrary& l) { l.RuntimeInfoToLogfile(nullptr, 2, U16("t"), 1); }, "", ""},
        {"Binary: missing source name", [](HostLibrary& l) { l.RuntimeInfoToLogfileBinary(nullptr, 3, five, 2, 1); },
         Leading("Null Pointer Error", 3) + "0102\t1\r\r\n", ""},
        {"Assert: missing source name", [](HostLibrary& l) { l.AssertToLogfile(nullptr, 4, "e"); }, "",
         Leading("Null Pointer Error", 4) + "e\r\r\n"},
        {"A: missing text", [](HostLibrary& l) { l.RuntimeInfoToLogfileA("a.cpp", 5, nullptr, 1); }, "", ""},
        {"W: missing text", [](HostLibrary& l) { l.RuntimeInfoToLogfile("a.cpp", 6, nullptr, 1); }, "", ""},
        {"Binary: missing data, count 0",
         [](HostLibrary& l) { l.RuntimeInfoToLogfileBinary("a.cpp", 7, nullptr, 0, 1); }, "", ""},
        {"Binary: missing data, count 5",
         [](HostLibrary& l) { l.RuntimeInfoToLogfileBinary("a.cpp", 8, nullptr, 5, 1); }, "", ""},
        {"Binary: missing data, count 4000",
         [](HostLibrary& l) { l.RuntimeInfoToLogfileBinary("a.cpp", 9, nullptr, 4000, 1); }, "", ""},
        {"Binary: count 0 gives the empty text",
         [](HostLibrary& l) { l.RuntimeInfoToLogfileBinary("a.cpp", 10, five, 0, 2); },
         Leading("a.cpp", 10) + "\t2\r\r\n", ""},
        {"Binary: 1999 bytes, 3998 digits",
         [](HostLibrary& l) { l.RuntimeInfoToLogfileBinary("a.cpp", 11, bytes1999.data(), bytes1999.size(), 6); },
         [] {
             // Built by a lambda called on the spot: 1999 times "A5" is 3998 digits, the longest
             // dump that still fits.
             std::string dump;
             for (int i = 0; i < 1999; ++i) dump += "A5";
             return Leading("a.cpp", 11) + dump + "\t6\r\r\n";
         }(),
         ""},
        {"Binary: 2000 bytes is too long",
         [](HostLibrary& l) { l.RuntimeInfoToLogfileBinary("a.cpp", 12, bytes2000.data(), bytes2000.size(), 7); },
         Failure("a.cpp", 12, 7), ""},
        {"A: 3999 characters", [](HostLibrary& l) { l.RuntimeInfoToLogfileA("a.cpp", 13, text3999.c_str(), 1); },
         Leading("a.cpp", 13) + text3999 + "\t1\r\r\n", ""},
        {"A: 4000 characters is too long",
         [](HostLibrary& l) { l.RuntimeInfoToLogfileA("a.cpp", 14, text4000.c_str(), -3); }, Failure("a.cpp", 14, -3),
         ""},
        {"W: 3999 UTF-16 characters", [](HostLibrary& l) { l.RuntimeInfoToLogfile("a.cpp", 15, wide3999.data(), 1); },
         Leading("a.cpp", 15) + std::string(3999, 'w') + "\t1\r\r\n", ""},
        {"W: 4000 UTF-16 characters is too long",
         [](HostLibrary& l) { l.RuntimeInfoToLogfile("a.cpp", 16, wide4000.data(), 9); }, Failure("a.cpp", 16, 9), ""},
        {"W: the empty text is a record", [](HostLibrary& l) { l.RuntimeInfoToLogfile("a.cpp", 17, U16(""), 1); },
         Leading("a.cpp", 17) + "\t1\r\r\n", ""},
        {"Assert: an expression too long for the line is dropped",
         [](HostLibrary& l) { l.AssertToLogfile("a.cpp", 18, expression5100.c_str()); }, "", ""},
        {"Assert: a missing expression gives an empty column",
         [](HostLibrary& l) { l.AssertToLogfile("a.cpp", 19, nullptr); }, "", Leading("a.cpp", 19) + "\r\r\n"},
    };
    // The first baseline is the header that set-up wrote, so the first case is not charged with
    // it.
    std::string runtime = RuntimeBytes();
    std::string assertion = AssertBytes();
    for (const ExportCase& c : cases) {
        c.call(lib);
        const std::string runtimeNow = RuntimeBytes();
        const std::string assertNow = AssertBytes();
        // Only the bytes past the previous size are compared. substr throws when its start lies
        // beyond the end, so the minimum keeps a file that became shorter from ending the test
        // with an exception.
        EXPECT_EQ(runtimeNow.substr(std::min(runtime.size(), runtimeNow.size())), c.runtimeAdded)
            << c.name << "\n got " << Printable(runtimeNow.substr(std::min(runtime.size(), runtimeNow.size())));
        EXPECT_EQ(assertNow.substr(std::min(assertion.size(), assertNow.size())), c.assertAdded) << c.name;
        // The new content becomes the baseline even after a mismatch, so one failing case does not
        // make the following ones fail.
        runtime = runtimeNow;
        assertion = assertNow;
    }
}

TEST_F(Exports, LevelsAreStoredAsGivenAndFilterNothing) {
    // From "LOGGING_ENABLED_RUNTIME" at the first call.
    EXPECT_EQ(lib.GetLoggingLevel(), 3);
    lib.SetLoggingLevel(7);
    EXPECT_EQ(lib.GetLoggingLevel(), 7);
    // Negative levels are stored too, without clamping.
    lib.SetLoggingLevel(-5);
    EXPECT_EQ(lib.GetLoggingLevel(), -5);
    // The record's level 3 is above the current level of -5, and it is written all the same, with
    // its own level in the last column.
    lib.RuntimeInfoToLogfileA("lvl.cpp", 1, "three", 3);
    EXPECT_EQ(RuntimeBytes(), std::string(dvtest::kRuntimeHeader) + Leading("lvl.cpp", 1) + "three\t3\r\r\n");
}

using dvhost::Formatted;

TEST_F(Exports, FormattedRecordSmoke) {
    // The 2 is the record's level; the format takes 42 and 255, and %x turns 255 into ff.
    Formatted(lib, "fmt.cpp", 21, U16("n=%d [%x]"), 2, 42, 255);
    EXPECT_EQ(RuntimeBytes(), std::string(dvtest::kRuntimeHeader) + Leading("fmt.cpp", 21) + "n=42 [ff]\t2\r\r\n");
}

// Without set-up, and with both logs off.
class ExportsWithoutLogs : public ::testing::Test {
protected:
    // Stops after loading: each test chooses its own environment and calls InitializeLogger
    // itself, or leaves it out.
    void SetUp() override {
        for (const char* name :
             {"LOGGING_ENABLED_NIMBREL", "LOGGING_ENABLED_RUNTIME", "LOGGING_ENABLED_ASSERT", "LOGGING_DIR"})
            dvtest::SetEnv(name, nullptr);
        dvtest::FixClockAndProcessId();
        ASSERT_TRUE(lib.Load());
    }
    // One call of each record export with valid arguments, so that silence comes from the state of
    // the logger and not from an argument check.
    void CallEveryRecordExport() {
        static const unsigned char data[] = {0xAB};
        lib.RuntimeInfoToLogfileA("n.cpp", 1, "a", 1);
        lib.RuntimeInfoToLogfile("n.cpp", 2, U16("w"), 1);
        lib.RuntimeInfoToLogfileBinary("n.cpp", 3, data, 1, 1);
        lib.AssertToLogfile("n.cpp", 4, "e");
        Formatted(lib, "n.cpp", 5, U16("f%d"), 1, 5);
    }
    dvtest::ScratchDir dir;
    HostLibrary lib;
};

TEST_F(ExportsWithoutLogs, BeforeAnySetUpNothingIsWrittenAndTheLevelIsZero) {
    CallEveryRecordExport();
    EXPECT_EQ(lib.GetLoggingLevel(), 0);
    lib.SetLoggingLevel(5);
    EXPECT_EQ(lib.GetLoggingLevel(), 0);

    // Switched on after the library was loaded, yet both logs open below: the switches are read at
    // set-up and not at loading.
    dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", "1");
    dvtest::SetEnv("LOGGING_ENABLED_ASSERT", "1");
    bool assertEnabled = false;
    ASSERT_TRUE(lib.InitializeLogger(&assertEnabled, 0, dir.path().c_str()));
    // Nothing of the earlier calls was kept for later, and the level set
    // without a logger went nowhere.
    EXPECT_EQ(dvtest::ReadFileBytes(dir.join(kRuntimeFile)), dvtest::kRuntimeHeader);
    EXPECT_EQ(dvtest::ReadFileBytes(dir.join(kAssertFile)), dvtest::kAssertHeader);
    // The 1 comes from LOGGING_ENABLED_RUNTIME, not from the 5 set earlier.
    EXPECT_EQ(lib.GetLoggingLevel(), 1);
}

TEST_F(ExportsWithoutLogs, LogsOffWriteAndForwardNothingButTheLevelWorks) {
    dvtest::SetEnv("LOGGING_ENABLED_NIMBREL", "1");
    // Starts as true, so that false afterwards proves that the call stored it.
    bool assertEnabled = true;
    ASSERT_TRUE(lib.InitializeLogger(&assertEnabled, 0, dir.path().c_str()));
    EXPECT_FALSE(assertEnabled);
    ASSERT_EQ(dvhost::Registrations().size(), 2u);  // get_state and the device
    // Forwarding is registered although both logs are off. Lines delivered during set-up are
    // cleared, so the check below sees only those of the record exports.
    Nimbrel400::Test::ClearDelivered();
    CallEveryRecordExport();
    // Not even a file with just a header is created for a log that is off.
    EXPECT_TRUE(dvtest::ListFiles(dir.path()).empty());
    EXPECT_TRUE(dvhost::DeliveredLines().empty());
    lib.SetLoggingLevel(7);
    EXPECT_EQ(lib.GetLoggingLevel(), 7);
}

TEST_F(ExportsWithoutLogs, AfterUnloadingAndLoadingAgainNothingIsWritten) {
    dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", "1");
    bool assertEnabled = true;
    ASSERT_TRUE(lib.InitializeLogger(&assertEnabled, 0, dir.path().c_str()));
    ASSERT_TRUE(lib.Unload());
    const std::string before = dvtest::ReadFileBytes(dir.join(kRuntimeFile));
    EXPECT_EQ(before, dvtest::kRuntimeHeader);
    // The runtime switch is still on in the environment, but loading alone opens no log: a newly
    // loaded library needs its own InitializeLogger call.
    ASSERT_TRUE(lib.Load());
    CallEveryRecordExport();
    // Only the runtime log was switched on, so a second name here would be a file opened after the
    // reload.
    EXPECT_EQ(dvtest::ListFiles(dir.path()), Strings{kRuntimeFile});
    EXPECT_EQ(dvtest::ReadFileBytes(dir.join(kRuntimeFile)), before);
}

}  // namespace
