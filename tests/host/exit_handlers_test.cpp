// A host that loads the library and logs from its own exit-time handlers,
// registered before loading, before set-up and after set-up: every
// handler's record is written, however the process ends through exit().
#include <gtest/gtest.h>

#include <cstdlib>

#include "exit_handlers.h"
#include "host_library.h"

namespace {

dvhost::HostLibrary* g_library = nullptr;

void Log(const char* registered) {
    dvhost::LogFromHandler(g_library->RuntimeInfoToLogfileA, g_library->AssertToLogfile, registered);
}

// The child: the three handlers, one record in each log, then the end as
// the test's name says.
void RegisterAroundLoadingAndSetUp() {
    std::atexit([] { Log("before loading"); });
    g_library = new dvhost::HostLibrary;
    ASSERT_TRUE(g_library->Load());
    g_library->Keep();
    std::atexit([] { Log("before set-up"); });
    bool assertEnabled = false;
    ASSERT_TRUE(g_library->InitializeLogger(&assertEnabled, 0, nullptr));
    g_library->RuntimeInfoToLogfileA("atexit.cpp", 1, "before the end", 0);
    g_library->AssertToLogfile("atexit.cpp", 2, "before the end");
    std::atexit([] { Log("after set-up"); });
}

const std::vector<const char*> kRanInOrder = {"after set-up", "before set-up", "before loading"};

TEST(ExitHandlers, RecordsOfHandlersRegisteredAroundLoadingAndSetUpAreWrittenAtExit) {
    if (dvhost::InChild()) {
        RegisterAroundLoadingAndSetUp();
        std::exit(0);
    }
    dvhost::ExpectHandlersLogged(kRanInOrder);
}

TEST(ExitHandlers, RecordsOfHandlersRegisteredAroundLoadingAndSetUpAreWrittenAfterMainReturns) {
    if (dvhost::InChild()) {
        RegisterAroundLoadingAndSetUp();
        return;  // the test's main returns, and the process ends
    }
    dvhost::ExpectHandlersLogged(kRanInOrder);
}

}  // namespace
