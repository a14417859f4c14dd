// Nanoseconds per record through each record export, on one thread and on
// eight, each beside its floor: the same line bytes written with only the
// system calls a record cannot do without (a seek to the end, a position
// query and one write of the whole line), to a file in the same directory.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dvlogger.h"

namespace {

dvbench::Logs g_logs;
int g_floorFd = -1;
// A record's seek, query and write belong together, as under the logger's lock.
std::mutex g_floorMutex;

void TrimBetweenRuns(const benchmark::State&) { dvbench::TrimLogs(g_logs.dir); }

void WriteFloorLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_floorMutex);
    lseek(g_floorFd, 0, SEEK_END);
    benchmark::DoNotOptimize(lseek(g_floorFd, 0, SEEK_CUR));
    if (write(g_floorFd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        dvbench::Fail("floor write failed");
}

void RecordA() { RuntimeInfoToLogfileA(dvbench::kSourceFile, dvbench::kLine, dvbench::kText100, dvbench::kLevel); }
void RecordWide() {
    RuntimeInfoToLogfile(dvbench::kSourceFile, dvbench::kLine, dvbench::kText100Utf16, dvbench::kLevel);
}
void RecordArglist() {
    dvbench::WriteFormatted(dvbench::kSourceFile, dvbench::kLine, dvbench::kFormat, dvbench::kLevel,
                            dvbench::kFormatString, dvbench::kFormatInt, dvbench::kFormatHex,
                            dvbench::kFormatPadded);
}
void RecordBinary() {
    RuntimeInfoToLogfileBinary(dvbench::kSourceFile, dvbench::kLine, dvbench::kData64, sizeof dvbench::kData64,
                               dvbench::kLevel);
}
void RecordAssert() { AssertToLogfile(dvbench::kSourceFile, dvbench::kLine, dvbench::kExpression60); }

struct Case {
    const char* name;
    void (*record)();
    bool assertLog;
    const char* mustContain;  // proves that the sample line is the record meant
    std::string line;         // the record's bytes as they reached the file
};

std::vector<Case> g_cases = {
    {"A_text100", RecordA, false, dvbench::kText100, {}},
    {"W_text100", RecordWide, false, dvbench::kText100, {}},
    {"Arglist", RecordArglist, false, "\toutbound -42 0xff 007     \t", {}},
    {"Binary_64", RecordBinary, false, "\t000102031020304", {}},
    {"Assert_expr60", RecordAssert, true, dvbench::kExpression60, {}},
};

// One record of each case, read back from its file: the floor writes
// exactly these bytes.
void SampleLines() {
    for (Case& c : g_cases) {
        dvbench::TrimLogs(g_logs.dir);
        c.record();
        c.line = dvbench::LastLine(c.assertLog ? g_logs.assertLog : g_logs.runtimeLog);
        if (c.line.find(c.mustContain) == std::string::npos || c.line.size() < 3 ||
            c.line.compare(c.line.size() - 3, 3, "\r\r\n") != 0)
            dvbench::Fail(std::string("unexpected line for ") + c.name + ": " + c.line);
    }
}

void RegisterCases() {
    for (Case& c : g_cases) {
        for (int threads : {1, 8}) {
            void (*record)() = c.record;
            benchmark::RegisterBenchmark((std::string("Record/") + c.name).c_str(),
                                         [record](benchmark::State& state) {
                                             for (auto _ : state) record();
                                             state.SetItemsProcessed(state.iterations());
                                         })
                ->Threads(threads)
                ->UseRealTime()
                ->Unit(benchmark::kNanosecond)
                ->Setup(TrimBetweenRuns);
            const std::string* line = &c.line;
            benchmark::RegisterBenchmark((std::string("Floor/") + c.name).c_str(),
                                         [line](benchmark::State& state) {
                                             for (auto _ : state) WriteFloorLine(*line);
                                             state.SetItemsProcessed(state.iterations());
                                         })
                ->Threads(threads)
                ->UseRealTime()
                ->Unit(benchmark::kNanosecond)
                ->Setup(TrimBetweenRuns);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    g_logs = dvbench::SetUpLogging();
    const std::string floorPath = g_logs.dir + "/floor.bin";
    g_floorFd = open(floorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (g_floorFd < 0) dvbench::Fail("cannot open " + floorPath);
    SampleLines();
    for (const Case& c : g_cases)
        benchmark::AddCustomContext(std::string("line_bytes/") + c.name, std::to_string(c.line.size()));
    benchmark::AddCustomContext("scratch", g_logs.dir);

    RegisterCases();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    close(g_floorFd);
    if (std::getenv("DVLOGGER_BENCH_KEEP") == nullptr) dvbench::RemoveScratch(g_logs.dir);
    return 0;
}
