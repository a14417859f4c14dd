// Strings of the Ostrin stand-in: loading, the multibyte and UTF-8 forms,
// and character access.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cp932_test.h"
#include "ostrin/ostrin.h"
#include "test_support.h"

using OstrinA500::SAnsiString;
using OstrinA500::SChar_t;
using OstrinA500::SString_t;
using OstrinA500::WChar_t;

namespace {

// Must stay above the largest size passed to WriteMbcs or WriteUtf8, because they also read the
// byte at index size. The largest in use is 12.
const size_t kSentinelSize = 32;

// The buffer after a write, up to and including the byte at size (the first
// that must stay untouched).
struct Written {
    // What the conversion returned: the bytes written with the terminator, or 0 when the whole
    // text did not fit.
    size_t result;
    std::string bytes;
};

// The call is told that the buffer has size bytes while it really has 32, so a write past the
// bound lands in owned memory and replaces a '#'. With "abc" and size 4 the result is 4 and the
// bytes are "abc", NUL, '#'. The explicit length keeps the NULs in the returned string.
Written WriteMbcs(const SString_t& s, size_t size) {
    std::vector<char> buffer(kSentinelSize, '#');
    size_t result = s.toMBCS(buffer.data(), size);
    return {result, std::string(buffer.data(), size + 1)};
}

// Works like WriteMbcs, but a text that does not fit leaves its leading whole characters in the
// buffer, where toMBCS leaves an empty text.
Written WriteUtf8(const SString_t& s, size_t size) {
    std::vector<char> buffer(kSentinelSize, '#');
    size_t result = s.toUTF8(buffer.data(), size);
    return {result, std::string(buffer.data(), size + 1)};
}

// For texts of up to 255 bytes. The 0 that it rejects means "did not fit"; an empty string returns
// 1 for its terminator.
std::string Mbcs(const SString_t& s) {
    char buffer[256];
    EXPECT_NE(0u, s.toMBCS(buffer, sizeof buffer));
    return buffer;
}

std::string Utf8(const SString_t& s) {
    char buffer[256];
    EXPECT_NE(0u, s.toUTF8(buffer, sizeof buffer));
    return buffer;
}

// Takes all four bytes, zeros included, so that the padding after a short character is compared
// too.
std::string Bytes(const SChar_t& ch) { return std::string(reinterpret_cast<const char*>(ch.bytes), 4); }

// Takes at most four bytes, the size of the array; a four-byte character fills it and leaves no
// zero behind. An empty argument gives the all-zero character.
SChar_t Char(const char* bytes) {
    SChar_t ch = {{0, 0, 0, 0}};
    std::memcpy(ch.bytes, bytes, std::strlen(bytes));
    return ch;
}

// "aé€😀": one, two, three and four bytes of UTF-8.
const WChar_t kMixed[] = {0x61, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0};
// 1 + 2 + 3 + 4 = 10 bytes, so 11 with the terminator. The text has four characters, though kMixed
// needs five units for it.
const char kMixedUtf8[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

SAnsiString Mixed() {
    SAnsiString s;
    EXPECT_TRUE(s.fromWChar(kMixed));
    return s;
}

}  // namespace

TEST(OstrinStrings, NewStringIsEmpty) {
    SAnsiString s;
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(0u, s.getNChars());
    EXPECT_EQ("", Mbcs(s));
}

TEST(OstrinStrings, FromMbcsAsciiRoundTrip) {
    SAnsiString s;
    EXPECT_TRUE(s.fromMBCS("TIMESTAMP\tTHREAD_ID"));
    EXPECT_FALSE(s.isEmpty());
    // Nine letters, the tab and nine more characters: the tab counts like any other.
    EXPECT_EQ(19u, s.getNChars());
    EXPECT_EQ("TIMESTAMP\tTHREAD_ID", Mbcs(s));
    EXPECT_EQ("TIMESTAMP\tTHREAD_ID", Utf8(s));
}

TEST(OstrinStrings, FromMbcsNullIsInvalidAndEmpties) {
    SAnsiString s;
    // Loaded first so that the empty string below can be told from one that was never filled.
    ASSERT_TRUE(s.fromMBCS("abc"));
    EXPECT_FALSE(s.fromMBCS(nullptr));
    EXPECT_TRUE(s.isEmpty());
}

TEST(OstrinStrings, FromMbcsEmptyIsValid) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS("abc"));
    // Leaves the string as empty as a null pointer does; the return value tells the two apart.
    EXPECT_TRUE(s.fromMBCS(""));
    EXPECT_TRUE(s.isEmpty());
}

TEST(OstrinStrings, CopyAndAssignKeepTheText) {
    SAnsiString a = Mixed();
    SString_t copy(a);
    SString_t assigned;
    assigned = a;
    EXPECT_EQ(kMixedUtf8, Utf8(copy));
    EXPECT_EQ(kMixedUtf8, Utf8(assigned));
    // Changing the source afterwards shows that the copy does not share its text.
    a.setAt(0, Char("b"));
    EXPECT_EQ(kMixedUtf8, Utf8(copy));
}

TEST(OstrinStrings, FromWCharSurrogatePairIsOneCharacter) {
    SAnsiString s;
    const WChar_t text[] = {0xD83D, 0xDE00, 0};
    EXPECT_TRUE(s.fromWChar(text));
    // 0xD83D and 0xDE00 join to 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, one character of four
    // UTF-8 bytes.
    EXPECT_EQ(1u, s.getNChars());
    EXPECT_EQ("\xF0\x9F\x98\x80", Utf8(s));
}

TEST(OstrinStrings, FromWCharUnpairedSurrogatesBecomeReplacement) {
    struct Case {
        // Ends in 0, since fromWChar is given no length.
        std::vector<WChar_t> text;
        const char* utf8;
    };
    // Each unpaired unit becomes one U+FFFD, the bytes EF BF BD, and the unit after it is still
    // read on its own: the 0x62 survives, and the second 0xD83D of the last case still finds its
    // partner. The literals are split before "b" because it would otherwise continue the
    // hexadecimal escape.
    const Case cases[] = {
        {{0x61, 0xD83D, 0}, "a\xEF\xBF\xBD"},  // high at the end
        {{0xDE00, 0x62, 0},
         "\xEF\xBF\xBD"
         "b"},  // low alone
        {{0xD83D, 0x62, 0},
         "\xEF\xBF\xBD"
         "b"},                                                          // high before a non-low
        {{0xD83D, 0xD83D, 0xDE00, 0}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // high, then a pair
    };
    for (const Case& c : cases) {
        SAnsiString s;
        // The result is false, yet the text stays with its replacements. fromMBCS, in contrast,
        // empties the string when it meets invalid input.
        EXPECT_FALSE(s.fromWChar(c.text.data())) << dvtest::Printable(c.utf8);
        EXPECT_EQ(c.utf8, Utf8(s));
    }
}

TEST(OstrinStrings, FromWCharNullIsInvalidAndEmpties) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS("abc"));
    EXPECT_FALSE(s.fromWChar(nullptr));
    EXPECT_TRUE(s.isEmpty());
}

// toMBCS writes the whole text or an empty one. The size includes the terminator, so "abc" needs
// 4; with 3 the first byte becomes NUL and the other two stay untouched.
TEST(OstrinStrings, ToMbcsBounds) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS("abc"));
    struct Case {
        size_t size;
        size_t result;
        std::string bytes;  // the buffer up to the first byte that must stay untouched
    };
    // clang-format off
    const Case cases[] = {
        {5, 4, std::string("abc\0#", 5)},
        {4, 4, std::string("abc\0", 4)},   // fits exactly
        {3, 0, std::string("\0##", 3)},    // one short: the empty text
        {1, 0, std::string("\0", 1)},
        {0, 0, ""},                        // nothing written at all
    };
    // clang-format on
    for (const Case& c : cases) {
        Written w = WriteMbcs(s, c.size);
        EXPECT_EQ(c.result, w.result) << "size " << c.size;
        // The expected bytes cover the size given to the call; the '#' added here is the byte just
        // behind it.
        EXPECT_EQ(c.bytes + "#", w.bytes) << "size " << c.size;
    }
}

TEST(OstrinStrings, ToMbcsEmptyStringGivesTerminatorOnly) {
    SAnsiString s;
    Written w = WriteMbcs(s, 1);
    EXPECT_EQ(1u, w.result);
    EXPECT_EQ(std::string("\0#", 2), w.bytes);
    // Without room for even the terminator the result is 0, also for an empty text.
    EXPECT_EQ(0u, WriteMbcs(s, 0).result);
}

TEST(OstrinStrings, ToMbcsAndToUtf8WithoutBuffer) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS("abc"));
    // The size would be enough for "abc", so the 0 comes from the missing buffer alone.
    EXPECT_EQ(0u, s.toMBCS(nullptr, 10));
    EXPECT_EQ(0u, s.toUTF8(nullptr, 10));
}

TEST(OstrinStrings, ToUtf8WritesWholeCharactersThatFit) {
    SAnsiString s = Mixed();
    struct Case {
        size_t size;
        size_t result;
        std::string bytes;
    };
    // Characters are written while they and a terminator fit. At size 10 the first three take 6
    // bytes and the emoji would need 6 + 4 + 1 = 11, so the NUL goes to index 6. At size 6 the
    // euro sign would need 3 + 3 + 1 = 7, and the text ends after two characters. The result is 0
    // in both cases, although the buffer holds usable text.
    const Case cases[] = {
        {12, 11, std::string(kMixedUtf8) + '\0' + '#'},
        {11, 11, std::string(kMixedUtf8) + '\0'},                // fits exactly
        {10, 0, std::string("a\xC3\xA9\xE2\x82\xAC\0###", 10)},  // the 4-byte one is cut
        {7, 0, std::string("a\xC3\xA9\xE2\x82\xAC\0", 7)},
        {6, 0, std::string("a\xC3\xA9\0##", 6)},  // the 3-byte one is cut
        {3, 0, std::string("a\0#", 3)},           // the 2-byte one is cut
        {2, 0, std::string("a\0", 2)},
        {1, 0, std::string("\0", 1)},
        {0, 0, ""},
    };
    for (const Case& c : cases) {
        Written w = WriteUtf8(s, c.size);
        EXPECT_EQ(c.result, w.result) << "size " << c.size;
        EXPECT_EQ(dvtest::Printable(c.bytes + "#"), dvtest::Printable(w.bytes)) << "size " << c.size;
    }
}

TEST(OstrinStrings, ToUtf8EmptyStringGivesTerminatorOnly) {
    SAnsiString s;
    Written w = WriteUtf8(s, 1);
    EXPECT_EQ(1u, w.result);
    EXPECT_EQ(std::string("\0#", 2), w.bytes);
}

TEST(OstrinStrings, ToUtf8IntoTheBufferThatWasLoaded) {
    // The logger converts its line buffer in place.
    char buffer[16] = "x\tabc";
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS(buffer));
    // The output overwrites the bytes that the string was loaded from, so the string must hold its
    // own copy. Five characters and the terminator make 6.
    EXPECT_EQ(6u, s.toUTF8(buffer, sizeof buffer));
    EXPECT_STREQ("x\tabc", buffer);
}

TEST(OstrinStrings, GetAtPastTheEndIsAllZero) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS("ab"));
    // Index 2 is the first one past "ab". Zero bytes cannot be mistaken for a character, since a
    // NUL ends the text on loading and setAt refuses it.
    EXPECT_EQ(std::string(4, '\0'), Bytes(s.getAt(2)));
    EXPECT_EQ(std::string(4, '\0'), Bytes(s.getAt(1000)));
    SAnsiString empty;
    EXPECT_EQ(std::string(4, '\0'), Bytes(empty.getAt(0)));
}

TEST(OstrinStrings, SetAtReplacesControlCharactersBySpace) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS("a\tb\nc\rd\x01"));
    // The index counts characters and each replacement is one for one, so the bound stays 8 during
    // the loop. The final \x01 is none of the three characters looked for and stays.
    for (size_t i = 0; i < s.getNChars(); ++i) {
        unsigned char first = s.getAt(i).bytes[0];
        if (first == '\t' || first == '\n' || first == '\r') s.setAt(i, Char(" "));
    }
    EXPECT_EQ(8u, s.getNChars());
    EXPECT_EQ("a b c d\x01", Mbcs(s));
}

TEST(OstrinStrings, SetAtIgnoresWhatIsNoCharacterAndPastTheEnd) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS("abc"));
    s.setAt(1, Char(""));    // all zero: NUL would end the text
    s.setAt(1, Char("xy"));  // two characters
    s.setAt(3, Char("z"));   // past the end
    s.setAt(99, Char("z"));
    EXPECT_EQ(3u, s.getNChars());
    EXPECT_EQ("abc", Mbcs(s));
}

TEST(OstrinStrings, SetAtReadsBytesOnlyUpToTheFirstZero) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS("abc"));
    // The zero ends the character after 'x', so 'y' and 'z' are not seen. Without that zero two
    // letters would be refused, as "xy" is above.
    SChar_t ch = {{'x', 0, 'y', 'z'}};
    s.setAt(0, ch);
    EXPECT_EQ("xbc", Mbcs(s));
}

// "é" in the multibyte form of each target.
#if defined(_WIN32)
const char kEAcuteMb[] = "\xE9";  // code page 1252
#else
const char kEAcuteMb[] = "\xC3\xA9";
#endif

TEST(OstrinStrings, AsciiTextTakesAWiderCharacterAndKeepsTheRest) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS("a\tc"));
    // The new character is wider than ASCII, and its neighbours must keep their indexes. On Linux
    // the text grows to four bytes while the count stays 3.
    s.setAt(1, Char(kEAcuteMb));
    EXPECT_EQ(3u, s.getNChars());
    EXPECT_EQ(std::string("a\0\0\0", 4), Bytes(s.getAt(0)));
    EXPECT_EQ(Bytes(Char(kEAcuteMb)), Bytes(s.getAt(1)));
    EXPECT_EQ(std::string("c\0\0\0", 4), Bytes(s.getAt(2)));
    // Index 2 must still mean the third character here, which on Linux no longer starts at byte 2.
    s.setAt(2, Char("d"));
    EXPECT_EQ(std::string("a") + kEAcuteMb + "d", Mbcs(s));
    EXPECT_EQ(
        "a\xC3\xA9"
        "d",
        Utf8(s));
}

// Texts short enough to be kept inside the string object, and longer ones.
TEST(OstrinStrings, AsciiTextsOfEveryLengthRoundTripAndCopiesKeepTheirOwn) {
    // 511 to 513 lie on both sides of 512, and 3000 is far beyond it.
    for (size_t length : {size_t{0}, size_t{1}, size_t{511}, size_t{512}, size_t{513}, size_t{3000}}) {
        SCOPED_TRACE(length);
        std::string text(length, 'x');
        for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
        SAnsiString s;
        ASSERT_TRUE(s.fromMBCS(text.c_str()));
        EXPECT_EQ(length, s.getNChars());
        EXPECT_EQ(length == 0, s.isEmpty());
        // Exactly the space needed, so a conversion that asks for a spare byte fails. The Mbcs
        // helper would be too small for the longer texts.
        std::vector<char> out(length + 1, '#');
        EXPECT_EQ(length + 1, s.toMBCS(out.data(), out.size()));
        EXPECT_EQ(text, std::string(out.data()));
        EXPECT_EQ(length + 1, s.toUTF8(out.data(), out.size()));
        EXPECT_EQ(text, std::string(out.data()));

        SString_t copy(s);
        SString_t assigned;
        // The target already holds 700 characters, so the assignment has to replace a longer text
        // for most lengths and a shorter one for 3000.
        ASSERT_TRUE(assigned.fromMBCS(std::string(700, 'q').c_str()));
        assigned = s;
        // For length 0 there is no last character, and length - 1 would wrap round to the largest
        // size_t.
        if (length > 0) s.setAt(length - 1, Char("!"));
        std::vector<char> fromCopy(length + 1);
        std::vector<char> fromAssigned(length + 1);
        ASSERT_NE(0u, copy.toMBCS(fromCopy.data(), fromCopy.size()));
        ASSERT_NE(0u, assigned.toMBCS(fromAssigned.data(), fromAssigned.size()));
        EXPECT_EQ(text, std::string(fromCopy.data()));
        EXPECT_EQ(text, std::string(fromAssigned.data()));

        // Reloaded with a short text, then with one of the other form.
        ASSERT_TRUE(s.fromMBCS("ab"));
        EXPECT_EQ("ab", Mbcs(s));
        ASSERT_TRUE(s.fromMBCS(kEAcuteMb));
        EXPECT_EQ(1u, s.getNChars());
        EXPECT_EQ("\xC3\xA9", Utf8(s));
    }
}

TEST(OstrinStrings, AsciiUtf16LoadsLikeItsBytes) {
    const std::string text = "x\tabc " + std::string(600, 'w');
    // Each char becomes one unit of the same value, which is right because the text is pure ASCII.
    // The 0 pushed next ends it for fromWChar.
    std::vector<WChar_t> wide(text.begin(), text.end());
    wide.push_back(0);
    SAnsiString s;
    ASSERT_TRUE(s.fromWChar(wide.data()));
    EXPECT_EQ(text.size(), s.getNChars());
    EXPECT_EQ(std::string("\t\0\0\0", 4), Bytes(s.getAt(1)));
    std::vector<char> out(text.size() + 1);
    EXPECT_EQ(text.size() + 1, s.toMBCS(out.data(), out.size()));
    EXPECT_EQ(text, std::string(out.data()));
}

// Every length up to a few rounds of the loaders' word and unit steps, with
// no wider character or one at each place: the count and the form taken
// follow every unit, the last ones included.
TEST(OstrinStrings, TextsOfEachLengthWithAWiderCharacterAtEachPlace) {
    for (size_t length = 0; length <= 40; ++length) {
        // The last round, with place equal to length, never meets its place in the loop below and
        // so tests plain ASCII. Length 0 has just that round.
        for (size_t place = 0; place <= length; ++place) {  // length: none
            SCOPED_TRACE(::testing::Message() << length << " characters, the wider one at " << place);
            std::string multibyte;
            std::string utf8;
            std::vector<WChar_t> wide;
            for (size_t i = 0; i < length; ++i) {
                // The same text is built in three forms. Length 3 with place 1 gives "aéc": the
                // letter follows the index, so a shifted or lost character shows up in the
                // comparison.
                if (i == place) {
                    multibyte += kEAcuteMb;
                    utf8 += "\xC3\xA9";
                    wide.push_back(static_cast<WChar_t>(0xE9));
                } else {
                    const char letter = static_cast<char>('a' + i % 26);
                    multibyte += letter;
                    utf8 += letter;
                    wide.push_back(static_cast<WChar_t>(letter));
                }
            }
            wide.push_back(0);
            SAnsiString fromBytes;
            ASSERT_TRUE(fromBytes.fromMBCS(multibyte.c_str()));
            SAnsiString fromUnits;
            ASSERT_TRUE(fromUnits.fromWChar(wide.data()));
            for (const SAnsiString* s : {&fromBytes, &fromUnits}) {
                EXPECT_EQ(length, s->getNChars());
                EXPECT_EQ(utf8, Utf8(*s));
            }
        }
    }
}

// An ASCII text follows the same rule as a mixed one: at size 3 "ab" and the terminator stay and
// the result is 0, where toMBCS would leave an empty text.
TEST(OstrinStrings, ToUtf8OfAsciiTextCutsAtTheBound) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS("abc"));
    struct Case {
        size_t size;
        size_t result;
        std::string bytes;
    };
    // clang-format off
    const Case cases[] = {
        {5, 4, std::string("abc\0#", 5)},
        {4, 4, std::string("abc\0", 4)},
        {3, 0, std::string("ab\0", 3)},
        {1, 0, std::string("\0", 1)},
        {0, 0, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        Written w = WriteUtf8(s, c.size);
        EXPECT_EQ(c.result, w.result) << "size " << c.size;
        EXPECT_EQ(dvtest::Printable(c.bytes + "#"), dvtest::Printable(w.bytes)) << "size " << c.size;
    }
}

#if !defined(_WIN32)

TEST(OstrinStringsLinux, FromMbcsRejectsInvalidUtf8) {
    // Some entries begin with valid letters, such as "ok\xFE": a good beginning must not be kept
    // when a later byte is invalid.
    const char* invalid[] = {
        "\x80",              // continuation byte in lead position
        "a\xC3",             // cut short
        "\xC3\x28",          // lead without its continuation
        "\xE2\x82",          // cut short
        "\xC0\xAF",          // overlong '/'
        "\xC1\xBF",          // overlong
        "\xE0\x80\xAF",      // overlong
        "\xF0\x80\x80\xAF",  // overlong
        "\xED\xA0\x80",      // surrogate U+D800
        "\xED\xBF\xBF",      // surrogate U+DFFF
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xF5\x80\x80\x80",
        "\xF8\x88\x80\x80\x80",  // five-byte form
        "\xFF",
        "ok\xFE",
    };
    for (const char* text : invalid) {
        SAnsiString s;
        ASSERT_TRUE(s.fromMBCS("before"));
        EXPECT_FALSE(s.fromMBCS(text)) << dvtest::Printable(text);
        EXPECT_TRUE(s.isEmpty()) << dvtest::Printable(text);
    }
}

TEST(OstrinStringsLinux, FromMbcsAcceptsTheEdgesOfUtf8) {
    // The first and last characters of each encoded length, among them U+0080 and U+07FF for two
    // bytes, U+0800 for three and U+10000 for four, plus both sides of the surrogate range.
    const struct {
        const char* text;
        size_t chars;
        // clang-format off
    } valid[] = {
        {"\x7F", 1},
        {"\xC2\x80", 1},
        {"\xDF\xBF", 1},
        {"\xE0\xA0\x80", 1},
        {"\xED\x9F\xBF", 1},      // U+D7FF, just below the surrogates
        {"\xEE\x80\x80", 1},      // U+E000, just above them
        {"\xEF\xBF\xBF", 1},
        {"\xF0\x90\x80\x80", 1},
        {"\xF4\x8F\xBF\xBF", 1},  // U+10FFFF
        {"x\xC3\xA9y", 3},
    };
    // clang-format on
    for (const auto& v : valid) {
        SAnsiString s;
        EXPECT_TRUE(s.fromMBCS(v.text)) << dvtest::Printable(v.text);
        EXPECT_EQ(v.chars, s.getNChars()) << dvtest::Printable(v.text);
        EXPECT_EQ(v.text, Mbcs(s));
    }
}

TEST(OstrinStringsLinux, MultibyteCharactersCountAndReadWhole) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS(kMixedUtf8));
    EXPECT_EQ(4u, s.getNChars());
    EXPECT_EQ(std::string("a\0\0\0", 4), Bytes(s.getAt(0)));
    EXPECT_EQ(std::string("\xC3\xA9\0\0", 4), Bytes(s.getAt(1)));
    EXPECT_EQ(std::string("\xE2\x82\xAC\0", 4), Bytes(s.getAt(2)));
    // The emoji uses all four bytes, so here no zero follows the character.
    EXPECT_EQ("\xF0\x9F\x98\x80", Bytes(s.getAt(3)));
}

TEST(OstrinStringsLinux, SetAtTakesOneMultibyteCharacter) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS(kMixedUtf8));
    // The replacements change the byte lengths from 1 to 4, from 2 to 1 and from 4 to 3. Each
    // later index must still find its character, and the untouched euro sign at index 2 must
    // survive.
    s.setAt(0, Char("\xF0\x9F\x98\x80"));
    s.setAt(1, Char(" "));  // a space in place of the two bytes of é
    s.setAt(3, Char("\xE2\x82\xAC"));
    EXPECT_EQ(4u, s.getNChars());
    EXPECT_EQ("\xF0\x9F\x98\x80 \xE2\x82\xAC\xE2\x82\xAC", Mbcs(s));
}

TEST(OstrinStringsLinux, SetAtIgnoresInvalidUtf8) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS("abc"));
    // A refused character leaves the text as it was, so all three calls together change nothing.
    s.setAt(0, Char("\xC3"));          // cut short
    s.setAt(1, Char("\xC0\xAF"));      // overlong
    s.setAt(2, Char("\xED\xA0\x80"));  // surrogate
    EXPECT_EQ("abc", Mbcs(s));
}

TEST(OstrinStringsLinux, ToMbcsOfMultibyteTextBounds) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS("\xC3\xA9"));
    EXPECT_EQ(3u, WriteMbcs(s, 3).result);
    // Two bytes would hold the character but not its terminator, so the text becomes empty and the
    // second byte keeps its '#'.
    Written shortOne = WriteMbcs(s, 2);
    EXPECT_EQ(0u, shortOne.result);
    EXPECT_EQ(std::string("\0##", 3), shortOne.bytes);
}

#else

TEST(OstrinStringsWindows, AnsiCodePageIs1252) {
    // The OstrinStringsWindows cases are written for Wine's default code page.
    ASSERT_EQ(1252u, GetACP());
}

// A double-byte code page: the test command runs these under Wine with
// LC_ALL=ja_JP.SJIS.
class OstrinStringsCp932 : public dvtest::Cp932Test {};

TEST_F(OstrinStringsCp932, DoubleByteCharacterIsOneCharacter) {
    SAnsiString s;
    ASSERT_TRUE(
        s.fromMBCS("a\x95\x5C"
                   "b"));  // "a表b": the trail byte is a backslash
    // Four bytes but three characters. If the trail byte counted by itself, index 2 below would
    // give the backslash and not 'b'.
    EXPECT_EQ(3u, s.getNChars());
    EXPECT_EQ(std::string("\x95\x5C\0\0", 4), Bytes(s.getAt(1)));
    EXPECT_EQ(std::string("b\0\0\0", 4), Bytes(s.getAt(2)));
    EXPECT_EQ(
        "a\xE8\xA1\xA8"
        "b",
        Utf8(s));
}

TEST_F(OstrinStringsCp932, LoneLeadByteIsInvalid) {
    SAnsiString s;
    // The 'a' before the lone lead byte is dropped as well: the load fails as a whole.
    EXPECT_FALSE(s.fromMBCS("a\x95"));
    EXPECT_TRUE(s.isEmpty());
}

TEST_F(OstrinStringsCp932, SetAtNeverSplitsADoubleByteCharacter) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS("\x95\x5C\t\x93\xFA"));  // "表\t日"
    ASSERT_EQ(3u, s.getNChars());
    // Walks characters, not bytes, so the tab is found at index 1 although it is the third byte.
    for (size_t i = 0; i < s.getNChars(); ++i) {
        if (s.getAt(i).bytes[0] == '\t') s.setAt(i, Char(" "));
    }
    EXPECT_EQ("\x95\x5C \x93\xFA", Mbcs(s));
    // A one-byte space gives way to a two-byte character, and the character after it must stay
    // whole.
    s.setAt(1, Char("\x96\x7B"));  // 本
    s.setAt(0, Char("\x95"));      // a lead byte alone: ignored
    EXPECT_EQ("\x95\x5C\x96\x7B\x93\xFA", Mbcs(s));
}

TEST(OstrinStringsWindows, FromMbcsRejectsBytesUndefinedIn1252) {
    // Windows itself maps them to C1 controls without complaint.
    const char* invalid[] = {"a\x81", "\x8D", "\x8F",
                             "\x90"
                             "b",
                             "\x9D"};
    for (const char* text : invalid) {
        SAnsiString s;
        // The earlier text must be gone after the failed load, also for "a\x81", whose first byte
        // is valid.
        ASSERT_TRUE(s.fromMBCS("before"));
        EXPECT_FALSE(s.fromMBCS(text)) << dvtest::Printable(text);
        EXPECT_TRUE(s.isEmpty());
    }
}

TEST(OstrinStringsWindows, FromMbcsAcceptsEveryDefinedByteOf1252) {
    std::string all;
    // Starts at 1 because a 0 would end the text. 255 values less the five undefined ones leave
    // 250 characters.
    for (int b = 1; b < 256; ++b) {
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) all.push_back(static_cast<char>(b));
    }
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS(all.c_str()));
    EXPECT_EQ(all.size(), s.getNChars());
    EXPECT_EQ(dvtest::Printable(all), dvtest::Printable(Mbcs(s)));
}

TEST(OstrinStringsWindows, Cp1252TextToUtf8) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS("caf\xE9 \x80"));  // "café €"
    EXPECT_EQ(6u, s.getNChars());
    // getAt gives the character in the code page, one byte here, and not its two UTF-8 bytes.
    EXPECT_EQ(std::string("\xE9\0\0\0", 4), Bytes(s.getAt(3)));
    EXPECT_EQ(std::string("\x80\0\0\0", 4), Bytes(s.getAt(5)));
    EXPECT_EQ("caf\xC3\xA9 \xE2\x82\xAC", Utf8(s));
    EXPECT_EQ("caf\xE9 \x80", Mbcs(s));
}

TEST(OstrinStringsWindows, CharactersMissingFromTheCodePageBecomeQuestionMarks) {
    // ā has a best-fit look-alike 'a' in 1252, which must not be used; the
    // emoji outside the BMP gives one '?', not one per surrogate; U+0081
    // would come back as 0x81, a byte that 1252 lacks.
    SAnsiString s;
    const WChar_t text[] = {0x101, 0x20AC, 0xD83D, 0xDE00, 0x81, 0x7A, 0};
    // The load succeeds, and the UTF-8 form below still has the original characters. The question
    // marks arise when the text is given out in the code page, through toMBCS and getAt alike. Six
    // units make five characters because of the surrogate pair.
    ASSERT_TRUE(s.fromWChar(text));
    EXPECT_EQ(5u, s.getNChars());
    EXPECT_EQ("?\x80??z", Mbcs(s));
    EXPECT_EQ(std::string("?\0\0\0", 4), Bytes(s.getAt(0)));
    EXPECT_EQ(std::string("?\0\0\0", 4), Bytes(s.getAt(2)));
    EXPECT_EQ(std::string("?\0\0\0", 4), Bytes(s.getAt(3)));
    EXPECT_EQ("\xC4\x81\xE2\x82\xAC\xF0\x9F\x98\x80\xC2\x81z", Utf8(s));
}

TEST(OstrinStringsWindows, SetAtTakesOneCp1252Character) {
    SAnsiString s;
    ASSERT_TRUE(s.fromMBCS("abc"));
    s.setAt(0, Char("\xE9"));
    // Index 1 keeps its 'b', as both forms below show.
    s.setAt(1, Char("\x81"));  // undefined in 1252: ignored
    EXPECT_EQ(
        "\xE9"
        "bc",
        Mbcs(s));
    EXPECT_EQ(
        "\xC3\xA9"
        "bc",
        Utf8(s));
}

TEST(OstrinStringsWindows, ToMbcsCountsCodePageBytes) {
    // "aé€😀" is 11 bytes in UTF-8 but "a\xE9\x80?" in 1252.
    SAnsiString s = Mixed();
    // Four code page bytes and the terminator need 5. The size is measured in the bytes really
    // written, with the emoji as a single '?', so 4 is one short.
    Written w = WriteMbcs(s, 5);
    EXPECT_EQ(5u, w.result);
    EXPECT_EQ(std::string("a\xE9\x80?\0#", 6), w.bytes);
    EXPECT_EQ(0u, WriteMbcs(s, 4).result);
}

#endif
