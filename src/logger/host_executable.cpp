#include "logger/host_executable.h"

#include <cstring>

#include "platform/module_guards.h"
#include "win32/win32_api.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

char g_hostExePath[kHostExePathSize];
char g_hostExeName[kHostExeNameSize];

bool ReadHostExecutable() {
    if (GetModuleFileNameA(GetModuleHandleA(nullptr), g_hostExePath, sizeof g_hostExePath) == 0) return false;
    char name[sizeof g_hostExePath];
    _splitpath(g_hostExePath, nullptr, nullptr, name, nullptr);
    const std::size_t length = strnlen(name, sizeof g_hostExeName - 1);
    std::memcpy(g_hostExeName, name, length);
    g_hostExeName[length] = '\0';
    return true;
}
