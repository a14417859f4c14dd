#include "win32_api.h"

#include <string.h>
#include <unistd.h>

void InitializeCriticalSection(CRITICAL_SECTION* cs) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&cs->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    cs->RecursionCount = 0;
}

// Under contention, spin briefly before blocking: a record holds its
// logger's lock for a few microseconds, less than a sleep and wake-up in the
// kernel costs.
void EnterCriticalSection(CRITICAL_SECTION* cs) {
    bool entered = false;
    for (int i = 0; i < 200 && !entered; ++i) {
        entered = pthread_mutex_trylock(&cs->mutex) == 0;
#if defined(__x86_64__) || defined(__i386__)
        if (!entered) __builtin_ia32_pause();
#endif
    }
    if (!entered) pthread_mutex_lock(&cs->mutex);
    ++cs->RecursionCount;
}

void LeaveCriticalSection(CRITICAL_SECTION* cs) {
    --cs->RecursionCount;
    pthread_mutex_unlock(&cs->mutex);
}

// A section that some thread holds is left as it is, and so are the threads
// waiting on it: at process end the library keeps the locks it took while
// other threads may still wait on them, until the process is gone.
void DeleteCriticalSection(CRITICAL_SECTION* cs) {
    if (pthread_mutex_trylock(&cs->mutex) != 0) return;
    const bool held = cs->RecursionCount != 0;
    pthread_mutex_unlock(&cs->mutex);
    if (!held) pthread_mutex_destroy(&cs->mutex);
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // Only the executable's own handle is ever asked for; any non-null value will do.
    static char executableModule;
    return moduleName == nullptr ? &executableModule : nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (module == nullptr || buffer == nullptr || size == 0) return 0;
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return 0;
    // Like Windows: a path that does not fit is truncated to size - 1
    // characters and terminated, and the result is size.
    DWORD length = static_cast<DWORD>(n);
    if (length >= size) length = size - 1;
    memcpy(buffer, path, length);
    buffer[length] = '\0';
    return static_cast<DWORD>(n) >= size ? size : length;
}

namespace {
void copyPart(char* out, const char* begin, const char* end) {
    if (out == nullptr) return;
    size_t n = static_cast<size_t>(end - begin);
    memcpy(out, begin, n);
    out[n] = '\0';
}
}  // namespace

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    if (drive != nullptr) drive[0] = '\0';
    const char* slash = strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    const char* end = path + strlen(path);
    const char* dot = strrchr(name, '.');
    if (dot == nullptr) dot = end;
    copyPart(dir, path, name);
    copyPart(fname, name, dot);
    copyPart(ext, dot, end);
}
