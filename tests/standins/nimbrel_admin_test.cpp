// Device administration: the defaults of a fresh state, devices built from
// a state, and states applied through the administrations.
#include <gtest/gtest.h>

#include <memory>

#include "nimbrel/nimbrel.h"
#include "nimbrel/nimbrel_test.h"

namespace {

using namespace Nimbrel400::Admin;
namespace T = Nimbrel400::Test;
using Strings = std::vector<std::string>;

// The element count and the journal outlive a single test, so each case starts with one element
// per list and an empty journal, and TearDown puts the count back to one.
class NimbrelAdmin : public ::testing::Test {
protected:
    void SetUp() override {
        T::SetStateElements(1);
        T::ClearJournal();
    }
    void TearDown() override { T::SetStateElements(1); }
};

// What the logging library's registration puts into a fresh state.
State RegistrationState(const std::string& dir) {
    // This call leaves a "get_state" entry in the journal, so a test that compares the journal
    // clears it after building its state here.
    State state = main_device_admin().get_state();
    state.info.name("dvlogger");
    state.log_file.logdir(dir);
    state.log_file.limit = -1;
    // Both positions are raw pointers into this state's own elements and hold only while those
    // elements stay in place. An empty list gets null for both, since it has no element 0 to take
    // an address from.
    for (ElementList* list : {&state.filters, &state.sinks}) {
        list->start = 0;
        list->pos_element = list->elements.empty() ? nullptr : &list->elements[0];
        list->pos_data = list->elements.empty() ? nullptr : list->elements[0].data.c_str();
        list->depth = 3;
    }
    return state;
}

TEST_F(NimbrelAdmin, MainAdminIsOneObjectForTheProcess) {
    DeviceAdmin& admin = main_device_admin();
    EXPECT_EQ(&admin, &main_device_admin());
    EXPECT_STREQ(admin.kind(), "main");
}

TEST_F(NimbrelAdmin, GetStateGivesDefaultsThatARegistrationOverwrites) {
    const State state = main_device_admin().get_state();
    EXPECT_EQ(T::Journal(), Strings{"get_state"});
    EXPECT_EQ(state.info.name(), "");
    EXPECT_EQ(state.log_file.logdir(), "");
    EXPECT_EQ(state.log_file.mode, 0);
    EXPECT_EQ(state.log_file.limit, 0);
    for (const ElementList* list : {&state.filters, &state.sinks}) {
        // A registration writes 0 here, so a start left at its default shows up as 7 in the
        // journal text.
        EXPECT_EQ(list->start, 7);
        EXPECT_EQ(list->depth, 0);
        EXPECT_EQ(list->pos_element, nullptr);
        EXPECT_EQ(list->pos_data, nullptr);
        // A fatal check, because the next line indexes element 0 and must not run on an empty
        // list.
        ASSERT_EQ(list->elements.size(), 1u);
        EXPECT_EQ(list->elements[0].data, "element 1");
    }
}

TEST_F(NimbrelAdmin, SetStateElementsSetsTheLengthOfBothLists) {
    const struct {
        int count;
        size_t expected;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {-2, 0}};
    for (const auto& c : cases) {
        T::SetStateElements(c.count);
        // The count shapes states fetched after it is set, so this call has to follow
        // SetStateElements.
        const State state = main_device_admin().get_state();
        EXPECT_EQ(state.filters.elements.size(), c.expected) << c.count;
        EXPECT_EQ(state.sinks.elements.size(), c.expected) << c.count;
    }
}

TEST_F(NimbrelAdmin, DeviceCopiesTheStateAndJournalsItsText) {
    const State state = RegistrationState("/var/log/dv");
    T::ClearJournal();
    auto first = std::make_unique<Device>(state);
    auto second = std::make_unique<Device>(state);
    const std::string n1 = std::to_string(first->serial());
    const std::string n2 = std::to_string(second->serial());
    EXPECT_GE(first->serial(), 1);
    EXPECT_EQ(second->serial(), first->serial() + 1);
    second.reset();
    first.reset();
    const std::string text = "name=dvlogger logdir=/var/log/dv mode=0 limit=-1 filters=0,3,1 sinks=0,3,1";
    EXPECT_EQ(T::Journal(),
              (Strings{"Device " + n1 + " " + text, "Device " + n2 + " " + text, "~Device " + n2, "~Device " + n1}));
}

TEST_F(NimbrelAdmin, DevicePositionPointsIntoItsOwnCopy) {
    T::SetStateElements(2);
    std::unique_ptr<Device> device;
    {
        State state = RegistrationState("d");
        // Second element, two characters in: a copy that simply reset the position to the start of
        // the list would fail the checks on sinks below.
        state.sinks.pos_element = &state.sinks.elements[1];
        state.sinks.pos_data = state.sinks.elements[1].data.c_str() + 2;
        device = std::make_unique<Device>(state);
    }  // the caller's record is gone, as after a registration
    const State& kept = device->state();
    EXPECT_EQ(kept.info.name(), "dvlogger");
    EXPECT_EQ(kept.log_file.logdir(), "d");
    // Comparing with addresses inside kept shows that index and offset were carried over to the
    // device's own elements; the caller's pointers would dangle by now.
    EXPECT_EQ(kept.filters.pos_element, &kept.filters.elements[0]);
    EXPECT_EQ(kept.filters.pos_data, kept.filters.elements[0].data.c_str());
    EXPECT_EQ(kept.sinks.pos_element, &kept.sinks.elements[1]);
    EXPECT_EQ(kept.sinks.pos_data, kept.sinks.elements[1].data.c_str() + 2);
}

TEST_F(NimbrelAdmin, DeviceJudgesThePositionOnTheCallersRecord) {
    // With both lists empty, no pointer can lie inside them.
    T::SetStateElements(0);
    const Element elsewhere{"elsewhere"};
    State state = main_device_admin().get_state();
    state.filters.pos_element = &elsewhere;
    state.filters.pos_data = elsewhere.data.c_str();
    T::ClearJournal();
    // The filters flag is 0 because the position points elsewhere; the sinks flag is 1 because a
    // null position on an empty list counts as first.
    Device device(state);
    // Not inside the record: the copy gets no position, yet the journal tells what the caller gave.
    EXPECT_EQ(T::Journal(), Strings{"Device " + std::to_string(device.serial()) +
                                    " name= logdir= mode=0 limit=0 filters=7,0,0 sinks=7,0,1"});
    EXPECT_EQ(device.state().filters.pos_element, nullptr);
    EXPECT_EQ(device.state().filters.pos_data, nullptr);
}

TEST_F(NimbrelAdmin, PositionCountsAsFirstOnlyAtTheFirstElementAndItsData) {
    const Element elsewhere{"elsewhere"};
    enum Pos { First, Second, FirstNoData, DataOnly, Null, Outside };
    const struct {
        int elements;
        Pos pos;
        const char* expected;
    } cases[] = {
        {1, First, "1"},    {2, First, "1"}, {2, Second, "0"}, {1, FirstNoData, "0"},
        {1, DataOnly, "0"}, {1, Null, "0"},  {0, Null, "1"},   {0, Outside, "0"},
    };
    for (const auto& c : cases) {
        T::SetStateElements(c.elements);
        State state = main_device_admin().get_state();
        ElementList& list = state.filters;
        switch (c.pos) {
            case First:
                list.pos_element = &list.elements[0];
                list.pos_data = list.elements[0].data.c_str();
                break;
            case Second:
                list.pos_element = &list.elements[1];
                list.pos_data = list.elements[1].data.c_str();
                break;
            case FirstNoData:
                list.pos_element = &list.elements[0];
                break;
            case DataOnly:
                list.pos_data = list.elements[0].data.c_str();
                break;
            case Null:
                break;
            case Outside:
                list.pos_element = &elsewhere;
                list.pos_data = elsewhere.data.c_str();
                break;
        }
        T::ClearJournal();
        EXPECT_FALSE(main_device_admin().apply_state(state));
        EXPECT_EQ(T::Journal(), Strings{std::string("apply_state 0 name= logdir= mode=0 limit=0 filters=7,0,") +
                                        c.expected + " sinks=7,0," + (c.elements == 0 ? "1" : "0")})
            << "elements " << c.elements << " case " << c.pos;
    }
}

TEST_F(NimbrelAdmin, DeviceAdminAppliesTheStateToItsDevice) {
    // The state passed in is a temporary that ends with this statement, so the device has to live
    // on its own copy.
    Device device(RegistrationState("/first"));
    DeviceAdmin& own = device.device_admin();
    EXPECT_EQ(&own, &device.device_admin());
    EXPECT_NE(&own, &main_device_admin());
    EXPECT_STREQ(own.kind(), "device");

    // The blank in the directory appears in the journal as it is, without quotes or escapes.
    State update = RegistrationState("/second dir");
    update.log_file.mode = 5;
    // Drops the entries left by the device's construction and the two get_state calls, so that the
    // apply_state entry stands alone.
    T::ClearJournal();
    EXPECT_TRUE(own.apply_state(update));
    EXPECT_EQ(T::Journal(), Strings{"apply_state " + std::to_string(device.serial()) +
                                    " name=dvlogger logdir=/second dir mode=5 limit=-1 filters=0,3,1 sinks=0,3,1"});
    EXPECT_EQ(device.state().log_file.logdir(), "/second dir");
    EXPECT_EQ(device.state().log_file.mode, 5);
    // The update is still alive here, so only the address tells that the position was moved to the
    // device's own elements.
    EXPECT_EQ(device.state().sinks.pos_element, &device.state().sinks.elements[0]);
}

}  // namespace
