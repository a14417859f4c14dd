#include "platform/log_stream.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvplatform {

LogStream::LogStream() : std::fstream(), m_buffer(std::fstream::rdbuf()) {
    // From here on the stream's writes and seeks go through m_buffer; the file
    // stream's open, close and is_open act on its own file buffer, as before.
    std::ios::rdbuf(&m_buffer);
}

void LogStream::open(const char* path, std::ios_base::openmode mode) {
    m_buffer.Forget();
    std::fstream::open(path, mode);
}

void LogStream::close() {
    m_buffer.Forget();
    std::fstream::close();
}

LogStream::EndRemembering::pos_type LogStream::EndRemembering::seekoff(off_type off, std::ios_base::seekdir way,
                                                                       std::ios_base::openmode which) {
    if (m_atEnd && off == 0 && way == std::ios_base::cur) return m_end;
    const pos_type position = m_file->pubseekoff(off, way, which);
    m_end = position;
    m_atEnd = off == 0 && way == std::ios_base::end && position != pos_type(off_type(-1));
    return position;
}

LogStream::EndRemembering::pos_type LogStream::EndRemembering::seekpos(pos_type pos, std::ios_base::openmode which) {
    m_atEnd = false;
    return m_file->pubseekpos(pos, which);
}

std::streamsize LogStream::EndRemembering::xsputn(const char_type* text, std::streamsize count) {
    m_atEnd = false;
    return m_file->sputn(text, count);
}

LogStream::EndRemembering::int_type LogStream::EndRemembering::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    m_atEnd = false;
    return m_file->sputc(traits_type::to_char_type(c));
}

// While the end is remembered nothing is pending: writing out moves nothing.
int LogStream::EndRemembering::sync() { return m_file->pubsync(); }

void LogStream::EndRemembering::imbue(const std::locale& locale) {
    m_atEnd = false;
    m_file->pubimbue(locale);
}

void OpenLogStream(LogStream& stream, const char* path) {
    // open() of a stream already holding a file fails and sets failbit.
    stream.open(path, std::ios_base::out | std::ios_base::app);
}

}  // namespace dvplatform
