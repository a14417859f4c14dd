// The Windows half of the test helpers: files and directories through the
// Win32 API, the environment through the C runtime.
#include <process.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cp932_test.h"
#include "test_support.h"

namespace dvtest {

char PathSeparator() { return '\\'; }

int RunOwnTest(const std::string& name) {
    char buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    const std::string exe(buffer, length);
    const std::string filter = "--gtest_filter=" + name;
    const char* argv[] = {exe.c_str(), filter.c_str(), "--gtest_also_run_disabled_tests", nullptr};
    // _P_WAIT holds the caller until the child ends and makes _spawnv return its exit code, or -1
    // when the child could not be started.
    return static_cast<int>(_spawnv(_P_WAIT, exe.c_str(), argv));
}

bool FileExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDirectory(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    // A missing path yields 0xFFFFFFFF, in which the directory bit is set too; without the first
    // test it would pass for a directory.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> ListFiles(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already filled data with the first entry, so the body runs before
    // FindNextFileA is asked for another.
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (FindNextFileA(h, &data));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

bool ResizeFile(const std::string& path, uint64_t size) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD ignored = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER li;
    li.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts or extends the file at the current position, so the pointer has to be
    // moved first. Both calls must succeed, and the handle is closed either way.
    bool ok = SetFilePointerEx(h, li, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    return ok;
}

// Works from the leaves up, as RemoveDirectoryA takes only an empty directory. The "." and ".."
// entries must be skipped, or the recursion would re-enter this directory or climb to its parent.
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
                SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(h, &data));
        // The search handle is closed before the directory itself is removed, since an open handle
        // can keep it from going away.
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

ScratchDir::ScratchDir() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    // Shared by the objects of this process, so each attempt uses a new number; the process id
    // keeps parallel runs apart.
    static unsigned counter = 0;
    for (;;) {
        // GetTempPathA returns a path that ends in a backslash, so no separator is added.
        m_path = std::string(base) + "dvtest_" + std::to_string(GetCurrentProcessId()) + "_" +
                 std::to_string(++counter);
        if (CreateDirectoryA(m_path.c_str(), nullptr)) break;
    }
}

ScratchDir::~ScratchDir() { RemoveTree(m_path); }

// _putenv_s removes a variable when given an empty string, so null and "" have the same effect
// here.
void SetEnv(const char* name, const char* value) { _putenv_s(name, value ? value : ""); }

void Cp932Test::SetUp() {
    if (GetACP() == 932) return;
    const char* asked = getenv("LC_ALL");
    // A failed ASSERT returns from SetUp, so the skip below is not reached. After either outcome
    // GoogleTest does not run the test body.
    ASSERT_FALSE(asked != nullptr && std::strcmp(asked, "ja_JP.SJIS") == 0)
        << "LC_ALL=ja_JP.SJIS gave code page " << GetACP() << ", not 932";
    GTEST_SKIP() << "needs code page 932 (LC_ALL=ja_JP.SJIS under Wine)";
}

bool MakeDirectory(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

}  // namespace dvtest
