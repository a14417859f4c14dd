#include <atomic>
#include <memory>
#include <sstream>

#include "registry.h"

namespace Nimbrel400 {

// Shared by all copies of one Logger; the last copy delivers what was
// written and frees it.
struct Logger::Sink {
    std::atomic<int> copies{1};
    std::unique_ptr<std::ostringstream> stream;
    int device = 0;  // serial; kept rather than the device, which may go first
};

namespace {

void Journal(const std::string& entry) {
    Detail::Registry& registry = Detail::GetRegistry();
    std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(registry.mutex);
    Detail::JournalLocked(registry, entry);
}

void Deliver(int device, const std::string& line) {
    Detail::Registry& registry = Detail::GetRegistry();
    std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(registry.mutex);
    Detail::JournalLocked(registry, "deliver " + std::to_string(device) + " " + line);
    ++registry.deliveredTotal;
    Detail::KeepLocked(registry, registry.delivered, Test::Delivered{device, line});
}

EventInfo g_moduleDefault = {
    2,        // severity
    -1,       // category
    3,        // verbosity
    nullptr,  // file
    nullptr,  // function
    0,        // line
    0,        // column
    0,        // sequence
    0,        // timestamp
    0,        // channel
    0,        // format
    0,        // encoding
    nullptr,  // device
};

}  // namespace

const EventInfo& M = g_moduleDefault;

Logger EventInfo::logger(Feature feature) const {
    std::unique_ptr<Logger::Sink> sink(new Logger::Sink);
    sink->device = device != nullptr ? device->serial() : 0;
    Detail::Registry& registry = Detail::GetRegistry();
    {
        std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(registry.mutex);
        Detail::KeepLocked(registry, registry.loggerRequests, EventInfo(*this));
        Detail::JournalLocked(registry,
                              "logger " + std::to_string(feature) + " device=" + std::to_string(sink->device));
        if (!registry.loggersWithoutStream) sink->stream.reset(new std::ostringstream);
    }
    return Logger(sink.release());
}

Logger::Logger(Sink* sink) : m_stream(sink != nullptr ? sink->stream.get() : nullptr), m_sink(sink) {}

Logger::Logger(const Logger& other) : m_stream(other.m_stream), m_sink(other.m_sink) {
    // Journalled before counting: a copy whose entry cannot be kept for want
    // of memory is never built, so it must not hold the sink.
    Journal("Logger copy");
    if (m_sink != nullptr) m_sink->copies.fetch_add(1, std::memory_order_relaxed);
}

Logger::~Logger() {
    // A destructor must not throw: an entry or a line that cannot be kept
    // for want of memory is lost, as a full trace buffer would lose it.
    try {
        Journal("~Logger");
    } catch (...) {
    }
    if (m_sink == nullptr || m_sink->copies.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (m_sink->stream != nullptr) {
        try {
            const std::string line = m_sink->stream->str();
            if (!line.empty()) Deliver(m_sink->device, line);
        } catch (...) {
        }
    }
    delete m_sink;
}

namespace Test {

EventInfo& ModuleDefault() {
    std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(Detail::GetRegistry().mutex);
    Detail::AskedLocked();
    return g_moduleDefault;
}

}  // namespace Test
}  // namespace Nimbrel400
