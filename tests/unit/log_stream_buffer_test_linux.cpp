// The system calls of runtime records, as strace sees them: each record
// seeks its file to the end and writes its line once, and nothing else
// touches the file. The records are written by this test executable run
// again under strace (the disabled test below is that child's part).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "log_lines.h"
#include "logger_test_access.h"
#include "runtime_log/runtime_logger.h"
#include "test_support.h"

namespace {

const char kDirVariable[] = "DVLOGGER_SYSCALL_TEST_DIR";
// Written to /dev/null before each record, so that the trace shows where a
// record begins.
const char kMarker[] = "record";

const std::string kRuntimeLog = dvtest::NameStem("unit_tests") + "_runtime.log";
const std::string kFollowOnLog = dvtest::NameStem("unit_tests") + "_runtime1.log";

// One call on a log file: "lseek SEEK_END runtime.log = 64", "write runtime1.log".
std::string CallOnALog(const std::string& traceLine) {
    for (const std::string& log : {kRuntimeLog, kFollowOnLog}) {
        const std::string file = "/" + log + ">";
        if (traceLine.find(file) == std::string::npos) continue;
        const std::string name = log.substr(log.find("_runtime"));
        if (traceLine.find(" write(") != std::string::npos) return "write " + name;
        const std::size_t call = traceLine.find(" lseek(");
        if (call == std::string::npos) return "other " + name;
        for (const char* whence : {"SEEK_END", "SEEK_CUR", "SEEK_SET"}) {
            if (traceLine.find(whence) == std::string::npos) continue;
            return std::string("lseek ") + whence + " " + name + " = " + traceLine.substr(traceLine.rfind("= ") + 2);
        }
        return "lseek ? " + name;
    }
    return std::string();
}

// The calls on the log files, one list for the opening and one for each record.
std::vector<std::vector<std::string>> CallsByRecord(const std::string& trace) {
    std::vector<std::vector<std::string>> calls(1);
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("</dev/null>, \"" + std::string(kMarker) + "\"") != std::string::npos) {
            calls.emplace_back();
            continue;
        }
        const std::string call = CallOnALog(line);
        if (!call.empty()) calls.back().push_back(call);
    }
    return calls;
}

}  // namespace

TEST(RuntimeRecordSystemCalls, DISABLED_Child) {
    const char* dir = std::getenv(kDirVariable);
    ASSERT_NE(dir, nullptr);
    const int marks = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(marks, 0);
    dvtest::FixClockAndProcessId();
    RuntimeLogger logger;
    logger.SetLogDirectory(dir);
    ASSERT_TRUE(logger.OpenLogFile());
    const std::string path = DvLoggerTestAccess::logPath(logger);
    const std::string tooLong(kMaxTextSize, 't');
    const char* const texts[] = {"first", tooLong.c_str(), "at the limit", "in the follow-on file"};
    for (const char* text : texts) {
        if (text == texts[2]) {
            ASSERT_TRUE(dvtest::ResizeFile(path, kFollowOnSize));
        }
        ASSERT_EQ(write(marks, kMarker, sizeof kMarker - 1), static_cast<ssize_t>(sizeof kMarker - 1));
        logger.WriteRecord("s.cpp", 7, text, 1);
    }
    close(marks);
}

TEST(RuntimeRecordSystemCalls, SeekToTheEndAndOneWriteEachLinux) {
    dvtest::ScratchDir dir;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    dvtest::ScopedEnv env(kDirVariable, dir.path().c_str());
    // In a build with AddressSanitizer: its leak check cannot run under
    // ptrace, and the child's leaks are the other tests' business.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string withoutLeakCheck = std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
    dvtest::ScopedEnv noLeakCheck("ASAN_OPTIONS", withoutLeakCheck.c_str());
    const std::string trace = dir.join("trace.txt");
    const std::string output = dir.join("child.out");
    const std::string command = "strace -f -qq -y -e trace=lseek,write,writev,pwrite64,pwritev -o '" + trace + "' '" +
                                self +
                                "' --gtest_filter=RuntimeRecordSystemCalls.DISABLED_Child"
                                " --gtest_also_run_disabled_tests > '" +
                                output + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << dvtest::ReadFileBytes(output);
    ASSERT_NE(dvtest::ReadFileBytes(output).find("[  PASSED  ] 1 test."), std::string::npos)
        << dvtest::ReadFileBytes(output);

    const std::string first = "2024-3-5-14-7-9\t4711\ts.cpp\t7\tfirst\t1\r\r\n";
    const std::string atTheLimit = "2024-3-5-14-7-9\t4711\ts.cpp\t7\tat the limit\t1\r\r\n";
    EXPECT_EQ(dvtest::ReadFileBytes(dir.join(kFollowOnLog)),
              atTheLimit + "2024-3-5-14-7-9\t4711\ts.cpp\t7\tin the follow-on file\t1\r\r\n");
    const std::string header = std::to_string(std::strlen(dvtest::kRuntimeHeader));
    const std::vector<std::vector<std::string>> expected = {
        // The C library's opening for appending seeks to the end itself; then
        // come the opening's own seek and the first line.
        {"lseek SEEK_END _runtime.log = 0", "lseek SEEK_END _runtime.log = 0", "write _runtime.log"},
        {"lseek SEEK_END _runtime.log = " + header, "write _runtime.log"},
        {"lseek SEEK_END _runtime.log = " + std::to_string(std::strlen(dvtest::kRuntimeHeader) + first.size()),
         "write _runtime.log"},
        // The switch: the follow-on file is opened for appending, and the
        // record written into it.
        {"lseek SEEK_END _runtime.log = " + std::to_string(kFollowOnSize), "lseek SEEK_END _runtime1.log = 0",
         "write _runtime1.log"},
        {"lseek SEEK_END _runtime1.log = " + std::to_string(atTheLimit.size()), "write _runtime1.log"},
    };
    const std::vector<std::vector<std::string>> calls = CallsByRecord(dvtest::ReadFileBytes(trace));
    ASSERT_EQ(calls.size(), expected.size()) << dvtest::ReadFileBytes(trace);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i == 0 ? std::string("the opening") : "record " + std::to_string(i));
        EXPECT_EQ(calls[i], expected[i]);
    }
}
