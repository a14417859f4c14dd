// The library's lifetime in a host linked with it at start-up: its objects
// are built before main and destroyed at the end of the process, in the
// same orders as when it is loaded at run time. Each scenario runs in a
// child process whose journal file tells the order.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dvlogger.h"
#include "host_library.h"
#include "lifetime_journal.h"
#include "test_support.h"

namespace {

struct Scenario {
    const char* name;
    bool initialize;
    bool forward;
};

// Test names in the listing, instead of the bytes of the case.
void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

class LinkedLifetime : public ::testing::TestWithParam<Scenario> {};

TEST_P(LinkedLifetime, OrderOfConstructionAndDestruction) {
    const Scenario& s = GetParam();
    if (dvhost::InChild()) {
        // Everything before this mark was built at start-up.
        dvhost::Mark("main");
        dvhost::MarkImage(dvhost::RangeOfLibrary());
        if (s.initialize) {
            bool assertEnabled = false;
            ASSERT_TRUE(InitializeLogger(&assertEnabled, 0, nullptr));
            RuntimeInfoToLogfileA("linked.cpp", 1, "runtime record", 2);
            AssertToLogfile("linked.cpp", 2, "assert record");
        }
        dvhost::Mark("exit");
        return;
    }
    dvtest::ScratchDir dir;
    const std::string logs = dir.join("logs");
    ASSERT_NO_FATAL_FAILURE(
        dvhost::ExpectLifetimeInChild({s.initialize, s.forward, {"", "main"}, {"main", "exit"}, {"exit", ""}},
                                      dir.join("journal.txt"), logs));
    if (s.initialize) {
        EXPECT_EQ(dvtest::ListFiles(logs).size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Host, LinkedLifetime,
                         ::testing::Values(Scenario{"ProcessEndWithoutSetUp", false, false},
                                           Scenario{"ProcessEndAfterSetUp", true, false},
                                           Scenario{"ProcessEndAfterSetUpWithForwarding", true, true}),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
