// The logger core: construction, directory and forwarding settings, the
// copy of the module default event that every forwarded line is sent with,
// and destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "dvlogger.h"
#include "log_lines.h"
#include "logger/device_holder.h"
#include "logger_test_access.h"
#include "nimbrel/nimbrel_test.h"
#include "ostrin/ostrin_test.h"
#include "record_fixture.h"
#include "test_support.h"

#if !defined(_WIN32)
#include <dirent.h>
#endif

namespace {

using Nimbrel400::EventInfo;
namespace NTest = Nimbrel400::Test;

// The base class alone: it touches none of the base's fields.
class BareLogger : public DvLogger {
public:
    ~BareLogger() override = default;
};

using dvrecords::RegisterDevice;

// Copies the names into strings, so that the lists are compared by content.
std::vector<std::string> Fields(DvLogger& logger) {
    const DvLogger::FieldList& fields = DvLoggerTestAccess::fields(logger);
    return std::vector<std::string>(fields.begin(), fields.end());
}

// Builds the journal entry expected when this logger's lock is destroyed; the address tells it
// from other locks. Call it while the logger is alive, since the lock is read from it. The text
// must match the journal's to the letter: 0x and lower-case hexadecimal.
std::string WrapperEntry(DvLogger& logger) {
    char address[32];
    std::snprintf(address, sizeof address, "0x%" PRIxPTR,
                  reinterpret_cast<uintptr_t>(DvLoggerTestAccess::lock(logger)));
    return std::string("CS_Wrapper::~CS_Wrapper ") + address;
}

// Counts whole entries that are equal, not parts of them, so "~Logger" does not match an entry
// that merely contains it.
long Count(const std::vector<std::string>& entries, const std::string& entry) {
    return static_cast<long>(std::count(entries.begin(), entries.end(), entry));
}

}  // namespace

TEST(DvLoggerCore, NewLoggerHasTheFourColumnNamesEmptyTextsAndClearFlags) {
    // Built over garbage, so that what is empty was made empty.
    alignas(BareLogger) unsigned char storage[sizeof(BareLogger)];
    std::memset(storage, 0xAA, sizeof storage);
    BareLogger* logger = new (storage) BareLogger;

    // The base has these four; the fifth column of the assertion log, EXPRESSION, is not among
    // them.
    EXPECT_EQ(Fields(*logger), (std::vector<std::string>{"TIMESTAMP", "THREAD_ID", "FILENAME", "LINE_NUMBER"}));
    EXPECT_EQ(DvLoggerTestAccess::suffix(*logger)[0], '\0');
    EXPECT_EQ(DvLoggerTestAccess::logDir(*logger)[0], '\0');
    EXPECT_FALSE(DvLoggerTestAccess::open(*logger));
    EXPECT_FALSE(DvLoggerTestAccess::forward(*logger));
    EXPECT_FALSE(logger->IsOpen());
    EXPECT_TRUE(DvLoggerTestAccess::file(*logger).good());
    EXPECT_FALSE(DvLoggerTestAccess::file(*logger).is_open());
    // The object lies in the test's own storage, so its destructor is called by hand and there is
    // no delete.
    logger->~BareLogger();
}

TEST(DvLoggerCore, EnableForwardingSetsTheFlagForGood) {
    TestLogger logger;
    logger.EnableForwarding();
    EXPECT_TRUE(DvLoggerTestAccess::forward(logger));
    // A second call must leave the flag set, not toggle it.
    logger.EnableForwarding();
    EXPECT_TRUE(DvLoggerTestAccess::forward(logger));
    EXPECT_FALSE(DvLoggerTestAccess::open(logger));
}

TEST(DvLoggerCore, SetLogDirectoryWithNullKeepsTheDirectoryInForce) {
    TestLogger logger;
    // Null is tried before a directory has been set and again after one has: the first leaves the
    // empty text, the second leaves "first-dir".
    logger.SetLogDirectory(nullptr);
    EXPECT_STREQ(DvLoggerTestAccess::logDir(logger), "");

    logger.SetLogDirectory("first-dir");
    logger.SetLogDirectory(nullptr);
    EXPECT_STREQ(DvLoggerTestAccess::logDir(logger), "first-dir");

    // Shorter than the name before it: a copy that left out the terminator would read "seconddir".
    logger.SetLogDirectory("second");
    EXPECT_STREQ(DvLoggerTestAccess::logDir(logger), "second");
}

TEST(DvLoggerCore, SetLogDirectoryFillsTheRestOfTheFieldWithNul) {
    TestLogger logger;
    // Leaves 200 characters in the field, so that the next, shorter name has something to clear
    // away.
    logger.SetLogDirectory(std::string(200, 'x').c_str());
    logger.SetLogDirectory("short");
    const char* dir = DvLoggerTestAccess::logDir(logger);
    EXPECT_STREQ(dir, "short");
    // Starts at 5, the place of the terminator of "short", and runs to the end of the field, past
    // where the 200 characters were.
    for (std::size_t i = 5; i < kDirSize; ++i) ASSERT_EQ(dir[i], '\0') << "byte " << i;
}

TEST(DvLoggerCore, DirectoryOf259CharactersIsStoredWholeAndTerminated) {
    TestLogger logger;
    // The longest name that still leaves room for the NUL in 260 bytes. The different first and
    // last characters below would show a shift or a cut.
    std::string dir(259, 'd');
    dir[0] = 'A';
    dir[258] = 'Z';
    logger.SetLogDirectory(dir.c_str());
    const char* stored = DvLoggerTestAccess::logDir(logger);
    EXPECT_EQ(std::string(stored, 259), dir);
    EXPECT_EQ(stored[259], '\0');
    EXPECT_EQ(std::strlen(stored), 259u);
}

TEST(DvLoggerCore, DirectoryOf260OrMoreCharactersIsKeptUnterminated) {
    // Kept whole in all 260 bytes rather than cut to another directory; the
    // next opening refuses it.
    for (std::size_t length : {260u, 261u, 1000u}) {
        TestLogger logger;
        std::string dir(length, 'q');
        logger.SetLogDirectory(dir.c_str());
        // Built with an explicit length, because the field has no NUL here and reading it as a C
        // string would run past its end. For a length of 1000 it must hold the first 260
        // characters.
        EXPECT_EQ(std::string(DvLoggerTestAccess::logDir(logger), kDirSize), dir.substr(0, kDirSize))
            << "length " << length;
    }
}

TEST(DvLoggerCore, ADirectoryAfterAnOverlongOneIsStoredWhole) {
    TestLogger logger;
    // Fills the field without a terminator; the next call has to put one back after "logs".
    logger.SetLogDirectory(std::string(300, 'q').c_str());
    logger.SetLogDirectory("logs");
    EXPECT_STREQ(DvLoggerTestAccess::logDir(logger), "logs");
}

// When forwarding cannot happen, the tracing library sees no call at all.
namespace {
// One combination of the conditions that keep a line from being forwarded: no registered device,
// forwarding off, or a null line.
struct NoForwardCase {
    const char* name;
    bool device;
    bool forwarding;
    bool nullLine;
};
}  // namespace

TEST(DvLoggerForward, MakesNoCallIntoTheTracingLibraryWhenItCannotForward) {
    const NoForwardCase cases[] = {
        {"no device, forwarding on", false, true, false},
        {"null line, no device, forwarding off", false, false, true},
        {"device, forwarding off", true, false, false},
        {"null line, device and forwarding", true, true, true},
    };
    for (const NoForwardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases run in order in one process, and g_device cannot be
        // emptied again: those without a device come first.
        if (c.device) RegisterDevice();
        if (!c.device) {
            ASSERT_EQ(g_device.get(), nullptr) << "order the cases without a device first";
        }
        TestLogger logger;
        if (c.forwarding) logger.EnableForwarding();
        // Cleared after the logger is set up, so that what is found below comes from
        // ForwardToNimbrel alone. The requests are compared by their number instead.
        NTest::ClearJournal();
        NTest::ClearDelivered();
        const std::size_t requests = NTest::LoggerRequests().size();

        logger.ForwardToNimbrel(c.nullLine ? nullptr : "TIMESTAMP\tTHREAD_ID\r\n");

        // The text after << is evaluated only when the expectation fails, so front() is not called
        // on an empty journal.
        EXPECT_TRUE(NTest::Journal().empty()) << NTest::Journal().front();
        EXPECT_EQ(NTest::LoggerRequests().size(), requests);
        EXPECT_TRUE(NTest::DeliveredLines().empty());
    }
}

TEST(DvLoggerForward, HandsTheLineToTheRegisteredDeviceThroughOneLogger) {
    Nimbrel400::Admin::Device* device = RegisterDevice();
    TestLogger logger;
    logger.EnableForwarding();
    // Cleared after the registration, whose own calls would otherwise stand ahead of the entries
    // checked below.
    NTest::ClearJournal();

    // The literal is split because the c of "caf" is a hexadecimal digit and would be taken into
    // the escape before it. The mark and the two-byte character must arrive unchanged.
    const std::string line =
        "\xEF\xBB\xBF"
        "caf\xC3\xA9\t1\r\n";
    logger.ForwardToNimbrel(line.c_str());

    const std::vector<NTest::Delivered> delivered = NTest::DeliveredLines();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].device, device->serial());
    EXPECT_EQ(delivered[0].line, line) << dvtest::Printable(delivered[0].line);

    const std::vector<std::string> journal = NTest::Journal();
    EXPECT_EQ(Count(journal, "logger 0 device=" + std::to_string(device->serial())), 1);
    EXPECT_GE(Count(journal, "Logger copy"), 1);
    // Every Logger that was made is destroyed again.
    EXPECT_EQ(Count(journal, "~Logger"), 1 + Count(journal, "Logger copy"));
    // Stops the test here if the journal is empty, since front() needs an entry.
    ASSERT_FALSE(journal.empty());
    // Making the logger comes first: no other journaled call may precede it.
    EXPECT_EQ(journal.front(), "logger 0 device=" + std::to_string(device->serial()));
}

// One member of the module default set to a value; what the copy holds.
namespace {
// The pointer to member lets one loop set and read back a different member for each case.
struct ClampCase {
    const char* member;
    int32_t EventInfo::*field;
    int32_t value;
    int32_t expected;
};
}  // namespace

// Sets one member of the module default at a time and reads it back from the request that the
// forwarded line caused. Values at the edges pass unchanged, such as -1 and 4 for severity or 0
// and 2 for encoding. Values outside are not moved to the nearest edge but replaced by a fixed
// one: 2 for severity, -1 for category, 3 for verbosity, 0 for format and encoding. So severity -2
// gives 2, not -1.
TEST(DvLoggerForward, CopyOfTheModuleDefaultClampsItsRangedMembers) {
    // clang-format off
    const ClampCase cases[] = {
        {"severity", &EventInfo::severity, 5, 2},
        {"severity", &EventInfo::severity, -1, -1},
        {"severity", &EventInfo::severity, 4, 4},
        {"severity", &EventInfo::severity, 0, 0},
        {"severity", &EventInfo::severity, -2, 2},
        {"category", &EventInfo::category, 3, 3},
        {"category", &EventInfo::category, -1, -1},
        {"category", &EventInfo::category, 4, -1},
        {"category", &EventInfo::category, -2, -1},
        {"verbosity", &EventInfo::verbosity, 3, 3},
        {"verbosity", &EventInfo::verbosity, -1, -1},
        {"verbosity", &EventInfo::verbosity, 4, 3},
        {"verbosity", &EventInfo::verbosity, -2, 3},
        {"format", &EventInfo::format, 3, 3},
        {"format", &EventInfo::format, 0, 0},
        {"format", &EventInfo::format, -1, 0},
        {"format", &EventInfo::format, 4, 0},
        {"format", &EventInfo::format, INT32_MIN, 0},
        {"encoding", &EventInfo::encoding, 2, 2},
        {"encoding", &EventInfo::encoding, 0, 0},
        {"encoding", &EventInfo::encoding, 3, 0},
        {"encoding", &EventInfo::encoding, -1, 0},
    };
    // clang-format on
    RegisterDevice();
    TestLogger logger;
    logger.EnableForwarding();
    // A copy, unlike the reference taken in the loop, so it keeps the values from before the first
    // case.
    const EventInfo defaults = NTest::ModuleDefault();
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " = " + std::to_string(c.value));
        EventInfo& m = NTest::ModuleDefault();
        // Undoes the previous case, so that a single member differs from the defaults.
        m = defaults;
        m.*c.field = c.value;
        const std::size_t before = NTest::LoggerRequests().size();
        logger.ForwardToNimbrel("line\r\n");
        const std::vector<EventInfo> requests = NTest::LoggerRequests();
        // One line makes exactly one request, so the last entry belongs to this case.
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().*c.field, c.expected);
    }
}

TEST(DvLoggerForward, CopyTakesTheOtherMembersAsTheyAreAndTheRegisteredDevice) {
    Nimbrel400::Admin::Device* registered = RegisterDevice();
    // A second device that is not the registered one, so that a copy taking the device from the
    // module default would be noticed.
    Nimbrel400::Admin::State otherState;
    otherState.info.name("other");
    Nimbrel400::Admin::Device other(otherState);

    // Static, so that a pointer to them left in the module default stays valid after the test has
    // ended.
    static const char kFile[] = "module.cpp";
    static const char kFunction[] = "Run";
    EventInfo& m = NTest::ModuleDefault();
    // The five ranged members get values inside their ranges, which clamping leaves alone. The
    // others get negative or large values, so that a lost sign or a cut to fewer bits would show;
    // sequence needs more than 32 bits.
    m.severity = 1;
    m.category = 2;
    m.verbosity = 0;
    m.file = kFile;
    m.function = kFunction;
    m.line = -77;
    m.column = 123456;
    m.sequence = INT64_C(0x123456789ABCDEF0);
    m.timestamp = INT64_C(-5);
    m.channel = -12345;
    m.format = 1;
    m.encoding = 1;
    // The one member that must not be carried over: the request has to name the registered device.
    m.device = &other;

    TestLogger logger;
    logger.EnableForwarding();
    logger.ForwardToNimbrel("x\r\n");
    // The second line is sent with a null device in the module default, and still has to go to the
    // registered one.
    m.device = nullptr;
    m.line = 88;
    logger.ForwardToNimbrel("y\r\n");

    const std::vector<EventInfo> requests = NTest::LoggerRequests();
    // An assertion that stops the test, because both entries are read below.
    ASSERT_EQ(requests.size(), 2u);
    const EventInfo& copy = requests[0];
    EXPECT_EQ(copy.severity, 1);
    EXPECT_EQ(copy.category, 2);
    EXPECT_EQ(copy.verbosity, 0);
    EXPECT_EQ(copy.file, kFile);
    EXPECT_EQ(copy.function, kFunction);
    EXPECT_EQ(copy.line, -77);
    EXPECT_EQ(copy.column, 123456);
    EXPECT_EQ(copy.sequence, INT64_C(0x123456789ABCDEF0));
    EXPECT_EQ(copy.timestamp, INT64_C(-5));
    EXPECT_EQ(copy.channel, -12345);
    EXPECT_EQ(copy.format, 1);
    EXPECT_EQ(copy.encoding, 1);
    EXPECT_EQ(copy.device, registered);
    // The module default is read anew for every line.
    EXPECT_EQ(requests[1].line, 88);
    EXPECT_EQ(requests[1].device, registered);

    const std::vector<NTest::Delivered> delivered = NTest::DeliveredLines();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].device, registered->serial());
    EXPECT_EQ(delivered[1].device, registered->serial());
}

TEST(DvLoggerForward, LoggerWithoutStreamIsStillCopiedAndBothAreDestroyed) {
    RegisterDevice();
    // The loggers made from here on have no stream to write to, so a line can be followed through
    // making, copying and destroying without being delivered.
    NTest::SetLoggersWithoutStream(true);
    TestLogger logger;
    logger.EnableForwarding();
    NTest::ClearJournal();

    logger.ForwardToNimbrel("line\r\n");

    const std::vector<std::string> journal = NTest::Journal();
    EXPECT_EQ(NTest::LoggerRequests().size(), 1u);
    EXPECT_GE(Count(journal, "Logger copy"), 1);
    // The first logger and at least one copy of it; the next check ties the number exactly, so one
    // copy means two destructions.
    EXPECT_GE(Count(journal, "~Logger"), 2);
    EXPECT_EQ(Count(journal, "~Logger"), 1 + Count(journal, "Logger copy"));
    EXPECT_TRUE(NTest::DeliveredLines().empty());
}

TEST(DvLoggerDestruction, NeverOpenedLoggerWritesNothingAndReleasesItsLock) {
    dvtest::ScratchDir dir;
    RegisterDevice();
    // An earlier lock may have had the same address, so its entry must be gone before the one
    // expected here is counted.
    OstrinA500::Test::ClearJournal();
    NTest::ClearJournal();
    std::string wrapperEntry;
    {
        TestLogger logger;
        logger.SetLogDirectory(dir.path().c_str());
        logger.EnableForwarding();
        // Has to be read inside the block, as the lock is gone once the logger is destroyed.
        wrapperEntry = WrapperEntry(logger);
    }
    // Directory and forwarding are both set, so the missing file and the empty journal follow from
    // the log not having been opened.
    EXPECT_TRUE(dvtest::ListFiles(dir.path()).empty());
    EXPECT_TRUE(NTest::Journal().empty());
    EXPECT_EQ(Count(OstrinA500::Test::Journal(), wrapperEntry), 1);
}

#if !defined(_WIN32)
namespace {
// Counts the entries of the directory, which include "." and ".." and the descriptor that opendir
// itself holds. The surplus is the same at each call, so two results may be compared, but neither
// is the true number. Returns -1 if the directory cannot be opened.
int OpenDescriptors() {
    int count = 0;
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr) return -1;
    while (readdir(d) != nullptr) ++count;
    closedir(d);
    return count;
}
}  // namespace
#endif

TEST(DvLoggerDestruction, LoggerWithFailedStreamWritesNothingAndReleasesTheFile) {
    dvtest::ScratchDir dir;
    dvtest::FixClockAndProcessId();
#if !defined(_WIN32)
    // Taken before the logger exists, so the count after its destruction must come back to the
    // same number.
    const int descriptorsBefore = OpenDescriptors();
#endif
    std::string path;
    std::string wrapperEntry;
    {
        TestLogger logger;
        logger.SetLogDirectory(dir.path().c_str());
        ASSERT_TRUE(logger.OpenLogFile());
        // The path and the lock's entry are noted while the logger is alive, for the checks after
        // the block.
        path = DvLoggerTestAccess::logPath(logger);
        wrapperEntry = WrapperEntry(logger);
        // Marks the stream as failed although the file is open and its heading written, so that
        // the destructor meets a file it can no longer write to.
        DvLoggerTestAccess::file(logger).setstate(std::ios_base::failbit);
        OstrinA500::Test::ClearJournal();
    }
    const std::string bytes = dvtest::ReadFileBytes(path);
    // The first line of the four base columns, and no closing line.
    EXPECT_EQ(bytes, dvtest::kBaseHeader) << dvtest::Printable(bytes);
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "\r\r\n");
    EXPECT_EQ(Count(OstrinA500::Test::Journal(), wrapperEntry), 1);
#if !defined(_WIN32)
    // The descriptor must be given back even though the stream had failed.
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
#endif
    // Windows refuses to delete a file that is still open.
    EXPECT_EQ(std::remove(path.c_str()), 0);
}

TEST(DvLoggerDestruction, LoggerWhoseOpeningFailedDestroysQuietly) {
    dvtest::ScratchDir dir;
    {
        TestLogger logger;
        // A subdirectory that does not exist, so the opening fails.
        logger.SetLogDirectory(dir.join("missing").c_str());
        EXPECT_FALSE(logger.OpenLogFile());
        EXPECT_TRUE(DvLoggerTestAccess::file(logger).fail());
    }
    // Neither opening nor destruction may create the missing directory or leave a file beside it.
    EXPECT_TRUE(dvtest::ListFiles(dir.path()).empty());
    EXPECT_FALSE(dvtest::IsDirectory(dir.join("missing")));
}

TEST(DvLoggerLock, CriticalSectionLockLeavesWhenAnExceptionPasses) {
    TestLogger logger;
    CRITICAL_SECTION* cs = DvLoggerTestAccess::lock(logger);
    try {
        CriticalSectionLock lock(cs);
        // Leaves the scope by unwinding, so the lock's destructor is the only thing that can
        // release the section.
        throw 42;
    } catch (int) {
    }
    // Taken again from another thread: it would block forever if still held.
    bool entered = false;
    // A critical section lets the thread that holds it enter again, so a second try on this thread
    // would succeed even if it had not been left.
    std::thread other([&] {
        CriticalSectionLock lock(cs);
        entered = true;
    });
    // After the join, entered can be read without a data race.
    other.join();
    EXPECT_TRUE(entered);
}

// Has C linkage because it is the C side that reports its sizes, through the pointers; sizeof here
// would give the C++ view.
extern "C" void DvHeaderSizesSeenByC(int* charLiteralSize, int* char16Size, int* boolSize);

TEST(PublicHeader, CompilesAsCWithTheSameTypes) {
    int charLiteralSize = 0;
    int char16Size = 0;
    int boolSize = 0;
    DvHeaderSizesSeenByC(&charLiteralSize, &char16Size, &boolSize);
    // In C a character literal is an int, in C++ a char of size 1. The size of an int therefore
    // proves that the other side was compiled as C.
    EXPECT_EQ(charLiteralSize, static_cast<int>(sizeof(int)));
    EXPECT_EQ(char16Size, 2);
    // The size is compared with the type as seen here too, since both languages must agree on it
    // when they share the header.
    EXPECT_EQ(char16Size, static_cast<int>(sizeof(dvlogger_char16)));
    EXPECT_EQ(boolSize, static_cast<int>(sizeof(bool)));
}
