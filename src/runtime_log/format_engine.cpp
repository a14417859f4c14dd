#include "runtime_log/format_engine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/cancellation.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvformat {
namespace {

using Unit = dvlogger_char16;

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

Unit* Fill(Unit* out, std::size_t count, Unit unit) {
    for (std::size_t i = 0; i < count; ++i) *out++ = unit;
    return out;
}

// The padding a field of `length` units needs to fill its width.
std::size_t PaddingOf(const Spec& spec, std::size_t length) {
    const std::size_t width = static_cast<std::size_t>(spec.width);
    const std::size_t total = width > length ? width : length;
    if (total > kMaxFieldLength) throw std::length_error("format field too long");
    return total - length;
}

// The expanded text, each literal run and each field appended where the one
// before it ended: on the stack while it is short, on the heap beyond that.
// A field's units are counted up to its first zero unit, as a joined piece
// would be.
class Text {
public:
    Text() = default;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    // Room for n more units, one more always kept for the terminator.
    Unit* Append(std::size_t n) {
        if (n >= m_capacity - m_size) Grow(n);
        Unit* out = m_data + m_size;
        m_size += n;
        return out;
    }
    const Unit* Terminated() {
        m_data[m_size] = 0;
        return m_data;
    }

private:
    static constexpr std::size_t kInlineUnits = 256;

    void Grow(std::size_t n) {
        if (n > SIZE_MAX / sizeof(Unit) / 2 - m_size) throw std::length_error("formatted text too long");
        std::size_t capacity = 2 * m_capacity;
        if (capacity < m_size + n + 1) capacity = m_size + n + 1;
        std::unique_ptr<Unit[]> bigger(new Unit[capacity]);
        std::char_traits<Unit>::copy(bigger.get(), m_data, m_size);
        m_heap = std::move(bigger);
        m_data = m_heap.get();
        m_capacity = capacity;
    }

    Unit m_inline[kInlineUnits];
    std::unique_ptr<Unit[]> m_heap;
    Unit* m_data = m_inline;
    std::size_t m_size = 0;
    std::size_t m_capacity = kInlineUnits;
};

// Appends a field of `length` units, written by body (which returns the end
// of what it wrote), with the spaces that fill its width: before it, or
// after it when the field is left-aligned. Every kind of field is laid out
// by this one writer.
template <typename Body>
void WritePadded(const Spec& spec, std::size_t length, Text& text, Body body) {
    const std::size_t pad = PaddingOf(spec, length);
    Unit* out = text.Append(length + pad);
    if (!spec.left) out = Fill(out, pad, ' ');
    out = body(out);
    if (spec.left) Fill(out, pad, ' ');
}

struct IntegerValue {
    uint32_t magnitude;
    Unit sign;  // 0 when no sign is written
    const char* prefix;
    unsigned base;
    const char* digits;
};

void WriteInteger(const Spec& spec, const IntegerValue& value, Text& text) {
    char digits[11];  // 32 bits take at most 11 octal digits
    std::size_t n = 0;
    uint32_t rest = value.magnitude;
    do {
        digits[n++] = value.digits[rest % value.base];
        rest /= value.base;
    } while (rest != 0);

    const std::size_t precision = spec.precision > 0 ? static_cast<std::size_t>(spec.precision) : 0;
    std::size_t zeros = precision > n ? precision - n : 0;
    const std::size_t signLength = value.sign != 0 ? 1 : 0;
    const std::size_t prefixLength = std::char_traits<char>::length(value.prefix);
    // A right-aligned field with the 0 flag is filled with zeros after its
    // sign and prefix: they belong to the field, and no spaces are left.
    if (spec.zero && !spec.left) zeros += PaddingOf(spec, signLength + prefixLength + zeros + n);
    WritePadded(spec, signLength + prefixLength + zeros + n, text, [&](Unit* out) {
        if (value.sign != 0) *out++ = value.sign;
        for (const char* p = value.prefix; *p != '\0'; ++p) *out++ = static_cast<Unit>(*p);
        out = Fill(out, zeros, '0');
        while (n > 0) *out++ = static_cast<Unit>(digits[--n]);
        return out;
    });
}

Unit FlagSign(const Spec& spec) { return spec.plus ? Unit('+') : spec.space ? Unit(' ') : Unit(0); }

void WriteSigned(const Spec& spec, int32_t value, Text& text) {
    const uint32_t bits = static_cast<uint32_t>(value);
    const bool negative = value < 0;
    WriteInteger(spec,
                 IntegerValue{negative ? 0u - bits : bits, negative ? Unit('-') : FlagSign(spec), "", 10,
                              kDecimalDigits},
                 text);
}

void WriteUnsigned(const Spec& spec, uint32_t value, unsigned base, const char* digits, const char* prefix,
                   Text& text) {
    WriteInteger(spec, IntegerValue{value, FlagSign(spec), spec.alternate ? prefix : "", base, digits}, text);
}

void WriteChar(const Spec& spec, Unit unit, Text& text) {
    // A zero unit ends the field: what stands before it is all that counts,
    // the spaces of a right-aligned field.
    if (unit == 0) {
        const std::size_t pad = PaddingOf(spec, 1);
        if (!spec.left) Fill(text.Append(pad), pad, ' ');
        return;
    }
    WritePadded(spec, 1, text, [unit](Unit* out) {
        *out++ = unit;
        return out;
    });
}

// Char is the string's unit type; widen turns one of its units into a Unit.
template <typename Char, typename Widen>
void WriteString(const Spec& spec, const Char* string, Widen widen, Text& text) {
    // Counting stops at the precision, so a string is never read beyond it.
    const std::size_t limit = spec.precision >= 0 ? static_cast<std::size_t>(spec.precision) : SIZE_MAX;
    std::size_t m = 0;
    while (m < limit && string[m] != 0) ++m;
    WritePadded(spec, m, text, [&](Unit* out) {
        for (std::size_t i = 0; i < m; ++i) *out++ = widen(string[i]);
        return out;
    });
}

// Takes the conversion's argument and appends its field, if it has one.
void AppendField(const Spec& spec, ArgCursor& args, Text& text) {
    switch (spec.conversion) {
        case 'd':
        case 'i':
        // "l" is a conversion of its own, not a length modifier (every integer
        // argument is 32 bits): it reads an int as "d" does, and a "d" after it
        // is literal text, so "%ld" with 12 gives "12d". Callers' formats are
        // written for that reading.
        case 'l':
            WriteSigned(spec, args.NextInt(), text);
            break;
        case 'u':
            WriteUnsigned(spec, args.NextUnsigned(), 10, kDecimalDigits, "", text);
            break;
        case 'x':
            WriteUnsigned(spec, args.NextUnsigned(), 16, kLowerHexDigits, "0x", text);
            break;
        case 'X':
            WriteUnsigned(spec, args.NextUnsigned(), 16, kUpperHexDigits, "0X", text);
            break;
        case 'o':
            WriteUnsigned(spec, args.NextUnsigned(), 8, kOctalDigits, "0", text);
            break;
        case 'c':
            WriteChar(spec, static_cast<Unit>(static_cast<uint16_t>(args.NextInt())), text);
            break;
        case 'C':
            WriteChar(spec, WidenByte(static_cast<unsigned char>(args.NextInt())), text);
            break;
        case 's': {
            const Unit* string = args.NextPointer<Unit>();
            WriteString(
                spec, string != nullptr ? string : kNullText16.data(), [](Unit unit) { return unit; }, text);
            break;
        }
        case 'S': {
            const char* string = args.NextPointer<char>();
            WriteString(
                spec, string != nullptr ? string : kNullText8,
                [](char c) { return WidenByte(static_cast<unsigned char>(c)); }, text);
            break;
        }
        default:
            args.Discard();
            break;
    }
}

// The literal run of the format from start up to end.
void AppendLiteral(const Unit* start, const Unit* end, Text& text) {
    const std::size_t length = static_cast<std::size_t>(end - start);
    std::char_traits<Unit>::copy(text.Append(length), start, length);
}

void Expand(const char* sourceFile, int line, const Unit* format, int level, ArgCursor& args, RecordFn record) {
    Text text;
    const std::size_t n = LengthOf(format);
    std::size_t literalStart = 0;
    std::size_t i = 0;
    while (i < n) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        if (i > literalStart) AppendLiteral(format + literalStart, format + i, text);
        Spec spec;
        const std::size_t conversion = ParseSpec(format, n, i, spec);
        if (conversion == n) {
            literalStart = n;  // an unfinished specification ends the text
            break;
        }
        AppendField(spec, args, text);
        literalStart = conversion + 1;
        i = conversion + 1;
    }
    if (literalStart < n) AppendLiteral(format + literalStart, format + n, text);
    record(sourceFile, line, text.Terminated(), level);
}

}  // namespace

void FormatAndRecord(const char* sourceFile, int line, const dvlogger_char16* format, int level, va_list args,
                     RecordFn record) {
    if (sourceFile == nullptr || format == nullptr || record == nullptr) return;
    bool failed = false;
    {
        ArgCursor cursor(args);
        failed = dvplatform::ResultOrFailure(
            [&] {
                Expand(sourceFile, line, format, level, cursor, record);
                return false;
            },
            [] { return true; });
    }
    // Outside the handler, so that the caught exception is gone as well; an
    // exception from this call is the caller's.
    if (failed) record(sourceFile, line, kFallbackText.data(), level);
}

}  // namespace dvformat
