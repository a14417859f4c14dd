#include <windows.h>

#include "registry.h"

// The loader's own answer to whether the process is ending.
extern "C" BOOLEAN NTAPI RtlDllShutdownInProgress(void);

namespace Nimbrel400 {
namespace Detail {

bool ProcessEnding() { return RtlDllShutdownInProgress() != 0; }

}  // namespace Detail
}  // namespace Nimbrel400
