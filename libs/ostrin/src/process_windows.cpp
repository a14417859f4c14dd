#include "ostrin/ostrin.h"
#include "process.h"

namespace OstrinA500 {
namespace process {

uint32_t CurrentId() { return GetCurrentProcessId(); }

}  // namespace process
}  // namespace OstrinA500
