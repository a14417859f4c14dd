// The end of a process that loaded the library, while its threads log.
// Linux only: there exit() runs while the other threads still run; Windows
// ends them first.
#include <gtest/gtest.h>

#include "host_library.h"
#include "logging_threads.h"

namespace {

using dvhost::HostLibrary;

HostLibrary* g_library = nullptr;

TEST(ProcessEndLinux, WhileThreadsLogEndsCleanlyWithWholeRecords) {
    if (dvhost::InChild()) {
        g_library = new HostLibrary;
        ASSERT_TRUE(g_library->Load());
        g_library->Keep();
        dvhost::LogInThreadsThenExit(g_library->InitializeLogger, g_library->RuntimeInfoToLogfileA,
                                     g_library->AssertToLogfile);
        return;
    }
    dvhost::ExpectProcessEndsCleanlyWhileThreadsLog();
}

}  // namespace
