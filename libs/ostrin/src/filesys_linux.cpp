/*
 * Implements the file system calls for Linux on top of stat, mkdir and the TMPDIR variable.
 */
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <system_error>

#include "filesys.h"
#include "unicode.h"

namespace OstrinA500 {
namespace filesys {

const char* Separators() { return "/"; }

Kind Probe(const std::string& path) {
    struct stat st;
    // Every failure of stat counts as Missing, a denied search permission included; links are
    // followed, so a link to a directory is a Directory.
    if (stat(path.c_str(), &st) != 0) return Kind::Missing;
    return S_ISDIR(st.st_mode) ? Kind::Directory : Kind::Other;
}

bool CreateOne(const std::string& path, int mode, std::string& reason) {
    if (mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0) return true;
    // errno is read directly after mkdir, before another call can change it.
    reason = std::generic_category().message(errno);
    return false;
}

std::string TempDirname() {
    // A TMPDIR that is no text in the multibyte form counts as unset.
    const char* dir = getenv("TMPDIR");
    std::u32string chars;
    if (dir != nullptr && *dir != '\0' && unicode::DecodeUtf8(dir, std::char_traits<char>::length(dir), chars))
        return dir;
    return "/tmp";
}

}  // namespace filesys
}  // namespace OstrinA500
