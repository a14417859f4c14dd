// The wide format engine behind RuntimeInfoToLogfileArglist: expands a UTF-16
// format with its arguments into one text and hands it to a record function.
// It knows nothing of the loggers, so it can be driven with any record function.
#pragma once

#include <cstdarg>

#include "dvlogger.h"

namespace dvformat {

// Receives the expanded text of one record.
using RecordFn = void (*)(const char* sourceFile, int line, const dvlogger_char16* text, int level);

// Expands format with args and calls record once with the joined text. When
// an exception is raised while expanding or inside that call, everything the
// expansion allocated is released and record is called once more with the text
// "Exception occurred during formatting"; an exception from that second call
// passes to the caller. A null sourceFile or format returns at once, with no
// argument read and no call made.
void FormatAndRecord(const char* sourceFile, int line, const dvlogger_char16* format, int level, va_list args,
                     RecordFn record);

}  // namespace dvformat
