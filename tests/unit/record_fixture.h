// A logger opened on a file of its own in a scratch directory, with the
// clock and the process id fixed so that whole lines can be written out as
// literals; and small file helpers for the record tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <direct.h>
#else
#include <sys/stat.h>
#endif

#include "logger/device_holder.h"
#include "logger_test_access.h"
#include "nimbrel/nimbrel.h"
#include "nimbrel/nimbrel_test.h"
#include "ostrin/ostrin_test.h"
#include "test_support.h"

namespace dvrecords {

constexpr uint32_t kProcessId = 4711;
// The TIMESTAMP column that the fixed clock below gives.
constexpr const char kTimestamp[] = "2024-3-5-14-7-9";

// The first lines of the two logs, as the file holds them.
constexpr const char kRuntimeHeader[] =
    "\xEF\xBB\xBF" "TIMESTAMP\tTHREAD_ID\tFILENAME\tLINE_NUMBER\tLOGGED_DATA\tLEVEL\r\r\n";
constexpr const char kAssertHeader[] =
    "\xEF\xBB\xBF" "TIMESTAMP\tTHREAD_ID\tFILENAME\tLINE_NUMBER\tEXPRESSION\r\r\n";

inline void FixClockAndProcessId() {
    OstrinA500::Test::SetFixedClock(2024, 3, 5, 14, 7, 9);
    OstrinA500::Test::ForceProcessId(kProcessId);
}

// The four leading columns of a record, each with its tab.
inline std::string Leading(const std::string& source, int line) {
    return std::string(kTimestamp) + "\t4711\t" + source + "\t" + std::to_string(line) + "\t";
}

// Registers a tracing device for forwarding, once per process, and forgets
// what earlier tests of the same process delivered.
inline void RegisterDevice() {
    if (g_device.get() == nullptr)
        g_device.adopt(new Nimbrel400::Admin::Device(Nimbrel400::Admin::main_device_admin().get_state()));
    Nimbrel400::Test::ClearDelivered();
}

inline std::vector<std::string> Delivered() {
    std::vector<std::string> lines;
    for (const Nimbrel400::Test::Delivered& d : Nimbrel400::Test::DeliveredLines()) lines.push_back(d.line);
    return lines;
}

// -1 when the file cannot be opened.
inline int64_t FileSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return -1;
    return static_cast<int64_t>(in.tellg());
}

// The bytes from offset to the end, without reading the sparse part in front.
inline std::string ReadTail(const std::string& path, int64_t offset) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    std::string bytes;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    return bytes;
}

using dvtest::MakeDirectory;

inline std::string BaseName(const std::string& path) {
    const std::size_t sep = path.find_last_of(dvtest::PathSeparator());
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// A logger of type L whose file is open in a fresh directory. The logger
// goes before the directory, so its file is closed when the directory is
// removed.
template <class L>
class OpenLog {
public:
    explicit OpenLog(bool forward = false) : m_logger(new L) {
        FixClockAndProcessId();
        if (forward) {
            RegisterDevice();
            m_logger->EnableForwarding();
        }
        m_logger->SetLogDirectory(m_dir.path().c_str());
        m_opened = m_logger->OpenLogFile();
        m_firstPath = DvLoggerTestAccess::logPath(*m_logger);
    }

    L& logger() { return *m_logger; }
    L* operator->() { return m_logger.get(); }
    bool opened() const { return m_opened; }
    const dvtest::ScratchDir& dir() const { return m_dir; }
    // The name of the first file, and of the file the logger is on now.
    const std::string& firstPath() const { return m_firstPath; }
    std::string currentPath() { return DvLoggerTestAccess::logPath(*m_logger); }
    std::string bytes() const { return dvtest::ReadFileBytes(m_firstPath); }
    // Closes the file (the logger is gone afterwards).
    void close() { m_logger.reset(); }

private:
    dvtest::ScratchDir m_dir;
    std::unique_ptr<L> m_logger;
    bool m_opened = false;
    std::string m_firstPath;
};

}  // namespace dvrecords

namespace dvrecords {

// Stands in for a logger's file buffer: keeps what is written and notes
// how many lines the tracing library had received at each write and at
// each flush, so that the order of writing, flushing and forwarding shows.
class RecordingBuf : public std::streambuf {
public:
    std::string written;
    std::vector<std::size_t> deliveredAtWrite;
    std::vector<std::size_t> deliveredAtSync;
    std::vector<std::size_t> writtenAtSync;

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char one = traits_type::to_char_type(c);
        xsputn(&one, 1);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        deliveredAtWrite.push_back(Nimbrel400::Test::DeliveredLines().size());
        written.append(s, static_cast<std::size_t>(n));
        return n;
    }
    // The runtime record measures the file first.
    pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode) override {
        if (off != 0 || way == std::ios_base::beg) return pos_type(off_type(-1));
        return pos_type(static_cast<off_type>(written.size()));
    }
    int sync() override {
        deliveredAtSync.push_back(Nimbrel400::Test::DeliveredLines().size());
        writtenAtSync.push_back(written.size());
        return 0;
    }
};

// Puts buf under a logger's stream for the life of the object.
class ScopedStreamBuf {
public:
    ScopedStreamBuf(std::fstream& file, std::streambuf* buf)
        : m_ios(file), m_old(static_cast<std::ios&>(file).rdbuf(buf)) {}
    ~ScopedStreamBuf() { m_ios.rdbuf(m_old); }
    ScopedStreamBuf(const ScopedStreamBuf&) = delete;
    ScopedStreamBuf& operator=(const ScopedStreamBuf&) = delete;

private:
    std::ios& m_ios;
    std::streambuf* m_old;
};

}  // namespace dvrecords
