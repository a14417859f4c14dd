// Ostrin 5.0, the portability library: strings in the process's multibyte
// form, date and time, the file system, the process id and the wrapper of a
// critical section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "win32/win32_api.h"

#if defined(_WIN32)
#if defined(OSTRIN_BUILDING)
#define OSTRIN_API __declspec(dllexport)
#else
#define OSTRIN_API __declspec(dllimport)
#endif
#else
#define OSTRIN_API __attribute__((visibility("default")))
#endif

namespace OstrinA500 {

// One UTF-16 code unit: wchar_t on Windows, char16_t elsewhere.
#if defined(_WIN32)
typedef wchar_t WChar_t;
#else
typedef char16_t WChar_t;
#endif

// One character in the multibyte form: its bytes from the first on, the
// unused bytes zero.
struct SChar_t {
    unsigned char bytes[4];
};

// A text held as a sequence of characters. The multibyte form is UTF-8 on
// Linux and the ANSI code page on Windows.
class OSTRIN_API SString_t {
public:
    SString_t();
    SString_t(const SString_t& other);
    SString_t& operator=(const SString_t& other);
    virtual ~SString_t();

    // Loads a NUL-terminated text in the multibyte form. False when it is
    // not valid in that form; the string is then empty. A null text loads
    // the empty string and is not valid.
    bool fromMBCS(const char* text);
    // Loads a NUL-terminated UTF-16 text. An unpaired surrogate becomes
    // U+FFFD and makes the result false. A null text loads the empty string
    // and is not valid.
    bool fromWChar(const WChar_t* text);

    // Writes the text in the multibyte form, NUL-terminated, into buffer.
    // Returns the bytes written with the terminator, or 0 when the buffer is
    // missing or the text does not fit in size bytes; then an empty text is
    // written when size allows. Characters that the multibyte form cannot
    // hold are written as '?'.
    size_t toMBCS(char* buffer, size_t size) const;
    // Writes the text in UTF-8, NUL-terminated, never beyond size bytes.
    // Returns the bytes written with the terminator, or 0 when the buffer is
    // missing or the text does not fit; then as much as fits of whole
    // characters is written, terminated.
    size_t toUTF8(char* buffer, size_t size) const;

    bool isEmpty() const;
    // The number of characters.
    size_t getNChars() const;
    // The character at index in the multibyte form; all zero past the end.
    SChar_t getAt(size_t index) const;
    // Replaces the character at index by the one multibyte character in ch;
    // nothing happens past the end or when ch holds no valid character.
    void setAt(size_t index, const SChar_t& ch);

private:
    // Text whose every character is its own single byte in the multibyte
    // form (ASCII) is kept as those bytes, so that counting, reading and
    // replacing a character are index operations and writing the text out is
    // a copy; any other text is kept as its characters in m_chars.
    //
    // The rule of the two forms, which getAt and setAt rely on: kept as
    // bytes (m_isBytes), the text is the m_byteCount bytes at m_bytes and
    // m_chars is empty; kept as characters, the text is m_chars and
    // m_byteCount is 0. An index below m_byteCount is therefore a byte of an
    // ASCII text, whichever form the string is in.
    static const size_t kInlineBytes = 512;

    // Asserts the rule of the two forms (debug builds only).
    void CheckForms() const;

    void LoadBytes(const char* bytes, size_t n);
    void LoadNarrowed(const WChar_t* units, size_t n);
    char* ReserveBytes(size_t n);
    void ReleaseBytes();
    // Moves a text kept as bytes into m_chars.
    void WidenToChars();
    // getAt of a text kept as characters, and past the end.
    SChar_t CharAt(size_t index) const;

    bool m_isBytes = true;
    size_t m_byteCount = 0;
    size_t m_byteCapacity = kInlineBytes;
    char* m_bytes = m_inline;  // m_inline, or the heap for longer texts
    char m_inline[kInlineBytes];
    std::u32string m_chars;
};

// A multibyte string; all its members come from SString_t.
class OSTRIN_API SAnsiString : public SString_t {
public:
    SAnsiString();
    ~SAnsiString() override;
};

// A span of time in whole seconds.
class OSTRIN_API STimeSpan {
public:
    explicit STimeSpan(int64_t seconds = 0);
    int64_t GetTotalSeconds() const;

private:
    int64_t m_seconds;
};

// A calendar date (proleptic Gregorian).
class OSTRIN_API SDate {
public:
    SDate(int16_t year, uint8_t month, uint8_t day);
    int16_t GetYear() const;
    uint8_t GetMonth() const;
    uint8_t GetDay() const;

private:
    int16_t m_year;
    uint8_t m_month;
    uint8_t m_day;
};

// A time of day.
class OSTRIN_API STime {
public:
    STime(uint8_t hour, uint8_t minute, uint8_t second);
    uint8_t GetHour() const;
    uint8_t GetMinute() const;
    uint8_t GetSecond() const;

private:
    uint8_t m_hour;
    uint8_t m_minute;
    uint8_t m_second;
};

class STimeZone;

// A moment, held as seconds since 1970-01-01 00:00:00 UTC. Its date and
// time parts are those of UTC.
class OSTRIN_API SDateTime {
public:
    explicit SDateTime(int64_t secondsSinceEpoch = 0);
    static SDateTime GetCurrentDateTime();

    SDate GetDate() const;
    STime GetTime() const;
    // Hour and minute of the moment in the given zone.
    uint8_t GetHour(const STimeZone& zone) const;
    uint8_t GetMinute(const STimeZone& zone) const;

    SDateTime operator-(const STimeSpan& span) const;
    int64_t GetSecondsSinceEpoch() const;

private:
    int64_t m_seconds;
};

class OSTRIN_API STimeZone {
public:
    // The zone of the process (TZ and the system's zone data).
    static const STimeZone& TZ_Local();
    // UTC minus local time at the moment: subtracting it from a moment gives
    // the local wall-clock time. With withDaylightSaving false, standard time.
    STimeSpan UTCOffset(const SDateTime& moment, bool withDaylightSaving) const;
};

// Thrown by SFileSys when a directory cannot be made.
class OSTRIN_API SFileSysError : public std::runtime_error {
public:
    explicit SFileSysError(const std::string& what);
};

class OSTRIN_API SFileSys {
public:
    // Creates every missing directory of path with the given mode; succeeds
    // when path already is a directory; throws SFileSysError otherwise.
    static void makeDirectories(const SAnsiString& path, int mode);
    // The temporary directory; empty when there is none.
    static SAnsiString getTempDirname();
};

class OSTRIN_API KelProcess {
public:
    static uint32_t GetCurrentProcessID();
};

// Holds one critical section, which its owner initialises with
// InitializeCriticalSection; the destructor deletes it.
class OSTRIN_API CS_Wrapper {
public:
    CS_Wrapper() = default;
    CS_Wrapper(const CS_Wrapper&) = delete;
    CS_Wrapper& operator=(const CS_Wrapper&) = delete;
    ~CS_Wrapper();

    CRITICAL_SECTION m_cs;
};

}  // namespace OstrinA500
