// Hosts that log from their own exit-time handlers (atexit): the handlers'
// records, registered at different points of the host's life, and the check
// that each reached both files, in the order exit() runs the handlers (the
// reverse of their registration), after the records of the host's main part.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_library.h"
#include "host_logs.h"
#include "test_support.h"

namespace dvhost {

// What each handler writes: where it was registered.
inline std::string HandlerText(const char* registered) {
    return std::string("shutting down, registered ") + registered;
}

template <class Runtime, class Assert>
void LogFromHandler(Runtime runtime, Assert assertion, const char* registered) {
    const std::string text = HandlerText(registered);
    runtime("atexit.cpp", 1, text.c_str(), 0);
    assertion("atexit.cpp", 2, text.c_str());
}

// Runs the current test in a child with both logs on and checks that each
// file holds, after its header, the record "before the end" and then one
// record of each handler, in the order given (the order they ran), whole.
inline void ExpectHandlersLogged(const std::vector<const char*>& ranInOrder) {
    dvtest::ScratchDir dir;
    const std::string logs = dir.join("logs");
    ASSERT_EQ(RunThisTestInChild({Set("LOGGING_ENABLED_RUNTIME", "1"), Set("LOGGING_ENABLED_ASSERT", "1"),
                                  Set("LOGGING_DIR", logs), Unset("LOGGING_ENABLED_NIMBREL")}),
              0);
    const std::vector<std::string> files = dvtest::ListFiles(logs);
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const bool assertLog = name.find("_assert.log") != std::string::npos;
        const std::string bytes = dvtest::ReadFileBytes(logs + dvtest::PathSeparator() + name);
        const std::string header = assertLog ? dvtest::kAssertHeader : dvtest::kRuntimeHeader;
        ASSERT_EQ(bytes.compare(0, header.size(), header), 0);
        const std::vector<std::string> lines = dvtest::SplitRecords(bytes.substr(header.size()));
        ASSERT_EQ(lines.size(), 1 + ranInOrder.size()) << dvtest::Printable(bytes);
        const std::string end = assertLog ? "" : "\t0";
        EXPECT_NE(lines[0].find("\tbefore the end" + end), std::string::npos) << dvtest::Printable(lines[0]);
        for (std::size_t i = 0; i < ranInOrder.size(); ++i) {
            const std::string expected = "\t" + HandlerText(ranInOrder[i]) + end;
            EXPECT_EQ(lines[1 + i].size() - lines[1 + i].rfind(expected), expected.size())
                << dvtest::Printable(lines[1 + i]);
        }
        EXPECT_EQ(bytes.substr(bytes.size() - 3), "\r\r\n");
    }
}

}  // namespace dvhost
