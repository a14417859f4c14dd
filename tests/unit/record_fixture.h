// A logger opened on a file of its own in a scratch directory, with the
// clock and the process id fixed so that whole lines can be written out as
// literals (log_lines.h); the tracing device to forward to; records of many
// threads; and small file helpers for the record tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "log_lines.h"
#include "logger/device_holder.h"
#include "logger_test_access.h"
#include "nimbrel/nimbrel.h"
#include "nimbrel/nimbrel_test.h"
#include "test_support.h"

namespace dvrecords {

// The tracing device that forwarding sends to, registered once per process
// (the holder takes a device only while it is empty); what earlier tests of
// the same process delivered is forgotten.
inline Nimbrel400::Admin::Device* RegisterDevice() {
    if (g_device.get() == nullptr) {
        Nimbrel400::Admin::State state;
        state.info.name("dvlogger");
        g_device.adopt(new Nimbrel400::Admin::Device(state));
    }
    Nimbrel400::Test::ClearDelivered();
    return g_device.get();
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
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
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
        dvtest::FixClockAndProcessId();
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

// The first file of log without its first line, which must be header.
template <class L>
std::string Records(const OpenLog<L>& log, const std::string& header) {
    const std::string bytes = log.bytes();
    EXPECT_EQ(bytes.substr(0, header.size()), header) << dvtest::Printable(bytes.substr(0, 80));
    return bytes.size() < header.size() ? std::string() : bytes.substr(header.size());
}

// Records of many threads at once on one logger: kThreads threads, each
// writing kRecordsPerThread records with the source ThreadSource(thread).
constexpr int kThreads = 8;
constexpr int kRecordsPerThread = 500;

inline std::string ThreadSource(int thread) { return "thread" + std::to_string(thread) + ".cpp"; }

// Runs write(thread, i) for every record i of every thread, the threads at
// once, and waits for them.
template <class Write>
void WriteFromThreads(Write write) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&write, t] {
            for (int i = 0; i < kRecordsPerThread; ++i) write(t, i);
        });
    for (std::thread& th : threads) th.join();
}

// The record lines that WriteFromThreads left (without their line ends):
// each has the given number of tabs and is record i of its thread whole,
// its leading columns followed by rest(thread, i); each thread's records in
// their order, none lost.
inline void ExpectWholeRecordsInThreadOrder(const std::vector<std::string>& lines, std::ptrdiff_t tabs,
                                            const std::function<std::string(int, int)>& rest) {
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kRecordsPerThread));
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : lines) {
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), tabs) << dvtest::Printable(line);
        // Rebuild the line from what it claims to be; a mixed or cut line
        // cannot match its own rebuild.
        const std::size_t file = line.find("\tthread");
        ASSERT_NE(file, std::string::npos) << dvtest::Printable(line);
        const int t = std::atoi(line.c_str() + file + 7);
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        const int i = next[t]++;
        EXPECT_EQ(line, dvtest::Leading(ThreadSource(t), i) + rest(t, i));
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kRecordsPerThread));
}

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
