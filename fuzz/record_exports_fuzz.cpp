// Fuzzes the record exports with arbitrary source-file names, texts,
// expressions and data of every length up to beyond the limits, through the
// real exports after one InitializeLogger into a scratch directory. After each
// call the bytes the call added to the log files, and the line handed to the
// tracing library, are checked.
//
// Input layout:
//   byte 0      the call (% 6): RuntimeInfoToLogfileA, RuntimeInfoToLogfile,
//               RuntimeInfoToLogfileBinary, AssertToLogfile,
//               RuntimeInfoToLogfileArglist (a format without "%"),
//               SetLoggingLevel with GetLoggingLevel
//   byte 1      flags: 1 null source-file name, 2 null text / data /
//               expression, 4 no NUL in the name, 8 no NUL in the text,
//               16 a byte count beyond what can be dumped (binary only)
//   bytes 2-3   length of the source-file name (little-endian, % 1200)
//   bytes 4-5   length of the text in bytes, UTF-16 units or data bytes (% 6500)
//   bytes 6-9   line number; bytes 10-13 level (little-endian)
//   then        the payload: the name takes bytes from its start, the text
//               from after the name, each repeated when the payload is short
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dvlogger.h"
#include "nimbrel/nimbrel_test.h"
#include "ostrin/ostrin_test.h"

namespace {

constexpr std::size_t kHeaderSize = 14;
constexpr std::size_t kNameLengths = 1200;  // beyond the 1000 a name column takes
constexpr std::size_t kTextLengths = 6500;  // beyond the 3999 a text may have
constexpr std::size_t kMaxTextChars = 3999;
constexpr std::size_t kMaxNameChars = 1000;
constexpr std::size_t kLineBuffer = 5096;
constexpr off_t kTruncateAt = off_t{64} << 20;  // keeps the scratch logs small

using Unit = dvlogger_char16;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "record_exports_fuzz: %s\n", what);
    std::abort();
}

struct LogFile {
    std::string path;
    int fd = -1;
    off_t headerSize = 0;
};

std::string g_scratch;
std::string g_logDir;
LogFile g_runtime;
LogFile g_assert;

void RemoveScratch() {
    if (g_logDir.empty()) return;
    if (DIR* dir = opendir(g_logDir.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((g_logDir + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(g_logDir.c_str());
    rmdir(g_scratch.c_str());
}

off_t SizeOf(const LogFile& file) {
    struct stat st;
    if (fstat(file.fd, &st) != 0) Fail("fstat");
    return st.st_size;
}

std::string ReadFrom(const LogFile& file, off_t from) {
    const off_t to = SizeOf(file);
    std::string bytes(static_cast<std::size_t>(to - from), '\0');
    if (!bytes.empty() && pread(file.fd, &bytes[0], bytes.size(), from) != static_cast<ssize_t>(bytes.size()))
        Fail("pread");
    return bytes;
}

// The logger writes at the end it finds before each record, so cutting the
// file back to its first line between calls keeps it from growing for ever.
void KeepSmall(LogFile& file) {
    if (SizeOf(file) > kTruncateAt && ftruncate(file.fd, file.headerSize) != 0) Fail("ftruncate");
}

void OpenLog(LogFile& file, const char* suffix) {
    DIR* dir = opendir(g_logDir.c_str());
    if (dir == nullptr) Fail("log directory not created");
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const std::size_t n = std::strlen(suffix);
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) file.path = g_logDir + "/" + name;
    }
    closedir(dir);
    if (file.path.empty()) Fail("log file not created");
    file.fd = open(file.path.c_str(), O_RDWR);
    if (file.fd < 0) Fail("cannot open a log file");
    file.headerSize = SizeOf(file);
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What a line handed to the tracing library looks like in the file.
std::string AsStored(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool Printable(const std::string& s) {
    for (char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// Bytes taken from the payload at start, repeated to length.
std::string Cycle(const uint8_t* payload, std::size_t size, std::size_t start, std::size_t length, bool noNul) {
    std::string out(length, 'x');
    if (size == 0) return out;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = static_cast<char>(payload[(start + i) % size]);
        out[i] = noNul && c == '\0' ? 'a' : c;
    }
    return out;
}

// The C string the exports see: up to the first NUL.
std::string AsCString(const std::string& s) { return std::string(s.c_str()); }

void CallArglist(const char* sourceFile, int line, const Unit* format, int level, ...) {
    va_list args;
    va_start(args, level);
    RuntimeInfoToLogfileArglist(sourceFile, line, format, level, args);
    va_end(args);
}

// The text column the runtime log should show for a text of printable ASCII
// and the control characters that cleaning turns into spaces; false if the
// text has anything else.
bool CleanedAscii(const std::string& text, std::string& cleaned) {
    cleaned.clear();
    for (char c : text) {
        if (c == '\t' || c == '\n' || c == '\r')
            cleaned += ' ';
        else if (c >= 0x20 && c <= 0x7E)
            cleaned += c;
        else
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dvlogger-fuzz-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) Fail("mkdtemp");
    g_scratch = pattern;
    g_logDir = g_scratch + "/logs";
    std::atexit(RemoveScratch);

    setenv("LOGGING_DIR", g_logDir.c_str(), 1);
    setenv("LOGGING_ENABLED_RUNTIME", "1", 1);
    setenv("LOGGING_ENABLED_ASSERT", "1", 1);
    setenv("LOGGING_ENABLED_NIMBREL", "1", 1);
    bool assertEnabled = false;
    if (!InitializeLogger(&assertEnabled, 0, nullptr) || !assertEnabled) Fail("InitializeLogger failed");
    OpenLog(g_runtime, "_runtime.log");
    OpenLog(g_assert, "_assert.log");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < kHeaderSize) return -1;
    const unsigned op = data[0] % 6;
    const uint8_t flags = data[1];
    const std::size_t nameLength = (data[2] | data[3] << 8) % kNameLengths;
    const std::size_t textLength = (data[4] | data[5] << 8) % kTextLengths;
    int32_t line;
    int32_t level;
    std::memcpy(&line, data + 6, 4);
    std::memcpy(&level, data + 10, 4);
    const uint8_t* payload = data + kHeaderSize;
    const std::size_t payloadSize = size - kHeaderSize;

    // Exact-size heap copies, so that any read beyond them is reported.
    const std::string nameBytes = Cycle(payload, payloadSize, 0, nameLength, (flags & 4) != 0);
    std::vector<char> nameBuffer(nameBytes.begin(), nameBytes.end());
    nameBuffer.push_back('\0');
    const char* sourceFile = (flags & 1) != 0 ? nullptr : nameBuffer.data();
    const bool nullText = (flags & 2) != 0;
    const std::size_t textStart = payloadSize > nameLength ? nameLength : 0;

    KeepSmall(g_runtime);
    KeepSmall(g_assert);
    const off_t runtimeBefore = SizeOf(g_runtime);
    const off_t assertBefore = SizeOf(g_assert);
    Nimbrel400::Test::ClearDelivered();
    Nimbrel400::Test::ClearJournal();
    OstrinA500::Test::ClearJournal();

    // The text column expected for a plain ASCII record, when one can be said.
    bool expectLine = false;
    std::string expectedText;
    bool tooLong = false;    // the text is beyond what a record takes
    bool mayBeEmpty = true;  // the call may leave no line at all

    switch (op) {
        case 0: {
            const std::string text = Cycle(payload, payloadSize, textStart, textLength, (flags & 8) != 0);
            std::vector<char> buffer(text.begin(), text.end());
            buffer.push_back('\0');
            RuntimeInfoToLogfileA(sourceFile, line, nullText ? nullptr : buffer.data(), level);
            const std::string seen = AsCString(text);
            mayBeEmpty = nullText;
            tooLong = !nullText && seen.size() > kMaxTextChars;
            expectLine = !nullText && !tooLong && CleanedAscii(seen, expectedText);
            break;
        }
        case 1:
        case 4: {
            const std::string bytes = Cycle(payload, payloadSize, textStart, 2 * textLength, false);
            std::vector<Unit> units;
            for (std::size_t i = 0; i < textLength; ++i) {
                Unit u = static_cast<Unit>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1])
                                                                                    << 8);
                if ((flags & 8) != 0 && u == 0) u = 'a';
                if (op == 4 && u == '%') u = '_';
                units.push_back(u);
            }
            units.push_back(0);
            const Unit* text = nullText ? nullptr : units.data();
            if (op == 1)
                RuntimeInfoToLogfile(sourceFile, line, text, level);
            else
                CallArglist(sourceFile, line, text, level);
            std::string ascii;
            bool isAscii = true;
            for (const Unit* u = units.data(); *u != 0; ++u) {
                if (*u > 0x7E) isAscii = false;
                ascii += static_cast<char>(*u);
            }
            // Only a text in plain ASCII is certain to have a multibyte form.
            if (!nullText && sourceFile != nullptr && isAscii) {
                mayBeEmpty = false;
                tooLong = ascii.size() > kMaxTextChars;
                expectLine = !tooLong && CleanedAscii(ascii, expectedText);
            }
            break;
        }
        case 2: {
            // Exactly count bytes; an empty dump still gets a (non-null) buffer.
            std::vector<unsigned char> bytes(textLength > 0 ? textLength : 1);
            const std::string raw = Cycle(payload, payloadSize, textStart, textLength, false);
            std::memcpy(bytes.data(), raw.data(), textLength);
            const unsigned char* dump = nullText ? nullptr : bytes.data();
            if ((flags & 16) != 0) {
                bool refused = false;
                try {
                    RuntimeInfoToLogfileBinary(sourceFile, line, dump, SIZE_MAX, level);
                } catch (const std::bad_alloc&) {
                    refused = true;
                }
                // Without data nothing is written, whatever the count.
                if (refused == (dump == nullptr))
                    Fail(dump == nullptr ? "a count without data was refused"
                                         : "a count beyond any dump was not refused");
                break;
            }
            RuntimeInfoToLogfileBinary(sourceFile, line, dump, textLength, level);
            mayBeEmpty = nullText;
            tooLong = !nullText && 2 * textLength > kMaxTextChars;
            if (!nullText && !tooLong) {
                static const char kHex[] = "0123456789ABCDEF";
                for (std::size_t i = 0; i < textLength; ++i) {
                    const unsigned char b = bytes[i];
                    expectedText += kHex[b >> 4];
                    expectedText += kHex[b & 15];
                }
                expectLine = true;
            }
            break;
        }
        case 3: {
            const std::string text = Cycle(payload, payloadSize, textStart, textLength, (flags & 8) != 0);
            std::vector<char> buffer(text.begin(), text.end());
            buffer.push_back('\0');
            AssertToLogfile(sourceFile, line, nullText ? nullptr : buffer.data());
            break;
        }
        case 5: {
            SetLoggingLevel(level);
            if (GetLoggingLevel() != level) Fail("GetLoggingLevel does not return the level set");
            break;
        }
    }

    const std::string runtimeAdded = ReadFrom(g_runtime, runtimeBefore);
    const std::string assertAdded = ReadFrom(g_assert, assertBefore);
    const std::vector<Nimbrel400::Test::Delivered> delivered = Nimbrel400::Test::DeliveredLines();
    const std::string name = sourceFile != nullptr ? AsCString(nameBytes) : std::string();
    const bool plainName = sourceFile != nullptr && Printable(name);
    const std::string nameColumn = name.size() > kMaxNameChars ? "File Name and Directory too Long" : name;

    if (op == 3) {
        if (!runtimeAdded.empty()) Fail("an assertion record reached the runtime log");
        if (assertAdded.empty()) {
            if (!delivered.empty()) Fail("an assertion record forwarded but not written");
            const std::string expression = nullText ? std::string()
                                                    : AsCString(Cycle(payload, payloadSize, textStart, textLength,
                                                                      (flags & 8) != 0));
            // A plain record well inside the line buffer must be written.
            if (plainName && Printable(expression) && nameColumn.size() + expression.size() + 64 < kLineBuffer)
                Fail("a plain assertion record was not written");
            return 0;
        }
        if (!EndsWith(assertAdded, "\r\r\n")) Fail("assertion record without its line end");
        if (delivered.size() != 1 || AsStored(delivered[0].line) != assertAdded)
            Fail("the forwarded assertion line differs from the file");
        if (plainName) {
            const std::string expression = nullText ? std::string()
                                                    : AsCString(Cycle(payload, payloadSize, textStart, textLength,
                                                                      (flags & 8) != 0));
            if (Printable(expression) &&
                !EndsWith(assertAdded, "\t" + nameColumn + "\t" + std::to_string(line) + "\t" + expression + "\r\r\n"))
                Fail("assertion record columns differ");
        }
        return 0;
    }

    if (!assertAdded.empty()) Fail("a runtime record reached the assertion log");
    if (op == 5 || (op == 2 && (flags & 16) != 0)) {
        if (!runtimeAdded.empty() || !delivered.empty()) Fail("a call without a record wrote one");
        return 0;
    }
    if (runtimeAdded.empty()) {
        if (!mayBeEmpty) Fail("a runtime record left no line");
        if (!delivered.empty()) Fail("a runtime record forwarded but not written");
        return 0;
    }
    if (!EndsWith(runtimeAdded, "\r\n")) Fail("runtime line without its line end");
    if (delivered.size() > 1) Fail("one record forwarded more than once");
    const std::string levelColumn = std::to_string(level);
    if (EndsWith(runtimeAdded, "\r\r\n")) {
        // A record line: forwarded as written, never for a text beyond the limit.
        if (tooLong) Fail("a text beyond the limit was written");
        if (delivered.size() != 1 || AsStored(delivered[0].line) != runtimeAdded)
            Fail("the forwarded runtime line differs from the file");
        if (!EndsWith(runtimeAdded, "\t" + levelColumn + "\r\r\n")) Fail("runtime record without its level");
        if (expectLine && plainName &&
            !EndsWith(runtimeAdded, "\t" + nameColumn + "\t" + std::to_string(line) + "\t" + expectedText + "\t" +
                                        levelColumn + "\r\r\n"))
            Fail("runtime record columns differ");
    } else {
        // A failure line: the text was too long, or the line could not be made.
        const bool tooLongLine = EndsWith(runtimeAdded, "\tLog Message too Long\t" + levelColumn + "\r\n");
        if (!tooLongLine && runtimeAdded != "Null Pointer Error\r\n") Fail("unknown runtime failure line");
        if (expectLine && plainName && nameColumn.size() + expectedText.size() + 80 < kLineBuffer)
            Fail("a plain runtime record became a failure line");
        if (tooLong && plainName && !tooLongLine) Fail("a text beyond the limit did not give its failure line");
    }
    return 0;
}
