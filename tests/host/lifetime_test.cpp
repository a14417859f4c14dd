// The library's lifetime in a host that loads it at run time: what is
// built when it is loaded, what goes, and in which order, when it is
// unloaded or when the process ends with it loaded. Each scenario runs in a
// child process, and the stand-ins' journal file tells the order.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "host_library.h"
#include "lifetime_journal.h"
#include "test_support.h"

namespace {

using dvhost::HostLibrary;

struct Scenario {
    const char* name;
    bool initialize;  // InitializeLogger with both logs on
    bool forward;     // and with LOGGING_ENABLED_NIMBREL set
    bool unload;      // FreeLibrary/dlclose; else the process ends with the library loaded
};

// Test names in the listing, instead of the bytes of the case.
void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

class Lifetime : public ::testing::TestWithParam<Scenario> {};

}  // namespace
HostLibrary* g_keptLibrary = nullptr;
namespace {

// The child's part: load, maybe set up and write, then unload or leave.
void RunScenario(const Scenario& s) {
    dvhost::Mark("load");
    auto* library = new HostLibrary;
    ASSERT_TRUE(library->Load());
    dvhost::MarkImage(library->range());
    dvhost::Mark("loaded");
    if (s.initialize) {
        bool assertEnabled = false;
        ASSERT_TRUE(library->InitializeLogger(&assertEnabled, 0, nullptr));
        EXPECT_TRUE(assertEnabled);
        library->RuntimeInfoToLogfileA("life.cpp", 1, "runtime record", 2);
        library->AssertToLogfile("life.cpp", 2, "assert record");
    }
    dvhost::Mark("initialized");
    if (s.unload) {
        ASSERT_TRUE(library->Unload());
        dvhost::Mark("unloaded");
        EXPECT_FALSE(HostLibrary::InProcess());
        delete library;
    } else {
        // Kept loaded until the process ends, and reachable from a global,
        // so that no leak checker counts it.
        g_keptLibrary = library;
        g_keptLibrary->Keep();
        dvhost::Mark("exit");
    }
}

TEST_P(Lifetime, OrderOfConstructionAndDestruction) {
    const Scenario& s = GetParam();
    if (dvhost::InChild()) {
        RunScenario(s);
        return;
    }
    dvtest::ScratchDir dir;
    const std::string logs = dir.join("logs");
    const dvhost::Section ending = s.unload ? dvhost::Section{"initialized", "unloaded"} : dvhost::Section{"exit", ""};
    ASSERT_NO_FATAL_FAILURE(
        dvhost::ExpectLifetimeInChild({s.initialize, s.forward, {"load", "loaded"}, {"loaded", "initialized"}, ending},
                                      dir.join("journal.txt"), logs));

    if (s.initialize) {
        // The records reached the files (each was flushed before its call
        // returned), whether the loggers were deleted or left to the end.
        const std::vector<std::string> files = dvtest::ListFiles(logs);
        ASSERT_EQ(files.size(), 2u);
        for (const std::string& name : files) {
            const std::vector<std::string> records = dvtest::SplitRecords(
                dvtest::ReadFileBytes(logs + dvtest::PathSeparator() + name));
            ASSERT_EQ(records.size(), 2u) << name;
            const std::string last = records[1];
            EXPECT_NE(last.find(name.find("_assert") != std::string::npos ? "assert record" : "runtime record"),
                      std::string::npos)
                << name << ": " << dvtest::Printable(last);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Host, Lifetime,
                         ::testing::Values(Scenario{"UnloadWithoutSetUp", false, false, true},
                                           Scenario{"UnloadAfterSetUp", true, false, true},
                                           Scenario{"UnloadAfterSetUpWithForwarding", true, true, true},
                                           Scenario{"ProcessEndWithoutSetUp", false, false, false},
                                           Scenario{"ProcessEndAfterSetUp", true, false, false},
                                           Scenario{"ProcessEndAfterSetUpWithForwarding", true, true, false}),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

TEST(LibraryExports, TheEightByNameAndNothingInternal) {
    HostLibrary library;
    ASSERT_TRUE(library.Load());
    for (const char* name : {"DllMain", "g_initLock", "g_levelLock", "g_device", "g_runtimeLogger", "g_assertLogger",
                             "g_initialized", "g_assertEnabled", "_Z18CreateLogDirectoryPKc"})
        EXPECT_EQ(library.Symbol(name), nullptr) << name;
    // C linkage: the plain names, no decoration.
    for (const char* name :
         {"InitializeLogger", "RuntimeInfoToLogfileA", "RuntimeInfoToLogfile", "RuntimeInfoToLogfileArglist",
          "RuntimeInfoToLogfileBinary", "AssertToLogfile", "GetLoggingLevel", "SetLoggingLevel"})
        EXPECT_NE(library.Symbol(name), nullptr) << name;
}

TEST(LibraryExports, LoadedAgainAfterUnloadingStartsAfresh) {
    dvtest::ScratchDir dir;
    dvtest::ScopedEnv runtime("LOGGING_ENABLED_RUNTIME", "5");
    {
        HostLibrary library;
        ASSERT_TRUE(library.Load());
        bool assertEnabled = true;
        ASSERT_TRUE(library.InitializeLogger(&assertEnabled, 0, dir.path().c_str()));
        EXPECT_FALSE(assertEnabled);
        EXPECT_EQ(library.GetLoggingLevel(), 5);
        library.SetLoggingLevel(8);
        ASSERT_TRUE(library.Unload());
    }
    EXPECT_FALSE(HostLibrary::InProcess());
    HostLibrary library;
    ASSERT_TRUE(library.Load());
    // A fresh load has no runtime logger until set-up makes one again.
    EXPECT_EQ(library.GetLoggingLevel(), 0);
    bool assertEnabled = true;
    ASSERT_TRUE(library.InitializeLogger(&assertEnabled, 0, dir.path().c_str()));
    EXPECT_EQ(library.GetLoggingLevel(), 5);
}

TEST(LibraryThreads, ThreadsStartingAndEndingLeaveTheLoggersAlone) {
    dvtest::ScratchDir dir;
    dvtest::ScopedEnv runtime("LOGGING_ENABLED_RUNTIME", "1");
    HostLibrary library;
    ASSERT_TRUE(library.Load());
    bool assertEnabled = false;
    ASSERT_TRUE(library.InitializeLogger(&assertEnabled, 0, dir.path().c_str()));
    library.RuntimeInfoToLogfileA("t.cpp", 1, "before", 0);
    // Thread attach and detach notifications reach the library on Windows.
    std::thread([&] { library.RuntimeInfoToLogfileA("t.cpp", 2, "inside", 0); }).join();
    library.SetLoggingLevel(4);
    library.RuntimeInfoToLogfileA("t.cpp", 3, "after", 0);
    EXPECT_EQ(library.GetLoggingLevel(), 4);
    const std::vector<std::string> files = dvtest::ListFiles(dir.path());
    ASSERT_EQ(files.size(), 1u);
    const std::vector<std::string> records = dvtest::SplitRecords(dvtest::ReadFileBytes(dir.join(files[0])));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_NE(records[1].find("\tbefore\t"), std::string::npos);
    EXPECT_NE(records[2].find("\tinside\t"), std::string::npos);
    EXPECT_NE(records[3].find("\tafter\t"), std::string::npos);
}

}  // namespace
