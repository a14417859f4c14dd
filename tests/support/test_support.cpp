/*
 * Gives the tests their files, directories, environment changes and child processes through
 * functions with a Windows and a POSIX body. ScratchDir supplies paths to write under; FindLog
 * picks a log from the sorted result of ListFiles, ReadFileBytes loads it raw, and SplitRecords
 * cuts it into lines that Printable can show. Cleanup follows object lifetime: ScratchDir deletes
 * its tree and ScopedEnv puts the old value back. The file helpers report failure as false or an
 * empty result, so callers have to test what they get.
 */
#include "test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace dvtest {

// Binary mode keeps the bytes as stored. Text mode on Windows would turn the CR CR LF that ends a
// log line into CR LF, and SplitRecords would then find no line end.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

char PathSeparator() {
#if defined(_WIN32)
    return '\\';
#else
    return '/';
#endif
}

namespace {

std::string OwnExecutable() {
#if defined(_WIN32)
    char buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return std::string(buffer, n);
#else
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminating NUL, so the string is built from the returned length; a failure
    // (-1) gives an empty path.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
#endif
}

}  // namespace

int RunOwnTest(const std::string& name) {
    const std::string exe = OwnExecutable();
    const std::string filter = "--gtest_filter=" + name;
    // The array points into exe and filter, which must outlive the call. Both are built before
    // fork, leaving the child only execv and _exit to run.
    const char* argv[] = {exe.c_str(), filter.c_str(), "--gtest_also_run_disabled_tests", nullptr};
#if defined(_WIN32)
    return static_cast<int>(_spawnv(_P_WAIT, exe.c_str(), argv));
#else
    const pid_t pid = fork();
    if (pid == 0) {
        execv(exe.c_str(), const_cast<char* const*>(argv));
        // Reached only when execv fails. _exit skips the exit handlers and output buffers copied
        // from the parent, and the caller sees 127.
        _exit(127);
    }
    int status = 0;
    // A failed fork must be caught before waitpid, which would take -1 to mean any child. A child
    // ended by a signal has no exit code and gives -1 as well.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
#endif
}

#if defined(_WIN32)
bool FileExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it has to be ruled
    // out before a single bit means anything.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDirectory(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> ListFiles(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (FindNextFileA(h, &data));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

bool ResizeFile(const std::string& path, uint64_t size) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD ignored = 0;
    // Marked sparse before it grows, so a large size need not take up disk space. The result is
    // ignored because a file system without sparse files can still set the size.
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER li;
    li.QuadPart = static_cast<LONGLONG>(size);
    bool ok = SetFilePointerEx(h, li, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    return ok;
}

static void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            std::string full = dir + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else {
                // DeleteFileA refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(h, &data));
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

ScratchDir::ScratchDir() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    static unsigned counter = 0;
    for (;;) {
        m_path = std::string(base) + "dvtest_" + std::to_string(GetCurrentProcessId()) + "_" +
                 std::to_string(++counter);
        // A name that already exists makes the call fail, and the loop tries the next counter
        // value.
        if (CreateDirectoryA(m_path.c_str(), nullptr)) break;
    }
}

ScratchDir::~ScratchDir() { RemoveTree(m_path); }

void SetEnv(const char* name, const char* value) { _putenv_s(name, value ? value : ""); }

void Cp932Test::SetUp() {
    if (GetACP() == 932) return;
    const char* asked = getenv("LC_ALL");
    ASSERT_FALSE(asked != nullptr && std::strcmp(asked, "ja_JP.SJIS") == 0)
        << "LC_ALL=ja_JP.SJIS gave code page " << GetACP() << ", not 932";
    GTEST_SKIP() << "needs code page 932 (LC_ALL=ja_JP.SJIS under Wine)";
}
#else
bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> ListFiles(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d)) {
        std::string full = dir + "/" + e->d_name;
        if (FileExists(full)) names.push_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

bool ResizeFile(const std::string& path, uint64_t size) {
    return truncate(path.c_str(), static_cast<off_t>(size)) == 0;
}

static void RemoveTree(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (d != nullptr) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string full = dir + "/" + name;
            struct stat st;
            // lstat does not follow symbolic links, so a link to a directory is unlinked and its
            // target stays untouched.
            if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                // A directory whose permissions were taken away could not be listed or emptied;
                // 0700 gives the owner access again.
                chmod(full.c_str(), 0700);
                RemoveTree(full);
            } else {
                unlink(full.c_str());
            }
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

ScratchDir::ScratchDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/dvtest_XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable, NUL-terminated copy
    // of the template.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    m_path = mkdtemp(buf.data()) ? buf.data() : "";
}

ScratchDir::~ScratchDir() {
    if (!m_path.empty()) RemoveTree(m_path);
}

void SetEnv(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}
#endif

bool MakeDirectory(const std::string& path) {
#if defined(_WIN32)
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
#else
    return mkdir(path.c_str(), 0755) == 0;
#endif
}

std::string FindLog(const std::string& dir, const std::string& suffix) {
    // The length test also keeps the subtraction from wrapping below zero for names shorter than
    // the suffix. As the names are sorted, the same files give the same match each time.
    for (const std::string& name : ListFiles(dir))
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return dir + PathSeparator() + name;
    return std::string();
}

std::string ScratchDir::join(const std::string& name) const { return m_path + PathSeparator() + name; }

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = getenv(name);
    m_had = old != nullptr;
    // Copied before SetEnv runs, since changing the environment may invalidate the pointer from
    // getenv.
    if (old) m_old = old;
    SetEnv(name, value);
}

// m_had tells a variable that was unset from one that was empty. Nested objects for one name
// unwind correctly because they are destroyed in reverse order.
ScopedEnv::~ScopedEnv() { SetEnv(m_name.c_str(), m_had ? m_old.c_str() : nullptr); }

std::vector<std::string> SplitRecords(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = bytes.find("\r\r\n", start);
        if (end == std::string::npos) break;
        lines.push_back(bytes.substr(start, end - start));
        // Steps over the three bytes of the line end. For "ab\r\r\nc" the first end is 2, so start
        // becomes 5 and "c" is left as the unfinished last line.
        start = end + 3;
    }
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

std::string Printable(const std::string& bytes) {
    std::string out;
    char hex[8];
    // Read as unsigned, so bytes from 0x80 up compare as 128 to 255 instead of as negative
    // numbers: 0xEF comes out as \xEF.
    for (unsigned char c : bytes) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 0x20 || c >= 0x7F) {
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

}  // namespace dvtest
