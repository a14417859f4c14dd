// The file journal: each entry appended at once as one line, delivered
// lines with their line ends escaped, and entries made at process end.
#include <gtest/gtest.h>

#include <memory>

#include "nimbrel/nimbrel.h"
#include "nimbrel/nimbrel_test.h"
#include "test_support.h"

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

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
        { Logger result = event << "\xEF\xBB\xBF" "a\tb\r\r\n"; }
        // What is already in the file stays, and each entry is there at once.
        EXPECT_EQ(dvtest::ReadFileBytes(path),
                  "ostrin: earlier\n"
                  "nimbrel: logger 0 device=" + n + "\n"
                  "nimbrel: Logger copy\n"
                  "nimbrel: ~Logger\n"
                  "nimbrel: ~Logger\n"
                  "nimbrel: deliver " + n + " \xEF\xBB\xBF" "a\tb\\r\\r\\n\n");
    }
    // The memory journal keeps the line's own bytes.
    EXPECT_EQ(T::Journal().back(), "deliver " + n + " \xEF\xBB\xBF" "a\tb\r\r\n");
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

std::string OwnExecutable() {
#if defined(_WIN32)
    char buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return std::string(buffer, n);
#else
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
#endif
}

// Runs one test of this executable in a process of its own; its exit code.
int RunOwnTest(const std::string& name) {
    const std::string exe = OwnExecutable();
    const std::string filter = "--gtest_filter=" + name;
    const char* argv[] = {exe.c_str(), filter.c_str(), "--gtest_also_run_disabled_tests", nullptr};
#if defined(_WIN32)
    return static_cast<int>(_spawnv(_P_WAIT, exe.c_str(), argv));
#else
    const pid_t pid = fork();
    if (pid == 0) {
        execv(exe.c_str(), const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
#endif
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
    ASSERT_EQ(RunOwnTest("NimbrelFileJournal.DISABLED_ChildWithStaticGuards"), 0);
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
