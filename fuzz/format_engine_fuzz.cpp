// Fuzzes the wide format engine with formats and arguments from the input and
// compares each expansion with an independent model of the format grammar.
//
// Input layout:
//   byte 0            options: bit 0 makes the record function throw on the
//                     expanded text, so that the fallback record follows
//   bytes 1..40       kSlots argument slots of 5 bytes: a mode byte and a
//                     32-bit little-endian value
//   then              the format, UTF-16 little-endian, up to a zero unit
//   then              the string pool: UTF-16 strings separated by zero units;
//                     slot i uses pool string i (cycling)
//
// The engine may read any slot as an int or as a pointer, so every slot is
// valid as both. Slot modes (mode byte % 3):
//   0  a pointer to an exact-size heap copy of the pool string, so that an
//      over-read is caught at once; its integer reading is what it is
//   1  the pool string placed at base + value in a reserved 4 GiB window whose
//      base has zero low 32 bits: the int reading is the input's value, made
//      even only for a slot that the model says an "s" takes, so that the
//      UTF-16 reading is aligned (were the model wrong about that, the
//      sanitizer's alignment report would show it)
//   2  the null pointer: the integer 0 and a null string
// The format is cut before its (kSlots + 1)-th "%": every conversion starts at
// a "%" and takes one argument, so no more than kSlots are ever read. Digit runs
// of more than five digits are cut to five unless they exceed INT32_MAX: a width
// of some hundred million units would be a legitimate multi-gigabyte field.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime_log/format_engine.h"

namespace {

using Unit = dvlogger_char16;
using Text = std::basic_string<Unit>;

constexpr std::size_t kSlots = 8;
constexpr std::size_t kHeaderSize = 1 + 5 * kSlots;
constexpr std::size_t kMaxDigits = 5;
constexpr uint64_t kWindowSize = uint64_t{1} << 32;
constexpr uint64_t kWindowSlack = uint64_t{1} << 20;  // room for a string placed near the top
constexpr std::size_t kMaxPlacedUnits = 32 * 1024;

const Text kFallback = [] {
    const char* ascii = "Exception occurred during formatting";
    Text text;
    for (const char* p = ascii; *p != '\0'; ++p) text.push_back(static_cast<Unit>(*p));
    return text;
}();

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "format_engine_fuzz: %s\n", what);
    std::abort();
}

// The reserved window: PROT_NONE except while a call's placed strings are in it.
struct Window {
    uintptr_t base = 0;
    long page = 0;
};

Window& GetWindow() {
    static Window window = [] {
        Window w;
        w.page = sysconf(_SC_PAGESIZE);
        const std::size_t reserve = static_cast<std::size_t>(2 * kWindowSize + kWindowSlack);
        void* p = mmap(nullptr, reserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) Fail("cannot reserve the argument window");
        w.base = (reinterpret_cast<uintptr_t>(p) + kWindowSize - 1) & ~static_cast<uintptr_t>(kWindowSize - 1);
        return w;
    }();
    return window;
}

struct Opened {
    uintptr_t begin;
    std::size_t size;
};

// Copies units to the window at offset and returns where. Two zero units
// follow them, so that a string placed at an odd address, or one partly
// overwritten by another placed later, still ends in an aligned zero unit.
const void* Place(const Text& units, uint32_t offset, std::vector<Opened>& opened) {
    Window& w = GetWindow();
    const uintptr_t at = w.base + offset;
    const Text terminated = units + Unit(0) + Unit(0);
    const std::size_t bytes = terminated.size() * sizeof(Unit);
    const uintptr_t mask = static_cast<uintptr_t>(w.page) - 1;
    const uintptr_t begin = at & ~mask;
    const std::size_t size = static_cast<std::size_t>(((at + bytes + mask) & ~mask) - begin);
    if (mprotect(reinterpret_cast<void*>(begin), size, PROT_READ | PROT_WRITE) != 0) Fail("mprotect");
    opened.push_back(Opened{begin, size});
    std::memcpy(reinterpret_cast<void*>(at), terminated.data(), bytes);
    return reinterpret_cast<const void*>(at);
}

uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool IsDigit(Unit u) { return u >= '0' && u <= '9'; }
bool IsLetter(Unit u) { return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'); }

// Cuts the format before its (kSlots + 1)-th "%" and tames its digit runs.
Text PrepareFormat(const Text& raw) {
    Text out;
    std::size_t percents = 0;
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] == '%' && ++percents > kSlots) break;
        if (!IsDigit(raw[i])) {
            out.push_back(raw[i++]);
            continue;
        }
        std::size_t j = i;
        uint64_t value = 0;
        while (j < raw.size() && IsDigit(raw[j])) {
            value = value * 10 + (raw[j] - '0');
            if (value > INT32_MAX) value = uint64_t{INT32_MAX} + 1;
            ++j;
        }
        const std::size_t keep = (j - i > kMaxDigits && value <= INT32_MAX) ? kMaxDigits : j - i;
        out.append(raw, i, keep);
        i = j;
    }
    return out;
}

// ---- The model: the grammar and the conversions as the format rules give them.

struct Slot {
    const void* pointer;
    uint64_t bits;  // the value as passed; an int reading takes its low 32 bits
};

struct Spec {
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    int64_t width = 0;
    int64_t precision = -1;
};

// Reads a saturating decimal run; returns the index after it.
std::size_t ReadNumber(const Text& f, std::size_t i, int64_t& value) {
    value = 0;
    for (; i < f.size() && IsDigit(f[i]); ++i) {
        value = value * 10 + (f[i] - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return i;
}

Unit WidenByte(unsigned char b) { return static_cast<Unit>(b < 0x80 ? b : 0xFF00u | b); }

Text Pad(int64_t count) { return Text(static_cast<std::size_t>(count > 0 ? count : 0), Unit(' ')); }

Text IntegerField(const Spec& s, Unit conversion, uint32_t bits) {
    const bool isSigned = conversion == 'd' || conversion == 'i' || conversion == 'l';
    const bool negative = isSigned && static_cast<int32_t>(bits) < 0;
    const uint32_t magnitude = negative ? 0u - bits : bits;
    unsigned base = 10;
    const char* digitSet = "0123456789";
    std::string prefix;
    if (conversion == 'x' || conversion == 'X') {
        base = 16;
        digitSet = conversion == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
        if (s.alternate) prefix = conversion == 'x' ? "0x" : "0X";
    } else if (conversion == 'o') {
        base = 8;
        digitSet = "01234567";
        if (s.alternate) prefix = "0";
    }
    std::string digits;
    uint32_t rest = magnitude;
    do {
        digits.insert(digits.begin(), digitSet[rest % base]);
        rest /= base;
    } while (rest != 0);
    std::string sign;
    if (negative)
        sign = "-";
    else if (s.plus)
        sign = "+";
    else if (s.space)
        sign = " ";
    const int64_t n = static_cast<int64_t>(digits.size());
    const int64_t z = s.precision > n ? s.precision - n : 0;
    const int64_t length = static_cast<int64_t>(sign.size() + prefix.size()) + z + n;
    const int64_t pad = s.width > length ? s.width - length : 0;
    std::string out;
    if (!s.left && !s.zero) out.append(static_cast<std::size_t>(pad), ' ');
    out += sign;
    out += prefix;
    if (s.zero && !s.left) out.append(static_cast<std::size_t>(pad), '0');
    out.append(static_cast<std::size_t>(z), '0');
    out += digits;
    if (s.left) out.append(static_cast<std::size_t>(pad), ' ');
    return Text(out.begin(), out.end());
}

Text CharField(const Spec& s, Unit unit) {
    const Text pad = Pad(s.width - 1);
    return s.left ? Unit(unit) + pad : pad + Unit(unit);
}

template <typename Char>
Text StringField(const Spec& s, const Char* text) {
    Text body;
    for (std::size_t i = 0; text[i] != 0 && (s.precision < 0 || static_cast<int64_t>(i) < s.precision); ++i)
        body.push_back(sizeof(Char) == 1 ? WidenByte(static_cast<unsigned char>(text[i])) : static_cast<Unit>(text[i]));
    const Text pad = Pad(s.width - static_cast<int64_t>(body.size()));
    return s.left ? body + pad : pad + body;
}

// A piece counts only up to its first zero unit.
void AppendPiece(Text& out, const Text& piece) {
    const std::size_t zero = piece.find(Unit(0));
    out.append(piece, 0, zero);
}

// The expected text; false when the engine's answer is its own choice (a
// width or precision beyond INT32_MAX on a field that uses it). With slots
// null it only lists the conversion characters, in the order they take their
// arguments.
bool Model(const Text& f, const Slot* slots, Text& out, std::vector<Unit>* conversions = nullptr) {
    std::size_t next = 0;
    std::size_t i = 0;
    std::size_t literal = 0;
    while (i < f.size()) {
        if (f[i] != '%') {
            ++i;
            continue;
        }
        out.append(f, literal, i - literal);
        Spec s;
        std::size_t c = i + 1;
        bool haveConversion = false;
        for (; c < f.size(); ++c) {
            const Unit u = f[c];
            if (IsLetter(u)) {
                haveConversion = true;
                break;
            }
            if (u == '-')
                s.left = true;
            else if (u == '+')
                s.plus = true;
            else if (u == ' ')
                s.space = true;
            else if (u == '#')
                s.alternate = true;
            else if (IsDigit(u) || u == '.')
                break;
        }
        if (!haveConversion && c < f.size()) {
            if (f[c] == '0') s.zero = true;
            if (IsDigit(f[c])) c = ReadNumber(f, c, s.width);
            if (c < f.size() && f[c] == '.') c = ReadNumber(f, c + 1, s.precision);
            haveConversion = c < f.size();
        }
        if (!haveConversion) return true;  // unfinished: the text ends before the "%"

        const Unit conversion = f[c];
        if (slots == nullptr) {
            conversions->push_back(conversion);
            i = c + 1;
            continue;
        }
        const Slot& slot = slots[next++];
        const uint32_t bits = static_cast<uint32_t>(slot.bits);
        const bool integer = conversion == 'd' || conversion == 'i' || conversion == 'l' || conversion == 'u' ||
                             conversion == 'x' || conversion == 'X' || conversion == 'o';
        const bool field = integer || conversion == 'c' || conversion == 'C' || conversion == 's' || conversion == 'S';
        if (field && (s.width >= INT32_MAX || (integer && s.precision >= INT32_MAX))) return false;
        if (integer) {
            AppendPiece(out, IntegerField(s, conversion, bits));
        } else if (conversion == 'c') {
            AppendPiece(out, CharField(s, static_cast<Unit>(bits & 0xFFFF)));
        } else if (conversion == 'C') {
            AppendPiece(out, CharField(s, WidenByte(static_cast<unsigned char>(bits))));
        } else if (conversion == 's') {
            const Unit* text = static_cast<const Unit*>(slot.pointer);
            if (text == nullptr) text = u"(null)";
            AppendPiece(out, StringField(s, text));
        } else if (conversion == 'S') {
            const char* text = static_cast<const char*>(slot.pointer);
            AppendPiece(out, StringField(s, text != nullptr ? text : "(null)"));
        }
        literal = c + 1;
        i = c + 1;
    }
    out.append(f, literal, Text::npos);
    return true;
}

// ---- The record function and the call.

std::vector<Text> g_records;
bool g_throwOnExpansion = false;

struct RecordThrow {};

void Record(const char* sourceFile, int line, const Unit* text, int level) {
    if (sourceFile == nullptr || std::strcmp(sourceFile, "fuzz.cpp") != 0 || line != 17 || level != -3)
        Fail("record called with other arguments than given");
    g_records.emplace_back(text);
    if (g_throwOnExpansion && g_records.back() != kFallback) throw RecordThrow{};
}

void Call(const Unit* format, ...) {
    va_list args;
    va_start(args, format);
    dvformat::FormatAndRecord("fuzz.cpp", 17, format, -3, args, &Record);
    va_end(args);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < kHeaderSize) return -1;  // not kept in the corpus
    g_throwOnExpansion = (data[0] & 1) != 0;

    // The format, then the pool, as UTF-16 units.
    std::size_t pos = kHeaderSize;
    Text raw;
    for (; pos + 1 < size; pos += 2) {
        const Unit u = static_cast<Unit>(data[pos] | data[pos + 1] << 8);
        if (u == 0) break;
        raw.push_back(u);
    }
    pos += 2;
    std::vector<Text> pool;
    Text current;
    for (; pos + 1 < size; pos += 2) {
        const Unit u = static_cast<Unit>(data[pos] | data[pos + 1] << 8);
        if (u == 0) {
            pool.push_back(current);
            current.clear();
        } else {
            current.push_back(u);
        }
    }
    if (!current.empty() || pool.empty()) pool.push_back(current);

    // Exact-size copies, so that reading one unit past the end is caught.
    const Text format = PrepareFormat(raw);
    std::unique_ptr<Unit[]> formatCopy(new Unit[format.size() + 1]);
    std::memcpy(formatCopy.get(), format.c_str(), (format.size() + 1) * sizeof(Unit));

    std::vector<Unit> conversions;
    Text unused;
    Model(format, nullptr, unused, &conversions);

    std::vector<std::unique_ptr<Unit[]>> heapStrings;
    std::vector<Opened> opened;
    Slot slots[kSlots];
    for (std::size_t i = 0; i < kSlots; ++i) {
        const uint8_t mode = data[1 + 5 * i] % 3;
        const uint32_t value = ReadLe32(data + 2 + 5 * i);
        const Text& text = pool[i % pool.size()];
        if (mode == 0) {
            heapStrings.emplace_back(new Unit[text.size() + 1]);
            std::memcpy(heapStrings.back().get(), text.c_str(), (text.size() + 1) * sizeof(Unit));
            slots[i].pointer = heapStrings.back().get();
        } else if (mode == 1) {
            const bool wide = i < conversions.size() && conversions[i] == 's';
            slots[i].pointer = Place(text.substr(0, kMaxPlacedUnits), wide ? value & ~uint32_t{1} : value, opened);
        } else {
            slots[i].pointer = nullptr;
        }
        slots[i].bits = reinterpret_cast<uintptr_t>(slots[i].pointer);
    }

    g_records.clear();
    bool thrown = false;
    try {
        Call(formatCopy.get(), slots[0].pointer, slots[1].pointer, slots[2].pointer, slots[3].pointer, slots[4].pointer,
             slots[5].pointer, slots[6].pointer, slots[7].pointer);
    } catch (const RecordThrow&) {
        thrown = true;
    }
    if (thrown) Fail("an exception of the expanded text's record call left the engine");

    Text expected;
    const bool modelled = Model(format, slots, expected);

    for (const Opened& o : opened) mprotect(reinterpret_cast<void*>(o.begin), o.size, PROT_NONE);

    // One record with the expansion; or, when it could not be made or its
    // record call threw, the fallback text after it.
    if (g_records.empty() || g_records.size() > 2) Fail("not one expansion record and at most one fallback");
    const bool fallbackLast = g_records.back() == kFallback;
    if (g_records.size() == 2 && !fallbackLast) Fail("second record is not the fallback text");
    if (g_throwOnExpansion && !fallbackLast) Fail("throwing record call not followed by the fallback text");
    if (g_records.size() == 2 && g_records.front() == kFallback) Fail("fallback text written twice");
    if (modelled) {
        if (g_records.front() != expected) {
            std::fprintf(stderr, "expected %zu units, got %zu\n", expected.size(), g_records.front().size());
            Fail("expansion differs from the model");
        }
        // A record function that throws does so on any text but the fallback's.
        const std::size_t wanted = g_throwOnExpansion && expected != kFallback ? 2 : 1;
        if (g_records.size() != wanted) Fail("wrong number of records");
    }
    return 0;
}
