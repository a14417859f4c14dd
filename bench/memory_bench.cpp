// Peak resident memory after 10,000 and after 1,000,000 records, the records
// taking every record export in turn. A record road that keeps nothing
// between records stays flat.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "bench_support.h"
#include "dvlogger.h"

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

}  // namespace

int main() {
    const dvbench::Logs logs = dvbench::SetUpLogging();
    std::printf("records=0 maxrss_kib=%ld\n", PeakResidentKiB());
    long written = 0;
    for (long target : {10000L, 1000000L}) {
        for (; written < target; ++written) WriteOne(written);
        std::printf("records=%ld maxrss_kib=%ld\n", written, PeakResidentKiB());
        std::fflush(stdout);
    }
    if (std::getenv("DVLOGGER_BENCH_KEEP") == nullptr) dvbench::RemoveScratch(logs.dir);
    return 0;
}
