// The file system calls behind SFileSys. One implementation per platform.
#pragma once

#include <string>

namespace OstrinA500 {
namespace filesys {

enum class Kind { Missing, Directory, Other };

// The characters that separate the components of a path.
const char* Separators();
Kind Probe(const std::string& path);
// Creates one directory; on failure, false with the system's reason.
bool CreateOne(const std::string& path, int mode, std::string& reason);
// The system's temporary directory; empty when there is none.
std::string TempDirname();

}  // namespace filesys
}  // namespace OstrinA500
