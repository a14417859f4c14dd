// Calling the record exports from tests: UTF-16 texts and the formatted
// export through a variadic call.
#pragma once

#include <cstdarg>
#include <string>

#include "dvlogger.h"

namespace dvtest {

using Wide = std::basic_string<dvlogger_char16>;

inline Wide Widen(const std::string& ascii) { return Wide(ascii.begin(), ascii.end()); }

inline void Formatted(const char* file, int line, const dvlogger_char16* format, int level, ...) {
    va_list args;
    va_start(args, level);
    RuntimeInfoToLogfileArglist(file, line, format, level, args);
    va_end(args);
}

}  // namespace dvtest
