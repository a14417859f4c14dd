#include "unicode.h"

namespace OstrinA500 {
namespace unicode {

bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

bool DecodeUtf8(const char* text, size_t n, std::u32string& out) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < n) {
        unsigned char lead = p[i];
        size_t length;
        char32_t c;
        char32_t least;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, c = lead & 0x07, least = 0x10000;
        } else {
            return false;  // a continuation byte, C0/C1 or F5..FF in lead position
        }
        if (n - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            unsigned char b = p[i + k];
            if ((b & 0xC0) != 0x80) return false;
            c = (c << 6) | (b & 0x3F);
        }
        if (c < least || !IsScalar(c)) return false;
        out.push_back(c);
        i += length;
    }
    return true;
}

size_t Utf8Length(char32_t c) {
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c < 0x10000) return 3;
    return 4;
}

void AppendUtf8(char32_t c, std::string& out) {
    switch (Utf8Length(c)) {
    case 1:
        out.push_back(static_cast<char>(c));
        break;
    case 2:
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        break;
    case 3:
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        break;
    default:
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        break;
    }
}

bool DecodeUtf16(const WChar_t* text, size_t n, std::u32string& out) {
    bool valid = true;
    for (size_t i = 0; i < n; ++i) {
        char32_t unit = static_cast<char16_t>(text[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n) {
            char32_t low = static_cast<char16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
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
        c -= 0x10000;
        out.push_back(static_cast<WChar_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<WChar_t>(0xDC00 + (c & 0x3FF)));
    }
}

}  // namespace unicode
}  // namespace OstrinA500
