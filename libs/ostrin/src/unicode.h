// UTF-8 and UTF-16 forms of code points, shared by both multibyte forms.
#pragma once

#include <cstddef>
#include <string>

#include "ostrin/ostrin.h"

namespace OstrinA500 {
namespace unicode {

typedef std::basic_string<WChar_t> WString;

const char32_t kReplacement = 0xFFFD;

// A Unicode scalar value: at most U+10FFFF and not a surrogate.
bool IsScalar(char32_t c);

// Appends the characters of n bytes of UTF-8. False on any ill-formed
// sequence (overlong forms, surrogates and values past U+10FFFF included);
// out then holds the characters before it.
bool DecodeUtf8(const char* text, size_t n, std::u32string& out);
size_t Utf8Length(char32_t c);
// Writes the Utf8Length(c) bytes of c at out; returns their count.
size_t WriteUtf8(char32_t c, char* out);
void AppendUtf8(char32_t c, std::string& out);

// Appends the characters of n UTF-16 units. An unpaired surrogate becomes
// U+FFFD and makes the result false; decoding goes on behind it.
bool DecodeUtf16(const WChar_t* text, size_t n, std::u32string& out);
void AppendUtf16(char32_t c, WString& out);

}  // namespace unicode
}  // namespace OstrinA500
