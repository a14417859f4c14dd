// What the two loggers share in handing their lines to the tracing library:
// a record reaches the file alone when forwarding is off or no device is
// registered, and each logger writes, flushes and forwards a record in its
// own order. The lines each logger forwards are checked in its own tests.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "assert_log/assert_logger.h"
#include "record_fixture.h"
#include "runtime_log/runtime_logger.h"

namespace {

using dvrecords::Records;
using dvtest::Leading;

// The assertion log flushes a record before it forwards it; the runtime log
// forwards it before the flush.
struct AssertionLog {
    using Logger = AssertLogger;
    static constexpr const char* kName = "Assertion";
    static constexpr const char* kHeader = dvtest::kAssertHeader;
    static constexpr bool kFlushesBeforeForwarding = true;
    static void Write(Logger& logger, const char* source, int line, const char* text) {
        logger.WriteRecord(source, line, text);
    }
    // The record of text as built in memory, before the file's text mode.
    static std::string Line(const char* source, int line, const std::string& text) {
        return Leading(source, line) + text + "\r\n";
    }
};

struct RuntimeLog {
    using Logger = RuntimeLogger;
    static constexpr const char* kName = "Runtime";
    static constexpr const char* kHeader = dvtest::kRuntimeHeader;
    static constexpr bool kFlushesBeforeForwarding = false;
    static void Write(Logger& logger, const char* source, int line, const char* text) {
        logger.WriteRecord(source, line, text, 0);
    }
    static std::string Line(const char* source, int line, const std::string& text) {
        return Leading(source, line) + text + "\t0\r\n";
    }
};

// The file stores the line end as CR CR LF.
template <class Kind>
std::string Stored(const char* source, int line, const std::string& text) {
    std::string stored = Kind::Line(source, line, text);
    return stored.insert(stored.size() - 2, "\r");
}

template <class Kind>
class LoggerForwarding : public ::testing::Test {};

struct KindNames {
    template <class Kind>
    static std::string GetName(int) {
        return Kind::kName;
    }
};

using Kinds = ::testing::Types<AssertionLog, RuntimeLog>;
TYPED_TEST_SUITE(LoggerForwarding, Kinds, KindNames);

TYPED_TEST(LoggerForwarding, FileOnlyWhenForwardingIsOffOrNoDeviceIsRegistered) {
    using Kind = TypeParam;
    using Log = dvrecords::OpenLog<typename Kind::Logger>;
    {
        // Forwarding on, but no device registered yet. The holder takes a
        // device only while empty and keeps it: this half needs a process
        // where none was registered (ctest runs every test alone).
        ASSERT_EQ(g_device.get(), nullptr) << "run this test in a process of its own";
        Nimbrel400::Test::ClearDelivered();
        Log log;
        log->EnableForwarding();
        ASSERT_TRUE(log.opened());
        Kind::Write(log.logger(), "nodev.cpp", 1, "file only");
        EXPECT_EQ(Records(log, Kind::kHeader), Stored<Kind>("nodev.cpp", 1, "file only"));
        EXPECT_TRUE(dvrecords::Delivered().empty());
    }
    dvrecords::RegisterDevice();
    Log log;  // a device, forwarding off
    ASSERT_TRUE(log.opened());
    Kind::Write(log.logger(), "off.cpp", 2, "file only");
    EXPECT_EQ(Records(log, Kind::kHeader), Stored<Kind>("off.cpp", 2, "file only"));
    EXPECT_TRUE(dvrecords::Delivered().empty());
}

// The file's buffer is replaced by one that notes how many lines the
// tracing library had at each write and each flush.
TYPED_TEST(LoggerForwarding, WritesThenFlushesAndForwardsInTheLoggersOrder) {
    using Kind = TypeParam;
    dvrecords::OpenLog<typename Kind::Logger> log(true);
    ASSERT_TRUE(log.opened());
    const std::size_t before = dvrecords::Delivered().size();
    dvrecords::RecordingBuf buf;
    {
        dvrecords::ScopedStreamBuf swap(DvLoggerTestAccess::file(log.logger()), &buf);
        Kind::Write(log.logger(), "order.cpp", 1, "x");
    }
    const std::string line = Kind::Line("order.cpp", 1, "x");
    EXPECT_EQ(buf.written, line);
    ASSERT_FALSE(buf.deliveredAtWrite.empty());
    EXPECT_EQ(buf.deliveredAtWrite.front(), before);
    ASSERT_EQ(buf.deliveredAtSync.size(), 1u);
    EXPECT_EQ(buf.deliveredAtSync[0], Kind::kFlushesBeforeForwarding ? before : before + 1);
    EXPECT_EQ(buf.writtenAtSync[0], line.size());
    ASSERT_EQ(dvrecords::Delivered().size(), before + 1);
    EXPECT_EQ(dvrecords::Delivered().back(), line);
}

}  // namespace
