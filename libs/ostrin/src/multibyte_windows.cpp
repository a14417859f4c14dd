#include <climits>

#include "multibyte.h"
#include "unicode.h"

namespace OstrinA500 {
namespace multibyte {

namespace {

// A process may run with UTF-8 as its ANSI code page; the flags used below
// for the other code pages are not accepted for it.
bool AnsiIsUtf8() { return GetACP() == CP_UTF8; }

// Windows fills the holes of a code page with the C1 control of the same
// value (0x81 of 1252 becomes U+0081), and the ANSI code pages define no C1
// controls of their own; so one stands for a byte that the code page lacks.
bool IsHole(char32_t c) { return c >= 0x80 && c <= 0x9F; }

// The multibyte form of UTF-16 text; usedDefault tells whether some unit
// could not be held. No best fit: a character that the code page lacks must
// show as '?', not as a look-alike.
bool ToAnsi(const unicode::WString& wide, std::string& out, bool& usedDefault) {
    if (wide.empty()) return true;
    if (wide.size() > INT_MAX) return false;
    int units = static_cast<int>(wide.size());
    BOOL defaulted = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0, "?", &defaulted);
    if (n <= 0) return false;
    std::string bytes(static_cast<size_t>(n), '\0');
    n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, &bytes[0], n, "?", &defaulted);
    if (n <= 0) return false;
    bytes.resize(static_cast<size_t>(n));
    out += bytes;
    usedDefault = defaulted != FALSE;
    return true;
}

}  // namespace

bool Decode(const char* text, size_t n, std::u32string& out) {
    if (AnsiIsUtf8()) return unicode::DecodeUtf8(text, n, out);
    if (n == 0) return true;
    if (n > INT_MAX) return false;
    int bytes = static_cast<int>(n);
    int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, bytes, nullptr, 0);
    if (units <= 0) return false;
    unicode::WString wide(static_cast<size_t>(units), L'\0');
    units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, bytes, &wide[0], units);
    if (units <= 0) return false;
    std::u32string chars;
    if (!unicode::DecodeUtf16(wide.data(), static_cast<size_t>(units), chars)) return false;
    for (char32_t c : chars) {
        if (IsHole(c)) return false;
    }
    out += chars;
    return true;
}

bool Encode(const std::u32string& chars, std::string& out) {
    if (AnsiIsUtf8()) {
        for (char32_t c : chars) unicode::AppendUtf8(c, out);
        return true;
    }
    unicode::WString wide;
    bool hole = false;
    for (char32_t c : chars) {
        unicode::AppendUtf16(c, wide);
        hole = hole || IsHole(c);
    }
    std::string whole;
    bool usedDefault = false;
    if (!ToAnsi(wide, whole, usedDefault)) return false;
    if (!usedDefault && !hole) {
        out += whole;
        return true;
    }
    // Some character is missing from the code page, or would come back as
    // a hole. Character by character,
    // so that one outside the BMP gives one '?', not one per surrogate.
    for (char32_t c : chars) {
        unicode::WString one;
        unicode::AppendUtf16(c, one);
        std::string bytes;
        usedDefault = false;
        if (IsHole(c) || !ToAnsi(one, bytes, usedDefault) || usedDefault)
            out.push_back('?');
        else
            out += bytes;
    }
    return true;
}

// Every character goes through the code page.
bool IsItsOwnByte(char32_t) { return false; }

// Every ANSI code page, UTF-8 included, keeps the ASCII bytes as they are,
// and the lead byte of a double-byte code page is never ASCII: a text of
// ASCII bytes alone holds no double-byte character.
bool AsciiIsItsOwnForm() { return true; }

}  // namespace multibyte
}  // namespace OstrinA500
