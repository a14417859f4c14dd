// Naming, opening and the first line of a log file.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "logger/decimal_text.h"
#include "logger/dv_logger.h"
#include "logger/host_executable.h"
#include "logger/timestamp.h"
#include "ostrin/ostrin.h"
#include "platform/log_stream.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace {

// Limit of base name, process-id piece and timestamp together.
constexpr std::size_t kMaxNamePieces = 260;
// The UTF-8 byte-order mark before the header line: EF BB BF.
constexpr std::size_t kByteOrderMarkSize = 3;

// Whether the last byte of the file at path is a line feed.
bool EndsInLineFeed(const char* path) {
    std::ifstream file(path, std::ios_base::in | std::ios_base::binary);
    char last = '\0';
    return file.seekg(-1, std::ios_base::end) && file.get(last) && last == '\n';
}

}  // namespace

bool DvLogger::OpenLogFile() {
    if (m_open.load(std::memory_order_acquire)) return true;
    CriticalSectionLock lock(m_lock.get());
    if (m_open.load(std::memory_order_acquire)) return true;

    if (!ComposeLogPath()) return false;
    // An exception once the file may be attached (memory for the stream's
    // buffer or the first line, the tracing library) would leave it attached
    // without its first line, and every later opening would fail: the file is
    // let go, so that the next opening starts afresh.
    try {
        bool empty = false;
        if (!OpenLogStreamAtEnd(empty)) return false;
        if (empty && !WriteFirstLine()) return false;
    } catch (...) {
        m_file.close();
        throw;
    }
    m_open.store(true, std::memory_order_release);
    return true;
}

bool DvLogger::ComposeLogPath() {
    if (!ReadHostExecutable()) return false;

    char timestamp[kTimestampSize];
    FormatLocalTimestamp(timestamp, sizeof timestamp);
    char processPiece[1 + kMaxDecimalChars + 1 + 1];  // "_", the id, "_" and the terminator
    std::snprintf(processPiece, sizeof processPiece, "_%d_",
                  static_cast<int>(OstrinA500::KelProcess::GetCurrentProcessID()));

    const std::size_t baseLength = std::strlen(g_hostExeName);
    const std::size_t processLength = std::strlen(processPiece);
    const std::size_t timestampLength = std::strlen(timestamp);
    if (baseLength + processLength + timestampLength > kMaxNamePieces) return false;

    // An unterminated directory was too long to keep whole.
    const void* dirEnd = std::memchr(m_logDir, '\0', sizeof m_logDir);
    if (dirEnd == nullptr) return false;
    const std::size_t dirLength = static_cast<const char*>(dirEnd) - m_logDir;
    const bool separator = !dvplatform::EndsInPathSeparator(m_logDir, dirLength);
    const std::size_t suffixLength = std::strlen(m_suffix);
    const std::size_t total = dirLength + (separator ? 1 : 0) + baseLength + processLength + timestampLength +
                              suffixLength;
    if (total > kMaxPathChars) return false;

    char* out = m_logPath;
    std::memcpy(out, m_logDir, dirLength);
    out += dirLength;
    if (separator) *out++ = dvplatform::kPathSeparator;
    for (const char* piece : {static_cast<const char*>(g_hostExeName), static_cast<const char*>(processPiece),
                              static_cast<const char*>(timestamp), static_cast<const char*>(m_suffix)}) {
        const std::size_t n = std::strlen(piece);
        std::memcpy(out, piece, n);
        out += n;
    }
    *out = '\0';
    return true;
}

void DvLogger::OpenStream() { dvplatform::OpenLogStream(m_file, m_logPath); }

bool DvLogger::OpenLogStreamAtEnd(bool& empty) {
    OpenStream();
    if (m_file.fail() || m_file.bad()) return false;
    // A file of the same name (the same process opened it within the same
    // second, say) keeps its bytes, and this opening continues its table.
    m_file.seekg(0, std::ios_base::end);
    const std::streamoff size = m_file.tellg();
    if (size < 0) {
        // A file that cannot be positioned is let go again: the opening failed.
        m_file.close();
        return false;
    }
    empty = size == 0;
    // A file whose last line was cut (a process ended in the middle of
    // writing it) keeps that piece as it is, as a line of its own: it gets
    // a record's line end (0D 0D 0A), so that the records that follow start
    // on a line of their own instead of running on from the piece.
    if (!empty && !EndsInLineFeed(m_logPath)) {
        m_file.write("\r\n", 2);
        m_file.flush();
        if (m_file.fail() || m_file.bad()) {
            m_file.close();
            return false;
        }
    }
    return true;
}

bool DvLogger::WriteFirstLine() {
    char header[kLineBufferSize];
    header[0] = '\0';
    if (JoinFields(header, static_cast<int32_t>(kLineBufferSize), true) == 0) return false;
    char firstLine[kByteOrderMarkSize + kLineBufferSize];
    std::snprintf(firstLine, sizeof firstLine, "%c%c%c%s", 0xEF, 0xBB, 0xBF, header);

    ForwardToNimbrel(firstLine);
    m_file.write(firstLine, static_cast<std::streamsize>(std::strlen(firstLine)));
    m_file.flush();
    return !m_file.fail() && !m_file.bad();
}
