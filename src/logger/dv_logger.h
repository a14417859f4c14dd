// The base of the two loggers: one log file with its lock, its name pieces,
// the field list that every line is joined from, and forwarding of each
// line to the tracing library.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "logger/lib_lock.h"
#include "platform/log_stream.h"

// Sizes of the fixed buffers.
constexpr std::size_t kDirSize = 260;     // a directory with its terminator
constexpr std::size_t kSuffixSize = 260;  // a file-name suffix with its terminator
constexpr std::size_t kPathSize = 520;    // a full log path with its terminator
constexpr std::size_t kMaxPathChars = kPathSize - 1;
constexpr std::size_t kLineBufferSize = 5096;  // one header or record line with its NUL
constexpr std::size_t kMaxSourceNameChars = 1000;

class DvLogger {
public:
    // Borrowed texts, joined into a line. Clearing keeps the storage, so
    // that once the list has been as long as it gets, a record takes
    // nothing from the heap.
    typedef std::vector<const char*> FieldList;

    virtual ~DvLogger() = 0;
    DvLogger(const DvLogger&) = delete;
    DvLogger& operator=(const DvLogger&) = delete;

    // Keeps dir (null: keeps the directory in force) for the next opening.
    void SetLogDirectory(const char* dir);
    void EnableForwarding();
    // Hands a finished line to the registered tracing device when this
    // logger forwards; does nothing for a null line.
    void ForwardToNimbrel(const char* line);

    // Opens the log file and writes its first line, once per logger.
    bool OpenLogFile();
    bool IsOpen() const { return m_open.load(std::memory_order_acquire); }

    // The four leading columns of a record, joined into buffer (5096 bytes)
    // with their tabs; 0 on failure.
    std::size_t FormatRecordPrefix(char* buffer, const char* sourceFile, int line);
    // Appends the field list to buffer, each entry with a tab, converts what
    // it appended to UTF-8 and, when asked, ends the line; 0 on failure.
    std::size_t JoinFields(char* buffer, int32_t size, bool lineEnd);
    // Converts the text in buffer from the multibyte form to UTF-8 in place;
    // returns its UTF-8 bytes with the terminator, 0 on failure.
    std::size_t ConvertToUtf8(char* buffer, int32_t bound);

protected:
    DvLogger();

    // The steps of OpenLogFile: the file's name into m_logPath, the stream
    // opened after any bytes the file already holds (empty tells whether it
    // holds none), and the byte-order mark with the header line.
    bool ComposeLogPath();
    bool OpenLogStreamAtEnd(bool& empty);
    bool WriteFirstLine();
    // Opens m_logPath on m_file: for appending, unless the logger seeks to
    // the end before every write it makes.
    virtual void OpenStream();

    LibLock m_lock;
    dvplatform::LogStream m_file;
    char m_suffix[kSuffixSize];
    char m_logDir[kDirSize];
    char m_logPath[kPathSize];
    FieldList m_fields;
    std::atomic<bool> m_open;
    std::atomic<bool> m_forward;

    friend struct DvLoggerTestAccess;
};
