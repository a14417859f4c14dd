#include "platform/log_stream.h"
#include "platform/module_guards.h"
#include "win32/win32_api.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvplatform {

const char kPathSeparator = '\\';

bool EndsInPathSeparator(const char* dir, std::size_t length) {
    // From the start: a byte before 0x5C that could be a lead byte may itself
    // be the trail of the character before it.
    std::size_t last = 0;  // where the last character starts
    for (std::size_t i = 0; i < length; i += IsDBCSLeadByte(static_cast<BYTE>(dir[i])) ? 2 : 1) last = i;
    return length != 0 && last == length - 1 && dir[last] == kPathSeparator;
}

// The C runtime's default text mode already stores LF as CR LF, and the
// stream library opens with _SH_DENYNO.
void PrepareLogStream(LogStream&) {}

}  // namespace dvplatform
