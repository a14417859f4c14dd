// Writes a given number of records through one export, for counting the
// instructions of a record under callgrind: the difference between two
// counts (say 4,000 and 2,000 records), divided by the difference in
// records, is the cost of one record without the set-up.
//   bench_record_count <records> <A|W|F|B|X>
//   (A: RuntimeInfoToLogfileA, W: the UTF-16 record, F: the formatted one,
//    B: the binary one, X: the assertion record; the texts of the benchmarks)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_support.h"
#include "dvlogger.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::strlen(argv[2]) != 1 || std::strchr("AWFBX", argv[2][0]) == nullptr) {
        std::fprintf(stderr, "usage: %s <records> <A|W|F|B|X>\n", argv[0]);
        return 2;
    }
    const long records = std::atol(argv[1]);
    const char kind = argv[2][0];
    const dvbench::Logs logs = dvbench::SetUpLogging();
    using namespace dvbench;
    for (long i = 0; i < records; ++i) {
        switch (kind) {
            case 'A':
                RuntimeInfoToLogfileA(kSourceFile, kLine, kText100, kLevel);
                break;
            case 'W':
                RuntimeInfoToLogfile(kSourceFile, kLine, kText100Utf16, kLevel);
                break;
            case 'F':
                WriteFormatted(kSourceFile, kLine, kFormat, kLevel, kFormatString, kFormatInt, kFormatHex,
                               kFormatPadded);
                break;
            case 'B':
                RuntimeInfoToLogfileBinary(kSourceFile, kLine, kData64, sizeof kData64, kLevel);
                break;
            default:
                AssertToLogfile(kSourceFile, kLine, kExpression60);
                break;
        }
    }
    if (std::getenv("DVLOGGER_BENCH_KEEP") == nullptr) dvbench::RemoveScratch(logs.dir);
    return 0;
}
