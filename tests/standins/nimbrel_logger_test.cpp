// Event logging: the module default, Loggers and their copies, and the
// lines delivered to devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include "nimbrel/nimbrel.h"
#include "nimbrel/nimbrel_test.h"

namespace {

using namespace Nimbrel400;
namespace T = Nimbrel400::Test;
using Strings = std::vector<std::string>;

// Each test gets a device of its own and starts with an empty journal and no delivered lines.
// googletest runs the constructor before SetUp, so whatever building the device put in the journal
// is cleared before the test body runs. The tests then send events to the device and compare the
// entries and lines left behind as the Loggers are destroyed.
class NimbrelLogger : public ::testing::Test {
protected:
    NimbrelLogger() : device(Admin::main_device_admin().get_state()), serial(std::to_string(device.serial())) {}
    void SetUp() override {
        // The switch is not part of the fixture object, so it is reset here and again in TearDown;
        // left on, it would take the stream from the Loggers of later tests.
        T::SetLoggersWithoutStream(false);
        T::ClearJournal();
        T::ClearDelivered();
    }
    void TearDown() override { T::SetLoggersWithoutStream(false); }

    EventInfo Event() const {
        EventInfo event = M;
        // The event is a copy of M, so the module default stays unchanged. The cast is needed
        // because device is const inside a const method, while the event holds a pointer to a
        // non-const device.
        event.device = const_cast<Admin::Device*>(&device);
        return event;
    }

    // Must stay declared before serial, which is initialised from it; members are initialised in
    // order of declaration.
    Admin::Device device;
    const std::string serial;
};

TEST(NimbrelModuleDefault, HasSensibleDefaultsAndIsWritableForTests) {
    EXPECT_EQ(M.severity, 2);
    EXPECT_EQ(M.category, -1);
    EXPECT_EQ(M.verbosity, 3);
    EXPECT_EQ(M.format, 0);
    EXPECT_EQ(M.encoding, 0);
    EXPECT_EQ(M.device, nullptr);
    EXPECT_EQ(M.file, nullptr);

    EventInfo& writable = T::ModuleDefault();
    EXPECT_EQ(&writable, &M);
    const EventInfo saved = writable;
    writable.severity = 9;
    EXPECT_EQ(M.severity, 9);  // read anew through the reference
    // M is shared by the whole test program, so the change has to be undone. The check above is an
    // EXPECT, which carries on after a failure, so this line is still reached.
    writable = saved;
}

TEST_F(NimbrelLogger, LineIsDeliveredOnceWhenTheLastCopyGoes) {
    const char* line =
        "\xEF\xBB\xBF"
        "TIMESTAMP\tTEXT\r\n";
    {
        Logger result = Event() << line;
        EXPECT_EQ(T::Journal(), (Strings{"logger 0 device=" + serial, "Logger copy", "~Logger"}));
        EXPECT_TRUE(T::DeliveredLines().empty());
    }
    EXPECT_EQ(T::Journal(), (Strings{"logger 0 device=" + serial, "Logger copy", "~Logger", "~Logger",
                                     "deliver " + serial + " " + line}));
    const std::vector<T::Delivered> delivered = T::DeliveredLines();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].device, device.serial());
    EXPECT_EQ(delivered[0].line, line);
}

TEST_F(NimbrelLogger, WithoutStreamNothingIsWrittenButTheLoggerIsStillCopied) {
    T::SetLoggersWithoutStream(true);
    {
        Logger direct = Event().logger(0);
        EXPECT_EQ(direct.stream(), nullptr);
    }
    // Drops the entries of direct, so that the list below holds just those of the streamed event.
    T::ClearJournal();
    { Logger result = Event() << "line\r\n"; }
    // Copying and destruction are the same as with a stream; of the usual five entries just the
    // final deliver is missing.
    EXPECT_EQ(T::Journal(), (Strings{"logger 0 device=" + serial, "Logger copy", "~Logger", "~Logger"}));
    EXPECT_TRUE(T::DeliveredLines().empty());
}

TEST_F(NimbrelLogger, TextDecidesWhatIsDelivered) {
    const struct {
        const char* text;
        bool delivered;
        std::string line;
    } cases[] = {
        {nullptr, true, "[NULL]"},
        {"", false, ""},
        {"caf\xC3\xA9 \x01\x7F\r\n", true, "caf\xC3\xA9 \x01\x7F\r\n"},
    };
    for (const auto& c : cases) {
        // Delivered lines pile up from round to round; without this the second round would still
        // find the line of the first.
        T::ClearDelivered();
        { Logger result = Event() << c.text; }
        const std::vector<T::Delivered> delivered = T::DeliveredLines();
        ASSERT_EQ(delivered.size(), c.delivered ? 1u : 0u) << c.line;
        if (c.delivered) {
            EXPECT_EQ(delivered[0].line, c.line);
        }
    }
}

TEST_F(NimbrelLogger, CopiesShareOneStream) {
    // Heap objects let the test choose the moment at which each copy goes.
    std::unique_ptr<Logger> first(new Logger(Event().logger(0)));
    ASSERT_NE(first->stream(), nullptr);
    *first->stream() << "part one, ";
    std::unique_ptr<Logger> second(new Logger(*first));
    EXPECT_EQ(second->stream(), first->stream());
    first.reset();
    *second->stream() << "part two\r\n";
    {
        Logger third(*second);
        EXPECT_EQ(third.stream(), second->stream());
    }
    // Two of the three Loggers, first and third, are gone by now, but second still holds the
    // stream, so nothing may have been delivered.
    EXPECT_TRUE(T::DeliveredLines().empty());
    second.reset();
    const std::vector<T::Delivered> delivered = T::DeliveredLines();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].line, "part one, part two\r\n");
}

TEST_F(NimbrelLogger, LoggerWithoutSinkHasNoStream) {
    {
        Logger empty(nullptr);
        EXPECT_EQ(empty.stream(), nullptr);
    }
    EXPECT_EQ(T::Journal(), Strings{"~Logger"});
    EXPECT_TRUE(T::DeliveredLines().empty());
}

TEST_F(NimbrelLogger, LoggerRecordsTheEventAndItsFeature) {
    EventInfo event = Event();
    event.severity = 4;
    event.category = 1;
    event.verbosity = -1;
    event.file = "f.cpp";
    event.function = "fn";
    event.line = 12;
    event.column = 3;
    event.sequence = 1234567890123LL;
    event.timestamp = -5;
    event.channel = 7;
    event.format = 3;
    event.encoding = 2;
    // SetUp does not clear the recorded requests, so the test counts from what is already there.
    const size_t before = T::LoggerRequests().size();
    { Logger logger = event.logger(5); }
    // The feature number 5 is an argument and no field of the event, so it is checked here. There
    // is no copy, and no deliver entry because nothing was written.
    EXPECT_EQ(T::Journal(), (Strings{"logger 5 device=" + serial, "~Logger"}));
    const std::vector<EventInfo> requests = T::LoggerRequests();
    ASSERT_EQ(requests.size(), before + 1);
    const EventInfo& r = requests.back();
    EXPECT_EQ(r.severity, 4);
    EXPECT_EQ(r.category, 1);
    EXPECT_EQ(r.verbosity, -1);
    EXPECT_STREQ(r.file, "f.cpp");
    EXPECT_STREQ(r.function, "fn");
    EXPECT_EQ(r.line, 12);
    EXPECT_EQ(r.column, 3);
    EXPECT_EQ(r.sequence, 1234567890123LL);
    EXPECT_EQ(r.timestamp, -5);
    EXPECT_EQ(r.channel, 7);
    EXPECT_EQ(r.format, 3);
    EXPECT_EQ(r.encoding, 2);
    EXPECT_EQ(r.device, &device);
}

TEST_F(NimbrelLogger, EventWithoutDeviceGoesToDeviceZero) {
    { Logger result = M << "orphan\r\n"; }
    EXPECT_EQ(T::Journal().front(), "logger 0 device=0");
    const std::vector<T::Delivered> delivered = T::DeliveredLines();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].device, 0);
}

TEST_F(NimbrelLogger, LineReachesItsDeviceAfterTheDeviceIsGone) {
    auto gone = std::make_unique<Admin::Device>(Admin::main_device_admin().get_state());
    // Read now, because the device is destroyed before the comparison needs its serial.
    const int goneSerial = gone->serial();
    EventInfo event = M;
    event.device = gone.get();
    std::unique_ptr<Logger> logger(new Logger(event << "late\r\n"));
    // The text is still held by logger here. The delivery that follows must get by with the
    // serial, and the pointer in event dangles from this line on.
    gone.reset();
    logger.reset();
    const std::vector<T::Delivered> delivered = T::DeliveredLines();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].device, goneSerial);
    EXPECT_EQ(delivered[0].line, "late\r\n");
}

TEST_F(NimbrelLogger, ConcurrentLinesAreEachDeliveredWhole) {
    const int threads = 8, lines = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([this, t] {
            for (int i = 0; i < lines; ++i) {
                const std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + "\r\n";
                // result goes at the end of each round, so a thread's line is delivered before it
                // starts the next.
                Logger result = Event() << line.c_str();
            }
        });
    }
    for (std::thread& w : workers) w.join();

    Strings got, expected;
    for (const T::Delivered& d : T::DeliveredLines()) {
        EXPECT_EQ(d.device, device.serial());
        got.push_back(d.line);
    }
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < lines; ++i)
            expected.push_back("thread " + std::to_string(t) + " line " + std::to_string(i) + "\r\n");
    // The threads interleave in no fixed order, so both lists are sorted; a torn, lost or doubled
    // line still makes them differ.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    // Each line leaves the same five entries as a single streamed event: 8 threads times 200 lines
    // times 5 gives 8000.
    EXPECT_EQ(T::Journal().size(), static_cast<size_t>(threads * lines * 5));
}

}  // namespace
