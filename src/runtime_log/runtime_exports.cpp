// The runtime-information exports and the level accessors.
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>

#include "dvlogger.h"
#include "ostrin/ostrin.h"
#include "platform/module_guards.h"
#include "runtime_log/runtime_logger.h"
#include "runtime_log/runtime_records.h"
#include "runtime_log/wide_units.h"
#include "setup/export_call.h"
#include "setup/process_state.h"

// Brings each kind of input down to one multibyte string that ends in RuntimeInfoToLogfileA, which
// hands it to the logger published in g_runtimeLogger. With no logger, or with its file closed,
// the record is dropped without a sign to the caller. The level accessors use the same pointer but
// run under g_levelLock.
DV_MODULE_GUARDS(DV_PRIORITY_RUNTIME_UNIT)

namespace {

// Held around one read or write of the runtime level.
LibLock g_levelLock DV_INIT_PRIORITY(DV_PRIORITY_UNIT_OBJECTS(DV_PRIORITY_RUNTIME_UNIT));

}  // namespace

extern "C" DVLOGGER_API void RuntimeInfoToLogfileA(const char* sourceFile, int line, const char* text, int level) {
    if (text == nullptr) return;
    RunExport(dvruntime::RecordText, sourceFile, line, text, level);
}

namespace dvruntime {

void RecordText(const char* sourceFile, int line, const char* text, int level) {
    if (text == nullptr) return;
    RuntimeLogger* logger = g_runtimeLogger.load(std::memory_order_acquire);
    if (logger == nullptr || !logger->IsOpen()) return;
    logger->WriteRecord(sourceFile, line, text, level);
}

void RecordWideText(const char* sourceFile, int line, const dvlogger_char16* text, int level) {
    if (sourceFile == nullptr || text == nullptr) return;
    OstrinA500::SAnsiString string;
    string.fromWChar(text);
    const std::size_t units = CountUnits(text);
    // Each UTF-16 unit takes at most three bytes in the multibyte form.
    const std::size_t size = 3 * (units + 1);
    std::unique_ptr<char[]> buffer(new char[size]);
    if (string.toMBCS(buffer.get(), size) != 0) RecordText(sourceFile, line, buffer.get(), level);
}

}  // namespace dvruntime

namespace {

void RecordHexDump(const char* sourceFile, int line, const unsigned char* data, size_t count, int level) {
    // A count whose dump size does not fit a size_t cannot be allocated.
    if (count > (SIZE_MAX - 1) / 2) throw std::bad_alloc();
    std::unique_ptr<char[]> dump(new char[2 * count + 1]);
    if (RuntimeLogger::ConvertToHex(data, count, dump.get()))
        dvruntime::RecordText(sourceFile, line, dump.get(), level);
}

}  // namespace

extern "C" DVLOGGER_API void RuntimeInfoToLogfile(const char* sourceFile, int line, const dvlogger_char16* text,
                                                  int level) {
    if (sourceFile == nullptr || text == nullptr) return;
    RunExport(dvruntime::RecordWideText, sourceFile, line, text, level);
}

extern "C" DVLOGGER_API void RuntimeInfoToLogfileBinary(const char* sourceFile, int line, const unsigned char* data,
                                                        size_t count, int level) {
    // Without data nothing is written, whatever the count.
    if (data == nullptr) return;
    RunExport(RecordHexDump, sourceFile, line, data, count, level);
}

namespace {

int ReadLevel() {
    CriticalSectionLock lock(g_levelLock.get());
    RuntimeLogger* logger = g_runtimeLogger.load(std::memory_order_acquire);
    return logger != nullptr ? logger->GetLevel() : 0;
}

void StoreLevel(int level) {
    CriticalSectionLock lock(g_levelLock.get());
    RuntimeLogger* logger = g_runtimeLogger.load(std::memory_order_acquire);
    if (logger != nullptr) logger->SetLevel(level);
}

}  // namespace

extern "C" DVLOGGER_API int GetLoggingLevel(void) { return RunExportOr(0, ReadLevel); }

extern "C" DVLOGGER_API void SetLoggingLevel(int level) { RunExport(StoreLevel, level); }
