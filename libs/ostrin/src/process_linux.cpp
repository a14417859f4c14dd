#include <unistd.h>

#include "process.h"

namespace OstrinA500 {
namespace process {

uint32_t CurrentId() { return static_cast<uint32_t>(getpid()); }

}  // namespace process
}  // namespace OstrinA500
