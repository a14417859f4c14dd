#include <cassert>
#include <cstdint>
#include <cstring>

#include "multibyte.h"
#include "ostrin/ostrin.h"
#include "unicode.h"

namespace OstrinA500 {

namespace {

// Whether n bytes are all below 0x80; 32 at a time, then eight, and the
// last few as the last eight, read again in part.
bool IsAscii(const char* text, size_t n) {
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        uint64_t words[4];
        std::memcpy(words, text + i, sizeof words);
        high |= words[0] | words[1] | words[2] | words[3];
    }
    uint64_t word;
    for (; i + 8 <= n; i += 8) {
        std::memcpy(&word, text + i, sizeof word);
        high |= word;
    }
    if (i != n && n >= sizeof word) {
        std::memcpy(&word, text + n - sizeof word, sizeof word);
        high |= word;
    } else {
        for (; i < n; ++i) high |= static_cast<unsigned char>(text[i]);
    }
    return (high & 0x8080808080808080u) == 0;
}

// The units before the terminator, and in high the bitwise OR of them all.
// Each pass of the outer loop compares four units, so the count is advanced
// once for every four comparisons.
size_t CountUnits(const WChar_t* text, char16_t& high) {
    for (size_t n = 0;; n += 4) {
        for (size_t k = 0; k < 4; ++k) {
            const char16_t unit = static_cast<char16_t>(text[n + k]);
            if (unit == 0) return n + k;
            high |= unit;
        }
    }
}

// The multibyte form of one character; "?" when it has none of at most four
// bytes. Not inlined, so that getAt's other paths need no stack frame.
__attribute__((noinline)) SChar_t EncodedChar(char32_t c) {
    SChar_t ch = {{0, 0, 0, 0}};
    std::string bytes;
    if (!multibyte::Encode(std::u32string(1, c), bytes) || bytes.size() > sizeof ch.bytes) bytes = "?";
    std::memcpy(ch.bytes, bytes.data(), bytes.size());
    return ch;
}

// A character of one byte, built as one word (the compiler assembles the
// bytes one by one otherwise).
inline SChar_t ByteChar(unsigned char byte) {
    const uint32_t word = byte;
    SChar_t ch;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    const uint32_t first = word << 24;
    std::memcpy(ch.bytes, &first, sizeof ch.bytes);
#else
    std::memcpy(ch.bytes, &word, sizeof ch.bytes);
#endif
    return ch;
}

}  // namespace

SString_t::SString_t() = default;

SString_t::SString_t(const SString_t& other) : m_chars(other.m_chars) {
    LoadBytes(other.m_bytes, other.m_byteCount);
    m_isBytes = other.m_isBytes;
}

SString_t& SString_t::operator=(const SString_t& other) {
    if (this != &other) {
        m_chars = other.m_chars;
        LoadBytes(other.m_bytes, other.m_byteCount);
        m_isBytes = other.m_isBytes;
    }
    return *this;
}

SString_t::~SString_t() { ReleaseBytes(); }

char* SString_t::ReserveBytes(size_t n) {
    if (n > m_byteCapacity) {
        char* bigger = new char[n];
        ReleaseBytes();
        m_bytes = bigger;
        m_byteCapacity = n;
    }
    return m_bytes;
}

void SString_t::ReleaseBytes() {
    if (m_bytes != m_inline) delete[] m_bytes;
    m_bytes = m_inline;
    m_byteCapacity = kInlineBytes;
}

void SString_t::LoadBytes(const char* bytes, size_t n) {
    m_byteCount = 0;
    if (n != 0) std::memcpy(ReserveBytes(n), bytes, n);
    m_byteCount = n;
}

void SString_t::LoadNarrowed(const WChar_t* units, size_t n) {
    m_byteCount = 0;
    char* out = ReserveBytes(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(units[i]);
    m_byteCount = n;
}

void SString_t::WidenToChars() {
    std::u32string chars(m_byteCount, U'\0');
    for (size_t i = 0; i < m_byteCount; ++i) chars[i] = static_cast<unsigned char>(m_bytes[i]);
    m_chars.swap(chars);
    m_isBytes = false;
    m_byteCount = 0;
}

bool SString_t::fromMBCS(const char* text) {
    m_isBytes = true;
    m_byteCount = 0;
    m_chars.clear();
    if (text == nullptr) return false;
    const size_t length = std::strlen(text);
    if (multibyte::AsciiIsItsOwnForm() && IsAscii(text, length)) {
        LoadBytes(text, length);
        return true;
    }
    std::u32string chars;
    // A byte holds at most one character: no growing while decoding.
    chars.reserve(length);
    if (!multibyte::Decode(text, length, chars)) return false;
    m_chars.swap(chars);
    m_isBytes = false;
    return true;
}

bool SString_t::fromWChar(const WChar_t* text) {
    m_isBytes = true;
    m_byteCount = 0;
    m_chars.clear();
    if (text == nullptr) return false;
    char16_t high = 0;
    const size_t n = CountUnits(text, high);
    if (high < 0x80 && multibyte::AsciiIsItsOwnForm()) {
        LoadNarrowed(text, n);
        return true;
    }
    m_isBytes = false;
    return unicode::DecodeUtf16(text, n, m_chars);
}

size_t SString_t::toMBCS(char* buffer, size_t size) const {
    if (buffer == nullptr) return 0;
    if (m_isBytes) {
        if (m_byteCount < size) {
            std::memcpy(buffer, m_bytes, m_byteCount);
            buffer[m_byteCount] = '\0';
            return m_byteCount + 1;
        }
        if (size > 0) buffer[0] = '\0';
        return 0;
    }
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
    if (m_isBytes) {
        // ASCII is its own UTF-8; what does not fit is cut, terminated.
        const size_t n = m_byteCount < size ? m_byteCount : size - 1;
        std::memcpy(buffer, m_bytes, n);
        buffer[n] = '\0';
        return n == m_byteCount ? n + 1 : 0;
    }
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

bool SString_t::isEmpty() const { return m_isBytes ? m_byteCount == 0 : m_chars.empty(); }

size_t SString_t::getNChars() const { return m_isBytes ? m_byteCount : m_chars.size(); }

void SString_t::CheckForms() const {
    assert(m_isBytes ? m_chars.empty() && m_byteCount <= m_byteCapacity : m_byteCount == 0);
    assert((m_bytes == m_inline) == (m_byteCapacity == kInlineBytes));
}

// By the rule of the two forms, an index below m_byteCount is a byte of an
// ASCII text: one comparison and one load, called once for every character
// a text is cleaned of.
SChar_t SString_t::getAt(size_t index) const {
    CheckForms();
    if (index < m_byteCount) return ByteChar(static_cast<unsigned char>(m_bytes[index]));
    return CharAt(index);
}

__attribute__((noinline)) SChar_t SString_t::CharAt(size_t index) const {
    if (m_isBytes || index >= m_chars.size()) return SChar_t{{0, 0, 0, 0}};
    if (multibyte::IsItsOwnByte(m_chars[index])) return ByteChar(static_cast<unsigned char>(m_chars[index]));
    return EncodedChar(m_chars[index]);
}

void SString_t::setAt(size_t index, const SChar_t& ch) {
    CheckForms();
    if (index >= getNChars()) return;
    // An ASCII character into an ASCII text: one byte for another.
    if (m_isBytes && ch.bytes[0] != 0 && ch.bytes[0] < 0x80 && ch.bytes[1] == 0) {
        m_bytes[index] = static_cast<char>(ch.bytes[0]);
        return;
    }
    size_t n = 0;
    while (n < sizeof ch.bytes && ch.bytes[n] != 0) ++n;
    if (!m_isBytes && n == 1 && multibyte::IsItsOwnByte(ch.bytes[0])) {
        m_chars[index] = ch.bytes[0];
        return;
    }
    std::u32string decoded;
    if (!multibyte::Decode(reinterpret_cast<const char*>(ch.bytes), n, decoded)) return;
    // Exactly one character: no NUL (it would end the text), and never two.
    if (decoded.size() != 1) return;
    if (m_isBytes) {
        if (decoded[0] < 0x80) {
            m_bytes[index] = static_cast<char>(decoded[0]);
            return;
        }
        WidenToChars();
    }
    m_chars[index] = decoded[0];
}

SAnsiString::SAnsiString() = default;
SAnsiString::~SAnsiString() = default;

}  // namespace OstrinA500
