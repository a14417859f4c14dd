#include "unicode.h"

namespace OstrinA500 {
namespace unicode {

bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

bool DecodeUtf8(const char* text, size_t n, std::u32string& out) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    // A byte gives at most one character: room for all of them first, then
    // cut back to what was decoded, so that no character costs a growth check.
    const size_t start = out.size();
    out.resize(start + n);
    // With n of 0 this addresses the string's terminator, which is allowed, and the loop writes
    // nothing there.
    char32_t* chars = &out[start];
    size_t count = 0;
    size_t i = 0;
    bool valid = true;
    while (i < n) {
        unsigned char lead = p[i];
        size_t length;
        char32_t c;
        // The smallest value that needs this length: E0 80 80 has the right shape but yields 0,
        // below 0x800, and is refused as overlong.
        char32_t least;
        if (lead < 0x80) {
            chars[count++] = lead;
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, c = lead & 0x07, least = 0x10000;
        } else {
            valid = false;  // a continuation byte, C0/C1 or F5..FF in lead position
            break;
        }
        // Must come before the loop below, which would read past the input when the last sequence
        // is cut short.
        if (n - i < length) {
            valid = false;
            break;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        for (size_t k = 1; k < length && valid; ++k) {
            unsigned char b = p[i + k];
            if ((b & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (b & 0x3F);
        }
        if (!valid || c < least || !IsScalar(c)) {
            valid = false;
            break;
        }
        chars[count++] = c;
        i += length;
    }
    out.resize(start + count);
    return valid;
}

size_t Utf8Length(char32_t c) {
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c < 0x10000) return 3;
    return 4;
}

size_t WriteUtf8(char32_t c, char* out) {
    const size_t length = Utf8Length(c);
    switch (length) {
        case 1:
            out[0] = static_cast<char>(c);
            break;
        case 2:
            out[0] = static_cast<char>(0xC0 | (c >> 6));
            out[1] = static_cast<char>(0x80 | (c & 0x3F));
            break;
        case 3:
            out[0] = static_cast<char>(0xE0 | (c >> 12));
            out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (c & 0x3F));
            break;
        default:
            out[0] = static_cast<char>(0xF0 | (c >> 18));
            out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[3] = static_cast<char>(0x80 | (c & 0x3F));
            break;
    }
    return length;
}

void AppendUtf8(char32_t c, std::string& out) {
    char bytes[4];
    // Both arguments are evaluated before append runs, so bytes is filled by the time it is read.
    out.append(bytes, WriteUtf8(c, bytes));
}

bool DecodeUtf16(const WChar_t* text, size_t n, std::u32string& out) {
    bool valid = true;
    for (size_t i = 0; i < n; ++i) {
        char32_t unit = static_cast<char16_t>(text[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n) {
            char32_t low = static_cast<char16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                out.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A high surrogate without its partner consumes only itself; the unit after it is decoded
        // on its own in the next round.
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            out.push_back(kReplacement);
            valid = false;
        } else {
            out.push_back(unit);
        }
    }
    return valid;
}

void AppendUtf16(char32_t c, WString& out) {
    if (c < 0x10000) {
        out.push_back(static_cast<WChar_t>(c));
    } else {
        // Leaves 20 bits to split between the surrogates: 0x1F600 becomes 0xF600, then D83D and
        // DE00.
        c -= 0x10000;
        out.push_back(static_cast<WChar_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<WChar_t>(0xDC00 + (c & 0x3FF)));
    }
}

}  // namespace unicode
}  // namespace OstrinA500
