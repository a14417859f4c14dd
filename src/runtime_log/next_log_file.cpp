// Follow-on files of the runtime-information log.
#include "runtime_log/next_log_file.h"

#include <cstring>

#include "platform/log_stream.h"
#include "platform/module_guards.h"
#include "runtime_log/runtime_logger.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal text of a digit run's value plus one, without leading zeros.
// Done on the digits themselves, so no run is too long to count up.
std::size_t NextNumber(const char* begin, const char* end, char* out) {
    while (end - begin > 1 && *begin == '0') ++begin;
    std::size_t n = static_cast<std::size_t>(end - begin);
    std::memcpy(out + 1, begin, n);
    out[0] = '0';
    std::size_t i = n;
    while (out[i] == '9') out[i--] = '0';
    ++out[i];
    // A carry out of the first digit keeps the leading "1" in out[0].
    const std::size_t first = out[0] == '0' ? 1 : 0;
    std::memmove(out, out + first, n + 1 - first);
    out[n + 1 - first] = '\0';
    return n + 1 - first;
}

}  // namespace

NextNameResult NextLogFileName(const char* current, char* out) {
    const char* dot = std::strrchr(current, '.');
    if (dot == nullptr) return NextNameResult::kNoDot;

    const char* runStart = dot;
    while (runStart != current && IsAsciiDigit(runStart[-1])) --runStart;
    // No name the library keeps has a run this long.
    if (static_cast<std::size_t>(dot - runStart) > kMaxPathChars) return NextNameResult::kTooLong;
    char number[kPathSize + 2];
    std::size_t numberLength = 1;
    if (runStart == dot)
        std::memcpy(number, "1", 2);
    else
        numberLength = NextNumber(runStart, dot, number);

    const std::size_t stemLength = static_cast<std::size_t>(runStart - current);
    const std::size_t extensionLength = std::strlen(dot);
    if (stemLength + numberLength + extensionLength > kMaxPathChars) return NextNameResult::kTooLong;

    std::memmove(out, current, stemLength);
    std::memcpy(out + stemLength, number, numberLength);
    std::memmove(out + stemLength + numberLength, dot, extensionLength + 1);
    return NextNameResult::kOk;
}

void RuntimeLogger::OpenStream() { dvplatform::OpenSeekingLogStream(m_file, m_logPath); }

bool RuntimeLogger::OpenNextLogFile() {
    char next[kPathSize];
    switch (NextLogFileName(m_logPath, next)) {
        case NextNameResult::kNoDot:
            return false;
        case NextNameResult::kTooLong:
            return true;  // stay on the current file
        case NextNameResult::kOk:
            break;
    }
    std::memcpy(m_logPath, next, std::strlen(next) + 1);
    m_file.close();
    OpenStream();
    return !m_file.fail() && !m_file.bad();
}
