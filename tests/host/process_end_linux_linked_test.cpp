// The end of a process that linked the library at start-up, while its
// threads log. Linux only, as the loaded case.
#include <gtest/gtest.h>

#include "dvlogger.h"
#include "logging_threads.h"

TEST(LinkedProcessEndLinux, WhileThreadsLogEndsCleanlyWithWholeRecords) {
    if (dvhost::InChild()) {
        dvhost::LogInThreadsThenExit(&InitializeLogger, &RuntimeInfoToLogfileA, &AssertToLogfile);
        return;
    }
    dvhost::ExpectProcessEndsCleanlyWhileThreadsLog();
}
