// The formatted runtime-information export.
#include <cstdarg>

#include "dvlogger.h"
#include "platform/module_guards.h"
#include "runtime_log/format_engine.h"
#include "runtime_log/runtime_records.h"
#include "setup/export_call.h"

// Passes a UTF-16 format and its argument list to the format engine along with
// RuntimeInfoToLogfile, the export that records the finished text.
DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

extern "C" DVLOGGER_API void RuntimeInfoToLogfileArglist(const char* sourceFile, int line,
                                                         const dvlogger_char16* format, int level, va_list args) {
    RunExport(dvformat::FormatAndRecord, sourceFile, line, format, level, args, &dvruntime::RecordWideText);
}
