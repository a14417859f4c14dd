#include "win32/win32_api.h"

#include <limits.h>
#include <string.h>
#include <unistd.h>

namespace {

// Tries before a contended Enter blocks in the kernel.
constexpr int kSpinsBeforeBlocking = 200;

// PATH_MAX counts the terminator; readlink gives none, so one byte of the
// buffer is kept for it and a target of PATH_MAX - 1 bytes still fits.
constexpr size_t kLinkBufferSize = PATH_MAX;

}  // namespace

// No thread is 0: the owner while the section is free.
constexpr pthread_t kNoOwner = 0;

void InitializeCriticalSection(CRITICAL_SECTION* cs) {
    pthread_mutex_init(&cs->mutex, nullptr);
    __atomic_store_n(&cs->owner, kNoOwner, __ATOMIC_RELAXED);
    __atomic_store_n(&cs->entries, 0, __ATOMIC_RELAXED);
}

namespace {

// Only the owner changes the count, so a plain load and store will do; the
// mutex orders them between owners.
void SetEntries(CRITICAL_SECTION* cs, int entries) { __atomic_store_n(&cs->entries, entries, __ATOMIC_RELAXED); }

void TakeOver(CRITICAL_SECTION* cs) {
    __atomic_store_n(&cs->owner, pthread_self(), __ATOMIC_RELAXED);
    SetEntries(cs, 1);
}

}  // namespace

// A thread finds itself as the owner only while it holds the section: it
// alone writes its own id there, and takes it out again before it lets the
// mutex go.
//
// Under contention, spin briefly before blocking: a record holds its
// logger's lock for a few microseconds, less than a sleep and wake-up in the
// kernel costs. The spin reads whether the section is free and tries the
// mutex only then, so that the waiters leave the owner's cache line alone.
void EnterCriticalSection(CRITICAL_SECTION* cs) {
    if (pthread_equal(__atomic_load_n(&cs->owner, __ATOMIC_RELAXED), pthread_self())) {
        SetEntries(cs, __atomic_load_n(&cs->entries, __ATOMIC_RELAXED) + 1);
        return;
    }
    if (pthread_mutex_trylock(&cs->mutex) == 0) {
        TakeOver(cs);
        return;
    }
    for (int i = 0; i < kSpinsBeforeBlocking; ++i) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (__atomic_load_n(&cs->entries, __ATOMIC_RELAXED) == 0 && pthread_mutex_trylock(&cs->mutex) == 0) {
            TakeOver(cs);
            return;
        }
    }
    pthread_mutex_lock(&cs->mutex);
    TakeOver(cs);
}

void LeaveCriticalSection(CRITICAL_SECTION* cs) {
    const int entries = __atomic_load_n(&cs->entries, __ATOMIC_RELAXED) - 1;
    SetEntries(cs, entries);
    if (entries != 0) return;
    __atomic_store_n(&cs->owner, kNoOwner, __ATOMIC_RELAXED);
    pthread_mutex_unlock(&cs->mutex);
}

void DeleteCriticalSection(CRITICAL_SECTION* cs) { pthread_mutex_destroy(&cs->mutex); }

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // Only the executable's own handle is ever asked for; any non-null value will do.
    static char executableModule;
    return moduleName == nullptr ? &executableModule : nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (module == nullptr || buffer == nullptr || size == 0) return 0;
    char path[kLinkBufferSize];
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
