// The records whose system calls tests/scripts/record_system_calls_wine_test.sh
// counts with strace under Wine: the disabled test below writes them, each
// after a marker written to a file of its own, so that the trace shows where
// a record begins. The log goes into DVLOGGER_SYSCALL_TEST_DIR.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "log_lines.h"
#include "logger_test_access.h"
#include "runtime_log/runtime_logger.h"
#include "test_support.h"

TEST(RuntimeRecordSystemCalls, DISABLED_Child) {
    const char* dir = std::getenv("DVLOGGER_SYSCALL_TEST_DIR");
    ASSERT_NE(dir, nullptr);
    const std::string marksPath = std::string(dir) + "\\marks";
    const HANDLE marks = CreateFileA(marksPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(marks, INVALID_HANDLE_VALUE);
    dvtest::FixClockAndProcessId();
    RuntimeLogger logger;
    logger.SetLogDirectory(dir);
    ASSERT_TRUE(logger.OpenLogFile());
    const std::string path = DvLoggerTestAccess::logPath(logger);
    const std::string tooLong(kMaxTextSize, 't');
    const char* const texts[] = {"first", tooLong.c_str(), "at the limit", "in the follow-on file"};
    const auto mark = [marks](const char* marker) {
        DWORD written = 0;
        return WriteFile(marks, marker, static_cast<DWORD>(std::strlen(marker)), &written, nullptr) != 0;
    };
    for (const char* text : texts) {
        if (text == texts[2]) {
            // The resizing's own calls on the file are no record's.
            ASSERT_TRUE(mark("pause"));
            ASSERT_TRUE(dvtest::ResizeFile(path, kFollowOnSize));
        }
        ASSERT_TRUE(mark("record"));
        logger.WriteRecord("s.cpp", 7, text, 1);
    }
    CloseHandle(marks);
}
