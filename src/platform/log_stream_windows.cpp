#include "platform/log_stream.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvplatform {

// The C runtime's default text mode already stores LF as CR LF, and the
// stream library opens with _SH_DENYNO.
void PrepareLogStream(std::fstream&) {}

void OpenLogStream(std::fstream& stream, const char* path) {
    stream.open(path, std::ios_base::out | std::ios_base::app);
}

}  // namespace dvplatform
