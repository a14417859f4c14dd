// The end of a process that linked the library at start-up, while its
// threads log.
#include <gtest/gtest.h>

#include "dvlogger.h"
#include "logging_threads.h"

TEST(LinkedProcessEnd, WhileThreadsLogEndsCleanlyWithWholeRecords) {
    if (dvhost::InChild()) {
        dvhost::LogInThreadsThenExit(&InitializeLogger, &RuntimeInfoToLogfileA, &AssertToLogfile);
        return;
    }
    dvhost::ExpectProcessEndsCleanlyWhileThreadsLog();
}
