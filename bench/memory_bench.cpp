// Peak resident memory after 10,000 and after 1,000,000 records, the records
// taking every record export in turn. A record road that keeps nothing
// between records stays flat. With the argument "forward" every line is
// also forwarded to the tracing library, as LOGGING_ENABLED_NIMBREL asks.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "dvlogger.h"
#include "nimbrel/nimbrel_test.h"

namespace {

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // KiB on Linux
}

void WriteOne(long i) {
    using namespace dvbench;
    switch (i % 5) {
        case 0:
            RuntimeInfoToLogfileA(kSourceFile, kLine, kText100, kLevel);
            break;
        case 1:
            RuntimeInfoToLogfile(kSourceFile, kLine, kText100Utf16, kLevel);
            break;
        case 2:
            WriteFormatted(kSourceFile, kLine, kFormat, kLevel, kFormatString, kFormatInt, kFormatHex, kFormatPadded);
            break;
        case 3:
            RuntimeInfoToLogfileBinary(kSourceFile, kLine, kData64, sizeof kData64, kLevel);
            break;
        default:
            AssertToLogfile(kSourceFile, kLine, kExpression60);
            break;
    }
}

// The set-up of the shared one, with forwarding on: both logs in the
// scratch directory DVLOGGER_BENCH_DIR (else a new one under /tmp).
std::string SetUpForwarding() {
    std::string dir;
    const char* given = std::getenv("DVLOGGER_BENCH_DIR");
    if (given != nullptr && *given != '\0') {
        dir = given;
        mkdir(dir.c_str(), 0755);
    } else {
        char pattern[] = "/tmp/dvlogger-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) dvbench::Fail("cannot create a scratch directory");
        dir = pattern;
    }
    setenv("LOGGING_ENABLED_RUNTIME", "1", 1);
    setenv("LOGGING_ENABLED_ASSERT", "1", 1);
    setenv("LOGGING_ENABLED_NIMBREL", "1", 1);
    setenv("LOGGING_DIR", dir.c_str(), 1);
    bool assertEnabled = false;
    if (!InitializeLogger(&assertEnabled, 0, dir.c_str()) || !assertEnabled)
        dvbench::Fail("InitializeLogger failed in " + dir);
    return dir;
}

}  // namespace

int main(int argc, char** argv) {
    const bool forward = argc > 1 && std::strcmp(argv[1], "forward") == 0;
    const std::string dir = forward ? SetUpForwarding() : dvbench::SetUpLogging().dir;
    std::printf("records=0 maxrss_kib=%ld\n", PeakResidentKiB());
    long written = 0;
    for (long target : {10000L, 1000000L}) {
        for (; written < target; ++written) WriteOne(written);
        std::printf("records=%ld maxrss_kib=%ld\n", written, PeakResidentKiB());
        std::fflush(stdout);
    }
    // Asked only now, so the tracing stand-in kept no more than a host's
    // would; its count shows that every record, and each log's header
    // line, reached it.
    if (forward) {
        const std::size_t delivered = Nimbrel400::Test::DeliveredTotal();
        std::printf("forwarded=%zu\n", delivered);
        if (delivered != static_cast<std::size_t>(written) + 2)
            dvbench::Fail(std::to_string(delivered) + " lines forwarded for " + std::to_string(written) +
                          " records and two header lines");
    }
    if (std::getenv("DVLOGGER_BENCH_KEEP") == nullptr) dvbench::RemoveScratch(dir);
    return 0;
}
