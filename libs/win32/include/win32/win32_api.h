// The few Win32 names the library and its portability layer use. On Windows
// they are the real ones; elsewhere a small layer of our own provides them
// with the same meaning.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <stdlib.h>  // _splitpath
#include <windows.h>
#else
#include <pthread.h>
#include <stdint.h>

typedef int BOOL;
typedef uint32_t DWORD;
typedef void* HMODULE;
typedef void* HINSTANCE;
typedef void* LPVOID;
typedef const char* LPCSTR;
typedef char* LPSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define WINAPI
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// Win32 critical sections may be entered again by the thread that holds
// them; like them, this one keeps its owner and the owner's count of
// entries itself, over a plain mutex that the owner holds once. (A recursive
// pthread mutex would know its owner by the kernel's thread id, which a
// fork's child no longer has: the child's thread could not leave it.)
typedef struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
    // The holder, while the section is held; written by the holder only
    // (accessed atomically only).
    pthread_t owner;
    // Entries of the owner not yet left, 0 while the section is free; only
    // the owner writes it, and a waiter reads it to spin without touching
    // the mutex (accessed atomically only).
    int entries;
} CRITICAL_SECTION;

#ifdef __cplusplus
extern "C" {
#endif
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);

// The module handle of the host executable (the only use here: a null name).
HMODULE GetModuleHandleA(LPCSTR moduleName);
// The path of the executable of the process, truncated and terminated
// within size as Windows does; 0 on failure or when size is 0.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// The parts of a path; any output may be null. Only the file name without
// its extension (cut at the last dot) is needed, but all parts are given.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
#ifdef __cplusplus
}
#endif
#endif
