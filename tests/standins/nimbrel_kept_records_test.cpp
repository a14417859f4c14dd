// What the stand-in keeps of its records: the latest 1000 items of each
// until the test interface is first called, everything after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nimbrel/nimbrel.h"
#include "nimbrel/nimbrel_test.h"
#include "test_support.h"

namespace {

using namespace Nimbrel400;
namespace T = Nimbrel400::Test;

constexpr int kBound = 1000;
// Entries one forwarded line makes: logger, Logger copy, ~Logger twice, deliver.
constexpr int kEntriesPerLine = 5;

void DeliverLines(Admin::Device& device, int from, int to) {
    EventInfo event = M;
    event.device = &device;
    for (int i = from; i < to; ++i) {
        const std::string text = "line " + std::to_string(i);
        event << text.c_str();
    }
}

// Run only by the test below, in a process of its own: nothing in it may
// call the test interface before the lines are delivered.
TEST(NimbrelKeptRecords, DISABLED_ChildDeliversBeforeAsking) {
    Admin::Device device(Admin::main_device_admin().get_state());
    const std::string n = std::to_string(device.serial());
    const int unasked = 3 * kBound + 17;
    DeliverLines(device, 0, unasked);

    // Every line is counted; only the latest are kept, in order.
    EXPECT_EQ(T::DeliveredTotal(), static_cast<std::size_t>(unasked));
    const std::vector<T::Delivered> delivered = T::DeliveredLines();
    ASSERT_EQ(delivered.size(), static_cast<std::size_t>(kBound));
    for (int i = 0; i < kBound; ++i) {
        EXPECT_EQ(delivered[i].line, "line " + std::to_string(unasked - kBound + i));
        EXPECT_EQ(delivered[i].device, device.serial());
    }
    const std::vector<std::string> journal = T::Journal();
    ASSERT_EQ(journal.size(), static_cast<std::size_t>(kBound));
    EXPECT_EQ(journal.back(), "deliver " + n + " line " + std::to_string(unasked - 1));
    EXPECT_EQ(T::LoggerRequests().size(), static_cast<std::size_t>(kBound));

    // Asked once, the records keep everything that follows.
    const int asked = 2 * kBound;
    DeliverLines(device, unasked, unasked + asked);
    EXPECT_EQ(T::DeliveredTotal(), static_cast<std::size_t>(unasked + asked));
    EXPECT_EQ(T::DeliveredLines().size(), static_cast<std::size_t>(kBound + asked));
    EXPECT_EQ(T::DeliveredLines().back().line, "line " + std::to_string(unasked + asked - 1));
    EXPECT_EQ(T::Journal().size(), static_cast<std::size_t>(kBound + kEntriesPerLine * asked));
    EXPECT_EQ(T::LoggerRequests().size(), static_cast<std::size_t>(kBound + asked));

    // Clearing empties a record but leaves the count.
    T::ClearDelivered();
    EXPECT_TRUE(T::DeliveredLines().empty());
    EXPECT_EQ(T::DeliveredTotal(), static_cast<std::size_t>(unasked + asked));
}

TEST(NimbrelKeptRecords, UnaskedRecordsKeepTheLatestItemsAndCountEveryLine) {
    EXPECT_EQ(dvtest::RunOwnTest("NimbrelKeptRecords.DISABLED_ChildDeliversBeforeAsking"), 0);
}

}  // namespace
