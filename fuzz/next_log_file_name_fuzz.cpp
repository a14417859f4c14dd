// Fuzzes the derivation of a follow-on file's name. The input up to its first
// NUL (at most kMaxPathChars bytes, the most a current log path can hold) is
// the current name; the result is checked against what the name rules say.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "runtime_log/next_log_file.h"
#include "runtime_log/runtime_logger.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "next_log_file_name_fuzz: %s (name of %zu bytes)\n", what, name.size());
    std::abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal value of a digit run, or -1 beyond what a 32-bit int holds.
long long RunValue(const std::string& run) {
    long long value = 0;
    for (char c : run) {
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) return -1;
    }
    return value;
}

// A digit run counted up by one on its digits, without leading zeros.
std::string Incremented(const std::string& run) {
    std::string digits = run.substr(std::min(run.find_first_not_of('0'), run.size() - 1));
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) return "1" + digits;
    ++digits[i - 1];
    return digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::size_t length = strnlen(reinterpret_cast<const char*>(data),
                                       size < kMaxPathChars ? size : kMaxPathChars);
    const std::string name(reinterpret_cast<const char*>(data), length);

    // Exact-size buffers: the name with its NUL, and the kPathSize bytes the
    // caller provides; a byte read or written beyond them is reported.
    std::unique_ptr<char[]> current(new char[length + 1]);
    std::memcpy(current.get(), name.c_str(), length + 1);
    std::unique_ptr<char[]> out(new char[kPathSize]);
    std::memset(out.get(), 0x5A, kPathSize);

    const NextNameResult result = NextLogFileName(current.get(), out.get());
    if (std::memcmp(current.get(), name.c_str(), length + 1) != 0) Fail("the current name was changed", name);

    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        if (result != NextNameResult::kNoDot) Fail("a name without a dot was not refused", name);
        return 0;
    }
    if (result == NextNameResult::kNoDot) Fail("kNoDot for a name with a dot", name);

    std::size_t runStart = dot;
    while (runStart > 0 && IsDigit(name[runStart - 1])) --runStart;
    const std::string stem = name.substr(0, runStart);
    const std::string run = name.substr(runStart, dot - runStart);
    const std::string extension = name.substr(dot);

    if (result == NextNameResult::kTooLong) {
        // The number grows by at most one digit, so only a name of the
        // greatest length can be refused, and only when its number grows.
        if (length != kMaxPathChars) Fail("kTooLong for a name that leaves room", name);
        const bool grows = run.empty() || Incremented(run).size() > run.size();
        if (!grows) Fail("kTooLong although the number does not grow", name);
        return 0;
    }

    const void* end = std::memchr(out.get(), '\0', kPathSize);
    if (end == nullptr) Fail("result not terminated", name);
    const std::string next(out.get(), static_cast<std::size_t>(static_cast<const char*>(end) - out.get()));
    if (next.size() > kMaxPathChars) Fail("result too long", name);
    if (next.size() < stem.size() + extension.size() + 1) Fail("result shorter than stem, number and extension", name);
    if (next.compare(0, stem.size(), stem) != 0) Fail("stem changed", name);
    if (next.compare(next.size() - extension.size(), extension.size(), extension) != 0) Fail("extension changed", name);
    const std::string number = next.substr(stem.size(), next.size() - stem.size() - extension.size());
    for (char c : number)
        if (!IsDigit(c)) Fail("number has a non-digit", name);
    if (number.size() > 1 && number[0] == '0') Fail("number has a leading zero", name);
    // The last dot of the result is the original one: the number has no dot.
    if (next.rfind('.') != next.size() - extension.size()) Fail("last dot moved", name);

    const long long value = RunValue(run);
    if (run.empty()) {
        if (number != "1") Fail("an empty run does not become 1", name);
    } else if (value >= 0 && value < INT32_MAX) {
        if (number != std::to_string(value + 1)) Fail("number not counted up by one", name);
    } else if (RunValue(number) >= 0 && RunValue(number) <= INT32_MAX - 1) {
        // What a run beyond int range gives is left open, but it must not
        // wrap round to a small or negative number.
        Fail("an overlong run wrapped round", name);
    }
    if (next.size() > length + 1) Fail("result grew by more than one digit", name);
    return 0;
}
