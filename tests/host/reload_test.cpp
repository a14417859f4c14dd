// A host that loads, sets up and unloads the library again and again within
// one second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_library.h"
#include "host_logs.h"
#include "test_support.h"

namespace {

using dvhost::HostLibrary;

// Five rounds of load, set-up, one record each and unload in one second (the
// clock fixed to make sure): the names repeat, and every round's records stay
// in the one file of each log, under its one header.
TEST(Reload, RoundsWithinOneSecondKeepEveryRecord) {
    dvtest::ScratchDir dir;
    dvtest::ScopedEnv runtime("LOGGING_ENABLED_RUNTIME", "1");
    dvtest::ScopedEnv assertion("LOGGING_ENABLED_ASSERT", "1");
    dvtest::ScopedEnv noDir("LOGGING_DIR", nullptr);
    dvtest::ScopedEnv noForwarding("LOGGING_ENABLED_NIMBREL", nullptr);
    dvtest::FixClockAndProcessId();
    std::string runtimeExpected = dvtest::kRuntimeHeader;
    std::string assertExpected = dvtest::kAssertHeader;
    for (int round = 1; round <= 5; ++round) {
        HostLibrary library;
        ASSERT_TRUE(library.Load());
        bool assertEnabled = false;
        ASSERT_TRUE(library.InitializeLogger(&assertEnabled, 0, dir.path().c_str()));
        const std::string text = "round " + std::to_string(round);
        library.RuntimeInfoToLogfileA("reload.cpp", round, text.c_str(), 0);
        library.AssertToLogfile("reload.cpp", round, text.c_str());
        ASSERT_TRUE(library.Unload());
        runtimeExpected += dvtest::Leading("reload.cpp", round) + text + "\t0\r\r\n";
        assertExpected += dvtest::Leading("reload.cpp", round) + text + "\r\r\n";
    }
    const std::string runtimeName = dvhost::LogName("reload_test", "_runtime.log");
    const std::string assertName = dvhost::LogName("reload_test", "_assert.log");
    EXPECT_EQ(dvtest::ListFiles(dir.path()), (std::vector<std::string>{assertName, runtimeName}));
    EXPECT_EQ(dvtest::ReadFileBytes(dir.join(runtimeName)), runtimeExpected)
        << dvtest::Printable(dvtest::ReadFileBytes(dir.join(runtimeName)));
    EXPECT_EQ(dvtest::ReadFileBytes(dir.join(assertName)), assertExpected)
        << dvtest::Printable(dvtest::ReadFileBytes(dir.join(assertName)));
}

}  // namespace
