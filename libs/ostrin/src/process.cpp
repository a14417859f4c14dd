/*
 * Lets a process id forced through the test hooks win over the system's, and journals the address
 * of each lock wrapper as it is destroyed.
 */
#include <cinttypes>
#include <cstdio>

#include "ostrin/ostrin.h"
#include "process.h"
#include "test_hooks.h"

namespace OstrinA500 {

uint32_t KelProcess::GetCurrentProcessID() {
    uint32_t pid = 0;
    if (hooks::ForcedProcessId(pid)) return pid;
    return process::CurrentId();
}

CS_Wrapper::~CS_Wrapper() {
    char address[32];
    std::snprintf(address, sizeof address, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(this));
    hooks::Journal(std::string("CS_Wrapper::~CS_Wrapper ") + address);
    DeleteCriticalSection(&m_cs);
}

}  // namespace OstrinA500
