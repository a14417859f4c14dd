// Nanoseconds per record through each record export, on one thread and on
// eight, each beside its floor: the same line bytes written with only the
// system calls a record cannot do without, to a file in the same directory.
// A runtime record seeks to the end (its size test, which learns the file's
// size from that seek) before its one write of the whole line; an assertion
// record only writes.
// Where spdlog is installed, its basic file sink writes the text of the
// RuntimeInfoToLogfileA record in the same rounds, flushed after every
// record, as a peer.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dvlogger.h"

#if defined(DVLOGGER_BENCH_SPDLOG)
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#endif

namespace {

dvbench::Logs g_logs;
int g_floorFd = -1;
// A record's seek and write belong together, as under the logger's lock.
std::mutex g_floorMutex;

void TrimBetweenRuns(const benchmark::State&) { dvbench::TrimLogs(g_logs.dir); }

void WriteFloorLine(const std::string& line, bool sizeTest) {
    std::lock_guard<std::mutex> lock(g_floorMutex);
    if (sizeTest) benchmark::DoNotOptimize(lseek(g_floorFd, 0, SEEK_END));
    if (write(g_floorFd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        dvbench::Fail("floor write failed");
}

void RecordA() { RuntimeInfoToLogfileA(dvbench::kSourceFile, dvbench::kLine, dvbench::kText100, dvbench::kLevel); }
void RecordWide() {
    RuntimeInfoToLogfile(dvbench::kSourceFile, dvbench::kLine, dvbench::kText100Utf16, dvbench::kLevel);
}
void RecordArglist() {
    dvbench::WriteFormatted(dvbench::kSourceFile, dvbench::kLine, dvbench::kFormat, dvbench::kLevel,
                            dvbench::kFormatString, dvbench::kFormatInt, dvbench::kFormatHex, dvbench::kFormatPadded);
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

#if defined(DVLOGGER_BENCH_SPDLOG)
std::shared_ptr<spdlog::logger> g_peer;

// The same columns as the runtime record: local time, process id, source
// file, line, text and level, tab-separated, with a CR LF line end.
void SetUpPeer() {
    g_peer = spdlog::basic_logger_mt("peer", g_logs.dir + "/peer.log", true);
    g_peer->set_formatter(
        std::unique_ptr<spdlog::formatter>(new spdlog::pattern_formatter("%Y-%m-%d-%H-%M-%S\t%P\t%g\t%#\t%v\t%l",
                                                                         spdlog::pattern_time_type::local, "\r\n")));
    g_peer->flush_on(spdlog::level::trace);
    // One record read back, to show the peer writes what it is said to.
    g_peer->log(spdlog::source_loc{dvbench::kSourceFile, dvbench::kLine, ""}, spdlog::level::info, dvbench::kText100);
    const std::string line = dvbench::LastLine(g_logs.dir + "/peer.log");
    if (line.find(std::string("\t") + dvbench::kSourceFile + "\t4242\t" + dvbench::kText100 + "\tinfo\r\n") ==
        std::string::npos)
        dvbench::Fail("unexpected line from the peer: " + line);
    benchmark::AddCustomContext("line_bytes/Peer", std::to_string(line.size()));
}

void RegisterPeer() {
    for (int threads : {1, 8}) {
        benchmark::RegisterBenchmark("Peer/A_text100",
                                     [](benchmark::State& state) {
                                         const spdlog::source_loc where{dvbench::kSourceFile, dvbench::kLine, ""};
                                         for (auto _ : state)
                                             g_peer->log(where, spdlog::level::info, dvbench::kText100);
                                         state.SetItemsProcessed(state.iterations());
                                     })
            ->Threads(threads)
            ->UseRealTime()
            ->Unit(benchmark::kNanosecond)
            ->Setup(TrimBetweenRuns);
    }
}
#endif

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
            const bool sizeTest = !c.assertLog;
            benchmark::RegisterBenchmark((std::string("Floor/") + c.name).c_str(),
                                         [line, sizeTest](benchmark::State& state) {
                                             for (auto _ : state) WriteFloorLine(*line, sizeTest);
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
#if defined(DVLOGGER_BENCH_SPDLOG)
    SetUpPeer();
    RegisterPeer();
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#if defined(DVLOGGER_BENCH_SPDLOG)
    g_peer.reset();
    spdlog::shutdown();
#endif

    close(g_floorFd);
    if (std::getenv("DVLOGGER_BENCH_KEEP") == nullptr) dvbench::RemoveScratch(g_logs.dir);
    return 0;
}
