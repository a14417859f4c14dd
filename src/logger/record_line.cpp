// Assembly of header and record lines from the field list.
#include <cstring>

#include "logger/decimal_text.h"
#include "logger/dv_logger.h"
#include "logger/timestamp.h"
#include "ostrin/ostrin.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

std::size_t DvLogger::FormatRecordPrefix(char* buffer, const char* sourceFile, int line) {
    if (buffer == nullptr) return 0;
    m_fields.clear();

    // The list borrows these texts; they live until the join below returns.
    char timestamp[kTimestampSize];
    FormatLocalTimestamp(timestamp, sizeof timestamp);
    m_fields.push_back(timestamp);

    char processId[kDecimalTextSize];
    DecimalText(processId, static_cast<int>(OstrinA500::KelProcess::GetCurrentProcessID()));
    m_fields.push_back(processId);

    if (sourceFile == nullptr)
        m_fields.push_back("Null Pointer Error");
    else if (strnlen(sourceFile, kMaxSourceNameChars + 1) > kMaxSourceNameChars)
        m_fields.push_back("File Name and Directory too Long");
    else
        m_fields.push_back(sourceFile);

    char lineNumber[kDecimalTextSize];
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
    const std::size_t converted = ConvertToUtf8(buffer + start, static_cast<int32_t>(bound - start));
    if (converted == 0) return 0;
    length = start + converted - 1;

    if (lineEnd) {
        if (length == 0 || length + 2 > bound) return 0;
        buffer[length - 1] = '\r';
        buffer[length] = '\n';
        buffer[length + 1] = '\0';
        ++length;
    }
    return length;
}

std::size_t DvLogger::ConvertToUtf8(char* buffer, int32_t bound) {
    if (buffer == nullptr || bound <= 0) return 0;
    OstrinA500::SAnsiString text;
    if (!text.fromMBCS(buffer)) return 0;
    // A UTF-8 form longer than the bound would leave a cut line behind.
    return text.toUTF8(buffer, static_cast<std::size_t>(bound));
}
