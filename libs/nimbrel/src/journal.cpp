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
    KeepLocked(registry, registry.journal, std::string(entry));
    AppendToFileJournal(entry);
}

Registry& AskedLocked() {
    Registry& registry = GetRegistry();
    registry.asked = true;
    return registry;
}

}  // namespace Detail

namespace Test {

using Detail::AskedLocked;
using Detail::GetRegistry;
using Lock = std::lock_guard<Nimbrel400::Detail::RegistryMutex>;

std::vector<std::string> Journal() {
    Lock lock(GetRegistry().mutex);
    const auto& record = AskedLocked().journal;
    return {record.begin(), record.end()};
}

void ClearJournal() {
    Lock lock(GetRegistry().mutex);
    AskedLocked().journal.clear();
}

std::vector<Delivered> DeliveredLines() {
    Lock lock(GetRegistry().mutex);
    const auto& record = AskedLocked().delivered;
    return {record.begin(), record.end()};
}

void ClearDelivered() {
    Lock lock(GetRegistry().mutex);
    AskedLocked().delivered.clear();
}

std::size_t DeliveredTotal() {
    Lock lock(GetRegistry().mutex);
    return AskedLocked().deliveredTotal;
}

std::vector<EventInfo> LoggerRequests() {
    Lock lock(GetRegistry().mutex);
    const auto& record = AskedLocked().loggerRequests;
    return {record.begin(), record.end()};
}

void SetLoggersWithoutStream(bool on) {
    Lock lock(GetRegistry().mutex);
    AskedLocked().loggersWithoutStream = on;
}

void SetStateElements(int count) {
    Lock lock(GetRegistry().mutex);
    AskedLocked().stateElements = count < 0 ? 0 : count;
}

}  // namespace Test
}  // namespace Nimbrel400
