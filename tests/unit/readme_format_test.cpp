// The README's table of the format grammar, row by row against the engine:
// each row's example format, expanded with its arguments, gives the text
// the row says, so the table cannot drift from what the engine does.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

#include "runtime_log/format_engine.h"
#include "test_support.h"

namespace {

using Wide = std::basic_string<dvlogger_char16>;

Wide Widen(const std::string& ascii) {
    Wide out;
    for (unsigned char c : ascii) out.push_back(static_cast<dvlogger_char16>(c));
    return out;
}

std::string Narrow(const Wide& text) {
    std::string out;
    for (dvlogger_char16 unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return out;
}

Wide g_recorded;
int g_records = 0;

void Record(const char*, int, const dvlogger_char16* text, int) {
    g_recorded = text;
    ++g_records;
}

void ExpandWith(const dvlogger_char16* format, ...) {
    va_list args;
    va_start(args, format);
    dvformat::FormatAndRecord("readme.c", 1, format, 0, args, &Record);
    va_end(args);
}

// One argument as the README writes it: 42, u"abc" (UTF-16) or "abc" (bytes).
struct Arg {
    enum Kind { Int, WideString, ByteString } kind;
    int value;
    Wide wide;
    std::string bytes;
};

Arg ParseArg(const std::string& text) {
    if (text.size() >= 3 && text[0] == 'u' && text[1] == '"' && text.back() == '"')
        return Arg{Arg::WideString, 0, Widen(text.substr(2, text.size() - 3)), ""};
    if (text.size() >= 2 && text[0] == '"' && text.back() == '"')
        return Arg{Arg::ByteString, 0, Wide(), text.substr(1, text.size() - 2)};
    return Arg{Arg::Int, std::stoi(text), Wide(), ""};
}

constexpr std::size_t kMaxArgs = 3;

// Passes the parsed arguments on as real variadic arguments of their types.
template <typename... Done>
Wide Expand(const Wide& format, const std::vector<Arg>& args, std::size_t i, Done... done) {
    if (i == args.size()) {
        g_records = 0;
        ExpandWith(format.c_str(), done...);
        EXPECT_EQ(g_records, 1);
        return g_recorded;
    }
    if constexpr (sizeof...(Done) < kMaxArgs) {
        const Arg& a = args[i];
        switch (a.kind) {
            case Arg::Int:
                return Expand(format, args, i + 1, done..., a.value);
            case Arg::WideString:
                return Expand(format, args, i + 1, done..., a.wide.c_str());
            case Arg::ByteString:
                return Expand(format, args, i + 1, done..., a.bytes.c_str());
        }
    }
    ADD_FAILURE() << "more than " << kMaxArgs << " arguments";
    return Wide();
}

// The texts between backticks in a table cell.
std::vector<std::string> CodeSpans(const std::string& cell) {
    std::vector<std::string> spans;
    std::size_t at = 0;
    while (true) {
        const std::size_t open = cell.find('`', at);
        if (open == std::string::npos) break;
        const std::size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        spans.push_back(cell.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return spans;
}

std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    std::size_t start = row.find('|');
    while (start != std::string::npos) {
        const std::size_t end = row.find('|', start + 1);
        if (end == std::string::npos) break;
        cells.push_back(row.substr(start + 1, end - start - 1));
        start = end;
    }
    return cells;
}

std::vector<Arg> ParseArgs(const std::string& list) {
    std::vector<Arg> args;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(", ", start);
        if (end == std::string::npos) end = list.size();
        args.push_back(ParseArg(list.substr(start, end - start)));
        start = end + 2;
    }
    return args;
}

TEST(ReadmeFormatTable, EveryRowIsWhatTheEngineWrites) {
    const std::string readme = dvtest::ReadFileBytes(DVLOGGER_README);
    ASSERT_FALSE(readme.empty()) << DVLOGGER_README;
    const std::string heading = "| conversion | takes | writes | example | gives |";
    std::size_t at = readme.find(heading);
    ASSERT_NE(at, std::string::npos) << "no format table in the README";
    at = readme.find('\n', readme.find('\n', at) + 1) + 1;  // past the heading and the rule

    int rows = 0;
    while (at < readme.size() && readme[at] == '|') {
        const std::size_t end = readme.find('\n', at);
        const std::string row = readme.substr(at, end - at);
        at = end + 1;
        const std::vector<std::string> cells = Cells(row);
        ASSERT_EQ(cells.size(), 5u) << row;
        const std::vector<std::string> example = CodeSpans(cells[3]);
        const std::vector<std::string> gives = CodeSpans(cells[4]);
        ASSERT_TRUE(example.size() == 1 || example.size() == 2) << row;
        ASSERT_EQ(gives.size(), 1u) << row;
        const std::vector<Arg> args = example.size() == 2 ? ParseArgs(example[1]) : std::vector<Arg>();
        EXPECT_EQ(Narrow(Expand(Widen(example[0]), args, 0)), gives[0]) << row;
        ++rows;
    }
    // Every conversion of the table has its example.
    EXPECT_GE(rows, 14);
}

}  // namespace
