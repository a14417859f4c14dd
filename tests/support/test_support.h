// Small helpers shared by the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dvtest {

// The whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Names of the regular files directly in dir, sorted.
std::vector<std::string> ListFiles(const std::string& dir);
// The path of the first of those whose name ends in suffix (and is longer
// than it); empty when there is none.
std::string FindLog(const std::string& dir, const std::string& suffix);
// Writes bytes to path, replacing the file.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
// Creates one directory (its parent must exist); false when it cannot.
bool MakeDirectory(const std::string& path);
// Sets the size of an existing file (sparse where the file system allows).
bool ResizeFile(const std::string& path, uint64_t size);

// A fresh directory under the system's temporary directory, removed with
// its contents when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return m_path; }
    // path joined with name by the platform's separator.
    std::string join(const std::string& name) const;

private:
    std::string m_path;
};

// Sets (or, with a null value, removes) an environment variable for the
// life of the object, restoring what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    bool m_had;
    std::string m_old;
};

void SetEnv(const char* name, const char* value);  // null value: unset

// The pieces of text that each end in separator, and what follows the last
// separator when it is not empty: the columns of a line at "\t", the lines
// of a log at "\r\r\n". The tests' one splitter.
std::vector<std::string> Split(const std::string& text, const std::string& separator);
// A log's header and record lines, without their "\r\r\n" line ends.
inline std::vector<std::string> SplitRecords(const std::string& bytes) { return Split(bytes, "\r\r\n"); }
// Bytes shown with escapes for the non-printable ones, for failure messages.
std::string Printable(const std::string& bytes);

char PathSeparator();

// Runs one test of this executable, disabled ones included, in a process of
// its own, with the environment of this one; its exit code (-1 when it did
// not end normally).
int RunOwnTest(const std::string& name);

}  // namespace dvtest
