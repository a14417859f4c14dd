// What a host test needs around the built library: loading it and finding
// its exports by name, unloading it, running the current test again in a
// child process with an environment of its own, and the journal file that
// the stand-ins append to (it outlives unloading and the end of a process).
//
// Header-only: every host test file is an executable of its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "dvlogger.h"

namespace dvhost {

// The address range of a loaded image, to tell the library's static
// objects from what it allocated.
struct ImageRange {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    bool contains(uintptr_t address) const { return address >= begin && address < end; }
};

// The range of the library's image while it is in the process, however
// it was loaded; empty when it is not.
#if defined(_WIN32)
inline ImageRange RangeOfLibrary() {
    ImageRange range;
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(DVLOGGER_LIBRARY));
    if (base == nullptr) return range;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    range.begin = reinterpret_cast<uintptr_t>(base);
    range.end = range.begin + nt->OptionalHeader.SizeOfImage;
    return range;
}
#else
inline ImageRange RangeOfLibrary() {
    struct Search {
        uintptr_t bias;
        ImageRange range;
    } search{0, {}};
    void* handle = dlopen(DVLOGGER_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return search.range;
    link_map* map = nullptr;
    const bool found = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr;
    if (found) search.bias = map->l_addr;
    dlclose(handle);
    if (!found) return search.range;
    dl_iterate_phdr(
        [](dl_phdr_info* image, size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            if (image->dlpi_addr != s->bias) return 0;
            uintptr_t low = UINTPTR_MAX, high = 0;
            for (int i = 0; i < image->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = image->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD) continue;
                low = std::min<uintptr_t>(low, image->dlpi_addr + ph.p_vaddr);
                high = std::max<uintptr_t>(high, image->dlpi_addr + ph.p_vaddr + ph.p_memsz);
            }
            s->range.begin = low;
            s->range.end = high;
            return 1;
        },
        &search);
    return search.range;
}
#endif

// The library loaded with LoadLibraryA/dlopen, its eight exports found by
// name. Unloaded when the object goes, unless kept.
class HostLibrary {
public:
    decltype(&::InitializeLogger) InitializeLogger = nullptr;
    decltype(&::RuntimeInfoToLogfileA) RuntimeInfoToLogfileA = nullptr;
    decltype(&::RuntimeInfoToLogfile) RuntimeInfoToLogfile = nullptr;
    decltype(&::RuntimeInfoToLogfileArglist) RuntimeInfoToLogfileArglist = nullptr;
    decltype(&::RuntimeInfoToLogfileBinary) RuntimeInfoToLogfileBinary = nullptr;
    decltype(&::AssertToLogfile) AssertToLogfile = nullptr;
    decltype(&::GetLoggingLevel) GetLoggingLevel = nullptr;
    decltype(&::SetLoggingLevel) SetLoggingLevel = nullptr;

    HostLibrary() = default;
    ~HostLibrary() {
        if (!m_kept) Unload();
    }
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;

    // False when the library cannot be loaded or one of the eight is missing.
    bool Load() {
#if defined(_WIN32)
        m_handle = LoadLibraryA(DVLOGGER_LIBRARY);
#else
        m_handle = dlopen(DVLOGGER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
#endif
        if (m_handle == nullptr) return false;
        Resolve(InitializeLogger, "InitializeLogger");
        Resolve(RuntimeInfoToLogfileA, "RuntimeInfoToLogfileA");
        Resolve(RuntimeInfoToLogfile, "RuntimeInfoToLogfile");
        Resolve(RuntimeInfoToLogfileArglist, "RuntimeInfoToLogfileArglist");
        Resolve(RuntimeInfoToLogfileBinary, "RuntimeInfoToLogfileBinary");
        Resolve(AssertToLogfile, "AssertToLogfile");
        Resolve(GetLoggingLevel, "GetLoggingLevel");
        Resolve(SetLoggingLevel, "SetLoggingLevel");
        m_range = RangeOfLibrary();
        return InitializeLogger && RuntimeInfoToLogfileA && RuntimeInfoToLogfile && RuntimeInfoToLogfileArglist &&
               RuntimeInfoToLogfileBinary && AssertToLogfile && GetLoggingLevel && SetLoggingLevel;
    }

    // True when the library was loaded and the unloading call succeeded.
    bool Unload() {
        if (m_handle == nullptr) return false;
#if defined(_WIN32)
        const bool ok = FreeLibrary(static_cast<HMODULE>(m_handle)) != 0;
#else
        const bool ok = dlclose(m_handle) == 0;
#endif
        m_handle = nullptr;
        return ok;
    }

    // Leaves the library loaded until the process ends.
    void Keep() { m_kept = true; }

    // The address of an exported name, or null.
    void* Symbol(const char* name) const {
        if (m_handle == nullptr) return nullptr;
#if defined(_WIN32)
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name));
#else
        return dlsym(m_handle, name);
#endif
    }

    bool loaded() const { return m_handle != nullptr; }
    const ImageRange& range() const { return m_range; }

    // Whether the library is in the process now, whoever loaded it.
    static bool InProcess() {
#if defined(_WIN32)
        return GetModuleHandleA(DVLOGGER_LIBRARY) != nullptr;
#else
        void* handle = dlopen(DVLOGGER_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr) dlclose(handle);
        return handle != nullptr;
#endif
    }

private:
    template <class F>
    void Resolve(F& function, const char* name) {
        function = reinterpret_cast<F>(Symbol(name));
    }

    void* m_handle = nullptr;
    bool m_kept = false;
    ImageRange m_range;
};

// One variable of a child's environment: set to value, or removed.
struct EnvSetting {
    std::string name;
    bool set;
    std::string value;
};
inline EnvSetting Set(const std::string& name, const std::string& value) { return {name, true, value}; }
inline EnvSetting Unset(const std::string& name) { return {name, false, ""}; }

// Set in the environment of every child that RunTestInChild starts.
constexpr const char kChildVariable[] = "DVLOGGER_HOST_CHILD";

inline bool InChild() {
    const char* value = std::getenv(kChildVariable);
    return value != nullptr && value[0] == '1';
}

// "Suite.Name" of the running test.
inline std::string CurrentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

namespace detail {

inline bool SameName(const std::string& a, const std::string& b) {
#if defined(_WIN32)
    return _stricmp(a.c_str(), b.c_str()) == 0;
#else
    return a == b;
#endif
}

// The parent's environment with the settings applied, as NAME=VALUE texts.
inline std::vector<std::string> ChildEnvironment(const std::vector<EnvSetting>& settings) {
    std::vector<std::string> entries;
#if defined(_WIN32)
    char* block = GetEnvironmentStringsA();
    for (const char* p = block; p != nullptr && *p != '\0'; p += std::strlen(p) + 1) entries.push_back(p);
    if (block != nullptr) FreeEnvironmentStringsA(block);
#else
    for (char** p = environ; *p != nullptr; ++p) entries.push_back(*p);
#endif
    for (const EnvSetting& s : settings) {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::string& e) {
                                         // "=C:=C:\dir" and the like keep their leading '='.
                                         const std::size_t eq = e.find('=', 1);
                                         return SameName(e.substr(0, eq), s.name);
                                     }),
                      entries.end());
        if (s.set) entries.push_back(s.name + "=" + s.value);
    }
    return entries;
}

}  // namespace detail

// Runs this test executable again with --gtest_filter=filter and the
// parent's environment changed by settings (plus the child marker), and
// waits for it. The child's exit code, or -1 when it could not be started.
inline int RunTestInChild(const std::string& filter, std::vector<EnvSetting> settings) {
    settings.push_back(Set(kChildVariable, "1"));
    const std::vector<std::string> entries = detail::ChildEnvironment(settings);
    const std::string filterArgument = "--gtest_filter=" + filter;
#if defined(_WIN32)
    char exe[MAX_PATH];
    if (GetModuleFileNameA(nullptr, exe, sizeof exe) == 0) return -1;
    std::string command = std::string("\"") + exe + "\" " + filterArgument;
    // The block is a sequence of NUL-terminated entries closed by an empty one.
    std::vector<std::string> sorted = entries;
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
    if (!CreateProcessA(exe, commandLine.data(), nullptr, nullptr, TRUE, 0, &block[0], nullptr, &startup,
                        &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
#else
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return -1;
    exe[n] = '\0';
    std::vector<char*> argv{exe, const_cast<char*>(filterArgument.c_str()), nullptr};
    std::vector<char*> envp;
    for (const std::string& e : entries) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, exe, nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
#endif
}

// The current test again, in a child.
inline int RunThisTestInChild(const std::vector<EnvSetting>& settings) {
    return RunTestInChild(CurrentTestName(), settings);
}

// The variable that tells the stand-ins where to append their journal.
constexpr const char kJournalVariable[] = "DVLOGGER_TEST_JOURNAL";

// The lines of a journal file, without their line ends.
inline std::vector<std::string> ReadJournal(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Appends "test: text" to the journal file named by the environment, in
// order with the stand-ins' entries.
inline void Mark(const std::string& text) {
    const char* path = std::getenv(kJournalVariable);
    if (path == nullptr || *path == '\0') return;
    std::FILE* file = std::fopen(path, "ab");
    if (file == nullptr) return;
    const std::string line = "test: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

// Notes the library's image range in the journal, for the reader of the
// file to tell static objects from allocated ones.
inline void MarkImage(const ImageRange& range) {
    std::ostringstream text;
    text << "image " << std::hex << range.begin << " " << range.end;
    Mark(text.str());
}

inline ImageRange ImageFromJournal(const std::vector<std::string>& lines) {
    ImageRange range;
    for (const std::string& line : lines) {
        if (line.rfind("test: image ", 0) != 0) continue;
        std::istringstream in(line.substr(12));
        in >> std::hex >> range.begin >> range.end;
    }
    return range;
}

}  // namespace dvhost
