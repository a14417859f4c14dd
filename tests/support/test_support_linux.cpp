// The Linux half of the test helpers: files and directories through POSIX.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "test_support.h"

namespace dvtest {

char PathSeparator() { return '/'; }

int RunOwnTest(const std::string& name) {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // The returned length is needed because readlink does not terminate the buffer. Without a path
    // there is nothing to start, so the result is -1 before any fork.
    if (length <= 0) return -1;
    const std::string exe(buffer, static_cast<size_t>(length));
    const std::string filter = "--gtest_filter=" + name;
    const char* argv[] = {exe.c_str(), filter.c_str(), "--gtest_also_run_disabled_tests", nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        execv(exe.c_str(), const_cast<char* const*>(argv));
        // The child must not return into the test run it was copied from when execv fails; it ends
        // here with 127, which the parent returns as the exit code.
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool FileExists(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts as a file and ListFiles
    // names it too.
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
        // d_name is relative to dir, not to the working directory, so the check needs the joined
        // path. It also drops "." and "..", which are directories.
        std::string full = dir + "/" + e->d_name;
        if (FileExists(full)) names.push_back(e->d_name);
    }
    closedir(d);
    // readdir promises no order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

bool ResizeFile(const std::string& path, uint64_t size) {
    return truncate(path.c_str(), static_cast<off_t>(size)) == 0;
}

// Empties the directory depth first, because rmdir removes only empty directories. Errors are
// ignored, so whatever cannot be deleted stays behind along with its parents.
static void RemoveTree(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (d != nullptr) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string full = dir + "/" + name;
            struct stat st;
            if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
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
    // An empty TMPDIR counts as unset and falls back to /tmp.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/dvtest_XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    m_path = mkdtemp(buf.data()) ? buf.data() : "";
}

ScratchDir::~ScratchDir() {
    // The path is empty when mkdtemp failed, and then there is no directory to remove.
    if (!m_path.empty()) RemoveTree(m_path);
}

void SetEnv(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

bool MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }

}  // namespace dvtest
