// The Windows half of host_library.h: LoadLibraryA, the image's headers for
// its range, and CreateProcessA for the child.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "host_library.h"

namespace dvhost {

ImageRange RangeOfLibrary() {
    ImageRange range;
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(DVLOGGER_LIBRARY));
    if (base == nullptr) return range;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    range.begin = reinterpret_cast<uintptr_t>(base);
    range.end = range.begin + nt->OptionalHeader.SizeOfImage;
    return range;
}

bool HostLibrary::InProcess() { return GetModuleHandleA(DVLOGGER_LIBRARY) != nullptr; }

namespace platform {

bool ProcessEndDeletesLoggers() { return false; }

void* OpenLibrary() { return LoadLibraryA(DVLOGGER_LIBRARY); }

bool CloseLibrary(void* handle) { return FreeLibrary(static_cast<HMODULE>(handle)) != 0; }

void* FindSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

std::vector<std::string> Environment() {
    std::vector<std::string> entries;
    char* block = GetEnvironmentStringsA();
    for (const char* p = block; p != nullptr && *p != '\0'; p += std::strlen(p) + 1) entries.push_back(p);
    if (block != nullptr) FreeEnvironmentStringsA(block);
    return entries;
}

bool SameVariableName(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

int RunSelf(const std::string& argument, const std::vector<std::string>& environment, int seconds) {
    char exe[MAX_PATH];
    if (GetModuleFileNameA(nullptr, exe, sizeof exe) == 0) return -1;
    std::string command = std::string("\"") + exe + "\" " + argument;
    // The block is a sequence of NUL-terminated entries closed by an empty one.
    std::vector<std::string> sorted = environment;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) < 0; });
    std::string block;
    for (const std::string& e : sorted) block += e + '\0';
    block += '\0';
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    std::vector<char> commandLine(command.begin(), command.end());
    commandLine.push_back('\0');
    if (!CreateProcessA(exe, commandLine.data(), nullptr, nullptr, TRUE, 0, &block[0], nullptr, &startup, &process))
        return -1;
    DWORD code = 0;
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(seconds) * 1000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        TerminateProcess(process.hProcess, kChildTimedOut);
        WaitForSingleObject(process.hProcess, INFINITE);
        code = kChildTimedOut;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

}  // namespace platform

}  // namespace dvhost
