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
// kMaxDecimalChars characters. The digits are counted first and then
// written from the last, two at a time: the values of a record line are
// mostly of one to four digits.
inline char* WriteDecimal(char* out, int value) {
    static const char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    if (value < 0) *out++ = '-';
    std::size_t digits = 1;
    for (unsigned bound = 10; magnitude >= bound; bound *= 10) {
        ++digits;
        if (digits == 10) break;  // 10 digits: the next bound would not fit
    }
    char* const end = out + digits;
    char* p = end;
    while (magnitude >= 100) {
        const unsigned pair = magnitude % 100;
        magnitude /= 100;
        p -= 2;
        p[0] = kPairs[2 * pair];
        p[1] = kPairs[2 * pair + 1];
    }
    if (magnitude >= 10) {
        p[-2] = kPairs[2 * magnitude];
        p[-1] = kPairs[2 * magnitude + 1];
    } else {
        p[-1] = static_cast<char>('0' + magnitude);
    }
    return end;
}

// The same, terminated; text needs room for kDecimalTextSize characters.
inline void DecimalText(char* text, int value) { *WriteDecimal(text, value) = '\0'; }
