// How a log file is opened: for output, created when missing, written after
// the bytes it already holds, shareable with other processes, and in text
// mode so that every line feed is stored as a carriage return and a line
// feed. log_stream.cpp holds what both platforms share, log_stream_<platform>.cpp
// the rest.
#pragma once

#include <cstddef>
#include <fstream>
#include <ios>
#include <locale>
#include <streambuf>

namespace dvplatform {

// The separator put between the log directory and the file name: a
// backslash on Windows, a slash elsewhere.
extern const char kPathSeparator;

// Whether the directory's last character is kPathSeparator. In a double-byte
// ANSI code page (932, 936, 949, 950) a trail byte may be 0x5C, so on Windows
// the characters are read as the file functions read them.
bool EndsInPathSeparator(const char* dir, std::size_t length);

// The stream of one log file. A file stream in every way, except that a
// position query made right after a seek to the end, with nothing written or
// sought in between, is answered with what that seek returned: the file
// buffer would ask the system again for the offset it has just been told.
// Every seek to the end still asks the system, so the size it reports counts
// what other processes have appended.
class LogStream : public std::fstream {
public:
    LogStream();
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    // As the file stream's own; a new file (or none) has no remembered end.
    void open(const char* path, std::ios_base::openmode mode);
    void close();

private:
    // Passes every call on to the file stream's own file buffer, and keeps
    // the offset of the last seek to the end while it still is the position.
    // It stands in front of that buffer rather than deriving from the file
    // buffer: the file stream's open, close and is_open, which callers reach
    // through a plain std::fstream too, always act on the one it holds.
    class EndRemembering : public std::streambuf {
    public:
        explicit EndRemembering(std::filebuf* file) : m_file(file), m_end(off_type(-1)), m_atEnd(false) {}
        void Forget() { m_atEnd = false; }

    protected:
        pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
        std::streamsize xsputn(const char_type* text, std::streamsize count) override;
        int_type overflow(int_type c) override;
        int sync() override;
        void imbue(const std::locale& locale) override;

    private:
        std::filebuf* m_file;
        pos_type m_end;
        bool m_atEnd;  // m_end is the file buffer's position
    };

    EndRemembering m_buffer;
};

// Gives a newly built stream what its files need before the first open.
void PrepareLogStream(LogStream& stream);

// Opens path on the stream in the log files' mode. On failure the stream is
// marked failed; a stream that already holds a file is marked failed too.
// Every write lands at the end of the file, wherever the stream stands.
void OpenLogStream(LogStream& stream, const char* path);

// As OpenLogStream, for a log that seeks the stream to the end before each
// of its writes (and writes nothing else in between): its writes may land
// where the stream stands, so that the system need not seek to the end once
// more for each. Where the system's appending costs nothing more, it is the
// same as OpenLogStream.
void OpenSeekingLogStream(LogStream& stream, const char* path);

}  // namespace dvplatform
