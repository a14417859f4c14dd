#include "runtime_log/format_engine.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "alloc_failure.h"

namespace {

using Wide = std::basic_string<dvlogger_char16>;

// dvlogger_char16 is wchar_t on Windows: both are 16-bit units, so a char16_t
// literal converts unit by unit.
Wide W(const char16_t* text) {
    Wide out;
    for (; *text != 0; ++text) out.push_back(static_cast<dvlogger_char16>(*text));
    return out;
}

// Tests compare this pointer itself, not the characters behind it, so they pass only if the engine
// hands on the very pointer it was given.
const char* const kFile = "engine_test.cpp";
constexpr int kLine = 321;
constexpr int kLevel = 4;
const std::u16string kFallback = u"Exception occurred during formatting";

// What the fake record function saw. It allocates nothing, so that an
// injected allocation failure can only hit the engine.
constexpr std::size_t kMaxCalls = 4;
constexpr std::size_t kCapacity = 1024;
struct RecordCall {
    const char* file;
    int line;
    int level;
    std::size_t length;  // of the whole text; at most kCapacity units are kept
    dvlogger_char16 text[kCapacity];
};
// Plain data with fixed arrays, so assigning Recorder{} resets the counter, the stored calls and
// the throw switch in one step and without touching the heap.
struct Recorder {
    std::size_t calls;
    RecordCall call[kMaxCalls];
    bool throwOnFirstCall;
};
// Global because the record callback receives only file, line, text and level, which leaves no
// parameter through which a test could pass its own recorder.
Recorder g_recorder;

struct RecordFailure {};

// Calls beyond kMaxCalls are still counted but not stored, so a test sees a surplus call in the
// counter without the array being overrun.
void FakeRecord(const char* file, int line, const dvlogger_char16* text, int level) {
    Recorder& r = g_recorder;
    if (r.calls < kMaxCalls) {
        RecordCall& c = r.call[r.calls];
        c.file = file;
        c.line = line;
        c.level = level;
        c.length = 0;
        // Runs to the terminating zero even after the copy has stopped, so that length is the true
        // length. No terminator is stored; readers must stop at the smaller of length and
        // kCapacity.
        for (; text[c.length] != 0; ++c.length) {
            if (c.length < kCapacity) c.text[c.length] = text[c.length];
        }
    }
    ++r.calls;
    // Throws only after the call has been stored and counted, so the test can still read the text
    // that was delivered before the exception.
    if (r.throwOnFirstCall && r.calls == 1) throw RecordFailure{};
}

// The index must be below kMaxCalls and should be below g_recorder.calls; an entry that was not
// reached since the last reset reads as an empty string. Texts longer than kCapacity come back cut
// to that many units.
std::u16string TextOf(std::size_t i) {
    const RecordCall& c = g_recorder.call[i];
    std::u16string out;
    for (std::size_t k = 0; k < c.length && k < kCapacity; ++k) out.push_back(static_cast<char16_t>(c.text[k]));
    return out;
}

// Turns real variadic arguments into the va_list that the engine takes, so the usual promotions
// apply as in a logging call. The file is a parameter, unlike line and level, so that a test can
// pass null for it.
void ExpandWith(const char* file, const dvlogger_char16* format, ...) {
    va_list args;
    va_start(args, format);
    dvformat::FormatAndRecord(file, kLine, format, kLevel, args, &FakeRecord);
    va_end(args);
}

// Expands format with the variadic arguments and returns the one recorded text.
template <typename... Args>
std::u16string Format(const char16_t* format, Args... args) {
    g_recorder = Recorder{};
    // Held in a named local so that the buffer behind c_str() lives until the expansion has
    // returned.
    const Wide wide = W(format);
    ExpandWith(kFile, wide.c_str(), args...);
    // Separates an empty record from no record at all: both return an empty string below, so
    // without this check a case that expects u"" would pass even if the engine never called back.
    EXPECT_EQ(g_recorder.calls, 1u) << "format " << ::testing::PrintToString(std::u16string(format));
    return g_recorder.calls >= 1 ? TextOf(0) : std::u16string();
}

// Built before the tests run, so passing c_str() as an argument allocates nothing while
// allocations are being counted or made to fail.
const Wide kAbc = W(u"abc");
const Wide kZ = W(u"Z");

class FormatEngineTest : public ::testing::Test {
protected:
    void SetUp() override { g_recorder = Recorder{}; }
    // Also runs when a test leaves early through a failed ASSERT, so an armed allocation failure
    // cannot carry over into the next test.
    void TearDown() override { dvtest::DisarmAllocationFailure(); }
};

// The expander is a function pointer because each row passes its own number and types of
// arguments; a lambda without captures converts to it. The format is kept apart from the lambda so
// that a failing row can print it.
struct Example {
    const char16_t* format;
    std::u16string (*expand)(const char16_t* format);
    const char16_t* expected;
};

// Pins the dialect row by row, including where it differs from standard printf. Zero padding stays
// active beside a precision, so "%08.3d" of 5 gives eight digits, and "%.0d" of 0 still prints
// "0". "%#x" of 0 keeps its prefix. Changing an expected text here means changing what existing
// format strings produce.
TEST_F(FormatEngineTest, WorkedExamples) {
    // There are no length modifiers: in "%ld" the "l" is the conversion and prints 12, leaving "d"
    // as plain text, while "h" and "I" print nothing. An unknown character right after "%" is
    // skipped, which explains "50%% done": the second "%" is skipped, the space is a flag, "d"
    // converts 7 to " 7", and "one" follows. The star in "%*d" is skipped likewise and takes no
    // argument, so 3 is printed, not used as a width. After a width, an unexpected character
    // becomes the conversion instead: "%5-d" ends at "-" and consumes 5.
    const Example examples[] = {
        {u"[%d]", [](const char16_t* f) { return Format(f, -42); }, u"[-42]"},
        {u"[%5d]", [](const char16_t* f) { return Format(f, 42); }, u"[   42]"},
        {u"[%-5d]", [](const char16_t* f) { return Format(f, 42); }, u"[42   ]"},
        {u"[%05d]", [](const char16_t* f) { return Format(f, -42); }, u"[-0042]"},
        {u"[%-05d]", [](const char16_t* f) { return Format(f, 5); }, u"[5    ]"},
        {u"[%+d]", [](const char16_t* f) { return Format(f, 5); }, u"[+5]"},
        {u"[% d]", [](const char16_t* f) { return Format(f, 5); }, u"[ 5]"},
        {u"[%+ d]", [](const char16_t* f) { return Format(f, 5); }, u"[+5]"},
        {u"[%.3d]", [](const char16_t* f) { return Format(f, 7); }, u"[007]"},
        {u"[%08.3d]", [](const char16_t* f) { return Format(f, 5); }, u"[00000005]"},
        {u"[%8.3d]", [](const char16_t* f) { return Format(f, -5); }, u"[    -005]"},
        {u"[%.0d]", [](const char16_t* f) { return Format(f, 0); }, u"[0]"},
        {u"[%d]", [](const char16_t* f) { return Format(f, INT32_MIN); }, u"[-2147483648]"},
        {u"[%ld]", [](const char16_t* f) { return Format(f, 12); }, u"[12d]"},
        {u"[%u]", [](const char16_t* f) { return Format(f, -1); }, u"[4294967295]"},
        {u"[% u]", [](const char16_t* f) { return Format(f, 0); }, u"[ 0]"},
        {u"[%+05u]", [](const char16_t* f) { return Format(f, 42); }, u"[+0042]"},
        {u"[%X]", [](const char16_t* f) { return Format(f, 48879); }, u"[BEEF]"},
        {u"[%#x]", [](const char16_t* f) { return Format(f, 255); }, u"[0xff]"},
        {u"[%#X]", [](const char16_t* f) { return Format(f, 255); }, u"[0XFF]"},
        {u"[%#x]", [](const char16_t* f) { return Format(f, 0); }, u"[0x0]"},
        {u"[%#08x]", [](const char16_t* f) { return Format(f, 255); }, u"[0x0000ff]"},
        {u"[%#8x]", [](const char16_t* f) { return Format(f, 255); }, u"[    0xff]"},
        {u"[%-#8x]", [](const char16_t* f) { return Format(f, 255); }, u"[0xff    ]"},
        {u"[%+#x]", [](const char16_t* f) { return Format(f, 255); }, u"[+0xff]"},
        {u"[%010.4x]", [](const char16_t* f) { return Format(f, 255); }, u"[00000000ff]"},
        {u"[%o]", [](const char16_t* f) { return Format(f, 8); }, u"[10]"},
        {u"[%5o]", [](const char16_t* f) { return Format(f, 8); }, u"[   10]"},
        {u"[%#o]", [](const char16_t* f) { return Format(f, 8); }, u"[010]"},
        {u"[%#o]", [](const char16_t* f) { return Format(f, 0); }, u"[00]"},
        {u"[%o]", [](const char16_t* f) { return Format(f, 4294967295u); }, u"[37777777777]"},
        {u"[%05c]", [](const char16_t* f) { return Format(f, 65); }, u"[    A]"},
        {u"[%-3c]", [](const char16_t* f) { return Format(f, 66); }, u"[B  ]"},
        {u"[%.2s]", [](const char16_t* f) { return Format(f, kAbc.c_str()); }, u"[ab]"},
        {u"[%.s]", [](const char16_t* f) { return Format(f, kAbc.c_str()); }, u"[]"},
        {u"[%05s]", [](const char16_t* f) { return Format(f, kAbc.c_str()); }, u"[  abc]"},
        {u"[%5.1s]", [](const char16_t* f) { return Format(f, kAbc.c_str()); }, u"[    a]"},
        {u"[%-6.2S]", [](const char16_t* f) { return Format(f, "abc"); }, u"[ab    ]"},
        {u"[%hd]", [](const char16_t* f) { return Format(f, 5); }, u"[d]"},
        {u"[%f] %d", [](const char16_t* f) { return Format(f, 5, 6); }, u"[] 6"},
        {u"[%I64d] %d", [](const char16_t* f) { return Format(f, 5, 6); }, u"[64d] 6"},
        {u"[%5-d] %d", [](const char16_t* f) { return Format(f, 5, 6); }, u"[d] 6"},
        {u"[%0-5d] %d", [](const char16_t* f) { return Format(f, 5, 6); }, u"[5d] 6"},
        {u"[%5.3.d] %d", [](const char16_t* f) { return Format(f, 5, 6); }, u"[d] 6"},
        {u"[%*d] %d", [](const char16_t* f) { return Format(f, 3, 7); }, u"[3] 7"},
        {u"[%,d]", [](const char16_t* f) { return Format(f, 9); }, u"[9]"},
        {u"100%%", [](const char16_t* f) { return Format(f); }, u"100"},
        {u"50%% done", [](const char16_t* f) { return Format(f, 7); }, u"50 7one"},
        {u"abc%5.", [](const char16_t* f) { return Format(f); }, u"abc"},
        {u"a%db%sc%xd", [](const char16_t* f) { return Format(f, 1, kZ.c_str(), 255); }, u"a1bZcffd"},
    };
    for (const Example& e : examples) {
        EXPECT_EQ(e.expand(e.format), std::u16string(e.expected))
            << "format " << ::testing::PrintToString(std::u16string(e.format));
    }
}

TEST_F(FormatEngineTest, FurtherEdges) {
    const Example examples[] = {
        // Only the low 16 bits of a "c" argument count.
        {u"[%c]", [](const char16_t* f) { return Format(f, 0x120AC); }, u"[\u20AC]"},
        // "C" widens the low byte as a signed value.
        {u"[%C]", [](const char16_t* f) { return Format(f, 0xE9); }, u"[\uFFE9]"},
        {u"[%C]", [](const char16_t* f) { return Format(f, 0x141); }, u"[A]"},
        {u"[%C]", [](const char16_t* f) { return Format(f, 0x7F); }, u"[\u007F]"},
        {u"[%C]", [](const char16_t* f) { return Format(f, 0x80); }, u"[\uFF80]"},
        // A zero unit ends its piece; the rest of the text follows.
        {u"[%3c]", [](const char16_t* f) { return Format(f, 0); }, u"[  ]"},
        {u"[%-3c]", [](const char16_t* f) { return Format(f, 0); }, u"[]"},
        {u"[%-3c]%d", [](const char16_t* f) { return Format(f, 0, 5); }, u"[]5"},
        {u"", [](const char16_t* f) { return Format(f); }, u""},
        {u"%", [](const char16_t* f) { return Format(f); }, u""},
        {u"%f", [](const char16_t* f) { return Format(f, 1); }, u""},
        {u"abc%", [](const char16_t* f) { return Format(f); }, u"abc"},
        {u"abc%-", [](const char16_t* f) { return Format(f); }, u"abc"},
        {u"abc%5", [](const char16_t* f) { return Format(f); }, u"abc"},
        {u"abc%5.", [](const char16_t* f) { return Format(f); }, u"abc"},
        {u"abc%5.2", [](const char16_t* f) { return Format(f); }, u"abc"},
        {u"%d%d", [](const char16_t* f) { return Format(f, 1, 2); }, u"12"},
        {u"%dx", [](const char16_t* f) { return Format(f, 3); }, u"3x"},
        // Passed as 64 bits, read as 32: only the low half counts.
        {u"[%x]", [](const char16_t* f) { return Format(f, uint64_t{4294967312u}); }, u"[10]"},
        {u"[%d] %d", [](const char16_t* f) { return Format(f, int64_t{-4294967291}, 6); }, u"[5] 6"},
        // Upper-case letters other than C, S and X print nothing and take one argument.
        {u"[%D%U%O%E] %d", [](const char16_t* f) { return Format(f, 1, 2, 3, 4, 5); }, u"[] 5"},
        // A character beyond ASCII at the flag position is skipped, and after the width it is the conversion.
        {u"[%\u00E9d]", [](const char16_t* f) { return Format(f, 8); }, u"[8]"},
        {u"[%3\u0164] %d", [](const char16_t* f) { return Format(f, 8, 9); }, u"[] 9"},
        // Flags in any order, repeated; the plus flag wins over the space flag.
        {u"[% +-+6d]", [](const char16_t* f) { return Format(f, 42); }, u"[+42   ]"},
        {u"[% x]", [](const char16_t* f) { return Format(f, 255); }, u"[ ff]"},
        {u"[%#06o]", [](const char16_t* f) { return Format(f, 8); }, u"[000010]"},
        // Flags come only before the width: here "0" is the width and "#" the conversion.
        {u"[%0#6o]", [](const char16_t* f) { return Format(f, 8); }, u"[6o]"},
        {u"[%-+.4d]", [](const char16_t* f) { return Format(f, -12); }, u"[-0012]"},
        {u"[%+i]", [](const char16_t* f) { return Format(f, 0); }, u"[+0]"},
        {u"[%u]", [](const char16_t* f) { return Format(f, INT32_MIN); }, u"[2147483648]"},
        {u"[%x]", [](const char16_t* f) { return Format(f, -1); }, u"[ffffffff]"},
        // Strings: no decoding of byte strings, widening as for C.
        {u"[%S]", [](const char16_t* f) { return Format(f, "a\xC3\xA9"); }, u"[a\uFFC3\uFFA9]"},
        {u"[%-5s|%3s]", [](const char16_t* f) { return Format(f, kAbc.c_str(), kAbc.c_str()); }, u"[abc  |abc]"},
        {u"[%.9s]", [](const char16_t* f) { return Format(f, kAbc.c_str()); }, u"[abc]"},
        // A null string pointer reads as "(null)", under the usual width and precision.
        {u"[%s]", [](const char16_t* f) { return Format(f, static_cast<const dvlogger_char16*>(nullptr)); },
         u"[(null)]"},
        {u"[%8S]", [](const char16_t* f) { return Format(f, static_cast<const char*>(nullptr)); }, u"[  (null)]"},
        {u"[%.2s]", [](const char16_t* f) { return Format(f, static_cast<const dvlogger_char16*>(nullptr)); }, u"[(n]"},
        // A saturated precision of a string keeps the whole string.
        {u"[%.99999999999s]", [](const char16_t* f) { return Format(f, kAbc.c_str()); }, u"[abc]"},
    };
    for (const Example& e : examples) {
        EXPECT_EQ(e.expand(e.format), std::u16string(e.expected))
            << "format " << ::testing::PrintToString(std::u16string(e.format));
    }
}

// The copy taken before the call reveals any write through the format pointer, since the engine
// has to cut the format into pieces somewhere.
TEST_F(FormatEngineTest, PassesFileLineAndLevelUnchangedAndLeavesTheFormatAlone) {
    const Wide format = W(u"x%dy%sz");
    const Wide before = format;
    ExpandWith(kFile, format.c_str(), 1, kZ.c_str());
    ASSERT_EQ(g_recorder.calls, 1u);
    EXPECT_EQ(g_recorder.call[0].file, kFile);
    EXPECT_EQ(g_recorder.call[0].line, kLine);
    EXPECT_EQ(g_recorder.call[0].level, kLevel);
    EXPECT_EQ(TextOf(0), u"x1yZz");
    EXPECT_EQ(format, before);
}

// The counter is not reset between the two expansions, so the second check also proves that
// neither call added a record.
TEST_F(FormatEngineTest, NullFileOrFormatMakesNoCall) {
    const Wide format = W(u"%d");
    ExpandWith(nullptr, format.c_str(), 1);
    EXPECT_EQ(g_recorder.calls, 0u);
    ExpandWith(kFile, nullptr, 1);
    EXPECT_EQ(g_recorder.calls, 0u);
}

// Guards against a fixed-size buffer in the engine. The expected length is 100000 for the number,
// 1 for the bar, 70000 for the string and 1 for the last bar, 170002 in all.
TEST_F(FormatEngineTest, LongFieldsAreNotLimited) {
    const Wide format = W(u"%100000d|%-70000s|");
    ExpandWith(kFile, format.c_str(), 7, kAbc.c_str());
    ASSERT_EQ(g_recorder.calls, 1u);
    EXPECT_EQ(g_recorder.call[0].length, 100000u + 1 + 70000 + 1);
    // The 7 stands at the far end of its field behind 99999 spaces, so the stored first 256 units
    // are all spaces.
    EXPECT_EQ(TextOf(0), std::u16string(kCapacity, u' '));
}

TEST_F(FormatEngineTest, SaturatedWidthOrPrecisionGivesTheFallbackRecord) {
    for (const char16_t* format :
         {u"[%99999999999d]", u"[%2147483647x]", u"[%.99999999999d]", u"[%99999999999c]", u"[%99999999999s]"}) {
        g_recorder = Recorder{};
        const Wide wide = W(format);
        ExpandWith(kFile, wide.c_str(), kAbc.c_str());
        ASSERT_EQ(g_recorder.calls, 1u) << ::testing::PrintToString(std::u16string(format));
        EXPECT_EQ(TextOf(0), kFallback) << ::testing::PrintToString(std::u16string(format));
        EXPECT_EQ(g_recorder.call[0].file, kFile);
        EXPECT_EQ(g_recorder.call[0].line, kLine);
        EXPECT_EQ(g_recorder.call[0].level, kLevel);
    }
}

// The callback throws on its first call only, so the second call, which carries the fallback text,
// succeeds. Two records are therefore expected: the finished text "n=17" and then the fallback,
// both with the same file, line and level.
TEST_F(FormatEngineTest, ExceptionFromTheRecordCallGivesTheFallbackRecordAfterIt) {
    g_recorder.throwOnFirstCall = true;
    const Wide format = W(u"n=%d");
    ExpandWith(kFile, format.c_str(), 17);
    ASSERT_EQ(g_recorder.calls, 2u);
    EXPECT_EQ(TextOf(0), u"n=17");
    EXPECT_EQ(TextOf(1), kFallback);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(g_recorder.call[i].file, kFile);
        EXPECT_EQ(g_recorder.call[i].line, kLine);
        EXPECT_EQ(g_recorder.call[i].level, kLevel);
    }
}

// An exception from the fallback call is not the engine's to catch.
void AlwaysThrow(const char*, int, const dvlogger_char16*, int) { throw RecordFailure{}; }

// Same bridge as ExpandWith, but with a callback that throws on every call, the fallback call
// included.
void ExpandThrowing(const dvlogger_char16* format, ...) {
    va_list args;
    va_start(args, format);
    dvformat::FormatAndRecord(kFile, kLine, format, kLevel, args, &AlwaysThrow);
    va_end(args);
}

// The engine answers the first exception with the fallback call; that call throws as well, and its
// RecordFailure must reach the caller unchanged.
TEST_F(FormatEngineTest, ExceptionFromTheFallbackCallPassesOut) {
    const Wide format = W(u"%d");
    EXPECT_THROW(ExpandThrowing(format.c_str(), 1), RecordFailure);
}

// Runs one expansion with the n-th allocation failing; true when the failure
// was hit. The fake record function allocates nothing, so the only way an
// exception could leave is a defect in the engine's own handling.
bool ExpandWithFailingAllocation(std::size_t n, const Wide& format, dvtest::AllocationCounts& counts) {
    g_recorder = Recorder{};
    bool escaped = false;
    {
        // The format is already built by the caller, so the allocations counted from here belong
        // to the expansion. The inner block ends the failure before the checks below, which may
        // allocate themselves.
        dvtest::ScopedAllocationFailure failure(n);
        try {
            ExpandWith(kFile, format.c_str(), kAbc.c_str(), 42);
        } catch (...) {
            escaped = true;
        }
    }
    // The counts remain readable after the scope has ended, until the next arming starts them
    // afresh.
    counts = dvtest::AllocationCountsWhileArmed();
    EXPECT_FALSE(escaped) << "allocation " << n;
    return counts.failures != 0;
}

TEST_F(FormatEngineTest, EveryFailingAllocationGivesOneFallbackRecordAndLeaksNothing) {
    const struct {
        Wide format;
        std::u16string expected;
        std::size_t minAllocations;
    } cases[] = {
        // Short enough for the engine's own stack: no allocation to fail.
        {W(u"<%5s|%d>tail"), u"<  abc|42>tail", 0},
        // Longer than that: the text takes the heap.
        {W(u"<%5s|%d>") + Wide(300, 't'), u"<  abc|42>" + std::u16string(300, u't'), 1},
        {W(u"<%400s|%d>tail"), u"<" + std::u16string(397, u' ') + u"abc|42>tail", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.size());
        const Wide& format = c.format;
        const std::u16string& expected = c.expected;

        // How many allocations a successful expansion makes.
        g_recorder = Recorder{};
        dvtest::CountAllocations();
        ExpandWith(kFile, format.c_str(), kAbc.c_str(), 42);
        dvtest::DisarmAllocationFailure();
        const dvtest::AllocationCounts clean = dvtest::AllocationCountsWhileArmed();
        ASSERT_EQ(g_recorder.calls, 1u);
        ASSERT_EQ(TextOf(0), expected);
        EXPECT_EQ(clean.deallocations, clean.allocations);
        ASSERT_GE(clean.allocations, c.minAllocations);

        std::size_t n = 0;
        for (;; ++n) {
            ASSERT_LE(n, clean.allocations) << "the failure was never passed";
            dvtest::AllocationCounts counts{};
            const bool hit = ExpandWithFailingAllocation(n, format, counts);
            EXPECT_EQ(counts.deallocations, counts.allocations) << "allocation " << n;
            ASSERT_EQ(g_recorder.calls, 1u) << "allocation " << n;
            if (!hit) {
                EXPECT_EQ(TextOf(0), expected);
                break;
            }
            EXPECT_EQ(counts.failures, 1u);
            EXPECT_EQ(TextOf(0), kFallback) << "allocation " << n;
            EXPECT_EQ(g_recorder.call[0].file, kFile);
            EXPECT_EQ(g_recorder.call[0].line, kLine);
            EXPECT_EQ(g_recorder.call[0].level, kLevel);
        }
        // Each allocation of the clean run was made to fail once.
        EXPECT_EQ(n, clean.allocations);
    }
}

// Checks the injection helper itself, on which the allocation test above relies. It uses no
// fixture, so it has to disarm on its own.
TEST(AllocationFailureTest, FailsExactlyTheChosenAllocationAndCounts) {
    // Volatile makes the stores of the results observable, which gives the optimiser less room to
    // drop allocations whose number is checked below.
    void* volatile first = nullptr;
    void* volatile third = nullptr;
    bool threw = false;
    // The argument is the number of allocations that still succeed: with 1, the first passes and
    // the second throws. With 0, the very next one fails.
    dvtest::FailAllocationAfter(1);
    first = ::operator new(16);
    try {
        void* volatile second = ::operator new(16);
        ::operator delete(second);
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    // The failure is used up by now, so the array form and the nothrow form both succeed.
    third = ::operator new[](16);
    void* nothrow = ::operator new(16, std::nothrow);
    ::operator delete(first);
    ::operator delete[](third);
    ::operator delete(nothrow);
    dvtest::DisarmAllocationFailure();
    const dvtest::AllocationCounts counts = dvtest::AllocationCountsWhileArmed();
    EXPECT_TRUE(threw);
    EXPECT_NE(nothrow, nullptr);
    // Four requests were made, but the failed one counts only under failures, which leaves three
    // allocations and three matching releases.
    EXPECT_EQ(counts.allocations, 3u);
    EXPECT_EQ(counts.deallocations, 3u);
    EXPECT_EQ(counts.failures, 1u);

    // The nothrow forms report the failure with null; disarmed, nothing fails.
    dvtest::FailAllocationAfter(0);
    void* failed = ::operator new[](16, std::nothrow);
    dvtest::DisarmAllocationFailure();
    EXPECT_EQ(failed, nullptr);
    void* fine = ::operator new(16);
    EXPECT_NE(fine, nullptr);
    ::operator delete(fine);
    // Arming again reset the counts; since then one request failed and one was made while
    // disarmed, and neither adds to allocations.
    EXPECT_EQ(dvtest::AllocationCountsWhileArmed().allocations, 0u);
}

}  // namespace
