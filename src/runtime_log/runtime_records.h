// The work behind the runtime-information exports, for the exports that
// hand a text on to another: called inside the caller's pass through the
// export gate, so that a record the gate has let in is finished whole even
// when the gate closes meanwhile.
#pragma once

#include "dvlogger.h"

namespace dvruntime {

// RuntimeInfoToLogfileA's record.
void RecordText(const char* sourceFile, int line, const char* text, int level);
// RuntimeInfoToLogfile's record: the UTF-16 text in the multibyte form.
void RecordWideText(const char* sourceFile, int line, const dvlogger_char16* text, int level);

}  // namespace dvruntime
