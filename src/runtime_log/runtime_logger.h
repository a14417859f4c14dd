// The logger of the runtime-information log.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "logger/dv_logger.h"

// From this size on, the next record goes into a follow-on file.
constexpr int32_t kFollowOnSize = 209715200;
// Room for a record's text with its terminator.
constexpr std::size_t kMaxTextSize = 4000;

class RuntimeLogger : public DvLogger {
public:
    RuntimeLogger();
    ~RuntimeLogger() override;

    // Writes one record, or the failure line standing for it; only while
    // the file is open.
    void WriteRecord(const char* sourceFile, int line, const char* text, int level);
    std::size_t FormatRecord(char* buffer, const char* sourceFile, int line, const char* text, int level);
    static bool ReplaceControlChars(const char* text, char* out, std::size_t room);
    // count bytes as 2 * count upper-case hexadecimal digits and a NUL.
    static bool ConvertToHex(const unsigned char* data, std::size_t count, char* out);
    bool OpenNextLogFile();

    int32_t GetLevel() const { return m_level.load(); }
    void SetLevel(int32_t level) { m_level.store(level); }

protected:
    // Every write of this log follows its own seek to the end (each record's
    // size test, the opening's seek before the first line), or, the first in
    // a follow-on file, its opening.
    void OpenStream() override;

private:
    std::atomic<int32_t> m_level;
};
