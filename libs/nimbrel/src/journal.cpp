#include <cstdio>
#include <cstdlib>
#include <new>

#include "registry.h"

namespace Nimbrel400 {
namespace Detail {

Registry& GetRegistry() {
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry* registry = new (storage) Registry;
    return *registry;
}

namespace {

// One entry per line in the file, so the line ends of delivered lines are
// written as escapes.
std::string EscapeLineEnds(const std::string& entry) {
    std::string escaped;
    escaped.reserve(entry.size());
    for (char c : entry) {
        if (c == '\r')
            escaped += "\\r";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

// Opened and closed for each entry, so that the entries of other libraries
// interleave in true order and nothing waits in a buffer at process end.
void AppendToFileJournal(const std::string& entry) {
    const char* path = std::getenv("DVLOGGER_TEST_JOURNAL");
    if (path == nullptr || *path == '\0') return;
    std::FILE* file = std::fopen(path, "ab");
    if (file == nullptr) return;
    const std::string line = "nimbrel: " + EscapeLineEnds(entry) + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

}  // namespace

void JournalLocked(Registry& registry, const std::string& entry) {
    registry.journal.push_back(entry);
    AppendToFileJournal(entry);
}

}  // namespace Detail

namespace Test {

using Detail::GetRegistry;

std::vector<std::string> Journal() {
    std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(GetRegistry().mutex);
    return GetRegistry().journal;
}

void ClearJournal() {
    std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(GetRegistry().mutex);
    GetRegistry().journal.clear();
}

std::vector<Delivered> DeliveredLines() {
    std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(GetRegistry().mutex);
    return GetRegistry().delivered;
}

void ClearDelivered() {
    std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(GetRegistry().mutex);
    GetRegistry().delivered.clear();
}

std::vector<EventInfo> LoggerRequests() {
    std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(GetRegistry().mutex);
    return GetRegistry().loggerRequests;
}

void SetLoggersWithoutStream(bool on) {
    std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(GetRegistry().mutex);
    GetRegistry().loggersWithoutStream = on;
}

void SetStateElements(int count) {
    std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(GetRegistry().mutex);
    GetRegistry().stateElements = count < 0 ? 0 : count;
}

}  // namespace Test
}  // namespace Nimbrel400
