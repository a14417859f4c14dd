/*
 * Wraps the ANSI Win32 file calls and turns their failure values into Kind::Missing, a false with
 * a reason, or an empty string.
 */
#include "filesys.h"
#include "ostrin/ostrin.h"

namespace OstrinA500 {
namespace filesys {

const char* Separators() { return "/\\"; }

Kind Probe(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Kind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Directory : Kind::Other;
}

bool CreateOne(const std::string& path, int /*mode: no meaning on Windows*/, std::string& reason) {
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    reason = "Windows error " + std::to_string(GetLastError());
    return false;
}

std::string TempDirname() {
    char buffer[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof buffer, buffer);
    // Zero means failure, and a count that does not fit the buffer is the room needed, so there is
    // no path to return.
    if (n == 0 || n >= sizeof buffer) return std::string();
    return std::string(buffer, n);
}

}  // namespace filesys
}  // namespace OstrinA500
