#include <cstdio>
#include <cstring>
#include <vector>

#include "filesys.h"
#include "ostrin/ostrin.h"
#include "test_hooks.h"

namespace OstrinA500 {

namespace {

std::string MultibyteText(const SString_t& text) {
    std::string bytes;
    for (size_t i = 0; i < text.getNChars(); ++i) {
        SChar_t ch = text.getAt(i);
        for (unsigned char b : ch.bytes) {
            if (b == 0) break;
            bytes.push_back(static_cast<char>(b));
        }
    }
    return bytes;
}

bool IsSeparator(const SChar_t& ch) {
    return ch.bytes[1] == 0 && ch.bytes[0] != 0 && std::strchr(filesys::Separators(), ch.bytes[0]) != nullptr;
}

// The path up to the end of each of its components, in order. Walking the
// characters, not the bytes, keeps a trail byte of a double-byte character
// from passing for a backslash.
std::vector<std::string> ComponentPrefixes(const SString_t& path) {
    std::vector<std::string> prefixes;
    std::string bytes;
    bool inComponent = false;
    for (size_t i = 0; i < path.getNChars(); ++i) {
        SChar_t ch = path.getAt(i);
        bool separator = IsSeparator(ch);
        if (separator && inComponent) prefixes.push_back(bytes);
        inComponent = !separator;
        for (unsigned char b : ch.bytes) {
            if (b == 0) break;
            bytes.push_back(static_cast<char>(b));
        }
    }
    if (inComponent) prefixes.push_back(bytes);
    return prefixes;
}

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw SFileSysError("makeDirectories: cannot create directory '" + path + "': " + reason);
}

}  // namespace

SFileSysError::SFileSysError(const std::string& what) : std::runtime_error(what) {}

void SFileSys::makeDirectories(const SAnsiString& path, int mode) {
    std::string full = MultibyteText(path);
    char octal[32];
    std::snprintf(octal, sizeof octal, "%#o", static_cast<unsigned>(mode));
    hooks::Journal("makeDirectories " + full + " " + octal);

    if (full.empty()) Fail(full, "empty path");
    filesys::Kind kind = filesys::Probe(full);
    if (kind == filesys::Kind::Directory) return;
    if (kind == filesys::Kind::Other) Fail(full, "exists and is not a directory");

    // Start behind the deepest component that exists, so that roots which
    // cannot be made (a drive, a network share) are never tried.
    std::vector<std::string> prefixes = ComponentPrefixes(path);
    size_t first = prefixes.size();
    while (first > 0 && filesys::Probe(prefixes[first - 1]) == filesys::Kind::Missing) --first;
    if (first > 0 && filesys::Probe(prefixes[first - 1]) != filesys::Kind::Directory)
        Fail(full, "'" + prefixes[first - 1] + "' is not a directory");
    for (size_t i = first; i < prefixes.size(); ++i) {
        std::string reason;
        if (filesys::CreateOne(prefixes[i], mode, reason)) continue;
        // Made meanwhile by someone else: as good as made here.
        if (filesys::Probe(prefixes[i]) != filesys::Kind::Directory) Fail(prefixes[i], reason);
    }
    if (filesys::Probe(full) != filesys::Kind::Directory) Fail(full, "not a directory after creation");
}

SAnsiString SFileSys::getTempDirname() {
    std::string name;
    if (!hooks::ForcedTempDirname(name)) name = filesys::TempDirname();
    SAnsiString result;
    result.fromMBCS(name.c_str());
    return result;
}

}  // namespace OstrinA500
