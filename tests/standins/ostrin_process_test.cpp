// Process id, the critical-section wrapper and the journal of the Ostrin
// stand-in.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ostrin/ostrin.h"
#include "ostrin/ostrin_test.h"
#include "test_support.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

using OstrinA500::CS_Wrapper;
using OstrinA500::KelProcess;
using OstrinA500::SAnsiString;
using OstrinA500::SFileSys;
namespace ot = OstrinA500::Test;

namespace {

// Asks the system directly on each call, so it can check KelProcess before and after a fork.
uint32_t SystemPid() {
#if defined(_WIN32)
    return GetCurrentProcessId();
#else
    return static_cast<uint32_t>(getpid());
#endif
}

// Lower-case hexadecimal after "0x", without padding. The number is written by hand because the
// text that a stream gives for a pointer differs between platforms.
std::string Address(const void* p) {
    std::ostringstream out;
    out << "0x" << std::hex << reinterpret_cast<uintptr_t>(p);
    return out.str();
}

// Builds, uses and destroys one wrapper the way the logging library does;
// returns the journal entry that its destruction must give.
std::string UseOneWrapper() {
    std::unique_ptr<CS_Wrapper> wrapper(new CS_Wrapper);
    // The section has to be initialised before the first Enter. Each Enter below has its Leave, so
    // the section is free when the wrapper goes.
    InitializeCriticalSection(&wrapper->m_cs);
    EnterCriticalSection(&wrapper->m_cs);
    EnterCriticalSection(&wrapper->m_cs);  // re-entrant
    LeaveCriticalSection(&wrapper->m_cs);
    LeaveCriticalSection(&wrapper->m_cs);
    // Built before the reset, after which get() would return null and the address would be lost.
    std::string entry = "CS_Wrapper::~CS_Wrapper " + Address(wrapper.get());
    wrapper.reset();
    return entry;
}

SAnsiString Path(const std::string& text) {
    SAnsiString s;
    EXPECT_TRUE(s.fromMBCS(text.c_str()));
    return s;
}

// Tests compare the whole journal, so it starts empty; a forced process id is taken back so that
// it cannot reach a later test.
class OstrinJournal : public ::testing::Test {
protected:
    void SetUp() override { ot::ClearJournal(); }
    void TearDown() override { ot::ClearProcessId(); }
    dvtest::ScratchDir m_dir;
};

}  // namespace

TEST_F(OstrinJournal, ProcessIdIsTheSystemsUnlessForced) {
    EXPECT_EQ(SystemPid(), KelProcess::GetCurrentProcessID());
    ot::ForceProcessId(4242);
    EXPECT_EQ(4242u, KelProcess::GetCurrentProcessID());
    // The largest value is forced like any other, so it cannot double as a mark for "nothing
    // forced".
    ot::ForceProcessId(0xFFFFFFFFu);
    EXPECT_EQ(0xFFFFFFFFu, KelProcess::GetCurrentProcessID());
    ot::ClearProcessId();
    EXPECT_EQ(SystemPid(), KelProcess::GetCurrentProcessID());
}

#if !defined(_WIN32)

// The id is the child's own after a fork, also when the parent read it first.
TEST(OstrinProcessLinux, ProcessIdInAForkedChildIsTheChilds) {
    // Reading the id in the parent first would expose a value remembered across the fork.
    ASSERT_EQ(SystemPid(), KelProcess::GetCurrentProcessID());
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        // Read twice, so that a first call that is right and a second that falls back to an older
        // value is also caught.
        const bool own = KelProcess::GetCurrentProcessID() == static_cast<uint32_t>(getpid());
        const bool again = KelProcess::GetCurrentProcessID() == static_cast<uint32_t>(getpid());
        // _exit ends the child without running the remaining tests or flushing stream buffers
        // copied from the parent. The exit status carries the verdict, since assertions made in
        // the child would not reach the parent's results.
        _exit(own && again ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // A child ended by a signal has no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(SystemPid(), KelProcess::GetCurrentProcessID());
}

#endif

TEST_F(OstrinJournal, WrapperDestructionIsJournalledWithItsAddress) {
    std::string first = UseOneWrapper();
    std::string second = UseOneWrapper();
    // Oldest first, and nothing but the destruction is journalled: creating, entering and leaving
    // add no entry. Both wrappers may get the same address, so the count matters as well.
    EXPECT_EQ((std::vector<std::string>{first, second}), ot::Journal());
}

TEST_F(OstrinJournal, ClearEmptiesTheJournal) {
    UseOneWrapper();
    ASSERT_EQ(1u, ot::Journal().size());
    ot::ClearJournal();
    EXPECT_TRUE(ot::Journal().empty());
    std::string entry = UseOneWrapper();
    EXPECT_EQ(std::vector<std::string>{entry}, ot::Journal());
}

TEST_F(OstrinJournal, EntriesAreAppendedToTheJournalFile) {
    std::string journal = m_dir.join("journal.txt");
    // What another library wrote before stays in front.
    ASSERT_TRUE(dvtest::WriteFileBytes(journal, "nimbrel: get_state\n"));
    std::string dir = m_dir.join("logs");
    std::string entry;
    {
        dvtest::ScopedEnv env("DVLOGGER_TEST_JOURNAL", journal.c_str());
        entry = UseOneWrapper();
        SFileSys::makeDirectories(Path(dir), 0755);
        // Each entry is in the file at once.
        EXPECT_EQ("nimbrel: get_state\nostrin: " + entry + "\nostrin: makeDirectories " + dir + " 0755\n",
                  dvtest::ReadFileBytes(journal));
        // Another writer extends the file between two entries. The next entry must land after that
        // line, which a remembered file position would miss.
        ASSERT_TRUE(dvtest::WriteFileBytes(journal, dvtest::ReadFileBytes(journal) + "nimbrel: ~Logger\n"));
        ot::ClearJournal();  // the file keeps what it has
        SFileSys::makeDirectories(Path(dir), 0755);
    }
    UseOneWrapper();  // the variable is gone: memory only
    EXPECT_EQ("nimbrel: get_state\nostrin: " + entry + "\nostrin: makeDirectories " + dir +
                  " 0755\nnimbrel: ~Logger\nostrin: makeDirectories " + dir + " 0755\n",
              dvtest::ReadFileBytes(journal));
    // The clear dropped the first two entries from memory, which leaves the second makeDirectories
    // and the last wrapper.
    EXPECT_EQ(2u, ot::Journal().size());
}

TEST_F(OstrinJournal, JournalFileThatCannotBeOpenedLeavesTheMemoryJournal) {
    // A directory cannot be opened for writing as a file; the entry must still reach memory, and
    // the failure must not disturb the caller.
    dvtest::ScopedEnv env("DVLOGGER_TEST_JOURNAL", m_dir.path().c_str());  // a directory
    std::string entry = UseOneWrapper();
    EXPECT_EQ(std::vector<std::string>{entry}, ot::Journal());
}

TEST_F(OstrinJournal, ThreadsJournalWholeEntries) {
    std::string journal = m_dir.join("journal.txt");
    dvtest::ScopedEnv env("DVLOGGER_TEST_JOURNAL", journal.c_str());
    const int kThreads = 8;
    // A constant with a constant initialiser can be read in the lambda below without a capture. 8
    // threads with 25 wrappers each give 200 entries.
    const int kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < kEach; ++i) UseOneWrapper();
        });
    }
    // All threads must be done before the journal is read and before env gives the variable back.
    for (std::thread& t : threads) t.join();

    std::vector<std::string> entries = ot::Journal();
    ASSERT_EQ(static_cast<size_t>(kThreads * kEach), entries.size());
    std::string expectedFile;
    // The order between threads is not fixed, so the expected file is built from the order in
    // memory. It matches if each entry goes to memory and file as one step.
    for (const std::string& e : entries) {
        EXPECT_EQ(0u, e.find("CS_Wrapper::~CS_Wrapper 0x")) << e;
        expectedFile += "ostrin: " + e + "\n";
    }
    // The file holds the same entries in the same order.
    EXPECT_EQ(expectedFile, dvtest::ReadFileBytes(journal));
}
