// What a host test needs around the built library: loading it and finding
// its exports by name, unloading it, running the current test again in a
// child process with an environment of its own, and the journal file that
// the stand-ins append to (it outlives unloading and the end of a process).
//
// One interface for both platforms: host_library.cpp holds what they share,
// host_library_linux.cpp and host_library_windows.cpp what each does (the
// build picks one). Every host test executable is built with them, and
// DVLOGGER_LIBRARY names the library it loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
ImageRange RangeOfLibrary();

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
    ~HostLibrary();
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;

    // False when the library cannot be loaded or one of the eight is missing.
    bool Load();
    // True when the library was loaded and the unloading call succeeded.
    bool Unload();
    // Leaves the library loaded until the process ends.
    void Keep() { m_kept = true; }
    // The address of an exported name, or null.
    void* Symbol(const char* name) const;

    bool loaded() const { return m_handle != nullptr; }
    const ImageRange& range() const { return m_range; }

    // Whether the library is in the process now, whoever loaded it.
    static bool InProcess();

private:
    template <class F>
    void Resolve(F& function, const char* name) {
        function = reinterpret_cast<F>(Symbol(name));
    }

    void* m_handle = nullptr;
    bool m_kept = false;
    ImageRange m_range;
};

// A variadic front for the va_list export of library.
void Formatted(const HostLibrary& library, const char* source, int line, const dvlogger_char16* format, int level, ...);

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

bool InChild();

// "Suite.Name" of the running test.
std::string CurrentTestName();

// What a child that has not ended after its time gives, once it is killed:
// a hang fails the test instead of blocking the run.
constexpr int kChildTimedOut = 124;
constexpr int kChildSeconds = 120;

// Runs this test executable again with --gtest_filter=filter and the
// parent's environment changed by settings (plus the child marker), and
// waits for it, at most seconds. The child's exit code, kChildTimedOut, or
// -1 when it could not be started.
int RunTestInChild(const std::string& filter, std::vector<EnvSetting> settings, int seconds = kChildSeconds);

// The current test again, in a child.
int RunThisTestInChild(const std::vector<EnvSetting>& settings, int seconds = kChildSeconds);

// The variable that tells the stand-ins where to append their journal.
constexpr const char kJournalVariable[] = "DVLOGGER_TEST_JOURNAL";

// The lines of a journal file, without their line ends.
std::vector<std::string> ReadJournal(const std::string& path);

// Appends "test: text" to the journal file named by the environment, in
// order with the stand-ins' entries.
void Mark(const std::string& text);

// Notes the library's image range in the journal, for the reader of the
// file to tell static objects from allocated ones.
void MarkImage(const ImageRange& range);
ImageRange ImageFromJournal(const std::vector<std::string>& lines);

// What each platform's half does for the rest.
namespace platform {

// Whether the end of a process with the library loaded deletes the loggers:
// on Linux, when no call is under way; at the end of a Windows process
// never (the threads Windows ended may have left half a line in a stream).
bool ProcessEndDeletesLoggers();

// LoadLibraryA/dlopen of DVLOGGER_LIBRARY: the handle, or null.
void* OpenLibrary();
bool CloseLibrary(void* handle);
void* FindSymbol(void* handle, const char* name);
// The environment of this process as NAME=VALUE texts, and whether two
// variable names are the same one (Windows ignores their case).
std::vector<std::string> Environment();
bool SameVariableName(const std::string& a, const std::string& b);
// Runs this executable with the one argument and exactly the environment
// given, and waits for it at most seconds: its exit code, kChildTimedOut
// (the child killed), or -1 when it could not start.
int RunSelf(const std::string& argument, const std::vector<std::string>& environment, int seconds);

}  // namespace platform

}  // namespace dvhost
