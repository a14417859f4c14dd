// The process's multibyte form: UTF-8 on Linux, the ANSI code page on
// Windows. One implementation per platform.
#pragma once

#include <cstddef>
#include <string>

namespace OstrinA500 {
namespace multibyte {

// Appends the characters of n bytes of multibyte text; false when the bytes
// are not valid in the form.
bool Decode(const char* text, size_t n, std::u32string& out);
// The multibyte form of the characters; each one that the form cannot hold
// becomes '?'. False when the system cannot convert at all.
bool Encode(const std::u32string& chars, std::string& out);
// True when the multibyte form of c is the single byte of c's value, so that
// a character can be read or written without a conversion. May say false for
// any character.
bool IsItsOwnByte(char32_t c);
// True when every ASCII text is its own multibyte form, each character the
// one byte of its value, both ways.
bool AsciiIsItsOwnForm();

}  // namespace multibyte
}  // namespace OstrinA500
