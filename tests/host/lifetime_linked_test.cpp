// The library's lifetime in a host linked with it at start-up: its objects
// are built before main and destroyed at the end of the process, in the
// same orders as when it is loaded at run time. Each scenario runs in a
// child process whose journal file tells the order.
#include <gtest/gtest.h>

#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "dvlogger.h"
#include "host_library.h"
#include "lifetime_journal.h"
#include "test_support.h"

namespace {

using dvhost::Lines;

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
    const std::string journal = dir.join("journal.txt");
    const std::string logs = dir.join("logs");
    ASSERT_EQ(dvhost::RunThisTestInChild({dvhost::Set(dvhost::kJournalVariable, journal),
                                          dvhost::Set("LOGGING_ENABLED_RUNTIME", "1"),
                                          dvhost::Set("LOGGING_ENABLED_ASSERT", "1"), dvhost::Set("LOGGING_DIR", logs),
                                          s.forward ? dvhost::Set("LOGGING_ENABLED_NIMBREL", "1")
                                                    : dvhost::Unset("LOGGING_ENABLED_NIMBREL")}),
              0);

    const std::vector<std::string> lines = dvhost::ReadJournal(journal);
    const dvhost::ImageRange image = dvhost::ImageFromJournal(lines);
    ASSERT_LT(image.begin, image.end) << Lines(lines);

    const std::vector<std::string> construction = dvhost::Between(lines, "", "main");
    dvhost::LifetimeReader reader(construction, image);
    EXPECT_GE(reader.units(), 4u);
    EXPECT_EQ(reader.Events(construction), dvhost::ExpectedLoad(reader.units())) << Lines(lines);
    EXPECT_EQ(reader.Events(dvhost::Between(lines, "main", "exit")),
              s.initialize && s.forward ? std::vector<std::string>{"+Device"} : std::vector<std::string>{})
        << Lines(lines);
    EXPECT_EQ(reader.Events(dvhost::Between(lines, "exit", "")),
              dvhost::ExpectedUnload(reader.units(), s.initialize, s.initialize && s.forward))
        << Lines(lines);

    const std::set<uintptr_t> statics(reader.staticLocks().begin(), reader.staticLocks().end());
    EXPECT_EQ(statics.size(), s.initialize ? 4u : 2u);
    const std::set<uintptr_t> heap(reader.heapLocks().begin(), reader.heapLocks().end());
    EXPECT_EQ(heap.size(), s.initialize ? 2u : 0u);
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
