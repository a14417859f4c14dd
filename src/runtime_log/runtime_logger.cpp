// Runtime-information records: the size test, building, writing,
// forwarding and flushing of one record.
#include "runtime_log/runtime_logger.h"

#include <cstring>

#include "logger/decimal_text.h"
#include "ostrin/ostrin.h"
#include "platform/module_guards.h"

// Turns one text into one line of the runtime log. WriteRecord holds the logger's lock throughout
// while it checks the file size, builds the line, writes it, forwards it and flushes. FormatRecord
// cleans the text and joins it with the level through m_fields, which it refills for every record,
// so it relies on the caller's lock. A line that cannot be built is replaced by a failure line.
DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

RuntimeLogger::RuntimeLogger() : m_level(0) {
    std::strcpy(m_suffix, "_runtime.log");
    // Remembers how many names the base class has put in, so that a failure removes the names
    // added here and no others.
    const std::size_t leading = m_fields.size();
    try {
        // These names last until FormatRecord first clears the list for a record's values.
        m_fields.push_back("LOGGED_DATA");
        m_fields.push_back("LEVEL");
    } catch (...) {
        while (m_fields.size() > leading) m_fields.pop_back();
        throw;
    }
}

RuntimeLogger::~RuntimeLogger() = default;

namespace {

void WriteText(std::fstream& file, const char* text, std::size_t length) {
    file.write(text, static_cast<std::streamsize>(length));
}

void WriteText(std::fstream& file, const char* text) { WriteText(file, text, std::strlen(text)); }

}  // namespace

void RuntimeLogger::WriteRecord(const char* sourceFile, int line, const char* text, int level) {
    CriticalSectionLock lock(m_lock.get());

    // A failed stream does not move and reports -1: no switch is tried again.
    m_file.seekg(0, std::ios_base::end);
    const int32_t size = static_cast<int32_t>(static_cast<std::streamoff>(m_file.tellg()));
    if (size >= kFollowOnSize && !OpenNextLogFile()) return;

    char buffer[kLineBufferSize];
    buffer[0] = '\0';
    const std::size_t length = FormatRecord(buffer, sourceFile, line, text, level);
    if (length != 0) {
        WriteText(m_file, buffer, length);
    } else {
        char levelText[kDecimalTextSize];
        DecimalText(levelText, level);
        if (FormatRecordPrefix(buffer, sourceFile, line) != 0) {
            WriteText(m_file, buffer);
            WriteText(m_file, "Log Message too Long\t");
            WriteText(m_file, levelText);
            WriteText(m_file, "\n");
        } else {
            WriteText(m_file, "Null Pointer Error\n");
        }
    }
    ForwardToNimbrel(buffer);
    m_file.flush();
}

std::size_t RuntimeLogger::FormatRecord(char* buffer, const char* sourceFile, int line, const char* text, int level) {
    const std::size_t room = strnlen(text, kMaxTextSize) + 1;
    if (room > kMaxTextSize) return 0;

    char cleaned[kLineBufferSize];
    if (!ReplaceControlChars(text, cleaned, room)) return 0;
    if (FormatRecordPrefix(buffer, sourceFile, line) == 0) return 0;

    char levelText[kDecimalTextSize];
    DecimalText(levelText, level);
    m_fields.clear();
    m_fields.push_back(cleaned);
    m_fields.push_back(levelText);
    return JoinFields(buffer, static_cast<int32_t>(kLineBufferSize), true);
}

bool RuntimeLogger::ReplaceControlChars(const char* text, char* out, std::size_t room) {
    if (text == nullptr || out == nullptr || room == 0) return false;
    OstrinA500::SAnsiString string;
    if (!string.fromMBCS(text)) {
        // Not readable in the multibyte form: clean the bytes themselves (tab,
        // LF and CR are never part of a multibyte character) and let the
        // line's conversion judge the text.
        std::size_t i = 0;
        for (; i + 1 < room && text[i] != '\0'; ++i)
            out[i] = text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
        out[i] = '\0';
        return true;
    }
    const OstrinA500::SChar_t space = {{' ', 0, 0, 0}};
    const std::size_t count = string.getNChars();
    // The loop is unrolled to four characters a pass: beside the call for each
    // character, the loop's own counting and testing are most of what is left.
    DV_UNROLL_FOUR
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char first = string.getAt(i).bytes[0];
        // Most characters are above CR, which one comparison tells.
        if (first <= '\r' && (first == '\t' || first == '\n' || first == '\r')) string.setAt(i, space);
    }
    if (string.toMBCS(out, room) == 0) out[0] = '\0';
    return true;
}

namespace {

// The two hexadecimal digits of every byte, the byte's own at twice its
// value: one copy of two characters a byte.
struct HexPairs {
    char digits[2 * 256];
};

constexpr HexPairs MakeHexPairs() {
    const char kDigits[] = "0123456789ABCDEF";
    HexPairs pairs{};
    for (int byte = 0; byte < 256; ++byte) {
        pairs.digits[2 * byte] = kDigits[byte >> 4];
        pairs.digits[2 * byte + 1] = kDigits[byte & 0x0F];
    }
    return pairs;
}

constexpr HexPairs kHexPairs = MakeHexPairs();

}  // namespace

bool RuntimeLogger::ConvertToHex(const unsigned char* data, std::size_t count, char* out) {
    if (data == nullptr || out == nullptr) return false;
    for (std::size_t i = 0; i < count; ++i) std::memcpy(out + 2 * i, kHexPairs.digits + 2 * data[i], 2);
    out[2 * count] = '\0';
    return true;
}
