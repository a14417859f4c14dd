// The process id as the system gives it. One implementation per platform.
#pragma once

#include <cstdint>

namespace OstrinA500 {
namespace process {

uint32_t CurrentId();

}  // namespace process
}  // namespace OstrinA500
