// A host linked with the library at start-up that logs from its own
// exit-time handlers, registered before main (by a static object of the
// host), in main before set-up and after set-up: every handler's record is
// written at exit.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dvlogger.h"
#include "exit_handlers.h"
#include "host_library.h"

namespace {

void Log(const char* registered) { dvhost::LogFromHandler(&RuntimeInfoToLogfileA, &AssertToLogfile, registered); }

// Registered in every run of the executable; it logs only in the child,
// where set-up ran (records are dropped before it).
struct RegisteredBeforeMain {
    RegisteredBeforeMain() {
        std::atexit([] { Log("before main"); });
    }
} s_registeredBeforeMain;

TEST(LinkedExitHandlers, RecordsOfHandlersRegisteredBeforeMainAndAroundSetUpAreWrittenAtExit) {
    if (dvhost::InChild()) {
        std::atexit([] { Log("before set-up"); });
        bool assertEnabled = false;
        ASSERT_TRUE(InitializeLogger(&assertEnabled, 0, nullptr));
        RuntimeInfoToLogfileA("atexit.cpp", 1, "before the end", 0);
        AssertToLogfile("atexit.cpp", 2, "before the end");
        std::atexit([] { Log("after set-up"); });
        std::exit(0);
    }
    dvhost::ExpectHandlersLogged({"after set-up", "before set-up", "before main"});
}

}  // namespace
