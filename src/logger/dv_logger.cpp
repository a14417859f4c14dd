#include "logger/dv_logger.h"

#include <cstring>

#include "logger/device_holder.h"
#include "platform/log_stream.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

DvLogger::DvLogger() : m_lock(), m_file(), m_fields(), m_open(false), m_forward(false) {
    dvplatform::PrepareLogStream(m_file);
    m_suffix[0] = '\0';
    m_logDir[0] = '\0';
    // The list keeps bare pointers, so whatever is added must outlive its use, as literals do.
    m_fields.push_back("TIMESTAMP");
    m_fields.push_back("THREAD_ID");
    m_fields.push_back("FILENAME");
    m_fields.push_back("LINE_NUMBER");
}

DvLogger::~DvLogger() {
    // A failed stream is left to its destructor, which still releases the file.
    if (!m_file.fail()) m_file.close();
}

void DvLogger::SetLogDirectory(const char* dir) {
    if (dir == nullptr) return;
    // A directory of 260 or more characters fills the field without a
    // terminator; the next opening refuses it rather than use a truncated,
    // different directory.
    const std::size_t length = strnlen(dir, kDirSize);
    std::memcpy(m_logDir, dir, length);
    // Clears what a longer, earlier directory left behind; when length is kDirSize there is
    // nothing to fill.
    std::memset(m_logDir + length, 0, kDirSize - length);
}

void DvLogger::EnableForwarding() { m_forward.store(true); }

namespace {

// The ranges of the tracing library's event fields that a forwarded event
// copies from its module default, and what a value outside becomes.
struct FieldRange {
    int32_t low;
    int32_t high;
    int32_t fallback;
};
constexpr FieldRange kSeverity{-1, 4, 2};
constexpr FieldRange kCategory{-1, 3, -1};
constexpr FieldRange kVerbosity{-1, 3, 3};
// Compared as unsigned, falling back to 0.
constexpr uint32_t kMaxFormat = 3;
constexpr uint32_t kMaxEncoding = 2;

int32_t InRange(int32_t value, const FieldRange& range) {
    return value >= range.low && value <= range.high ? value : range.fallback;
}

uint32_t InRangeUnsigned(int32_t value, uint32_t high) {
    // The cast makes a negative value huge, so one comparison covers both ends: -1 becomes
    // 0xFFFFFFFF and gives 0.
    return static_cast<uint32_t>(value) <= high ? static_cast<uint32_t>(value) : 0;
}

}  // namespace

void DvLogger::ForwardToNimbrel(const char* line) {
    if (line == nullptr || !m_forward.load()) return;
    Nimbrel400::Admin::Device* device = g_device.get();
    if (device == nullptr) return;

    const Nimbrel400::EventInfo& m = Nimbrel400::M;
    Nimbrel400::EventInfo event;
    event.severity = InRange(m.severity, kSeverity);
    event.category = InRange(m.category, kCategory);
    event.verbosity = InRange(m.verbosity, kVerbosity);
    event.file = m.file;
    event.function = m.function;
    event.line = m.line;
    event.column = m.column;
    event.sequence = m.sequence;
    event.timestamp = m.timestamp;
    event.channel = m.channel;
    event.format = static_cast<int32_t>(InRangeUnsigned(m.format, kMaxFormat));
    event.encoding = static_cast<int32_t>(InRangeUnsigned(m.encoding, kMaxEncoding));
    event.device = device;

    Nimbrel400::Logger logger = event << line;
    (void)logger;
}
