// InitializeLogger as a host meets it: the environment switches, the
// re-entry rules, the log directory with its temporary-directory fallback,
// the failures and the registration of the tracing device. Every test runs
// in a process of its own; cases that need an empty variable run in a child
// process that gets it through its environment.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host_library.h"
#include "host_logs.h"
#include "test_support.h"

#if defined(_WIN32)
#include <direct.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using dvhost::HostLibrary;
using Strings = std::vector<std::string>;

const std::string kRuntimeFile = dvhost::LogName("setup_test", "_runtime.log");
const std::string kAssertFile = dvhost::LogName("setup_test", "_assert.log");

const char* const kVariables[] = {"LOGGING_ENABLED_NIMBREL", "LOGGING_ENABLED_RUNTIME", "LOGGING_ENABLED_ASSERT",
                                  "LOGGING_DIR"};

using dvtest::MakeDirectory;

bool RemoveDirectory(const std::string& path) {
#if defined(_WIN32)
    return _rmdir(path.c_str()) == 0;
#else
    return rmdir(path.c_str()) == 0;
#endif
}

// The library loaded, the clock and process id fixed, the journals empty.
// With clean, the LOGGING_* variables are removed first.
class HostSetup {
public:
    explicit HostSetup(bool clean) {
        if (clean)
            for (const char* name : kVariables) dvtest::SetEnv(name, nullptr);
        dvtest::FixClockAndProcessId();
        ok = library.Load();
        Nimbrel400::Test::ClearJournal();
        Nimbrel400::Test::ClearDelivered();
        OstrinA500::Test::ClearJournal();
    }
    HostLibrary library;
    bool ok = false;
};

class Setup : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.ok); }
    bool Init(bool* assertEnabled, int level, const char* dir) {
        return host.library.InitializeLogger(assertEnabled, level, dir);
    }
    bool Init(bool* assertEnabled, int level, const std::string& dir) {
        return Init(assertEnabled, level, dir.c_str());
    }
    HostLibrary& lib() { return host.library; }

    // The library goes first, closing its files, then the directories.
    dvtest::ScratchDir dir;
    dvtest::ScratchDir temp;
    HostSetup host{true};
};

// --- The first call and the environment, each case in a child process ---

// A variable for the child: nullptr removes it.
struct FirstCallCase {
    const char* name;
    const char* runtime;  // LOGGING_ENABLED_RUNTIME
    const char* assert;   // LOGGING_ENABLED_ASSERT
    int level;
    int expectedLevel;
    bool runtimeLog;  // opened
    bool assertLog;
    bool decision;  // written through assertEnabled
};

// Test names in the listing, instead of the bytes of the case.
void PrintTo(const FirstCallCase& c, std::ostream* os) { *os << c.name; }

class FirstCall : public ::testing::TestWithParam<FirstCallCase> {};

dvhost::EnvSetting Variable(const char* name, const char* value) {
    return value != nullptr ? dvhost::Set(name, value) : dvhost::Unset(name);
}

TEST_P(FirstCall, EnvironmentDecides) {
    const FirstCallCase& c = GetParam();
    if (!dvhost::InChild()) {
        EXPECT_EQ(dvhost::RunThisTestInChild({Variable("LOGGING_ENABLED_RUNTIME", c.runtime),
                                              Variable("LOGGING_ENABLED_ASSERT", c.assert),
                                              dvhost::Unset("LOGGING_ENABLED_NIMBREL"), dvhost::Unset("LOGGING_DIR")}),
                  0);
        return;
    }
    // The child: the variables are as the parent set them.
    const char* runtime = std::getenv("LOGGING_ENABLED_RUNTIME");
    ASSERT_EQ(runtime != nullptr, c.runtime != nullptr);
    if (runtime != nullptr) {
        ASSERT_STREQ(runtime, c.runtime);
    }
    dvtest::ScratchDir dir;
    HostSetup host(false);
    ASSERT_TRUE(host.ok);
    bool assertEnabled = !c.decision;
    EXPECT_TRUE(host.library.InitializeLogger(&assertEnabled, c.level, dir.path().c_str()));
    EXPECT_EQ(assertEnabled, c.decision);
    EXPECT_EQ(host.library.GetLoggingLevel(), c.expectedLevel);
    Strings expected;
    if (c.assertLog) expected.push_back(kAssertFile);
    if (c.runtimeLog) expected.push_back(kRuntimeFile);
    EXPECT_EQ(dvtest::ListFiles(dir.path()), expected);
    if (c.runtimeLog) {
        EXPECT_EQ(dvtest::ReadFileBytes(dir.join(kRuntimeFile)), dvtest::kRuntimeHeader);
    }
    if (c.assertLog) {
        EXPECT_EQ(dvtest::ReadFileBytes(dir.join(kAssertFile)), dvtest::kAssertHeader);
    }
}

INSTANTIATE_TEST_SUITE_P(Host, FirstCall,
                         ::testing::Values(
                             // name, runtime, assert, level -> level, runtime log, assert log, decision
                             FirstCallCase{"NothingSet", nullptr, nullptr, 0, 0, false, false, false},
                             FirstCallCase{"RuntimeEmptyIsOnWithLevelZero", "", nullptr, 0, 0, true, false, false},
                             FirstCallCase{"RuntimeZeroIsOnWithLevelZero", "0", nullptr, 0, 0, true, false, false},
                             FirstCallCase{"RuntimeSevenOverLevelThree", "7", nullptr, 3, 7, true, true, true},
                             FirstCallCase{"RuntimeAbsentLevelThree", nullptr, nullptr, 3, 3, false, true, true},
                             FirstCallCase{"RuntimeNotANumberIsLevelZero", "abc", nullptr, 0, 0, true, false, false},
                             FirstCallCase{"RuntimeLeadingNumber", "12abc", nullptr, 0, 12, true, false, false},
                             FirstCallCase{"RuntimeNegative", "-4", nullptr, 0, -4, true, false, false},
                             FirstCallCase{"AssertZeroIsOn", nullptr, "0", 0, 0, false, true, true},
                             FirstCallCase{"AssertEmptyIsOff", nullptr, "", 0, 0, false, false, false},
                             FirstCallCase{"NegativeLevelRunsTheRuntimeStep", "5", "1", -1, 5, true, true, true},
                             FirstCallCase{"NegativeLevelLeavesTheDecisionToTheVariable", nullptr, nullptr, -1, 0,
                                           false, false, false},
                             FirstCallCase{"NegativeLevelWithEmptyAssert", nullptr, "", -2, 0, false, false, false}),
                         [](const ::testing::TestParamInfo<FirstCallCase>& info) { return info.param.name; });

// "LOGGING_DIR" set to the empty value: the empty text is the chosen
// directory, handed to the directory creation and to the device.
TEST(SetupChild, EmptyLoggingDirIsTheChosenDirectory) {
    if (!dvhost::InChild()) {
        EXPECT_EQ(dvhost::RunThisTestInChild(
                      {dvhost::Set("LOGGING_DIR", ""), dvhost::Set("LOGGING_ENABLED_NIMBREL", "1"),
                       dvhost::Unset("LOGGING_ENABLED_RUNTIME"), dvhost::Unset("LOGGING_ENABLED_ASSERT")}),
                  0);
        return;
    }
    ASSERT_NE(std::getenv("LOGGING_DIR"), nullptr);
    HostSetup host(false);
    ASSERT_TRUE(host.ok);
    dvtest::ScratchDir unused;
    bool assertEnabled = true;
    EXPECT_TRUE(host.library.InitializeLogger(&assertEnabled, 0, unused.path().c_str()));
    EXPECT_FALSE(assertEnabled);
    EXPECT_EQ(dvhost::DirectoriesMade(), Strings{"makeDirectories  0755"});
    EXPECT_EQ(dvhost::Registrations(), (Strings{"get_state", "Device 1 " + dvhost::RegisteredState("")}));
}

// --- The first call, in-process ---

TEST_F(Setup, NothingSetCreatesTheDirectoryAndOpensNothing) {
    const std::string logs = dir.join("a") + dvtest::PathSeparator() + "b";
    bool assertEnabled = true;
    EXPECT_TRUE(Init(&assertEnabled, 0, logs));
    EXPECT_FALSE(assertEnabled);
    EXPECT_TRUE(dvtest::IsDirectory(logs));
    EXPECT_EQ(dvhost::DirectoriesMade(), Strings{"makeDirectories " + logs + " 0755"});
    EXPECT_TRUE(dvtest::ListFiles(logs).empty());
    EXPECT_TRUE(dvhost::Registrations().empty());
    // The runtime logger exists, so the level accessors work.
    lib().SetLoggingLevel(6);
    EXPECT_EQ(lib().GetLoggingLevel(), 6);

    // Only the stored decision is reported: no directory work, no new decision.
    dvtest::SetEnv("LOGGING_ENABLED_ASSERT", "1");
    assertEnabled = true;
    EXPECT_TRUE(Init(&assertEnabled, -1, nullptr));
    EXPECT_FALSE(assertEnabled);
    EXPECT_EQ(dvhost::DirectoriesMade().size(), 1u);
    EXPECT_EQ(lib().GetLoggingLevel(), 6);
}

TEST_F(Setup, LoggingDirWinsOverTheDefaultDirectory) {
    dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", "1");
    const std::string chosen = dir.join("chosen");
    const std::string unused = dir.join("default");
    dvtest::SetEnv("LOGGING_DIR", chosen.c_str());
    bool assertEnabled = true;
    EXPECT_TRUE(Init(&assertEnabled, 0, unused));
    EXPECT_EQ(dvtest::ListFiles(chosen), Strings{kRuntimeFile});
    EXPECT_FALSE(dvtest::IsDirectory(unused));
    EXPECT_EQ(dvhost::DirectoriesMade(), Strings{"makeDirectories " + chosen + " 0755"});
}

TEST_F(Setup, NullAssertEnabledIsNotWrittenAndTheCallGoesOn) {
    dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", "1");
    dvtest::SetEnv("LOGGING_ENABLED_ASSERT", "1");
    EXPECT_TRUE(Init(nullptr, 0, dir.path()));
    EXPECT_EQ(dvtest::ListFiles(dir.path()), (Strings{kAssertFile, kRuntimeFile}));
    EXPECT_TRUE(Init(nullptr, -1, nullptr));
    bool assertEnabled = false;
    EXPECT_TRUE(Init(&assertEnabled, -1, nullptr));
    EXPECT_TRUE(assertEnabled);
}

// --- Calls after a completed one ---

struct ReEntryCase {
    const char* name;
    int level;
    bool directory;       // the second call passes directory B
    const char* runtime;  // LOGGING_ENABLED_RUNTIME for the second call
    bool decision;        // written through assertEnabled
    int expectedLevel;
    bool directoryMade;  // B was created
    bool runtimeLogInB;
};

// Test names in the listing, instead of the bytes of the case.
void PrintTo(const ReEntryCase& c, std::ostream* os) { *os << c.name; }

class ReEntry : public ::testing::TestWithParam<ReEntryCase> {
protected:
    dvtest::ScratchDir dir;
    HostSetup host{true};
};

// First call: only the assertion log, in A, level 0. Second call: the case's.
TEST_P(ReEntry, SecondCall) {
    const ReEntryCase& c = GetParam();
    ASSERT_TRUE(host.ok);
    const std::string a = dir.join("A");
    const std::string b = dir.join("B");
    dvtest::SetEnv("LOGGING_ENABLED_ASSERT", "1");
    bool assertEnabled = false;
    ASSERT_TRUE(host.library.InitializeLogger(&assertEnabled, 0, a.c_str()));
    ASSERT_TRUE(assertEnabled);
    ASSERT_EQ(dvtest::ListFiles(a), Strings{kAssertFile});

    dvtest::SetEnv("LOGGING_ENABLED_ASSERT", nullptr);
    dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", c.runtime);
    OstrinA500::Test::ClearJournal();
    assertEnabled = !c.decision;
    EXPECT_TRUE(host.library.InitializeLogger(&assertEnabled, c.level, c.directory ? b.c_str() : nullptr));
    EXPECT_EQ(assertEnabled, c.decision);
    EXPECT_EQ(host.library.GetLoggingLevel(), c.expectedLevel);
    EXPECT_EQ(dvhost::DirectoriesMade(), c.directoryMade ? Strings{"makeDirectories " + b + " 0755"} : Strings{});
    EXPECT_EQ(dvtest::ListFiles(b), c.runtimeLogInB ? Strings{kRuntimeFile} : Strings{});
    // The open assertion log stays where it is and goes on taking records.
    EXPECT_EQ(dvtest::ListFiles(a), Strings{kAssertFile});
    host.library.AssertToLogfile("re.cpp", 7, "x > 0");
    EXPECT_EQ(dvtest::ReadFileBytes(a + dvtest::PathSeparator() + kAssertFile),
              std::string(dvtest::kAssertHeader) + dvtest::Leading("re.cpp", 7) + "x > 0\r\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Host, ReEntry,
    ::testing::Values(
        // name, level, directory, runtime variable -> decision, level, B made, runtime log in B
        ReEntryCase{"NegativeWithoutDirectoryOnlyReports", -1, false, "9", true, 0, false, false},
        ReEntryCase{"NegativeWithDirectoryDoesTheDirectoryWorkOnly", -1, true, "9", true, 0, true, false},
        ReEntryCase{"ZeroWithoutDirectoryDecidesAnewOpensNothing", 0, false, "9", false, 9, false, false},
        ReEntryCase{"ZeroWithDirectoryOpensTheRuntimeLogThere", 0, true, "9", false, 9, true, true},
        ReEntryCase{"PositiveWithoutDirectory", 5, false, nullptr, true, 5, false, false},
        ReEntryCase{"PositiveWithDirectory", 5, true, nullptr, true, 5, true, false},
        ReEntryCase{"PositiveLosesToTheRuntimeVariable", 5, true, "9", true, 9, true, true}),
    [](const ::testing::TestParamInfo<ReEntryCase>& info) { return info.param.name; });

TEST_F(Setup, LogSwitchedOnWithoutDirectoryWorkOpensAtTheNextCallInItsDirectory) {
    const std::string a = dir.join("A");
    const std::string b = dir.join("B");
    const std::string c = dir.join("C");
    dvtest::SetEnv("LOGGING_ENABLED_ASSERT", "1");
    bool assertEnabled = false;
    ASSERT_TRUE(Init(&assertEnabled, 0, a));
    dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", "2");
    EXPECT_TRUE(Init(&assertEnabled, 0, nullptr));
    EXPECT_EQ(lib().GetLoggingLevel(), 2);
    EXPECT_EQ(dvtest::ListFiles(a), Strings{kAssertFile});
    // Switched on, not opened: no record is written.
    lib().RuntimeInfoToLogfileA("s.cpp", 1, "lost", 0);
    EXPECT_TRUE(Init(&assertEnabled, -1, b));
    EXPECT_EQ(dvtest::ListFiles(a), Strings{kAssertFile});
    EXPECT_EQ(dvtest::ListFiles(b), Strings{kRuntimeFile});
    // Once open, it stays in B.
    EXPECT_TRUE(Init(&assertEnabled, 0, c));
    EXPECT_TRUE(dvtest::ListFiles(c).empty());
    lib().RuntimeInfoToLogfileA("s.cpp", 2, "kept", 0);
    EXPECT_EQ(dvtest::ReadFileBytes(b + dvtest::PathSeparator() + kRuntimeFile),
              std::string(dvtest::kRuntimeHeader) + dvtest::Leading("s.cpp", 2) + "kept\t0\r\r\n");
}

// --- Directories that cannot be created, the fallback and the failures ---

// A regular file that stands where a directory would have to be made.
class Blocked : public Setup {
protected:
    void SetUp() override {
        Setup::SetUp();
        ASSERT_TRUE(dvtest::WriteFileBytes(dir.join("blocker"), "file"));
        blocked = dir.join("blocker") + dvtest::PathSeparator() + "logs";
        dvtest::SetEnv("LOGGING_DIR", blocked.c_str());
    }
    std::string blocked;
};

TEST_F(Blocked, OnlyTheRuntimeLogIsOpenedThereAndFails) {
    OstrinA500::Test::ForceTempDirname(temp.path().c_str());
    dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", "1");
    bool assertEnabled = true;
    EXPECT_FALSE(Init(&assertEnabled, 0, nullptr));
    EXPECT_FALSE(assertEnabled);
    EXPECT_EQ(dvhost::DirectoriesMade(), Strings{"makeDirectories " + blocked + " 0755"});
    EXPECT_TRUE(dvtest::ListFiles(temp.path()).empty());
    EXPECT_EQ(dvtest::ListFiles(dir.path()), Strings{"blocker"});

    // Not completed: a call with a negative level runs the runtime step again.
    const std::string good = dir.join("good");
    dvtest::SetEnv("LOGGING_DIR", nullptr);
    dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", "6");
    EXPECT_TRUE(Init(&assertEnabled, -1, good));
    EXPECT_EQ(lib().GetLoggingLevel(), 6);
    EXPECT_EQ(dvtest::ListFiles(good), Strings{kRuntimeFile});
}

TEST_F(Blocked, OnlyTheAssertionLogIsOpenedThereAndFails) {
    OstrinA500::Test::ForceTempDirname(temp.path().c_str());
    bool assertEnabled = false;
    EXPECT_FALSE(Init(&assertEnabled, 3, nullptr));
    // Written before the failure, and kept.
    EXPECT_TRUE(assertEnabled);
    EXPECT_EQ(lib().GetLoggingLevel(), 3);
    EXPECT_TRUE(dvtest::ListFiles(temp.path()).empty());
}

TEST_F(Blocked, BothLogsGoToTheTemporaryDirectoryAndTheDeviceGetsTheChosenOne) {
    OstrinA500::Test::ForceTempDirname(temp.path().c_str());
    dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", "1");
    dvtest::SetEnv("LOGGING_ENABLED_ASSERT", "1");
    dvtest::SetEnv("LOGGING_ENABLED_NIMBREL", "1");
    bool assertEnabled = false;
    EXPECT_TRUE(Init(&assertEnabled, 0, nullptr));
    EXPECT_EQ(dvtest::ListFiles(temp.path()), (Strings{kAssertFile, kRuntimeFile}));
    // The temporary directory is not made.
    EXPECT_EQ(dvhost::DirectoriesMade(), Strings{"makeDirectories " + blocked + " 0755"});
    EXPECT_EQ(dvhost::Registrations(), (Strings{"get_state", "Device 1 " + dvhost::RegisteredState(blocked)}));
}

TEST_F(Blocked, TheTemporaryDirectoryIsNotCreated) {
    const std::string missing = temp.join("missing");
    OstrinA500::Test::ForceTempDirname(missing.c_str());
    dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", "1");
    dvtest::SetEnv("LOGGING_ENABLED_ASSERT", "1");
    bool assertEnabled = false;
    EXPECT_FALSE(Init(&assertEnabled, 0, nullptr));
    EXPECT_FALSE(dvtest::IsDirectory(missing));
}

TEST_F(Blocked, EmptyTemporaryNameFailsAndTheNextCallRunsEveryStep) {
    OstrinA500::Test::ForceTempDirname("");
    dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", "1");
    dvtest::SetEnv("LOGGING_ENABLED_ASSERT", "1");
    dvtest::SetEnv("LOGGING_ENABLED_NIMBREL", "1");
    bool assertEnabled = false;
    EXPECT_FALSE(Init(&assertEnabled, 0, nullptr));
    EXPECT_TRUE(assertEnabled);
    EXPECT_TRUE(dvtest::ListFiles(temp.path()).empty());
    // The registration stays.
    EXPECT_EQ(dvhost::Registrations(), (Strings{"get_state", "Device 1 " + dvhost::RegisteredState(blocked)}));

    // A negative level and no directory: every step runs again all the same.
    OstrinA500::Test::ForceTempDirname(temp.path().c_str());
    dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", "4");
    assertEnabled = false;
    EXPECT_TRUE(Init(&assertEnabled, -1, nullptr));
    EXPECT_TRUE(assertEnabled);
    EXPECT_EQ(lib().GetLoggingLevel(), 4);
    EXPECT_EQ(dvhost::DirectoriesMade(),
              (Strings{"makeDirectories " + blocked + " 0755", "makeDirectories " + blocked + " 0755"}));
    EXPECT_EQ(dvhost::Registrations(), (Strings{"get_state", "Device 1 " + dvhost::RegisteredState(blocked),
                                                "get_state", "apply_state 1 " + dvhost::RegisteredState(blocked)}));
    EXPECT_EQ(dvtest::ListFiles(temp.path()), (Strings{kAssertFile, kRuntimeFile}));
    // Completed now: the same call only reports.
    EXPECT_TRUE(Init(&assertEnabled, -1, nullptr));
    EXPECT_EQ(dvhost::DirectoriesMade().size(), 2u);
}

// Where the files of a first call go, for each kind of chosen directory:
// a directory that cannot be created gives way to the temporary directory
// only when both logs are on; with one log on, that log is opened in the
// chosen directory all the same, and the call fails there.
enum class DirKind { Missing, Existing, RegularFile, UnderAFile, Empty };
enum class Place { Chosen, Temporary, Nowhere };

struct PlaceCase {
    const char* name;
    DirKind dir;
    bool runtime;  // LOGGING_ENABLED_RUNTIME set
    bool assert;   // LOGGING_ENABLED_ASSERT set
    bool result;
    Place place;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class WhereTheFilesGo : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(WhereTheFilesGo, FirstCall) {
    const PlaceCase& c = GetParam();
    if (!dvhost::InChild()) {
        // The empty LOGGING_DIR reaches the child through its environment.
        EXPECT_EQ(dvhost::RunThisTestInChild({Variable("LOGGING_ENABLED_RUNTIME", c.runtime ? "1" : nullptr),
                                              Variable("LOGGING_ENABLED_ASSERT", c.assert ? "1" : nullptr),
                                              dvhost::Unset("LOGGING_ENABLED_NIMBREL"),
                                              Variable("LOGGING_DIR", c.dir == DirKind::Empty ? "" : nullptr)}),
                  0);
        return;
    }
    dvtest::ScratchDir dir;
    dvtest::ScratchDir temp;
    ASSERT_TRUE(dvtest::WriteFileBytes(dir.join("file"), "file"));
    std::string chosen;
    switch (c.dir) {
        case DirKind::Missing:
            chosen = dir.join("a") + dvtest::PathSeparator() + "b";
            break;
        case DirKind::Existing:
            chosen = dir.join("logs");
            ASSERT_TRUE(MakeDirectory(chosen));
            break;
        case DirKind::RegularFile:
            chosen = dir.join("file");
            break;
        case DirKind::UnderAFile:
            chosen = dir.join("file") + dvtest::PathSeparator() + "logs";
            break;
        case DirKind::Empty:
            break;
    }
    HostSetup host(false);
    ASSERT_TRUE(host.ok);
    OstrinA500::Test::ForceTempDirname(temp.path().c_str());
    bool assertEnabled = !c.assert;
    // With LOGGING_DIR set (the empty case) the argument is not used.
    const std::string argument = c.dir == DirKind::Empty ? dir.path() : chosen;
    EXPECT_EQ(host.library.InitializeLogger(&assertEnabled, 0, argument.c_str()), c.result);
    EXPECT_EQ(assertEnabled, c.assert);
    Strings logs;
    if (c.assert) logs.push_back(kAssertFile);
    if (c.runtime) logs.push_back(kRuntimeFile);
    const Strings none;
    EXPECT_EQ(dvtest::ListFiles(temp.path()), c.place == Place::Temporary ? logs : none);
    if (c.dir == DirKind::Missing || c.dir == DirKind::Existing) {
        EXPECT_EQ(dvtest::ListFiles(chosen), c.place == Place::Chosen ? logs : none);
    }
    EXPECT_EQ(dvtest::ListFiles(dir.path()), Strings{"file"});  // no log beside the file
}

INSTANTIATE_TEST_SUITE_P(
    Host, WhereTheFilesGo,
    ::testing::Values(
        // name, directory, runtime, assert -> result, place
        PlaceCase{"MissingIsCreated", DirKind::Missing, true, true, true, Place::Chosen},
        PlaceCase{"ExistingIsUsed", DirKind::Existing, true, false, true, Place::Chosen},
        PlaceCase{"RegularFileGivesTheTemporaryDirectory", DirKind::RegularFile, true, true, true, Place::Temporary},
        PlaceCase{"UnderAFileGivesTheTemporaryDirectory", DirKind::UnderAFile, true, true, true, Place::Temporary},
        PlaceCase{"EmptyGivesTheTemporaryDirectory", DirKind::Empty, true, true, true, Place::Temporary},
        PlaceCase{"RegularFileWithOnlyTheRuntimeLogFails", DirKind::RegularFile, true, false, false, Place::Nowhere},
        PlaceCase{"UnderAFileWithOnlyTheAssertionLogFails", DirKind::UnderAFile, false, true, false, Place::Nowhere}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

TEST_F(Setup, AssertionLogFailingAfterTheRuntimeLogIsTriedAgainByTheNextCall) {
    // A directory where the assertion log's file would go.
    const std::string obstacle = dir.join(kAssertFile);
    ASSERT_TRUE(MakeDirectory(obstacle));
    dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", "1");
    dvtest::SetEnv("LOGGING_ENABLED_ASSERT", "1");
    bool assertEnabled = false;
    EXPECT_FALSE(Init(&assertEnabled, 0, dir.path()));
    EXPECT_TRUE(assertEnabled);
    EXPECT_EQ(dvtest::ListFiles(dir.path()), Strings{kRuntimeFile});
    lib().RuntimeInfoToLogfileA("r.cpp", 1, "between", 2);
    lib().AssertToLogfile("r.cpp", 2, "dropped");

    ASSERT_TRUE(RemoveDirectory(obstacle));
    EXPECT_TRUE(Init(&assertEnabled, -1, dir.path()));
    EXPECT_EQ(dvtest::ListFiles(dir.path()), (Strings{kAssertFile, kRuntimeFile}));
    // The runtime log was left as it was, open.
    lib().RuntimeInfoToLogfileA("r.cpp", 3, "after", 2);
    EXPECT_EQ(dvtest::ReadFileBytes(dir.join(kRuntimeFile)), std::string(dvtest::kRuntimeHeader) +
                                                                 dvtest::Leading("r.cpp", 1) + "between\t2\r\r\n" +
                                                                 dvtest::Leading("r.cpp", 3) + "after\t2\r\r\n");
    EXPECT_EQ(dvtest::ReadFileBytes(dir.join(kAssertFile)), dvtest::kAssertHeader);
}

// --- Forwarding and the device ---

TEST_F(Setup, ForwardingInTheFirstCallOneDeviceThenItsStateIsUpdated) {
    Nimbrel400::Test::SetStateElements(2);
    const std::string a = dir.join("A");
    const std::string b = dir.join("B");
    dvtest::SetEnv("LOGGING_ENABLED_NIMBREL", "1");
    dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", "1");
    dvtest::SetEnv("LOGGING_ENABLED_ASSERT", "1");
    bool assertEnabled = false;
    ASSERT_TRUE(Init(&assertEnabled, 0, a));
    EXPECT_EQ(dvhost::Registrations(), (Strings{"get_state", "Device 1 " + dvhost::RegisteredState(a)}));
    // Registered before the openings: both header lines reached the device.
    lib().RuntimeInfoToLogfileA("f.cpp", 1, "runtime", 3);
    lib().AssertToLogfile("f.cpp", 2, "assert");
    EXPECT_EQ(dvhost::DeliveredLines(), (Strings{"1 " + dvtest::Forwarded(dvtest::kRuntimeHeader),
                                                 "1 " + dvtest::Forwarded(dvtest::kAssertHeader),
                                                 "1 " + dvtest::Leading("f.cpp", 1) + "runtime\t3\r\n",
                                                 "1 " + dvtest::Leading("f.cpp", 2) + "assert\r\n"}));

    // A later call with a directory updates the one device.
    Nimbrel400::Test::ClearJournal();
    EXPECT_TRUE(Init(&assertEnabled, -1, b));
    EXPECT_EQ(dvhost::Registrations(), (Strings{"get_state", "apply_state 1 " + dvhost::RegisteredState(b)}));
    EXPECT_TRUE(dvtest::ListFiles(b).empty());
    // Without a directory there is no registration.
    Nimbrel400::Test::ClearJournal();
    EXPECT_TRUE(Init(&assertEnabled, 0, nullptr));
    EXPECT_TRUE(dvhost::Registrations().empty());
}

TEST_F(Setup, ForwardingOnlyInALaterNegativeCallRegistersButSwitchesNoLoggerOn) {
    const std::string a = dir.join("A");
    const std::string b = dir.join("B");
    dvtest::SetEnv("LOGGING_ENABLED_RUNTIME", "1");
    dvtest::SetEnv("LOGGING_ENABLED_ASSERT", "1");
    bool assertEnabled = false;
    ASSERT_TRUE(Init(&assertEnabled, 0, a));
    dvtest::SetEnv("LOGGING_ENABLED_NIMBREL", "1");
    EXPECT_TRUE(Init(&assertEnabled, -1, nullptr));
    EXPECT_TRUE(dvhost::Registrations().empty());
    EXPECT_TRUE(Init(&assertEnabled, -1, b));
    EXPECT_EQ(dvhost::Registrations(), (Strings{"get_state", "Device 1 " + dvhost::RegisteredState(b)}));
    lib().RuntimeInfoToLogfileA("f.cpp", 1, "runtime", 3);
    lib().AssertToLogfile("f.cpp", 2, "assert");
    EXPECT_TRUE(dvhost::DeliveredLines().empty());
    // The records went to the files all the same.
    EXPECT_EQ(dvtest::SplitRecords(dvtest::ReadFileBytes(a + dvtest::PathSeparator() + kRuntimeFile)).size(), 2u);
}

TEST_F(Setup, ForwardingWithoutAnyDirectoryGivesTheDeviceTheEmptyOne) {
    dvtest::SetEnv("LOGGING_ENABLED_NIMBREL", "1");
    bool assertEnabled = true;
    EXPECT_TRUE(Init(&assertEnabled, 0, nullptr));
    EXPECT_FALSE(assertEnabled);
    EXPECT_TRUE(dvhost::DirectoriesMade().empty());
    EXPECT_EQ(dvhost::Registrations(), (Strings{"get_state", "Device 1 " + dvhost::RegisteredState("")}));
}

}  // namespace
