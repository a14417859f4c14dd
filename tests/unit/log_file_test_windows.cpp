// The Windows half of the log-file tests.
#include "log_file_test.h"

namespace dvlogfile {

const char kExecutableFile[] = "unit_tests.exe";
const bool kTakesTheOtherSeparator = true;
// The ANSI file functions refuse longer paths (MAX_PATH).
const bool kOpensLongPaths = false;

}  // namespace dvlogfile
