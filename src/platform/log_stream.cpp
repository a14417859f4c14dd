#include "platform/log_stream.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvplatform {

void OpenLogStream(std::fstream& stream, const char* path) {
    // open() of an fstream already holding a file fails and sets failbit.
    stream.open(path, std::ios_base::out | std::ios_base::app);
}

}  // namespace dvplatform
