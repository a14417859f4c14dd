#include "multibyte.h"
#include "unicode.h"

namespace OstrinA500 {
namespace multibyte {

bool Decode(const char* text, size_t n, std::u32string& out) { return unicode::DecodeUtf8(text, n, out); }

bool Encode(const std::u32string& chars, std::string& out) {
    // One byte per character is the least that UTF-8 takes; longer characters may still grow the
    // string.
    out.reserve(out.size() + chars.size());
    for (char32_t c : chars) {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else
            unicode::AppendUtf8(c, out);
    }
    return true;
}

bool IsItsOwnByte(char32_t c) { return c < 0x80; }

bool AsciiIsItsOwnForm() { return true; }

}  // namespace multibyte
}  // namespace OstrinA500
