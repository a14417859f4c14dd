#include "runtime_log/format_engine.h"

#include <cxxabi.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvformat {
namespace {

using Unit = dvlogger_char16;
// One zero-terminated run of text; the expansion is a list of them until joined.
using Piece = std::unique_ptr<Unit[]>;
using PieceList = std::vector<Piece>;

constexpr int32_t kNoPrecision = -1;
// Widths are signed 32-bit, saturated when the format gives more. A field that
// would need more units than such a count can hold (terminator included) is
// refused outright: a saturated width would otherwise commit gigabytes.
constexpr std::size_t kMaxFieldLength = static_cast<std::size_t>(INT32_MAX) - 1;

template <std::size_t N>
constexpr std::array<Unit, N> WidenAscii(const char (&text)[N]) {
    std::array<Unit, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<Unit>(text[i]);
    return out;
}

constexpr auto kFallbackText = WidenAscii("Exception occurred during formatting");
constexpr auto kNullText16 = WidenAscii("(null)");
constexpr const char* kNullText8 = "(null)";

constexpr const char* kDecimalDigits = "0123456789";
constexpr const char* kLowerHexDigits = "0123456789abcdef";
constexpr const char* kUpperHexDigits = "0123456789ABCDEF";
constexpr const char* kOctalDigits = "01234567";

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int32_t width = 0;
    int32_t precision = kNoPrecision;
    Unit conversion = 0;
};

// The engine's own copy of the caller's argument list.
class ArgCursor {
public:
    explicit ArgCursor(va_list args) { va_copy(m_list, args); }
    ~ArgCursor() { va_end(m_list); }
    ArgCursor(const ArgCursor&) = delete;
    ArgCursor& operator=(const ArgCursor&) = delete;

    int NextInt() { return va_arg(m_list, int); }
    unsigned int NextUnsigned() { return va_arg(m_list, unsigned int); }
    template <typename T>
    const T* NextPointer() {
        return va_arg(m_list, const T*);
    }
    void Discard() { (void)va_arg(m_list, void*); }

private:
    va_list m_list;
};

bool IsDigit(Unit unit) { return unit >= '0' && unit <= '9'; }
bool IsAsciiLetter(Unit unit) { return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z'); }

// A byte read as a signed value and widened to 16 bits.
Unit WidenByte(unsigned char byte) { return static_cast<Unit>(byte < 0x80 ? byte : 0xFF00u | byte); }

std::size_t LengthOf(const Unit* text) { return std::char_traits<Unit>::length(text); }

// Reads a run of decimal digits from index i, saturating at INT32_MAX; an
// empty run gives 0. Returns the index after the run.
std::size_t ReadNumber(const Unit* format, std::size_t n, std::size_t i, int32_t& value) {
    int64_t number = 0;
    for (; i < n && IsDigit(format[i]); ++i) {
        number = number * 10 + (format[i] - '0');
        if (number > INT32_MAX) number = INT32_MAX;
    }
    value = static_cast<int32_t>(number);
    return i;
}

// Parses the conversion that follows the "%" at index percent. Returns the
// index of its conversion character, or n when the format ends before it.
std::size_t ParseSpec(const Unit* format, std::size_t n, std::size_t percent, Spec& spec) {
    std::size_t i = percent + 1;
    for (; i < n; ++i) {
        const Unit unit = format[i];
        if (IsAsciiLetter(unit)) {
            spec.conversion = unit;
            return i;
        }
        if (unit == '-') {
            spec.left = true;
        } else if (unit == '+') {
            spec.plus = true;
        } else if (unit == ' ') {
            spec.space = true;
        } else if (unit == '#') {
            spec.alternate = true;
        } else if (unit == '0') {
            spec.zero = true;
            break;
        } else if (IsDigit(unit) || unit == '.') {
            break;
        }
        // Anything else is skipped.
    }
    if (i < n && IsDigit(format[i])) i = ReadNumber(format, n, i, spec.width);
    if (i < n && format[i] == '.') i = ReadNumber(format, n, i + 1, spec.precision);
    if (i >= n) return n;
    // After the width only "." continues; after the precision nothing does.
    spec.conversion = format[i];
    return i;
}

// How a field of own length `length` fills its width; the same for every kind
// of field.
struct Layout {
    std::size_t pad;
    std::size_t total;
};

Layout LayOut(const Spec& spec, std::size_t length) {
    const std::size_t width = static_cast<std::size_t>(spec.width);
    const std::size_t total = width > length ? width : length;
    if (total > kMaxFieldLength) throw std::length_error("format field too long");
    return Layout{total - length, total};
}

Unit* Fill(Unit* out, std::size_t count, Unit unit) {
    for (std::size_t i = 0; i < count; ++i) *out++ = unit;
    return out;
}

struct IntegerValue {
    uint32_t magnitude;
    Unit sign;  // 0 when no sign is written
    const char* prefix;
    unsigned base;
    const char* digits;
};

Piece WriteInteger(const Spec& spec, const IntegerValue& value) {
    char digits[11];  // 32 bits take at most 11 octal digits
    std::size_t n = 0;
    uint32_t rest = value.magnitude;
    do {
        digits[n++] = value.digits[rest % value.base];
        rest /= value.base;
    } while (rest != 0);

    const std::size_t precision = spec.precision > 0 ? static_cast<std::size_t>(spec.precision) : 0;
    const std::size_t zeros = precision > n ? precision - n : 0;
    const std::size_t signLength = value.sign != 0 ? 1 : 0;
    const std::size_t prefixLength = std::char_traits<char>::length(value.prefix);
    const Layout layout = LayOut(spec, signLength + prefixLength + zeros + n);

    Piece piece(new Unit[layout.total + 1]);
    Unit* out = piece.get();
    if (!spec.left && !spec.zero) out = Fill(out, layout.pad, ' ');
    if (value.sign != 0) *out++ = value.sign;
    for (const char* p = value.prefix; *p != '\0'; ++p) *out++ = static_cast<Unit>(*p);
    if (spec.zero && !spec.left) out = Fill(out, layout.pad, '0');
    out = Fill(out, zeros, '0');
    while (n > 0) *out++ = static_cast<Unit>(digits[--n]);
    if (spec.left) out = Fill(out, layout.pad, ' ');
    *out = 0;
    return piece;
}

Unit FlagSign(const Spec& spec) { return spec.plus ? Unit('+') : spec.space ? Unit(' ') : Unit(0); }

Piece WriteSigned(const Spec& spec, int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    const bool negative = value < 0;
    return WriteInteger(spec, IntegerValue{negative ? 0u - bits : bits, negative ? Unit('-') : FlagSign(spec), "",
                                           10, kDecimalDigits});
}

Piece WriteUnsigned(const Spec& spec, uint32_t value, unsigned base, const char* digits, const char* prefix) {
    return WriteInteger(spec, IntegerValue{value, FlagSign(spec), spec.alternate ? prefix : "", base, digits});
}

Piece WriteChar(const Spec& spec, Unit unit) {
    const Layout layout = LayOut(spec, 1);
    Piece piece(new Unit[layout.total + 1]);
    Unit* out = piece.get();
    if (!spec.left) out = Fill(out, layout.pad, ' ');
    *out++ = unit;
    if (spec.left) out = Fill(out, layout.pad, ' ');
    *out = 0;
    return piece;
}

// Char is the string's unit type; widen turns one of its units into a Unit.
template <typename Char, typename Widen>
Piece WriteString(const Spec& spec, const Char* text, Widen widen) {
    // Counting stops at the precision, so a string is never read beyond it.
    const std::size_t limit = spec.precision >= 0 ? static_cast<std::size_t>(spec.precision) : SIZE_MAX;
    std::size_t m = 0;
    while (m < limit && text[m] != 0) ++m;
    const Layout layout = LayOut(spec, m);
    Piece piece(new Unit[layout.total + 1]);
    Unit* out = piece.get();
    if (!spec.left) out = Fill(out, layout.pad, ' ');
    for (std::size_t i = 0; i < m; ++i) *out++ = widen(text[i]);
    if (spec.left) out = Fill(out, layout.pad, ' ');
    *out = 0;
    return piece;
}

// Takes the conversion's argument and appends its field, if it has one.
void AppendField(const Spec& spec, ArgCursor& args, PieceList& pieces) {
    switch (spec.conversion) {
        case 'd':
        case 'i':
        case 'l':
            pieces.push_back(WriteSigned(spec, args.NextInt()));
            break;
        case 'u':
            pieces.push_back(WriteUnsigned(spec, args.NextUnsigned(), 10, kDecimalDigits, ""));
            break;
        case 'x':
            pieces.push_back(WriteUnsigned(spec, args.NextUnsigned(), 16, kLowerHexDigits, "0x"));
            break;
        case 'X':
            pieces.push_back(WriteUnsigned(spec, args.NextUnsigned(), 16, kUpperHexDigits, "0X"));
            break;
        case 'o':
            pieces.push_back(WriteUnsigned(spec, args.NextUnsigned(), 8, kOctalDigits, "0"));
            break;
        case 'c':
            pieces.push_back(WriteChar(spec, static_cast<Unit>(static_cast<uint16_t>(args.NextInt()))));
            break;
        case 'C':
            pieces.push_back(WriteChar(spec, WidenByte(static_cast<unsigned char>(args.NextInt()))));
            break;
        case 's': {
            const Unit* text = args.NextPointer<Unit>();
            pieces.push_back(
                WriteString(spec, text != nullptr ? text : kNullText16.data(), [](Unit unit) { return unit; }));
            break;
        }
        case 'S': {
            const char* text = args.NextPointer<char>();
            pieces.push_back(WriteString(spec, text != nullptr ? text : kNullText8,
                                         [](char c) { return WidenByte(static_cast<unsigned char>(c)); }));
            break;
        }
        default:
            args.Discard();
            break;
    }
}

// A literal run of the format copy, from start up to its next zero unit.
Piece CopyLiteral(const Unit* start) {
    const std::size_t length = LengthOf(start);
    Piece piece(new Unit[length + 1]);
    std::char_traits<Unit>::copy(piece.get(), start, length);
    piece[length] = 0;
    return piece;
}

// Joins the pieces, each up to its first zero unit, releasing each once it is in.
Piece Join(PieceList& pieces) {
    std::size_t total = 1;
    for (const Piece& piece : pieces) total += LengthOf(piece.get());
    Piece joined(new Unit[total]);
    Unit* out = joined.get();
    for (Piece& piece : pieces) {
        for (const Unit* in = piece.get(); *in != 0; ++in) *out++ = *in;
        piece.reset();
    }
    *out = 0;
    return joined;
}

void Expand(const char* sourceFile, int line, const Unit* format, int level, ArgCursor& args, RecordFn record) {
    // Declared in the reverse of their release order: joined text, format copy, piece list.
    PieceList pieces;
    const std::size_t n = LengthOf(format);
    Piece copy(new Unit[n + 1]);
    std::char_traits<Unit>::copy(copy.get(), format, n + 1);
    // At most one literal run before each "%" and one after the last: the
    // list is allocated once instead of growing piece by piece.
    std::size_t percents = 0;
    for (std::size_t k = 0; k < n; ++k) percents += format[k] == '%' ? 1 : 0;
    pieces.reserve(2 * percents + 1);

    std::size_t literalStart = 0;
    std::size_t i = 0;
    while (i < n) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        // Ends the literal run before the "%" in the copy; the caller's format stays as it is.
        copy[i] = 0;
        if (i > literalStart) pieces.push_back(CopyLiteral(copy.get() + literalStart));
        Spec spec;
        const std::size_t conversion = ParseSpec(format, n, i, spec);
        if (conversion == n) {
            literalStart = n;  // an unfinished specification ends the text
            break;
        }
        AppendField(spec, args, pieces);
        literalStart = conversion + 1;
        i = conversion + 1;
    }
    if (literalStart < n) pieces.push_back(CopyLiteral(copy.get() + literalStart));

    Piece joined = Join(pieces);
    record(sourceFile, line, joined.get(), level);
}

}  // namespace

void FormatAndRecord(const char* sourceFile, int line, const dvlogger_char16* format, int level, va_list args,
                     RecordFn record) {
    if (sourceFile == nullptr || format == nullptr || record == nullptr) return;
    bool failed = false;
    {
        ArgCursor cursor(args);
        try {
            Expand(sourceFile, line, format, level, cursor, record);
        } catch (abi::__forced_unwind&) {
            throw;  // a cancelled thread's unwinding is not a failure
        } catch (...) {
            failed = true;
        }
    }
    // Outside the handler, so that the caught exception is gone as well; an
    // exception from this call is the caller's.
    if (failed) record(sourceFile, line, kFallbackText.data(), level);
}

}  // namespace dvformat
