// The decimal text of the record columns and the timestamp cut to a small
// buffer: both must give exactly what the formatted-output routines give.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "logger/decimal_text.h"
#include "logger/timestamp.h"
#include "ostrin/ostrin_test.h"

namespace {

// The reference text, made by snprintf itself. The longest, "-2147483648", takes 11 characters and
// the NUL, so 16 bytes are enough.
std::string Printf(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

}  // namespace

TEST(DecimalText, MatchesPrintfAcrossTheRangeOfInt) {
    // Chosen where the number of digits changes (9 and 10, 99 and 100) and at both ends of int.
    // INT_MIN is the hard one: its magnitude does not fit in an int.
    const int values[] = {0,  1,         -1,         9,           10,      -10,         99,      100,        4242,
                          -7, 123456789, 1000000000, -1000000000, INT_MAX, INT_MAX - 1, INT_MIN, INT_MIN + 1};
    for (int value : values) {
        SCOPED_TRACE(value);
        char text[16];
        // The filling makes a byte written too far visible.
        std::memset(text, 'x', sizeof text);
        DecimalText(text, value);
        EXPECT_EQ(std::string(text), Printf(value));
        // Nothing written past the terminator.
        EXPECT_EQ(text[std::strlen(text) + 1], 'x');
    }
}

TEST(DecimalText, WriteDecimalReturnsTheEndAndWritesNoTerminator) {
    char text[16];
    std::memset(text, 'x', sizeof text);
    char* end = WriteDecimal(text, INT_MIN);
    EXPECT_EQ(end - text, 11);
    EXPECT_EQ(std::string(text, end), "-2147483648");
    // The byte at the returned end still holds the filling, so no NUL was put there.
    EXPECT_EQ(*end, 'x');
}

TEST(DecimalText, TimestampIsCutToTheBufferAsSnprintfCutsIt) {
    OstrinA500::Test::SetFixedClock(2024, 12, 31, 23, 59, 58);
    const std::string whole = "2024-12-31-23-59-58";
    char full[kTimestampSize];
    FormatLocalTimestamp(full, sizeof full);
    EXPECT_EQ(std::string(full), whole);
    // Size 5 leaves "2024" and the NUL, size 19 loses the last digit, and size 20 holds all 19
    // characters.
    for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{5}, whole.size(), whole.size() + 1}) {
        SCOPED_TRACE(size);
        char out[kTimestampSize];
        std::memset(out, 'x', sizeof out);
        FormatLocalTimestamp(out, size);
        EXPECT_EQ(std::string(out), whole.substr(0, size - 1));
        // Reads index 20 at the most, so kTimestampSize has to be greater than 20.
        EXPECT_EQ(out[size], 'x');
    }
    // Size 0: nothing is written at all.
    char untouched[4] = {'x', 'x', 'x', 'x'};
    FormatLocalTimestamp(untouched, 0);
    EXPECT_EQ(std::string(untouched, 4), "xxxx");
}
