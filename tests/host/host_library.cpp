#include "host_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace dvhost {

HostLibrary::~HostLibrary() {
    if (!m_kept) Unload();
}

bool HostLibrary::Load() {
    m_handle = platform::OpenLibrary();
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

bool HostLibrary::Unload() {
    if (m_handle == nullptr) return false;
    const bool ok = platform::CloseLibrary(m_handle);
    m_handle = nullptr;
    return ok;
}

void* HostLibrary::Symbol(const char* name) const {
    return m_handle == nullptr ? nullptr : platform::FindSymbol(m_handle, name);
}

void Formatted(const HostLibrary& library, const char* source, int line, const dvlogger_char16* format, int level,
               ...) {
    va_list args;
    va_start(args, level);
    library.RuntimeInfoToLogfileArglist(source, line, format, level, args);
    va_end(args);
}

bool InChild() {
    const char* value = std::getenv(kChildVariable);
    return value != nullptr && value[0] == '1';
}

std::string CurrentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

namespace {

// The parent's environment with the settings applied, as NAME=VALUE texts.
std::vector<std::string> ChildEnvironment(const std::vector<EnvSetting>& settings) {
    std::vector<std::string> entries = platform::Environment();
    for (const EnvSetting& s : settings) {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::string& e) {
                                         // "=C:=C:\dir" and the like keep their leading '='.
                                         const std::size_t eq = e.find('=', 1);
                                         return platform::SameVariableName(e.substr(0, eq), s.name);
                                     }),
                      entries.end());
        if (s.set) entries.push_back(s.name + "=" + s.value);
    }
    return entries;
}

}  // namespace

int RunTestInChild(const std::string& filter, std::vector<EnvSetting> settings, int seconds) {
    settings.push_back(Set(kChildVariable, "1"));
    return platform::RunSelf("--gtest_filter=" + filter, ChildEnvironment(settings), seconds);
}

int RunThisTestInChild(const std::vector<EnvSetting>& settings, int seconds) {
    return RunTestInChild(CurrentTestName(), settings, seconds);
}

std::vector<std::string> ReadJournal(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void Mark(const std::string& text) {
    const char* path = std::getenv(kJournalVariable);
    if (path == nullptr || *path == '\0') return;
    std::FILE* file = std::fopen(path, "ab");
    if (file == nullptr) return;
    const std::string line = "test: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

void MarkImage(const ImageRange& range) {
    std::ostringstream text;
    text << "image " << std::hex << range.begin << " " << range.end;
    Mark(text.str());
}

ImageRange ImageFromJournal(const std::vector<std::string>& lines) {
    ImageRange range;
    for (const std::string& line : lines) {
        if (line.rfind("test: image ", 0) != 0) continue;
        std::istringstream in(line.substr(12));
        in >> std::hex >> range.begin >> range.end;
    }
    return range;
}

}  // namespace dvhost
