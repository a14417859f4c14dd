#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include "platform/log_stream.h"
#include "platform/module_guards.h"
#include "win32/win32_api.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvplatform {

const char kPathSeparator = '\\';

bool EndsInPathSeparator(const char* dir, std::size_t length) {
    // From the start: a byte before 0x5C that could be a lead byte may itself
    // be the trail of the character before it.
    std::size_t last = 0;  // where the last character starts
    for (std::size_t i = 0; i < length; i += IsDBCSLeadByte(static_cast<BYTE>(dir[i])) ? 2 : 1) last = i;
    return length != 0 && last == length - 1 && dir[last] == kPathSeparator;
}

// The C runtime's default text mode already stores LF as CR LF, and the
// stream library opens with _SH_DENYNO.
void PrepareLogStream(LogStream&) {}

// The C runtime appends by seeking to the end before every write, a second
// seek for a log that has just sought there itself. So a file made here,
// empty and no one else's, is opened for reading and writing instead, where
// writes go where the stream stands. A file that was there already is opened
// for appending as before: opened for reading and writing in text mode, a
// file whose last byte is a Ctrl+Z would lose that byte.
void OpenSeekingLogStream(LogStream& stream, const char* path) {
    // A stream that holds a file already is marked failed there.
    if (!stream.is_open()) {
        int made = -1;
        if (_sopen_s(&made, path, _O_WRONLY | _O_CREAT | _O_EXCL, _SH_DENYNO, _S_IREAD | _S_IWRITE) == 0) {
            _close(made);
            stream.open(path, std::ios_base::in | std::ios_base::out);
            if (stream.is_open()) return;
            // Refused reading (a folder whose files may be written, not read, say).
            stream.clear();
        }
    }
    OpenLogStream(stream, path);
}

}  // namespace dvplatform
