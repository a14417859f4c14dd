// Assertion records and the export that writes them.
#include "assert_log/assert_logger.h"

#include <atomic>
#include <cstring>

#include "dvlogger.h"
#include "platform/module_guards.h"
#include "setup/export_call.h"
#include "setup/process_state.h"

DV_MODULE_GUARDS(DV_PRIORITY_ASSERT_UNIT)

AssertLogger::AssertLogger() {
    std::strcpy(m_suffix, "_assert.log");
    m_fields.push_back("EXPRESSION");
}

AssertLogger::~AssertLogger() = default;

std::size_t AssertLogger::FormatRecord(char* buffer, const char* sourceFile, int line, const char* expression) {
    // The leading columns are converted once, here: a prefix that failed
    // would stay unconverted, so the record fails with it.
    if (FormatRecordPrefix(buffer, sourceFile, line) == 0) return 0;
    m_fields.clear();
    // A missing expression gives an empty column.
    m_fields.push_back(expression);
    return JoinFields(buffer, static_cast<int32_t>(kLineBufferSize), true);
}

void AssertLogger::WriteRecord(const char* sourceFile, int line, const char* expression) {
    CriticalSectionLock lock(m_lock.get());
    char buffer[kLineBufferSize];
    buffer[0] = '\0';
    const std::size_t length = FormatRecord(buffer, sourceFile, line, expression);
    if (length == 0) return;
    m_file.write(buffer, static_cast<std::streamsize>(length));
    m_file.flush();
    ForwardToNimbrel(buffer);
}

namespace {

void RecordAssertion(const char* sourceFile, int line, const char* expression) {
    AssertLogger* logger = g_assertLogger.load(std::memory_order_acquire);
    if (logger != nullptr && logger->IsOpen()) logger->WriteRecord(sourceFile, line, expression);
}

}  // namespace

extern "C" DVLOGGER_API void AssertToLogfile(const char* sourceFile, int line, const char* expression) {
    RunExport(RecordAssertion, sourceFile, line, expression);
}
