// The format engine's expansion alone beside vswprintf producing the same
// text from the same arguments. On Linux vswprintf works on 32-bit wchar_t
// and takes a wide string as "%ls"; the engine takes its UTF-16 string as
// "%s". The record function the engine hands its text to does nothing.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "runtime_log/format_engine.h"

namespace {

const dvlogger_char16 kFormat[] = u"%s %d %#x %-8.3d";
const dvlogger_char16 kString[] = u"outbound";
const wchar_t kWideFormat[] = L"%ls %d %#x %-8.3d";
const wchar_t kWideString[] = L"outbound";
constexpr int kInt = -42;
constexpr unsigned kHex = 255;
constexpr int kPadded = 7;

std::u16string g_captured;

void Discard(const char*, int, const dvlogger_char16* text, int) { benchmark::DoNotOptimize(text); }
void Capture(const char*, int, const dvlogger_char16* text, int) { g_captured = text; }

void Expand(dvformat::RecordFn record, const dvlogger_char16* format, ...) {
    va_list args;
    va_start(args, format);
    dvformat::FormatAndRecord("src/modules/transfer/transfer_queue.cpp", 4242, format, 3, args, record);
    va_end(args);
}

int Swprintf(wchar_t* out, std::size_t size, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(out, size, format, args);
    va_end(args);
    return n;
}

void FormatEngine(benchmark::State& state) {
    for (auto _ : state) Expand(Discard, kFormat, kString, kInt, kHex, kPadded);
}

void Vswprintf(benchmark::State& state) {
    wchar_t out[256];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Swprintf(out, sizeof out / sizeof out[0], kWideFormat, kWideString, kInt, kHex, kPadded));
        benchmark::ClobberMemory();
    }
}

// Both sides must produce the same text, or the comparison means nothing.
void CheckSameText() {
    Expand(Capture, kFormat, kString, kInt, kHex, kPadded);
    wchar_t out[256];
    const int n = Swprintf(out, sizeof out / sizeof out[0], kWideFormat, kWideString, kInt, kHex, kPadded);
    const std::wstring wide(out, n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::wstring engine(g_captured.begin(), g_captured.end());
    if (n <= 0 || engine != wide || engine != L"outbound -42 0xff 007     ") {
        std::fprintf(stderr, "bench: the engine and vswprintf disagree\n");
        std::exit(2);
    }
}

}  // namespace

BENCHMARK(FormatEngine)->Unit(benchmark::kNanosecond);
BENCHMARK(Vswprintf)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CheckSameText();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
