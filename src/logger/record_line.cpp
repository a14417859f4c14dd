// Assembly of header and record lines from the field list.
#include <algorithm>
#include <cstring>

#include "logger/decimal_text.h"
#include "logger/dv_logger.h"
#include "logger/timestamp.h"
#include "ostrin/ostrin.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

void FormatLocalTimestamp(char* out, std::size_t size) {
    using namespace OstrinA500;
    const SDateTime now = SDateTime::GetCurrentDateTime();
    const STimeZone& zone = STimeZone::TZ_Local();
    const unsigned day = (now - zone.UTCOffset(now, true)).GetDate().GetDay();
    const unsigned month = (now - zone.UTCOffset(now, true)).GetDate().GetMonth();
    const int year = (now - zone.UTCOffset(now, true)).GetDate().GetYear();
    const unsigned minute = now.GetMinute(zone);
    const unsigned hour = now.GetHour(zone);
    const unsigned second = now.GetTime().GetSecond();
    // "%d-%d-%d-%d-%d-%d", cut to size as snprintf would.
    char text[6 * 12];
    char* end = text;
    for (int value : {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), static_cast<int>(hour),
                      static_cast<int>(minute), static_cast<int>(second)}) {
        if (end != text) *end++ = '-';
        end = WriteDecimal(end, value);
    }
    if (size == 0) return;
    const std::size_t length = std::min(static_cast<std::size_t>(end - text), size - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

std::size_t DvLogger::FormatRecordPrefix(char* buffer, const char* sourceFile, int line) {
    if (buffer == nullptr) return 0;
    m_fields.clear();

    // The list borrows these texts; they live until the join below returns.
    char timestamp[kTimestampSize];
    FormatLocalTimestamp(timestamp, sizeof timestamp);
    m_fields.push_back(timestamp);

    char processId[16];
    DecimalText(processId, static_cast<int>(OstrinA500::KelProcess::GetCurrentProcessID()));
    m_fields.push_back(processId);

    if (sourceFile == nullptr)
        m_fields.push_back("Null Pointer Error");
    else if (strnlen(sourceFile, kMaxSourceNameChars + 1) > kMaxSourceNameChars)
        m_fields.push_back("File Name and Directory too Long");
    else
        m_fields.push_back(sourceFile);

    char lineNumber[16];
    DecimalText(lineNumber, line);
    m_fields.push_back(lineNumber);

    buffer[0] = '\0';
    return JoinFields(buffer, static_cast<int32_t>(kLineBufferSize), false);
}

std::size_t DvLogger::JoinFields(char* buffer, int32_t size, bool lineEnd) {
    if (buffer == nullptr || size <= 0) return 0;
    const std::size_t bound = static_cast<std::size_t>(size);
    const std::size_t start = std::strlen(buffer);
    std::size_t length = start;
    for (const char* entry : m_fields) {
        // A missing entry adds an empty column.
        const std::size_t entryLength = entry != nullptr ? std::strlen(entry) : 0;
        if (length + entryLength + 1 + 1 > bound) return 0;
        std::memcpy(buffer + length, entry != nullptr ? entry : "", entryLength);
        length += entryLength;
        buffer[length++] = '\t';
        buffer[length] = '\0';
    }

    // What the buffer held before this call is UTF-8 already: only what was
    // appended here is converted, so every column is converted exactly once.
    if (!ConvertToUtf8(buffer + start, static_cast<int32_t>(bound - start))) return 0;
    length = start + std::strlen(buffer + start);

    if (lineEnd) {
        if (length == 0 || length + 2 > bound) return 0;
        buffer[length - 1] = '\r';
        buffer[length] = '\n';
        buffer[length + 1] = '\0';
        ++length;
    }
    return length;
}

bool DvLogger::ConvertToUtf8(char* buffer, int32_t bound) {
    if (buffer == nullptr || bound <= 0) return false;
    OstrinA500::SAnsiString text;
    if (!text.fromMBCS(buffer)) return false;
    // A UTF-8 form longer than the bound would leave a cut line behind.
    return text.toUTF8(buffer, static_cast<std::size_t>(bound)) != 0;
}
