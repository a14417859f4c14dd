// The file journal: each entry appended at once as one line, delivered
// lines with their line ends escaped, and entries made at process end.
#include <gtest/gtest.h>

#include <memory>

#include "nimbrel/nimbrel.h"
#include "nimbrel/nimbrel_test.h"
#include "test_support.h"

namespace {

using namespace Nimbrel400;
namespace T = Nimbrel400::Test;

const char* const kJournalVar = "DVLOGGER_TEST_JOURNAL";

TEST(NimbrelFileJournal, EntriesAreAppendedAsOneLineEach) {
    dvtest::ScratchDir dir;
    const std::string path = dir.join("journal.txt");
    ASSERT_TRUE(dvtest::WriteFileBytes(path, "ostrin: earlier\n"));
    Admin::Device device(Admin::main_device_admin().get_state());
    const std::string n = std::to_string(device.serial());
    EventInfo event = M;
    event.device = &device;
    {
        dvtest::ScopedEnv env(kJournalVar, path.c_str());
        {
            Logger result = event << "\xEF\xBB\xBF"
                                     "a\tb\r\r\n";
        }
        // What is already in the file stays, and each entry is there at once.
        EXPECT_EQ(dvtest::ReadFileBytes(path),
                  "ostrin: earlier\n"
                  "nimbrel: logger 0 device=" +
                      n +
                      "\n"
                      "nimbrel: Logger copy\n"
                      "nimbrel: ~Logger\n"
                      "nimbrel: ~Logger\n"
                      "nimbrel: deliver " +
                      n +
                      " \xEF\xBB\xBF"
                      "a\tb\\r\\r\\n\n");
    }
    // The memory journal keeps the line's own bytes.
    EXPECT_EQ(T::Journal().back(), "deliver " + n +
                                       " \xEF\xBB\xBF"
                                       "a\tb\r\r\n");
}

TEST(NimbrelFileJournal, NothingIsWrittenWithoutAFileName) {
    dvtest::ScratchDir dir;
    const std::string path = dir.join("journal.txt");
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        dvtest::ScopedEnv env(kJournalVar, value);
        Admin::main_device_admin().get_state();
        EXPECT_EQ(T::Journal().back(), "get_state");
    }
    EXPECT_TRUE(dvtest::ListFiles(dir.path()).empty());
}

// Run only by the test below, in its child process: guards and a device
// that go with the process's static objects, as in a module of the library.
TEST(NimbrelFileJournal, DISABLED_ChildWithStaticGuards) {
    static Quendle400::QuendleInitExit quendle;
    static NimbrelInitExit nimbrel;
    static std::unique_ptr<Admin::Device> device(new Admin::Device(Admin::main_device_admin().get_state()));
    static Logger logger = [] {
        EventInfo event = M;
        event.device = device.get();
        return event << "at exit\r\n";
    }();
    SUCCEED();
}

TEST(NimbrelFileJournal, EntriesMadeAtProcessEndReachTheFile) {
    dvtest::ScratchDir dir;
    const std::string path = dir.join("journal.txt");
    dvtest::ScopedEnv env(kJournalVar, path.c_str());
    ASSERT_EQ(dvtest::RunOwnTest("NimbrelFileJournal.DISABLED_ChildWithStaticGuards"), 0);
    EXPECT_EQ(dvtest::ReadFileBytes(path),
              "nimbrel: QuendleInitExit 1\n"
              "nimbrel: NimbrelInitExit 1\n"
              "nimbrel: get_state\n"
              "nimbrel: Device 1 name= logdir= mode=0 limit=0 filters=7,0,0 sinks=7,0,0\n"
              "nimbrel: logger 0 device=1\n"
              "nimbrel: Logger copy\n"
              "nimbrel: ~Logger\n"
              "nimbrel: ~Logger\n"
              "nimbrel: deliver 1 at exit\\r\\n\n"
              "nimbrel: ~Device 1\n"
              "nimbrel: ~NimbrelInitExit 1\n"
              "nimbrel: ~QuendleInitExit 1\n");
}

}  // namespace
