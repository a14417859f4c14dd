// Follow-on files of the runtime-information log.
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/log_stream.h"
#include "platform/module_guards.h"
#include "runtime_log/runtime_logger.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a digit run, saturated so that no run overflows.
long long RunValue(const char* begin, const char* end) {
    long long value = 0;
    for (const char* p = begin; p != end; ++p) {
        value = value * 10 + (*p - '0');
        if (value > INT_MAX) return INT_MAX;
    }
    return value;
}

}  // namespace

NextNameResult NextLogFileName(const char* current, char* out) {
    const char* dot = std::strrchr(current, '.');
    if (dot == nullptr) return NextNameResult::kNoDot;

    const char* runStart = dot;
    while (runStart != current && IsAsciiDigit(runStart[-1])) --runStart;
    char number[24];
    if (runStart == dot)
        std::snprintf(number, sizeof number, "1");
    else
        std::snprintf(number, sizeof number, "%lld", RunValue(runStart, dot) + 1);

    const std::size_t stemLength = static_cast<std::size_t>(runStart - current);
    const std::size_t numberLength = std::strlen(number);
    const std::size_t extensionLength = std::strlen(dot);
    if (stemLength + numberLength + extensionLength > kMaxPathChars) return NextNameResult::kTooLong;

    std::memmove(out, current, stemLength);
    std::memcpy(out + stemLength, number, numberLength);
    std::memmove(out + stemLength + numberLength, dot, extensionLength + 1);
    return NextNameResult::kOk;
}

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
    dvplatform::OpenLogStream(m_file, m_logPath);
    return !m_file.fail() && !m_file.bad();
}
