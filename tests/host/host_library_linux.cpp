// The Linux half of host_library.h: dlopen, the link map for the image's
// range, and posix_spawn for the child.
#include <dlfcn.h>
#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "host_library.h"

extern char** environ;

namespace dvhost {

ImageRange RangeOfLibrary() {
    struct Search {
        uintptr_t bias;
        ImageRange range;
    } search{0, {}};
    void* handle = dlopen(DVLOGGER_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return search.range;
    link_map* map = nullptr;
    const bool found = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr;
    if (found) search.bias = map->l_addr;
    dlclose(handle);
    if (!found) return search.range;
    dl_iterate_phdr(
        [](dl_phdr_info* image, size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            if (image->dlpi_addr != s->bias) return 0;
            uintptr_t low = UINTPTR_MAX, high = 0;
            for (int i = 0; i < image->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = image->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD) continue;
                low = std::min<uintptr_t>(low, image->dlpi_addr + ph.p_vaddr);
                high = std::max<uintptr_t>(high, image->dlpi_addr + ph.p_vaddr + ph.p_memsz);
            }
            s->range.begin = low;
            s->range.end = high;
            return 1;
        },
        &search);
    return search.range;
}

bool HostLibrary::InProcess() {
    void* handle = dlopen(DVLOGGER_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

namespace platform {

bool ProcessEndDeletesLoggers() { return true; }

void* OpenLibrary() { return dlopen(DVLOGGER_LIBRARY, RTLD_NOW | RTLD_LOCAL); }

bool CloseLibrary(void* handle) { return dlclose(handle) == 0; }

void* FindSymbol(void* handle, const char* name) { return dlsym(handle, name); }

std::vector<std::string> Environment() {
    std::vector<std::string> entries;
    for (char** p = environ; *p != nullptr; ++p) entries.push_back(*p);
    return entries;
}

bool SameVariableName(const std::string& a, const std::string& b) { return a == b; }

int RunSelf(const std::string& argument, const std::vector<std::string>& environment, int seconds) {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return -1;
    exe[n] = '\0';
    std::vector<char*> argv{exe, const_cast<char*>(argument.c_str()), nullptr};
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, exe, nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return kChildTimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace platform

}  // namespace dvhost
