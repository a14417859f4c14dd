// The decimal text of an integer, as "%d" writes it. Every record line needs
// several, and the formatted-output routines cost more than the rest of the
// column work together.
#pragma once

#include <cstddef>

// The most characters an int's decimal text takes ("-2147483648"), and the
// room for it with its terminator.
constexpr std::size_t kMaxDecimalChars = 11;
constexpr std::size_t kDecimalTextSize = kMaxDecimalChars + 1;

// Writes value at out without a terminator and returns the end; at most
// kMaxDecimalChars characters.
inline char* WriteDecimal(char* out, int value) {
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    char digits[10];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *out++ = '-';
    while (n > 0) *out++ = digits[--n];
    return out;
}

// The same, terminated; text needs room for kDecimalTextSize characters.
inline void DecimalText(char* text, int value) { *WriteDecimal(text, value) = '\0'; }
