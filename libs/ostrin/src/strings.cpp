#include <cstring>

#include "multibyte.h"
#include "ostrin/ostrin.h"
#include "unicode.h"

namespace OstrinA500 {

SString_t::SString_t() = default;
SString_t::SString_t(const SString_t& other) = default;
SString_t& SString_t::operator=(const SString_t& other) = default;
SString_t::~SString_t() = default;

bool SString_t::fromMBCS(const char* text) {
    m_chars.clear();
    if (text == nullptr) return false;
    const size_t length = std::strlen(text);
    std::u32string chars;
    // A byte holds at most one character: no growing while decoding.
    chars.reserve(length);
    if (!multibyte::Decode(text, length, chars)) return false;
    m_chars.swap(chars);
    return true;
}

bool SString_t::fromWChar(const WChar_t* text) {
    m_chars.clear();
    if (text == nullptr) return false;
    size_t n = 0;
    while (text[n] != 0) ++n;
    return unicode::DecodeUtf16(text, n, m_chars);
}

size_t SString_t::toMBCS(char* buffer, size_t size) const {
    if (buffer == nullptr) return 0;
    std::string bytes;
    if (multibyte::Encode(m_chars, bytes) && bytes.size() < size) {
        std::memcpy(buffer, bytes.data(), bytes.size());
        buffer[bytes.size()] = '\0';
        return bytes.size() + 1;
    }
    if (size > 0) buffer[0] = '\0';
    return 0;
}

size_t SString_t::toUTF8(char* buffer, size_t size) const {
    if (buffer == nullptr || size == 0) return 0;
    // Written in place; the characters are the string's own, so buffer may
    // be the text the string was loaded from.
    size_t length = 0;
    for (char32_t c : m_chars) {
        const size_t n = c < 0x80 ? 1 : unicode::Utf8Length(c);
        // One byte stays free for the terminator.
        if (length + n >= size) {
            buffer[length] = '\0';
            return 0;
        }
        if (n == 1)
            buffer[length] = static_cast<char>(c);
        else
            unicode::WriteUtf8(c, buffer + length);
        length += n;
    }
    buffer[length] = '\0';
    return length + 1;
}

bool SString_t::isEmpty() const { return m_chars.empty(); }

size_t SString_t::getNChars() const { return m_chars.size(); }

SChar_t SString_t::getAt(size_t index) const {
    SChar_t ch = {{0, 0, 0, 0}};
    if (index >= m_chars.size()) return ch;
    // Built whole rather than byte by byte into ch: cheaper to return.
    if (multibyte::IsItsOwnByte(m_chars[index]))
        return SChar_t{{static_cast<unsigned char>(m_chars[index]), 0, 0, 0}};
    std::string bytes;
    if (!multibyte::Encode(std::u32string(1, m_chars[index]), bytes) || bytes.size() > sizeof ch.bytes)
        bytes = "?";
    std::memcpy(ch.bytes, bytes.data(), bytes.size());
    return ch;
}

void SString_t::setAt(size_t index, const SChar_t& ch) {
    if (index >= m_chars.size()) return;
    size_t n = 0;
    while (n < sizeof ch.bytes && ch.bytes[n] != 0) ++n;
    if (n == 1 && multibyte::IsItsOwnByte(ch.bytes[0])) {
        m_chars[index] = ch.bytes[0];
        return;
    }
    std::u32string decoded;
    if (!multibyte::Decode(reinterpret_cast<const char*>(ch.bytes), n, decoded)) return;
    // Exactly one character: no NUL (it would end the text), and never two.
    if (decoded.size() != 1) return;
    m_chars[index] = decoded[0];
}

SAnsiString::SAnsiString() = default;
SAnsiString::~SAnsiString() = default;

}  // namespace OstrinA500
