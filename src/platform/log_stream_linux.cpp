#include <cstring>
#include <locale>

#include "platform/log_stream.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

namespace dvplatform {
namespace {

// Text mode as Windows has it: each line feed written becomes CR LF; every
// other byte passes unchanged. Reading is never done through it.
class CrLfFacet : public std::codecvt<char, char, std::mbstate_t> {
public:
    explicit CrLfFacet(std::size_t refs = 0) : std::codecvt<char, char, std::mbstate_t>(refs) {}

protected:
    result do_out(state_type&, const char* from, const char* fromEnd, const char*& fromNext, char* to, char* toEnd,
                  char*& toNext) const override {
        // The runs between line feeds are copied whole.
        while (from != fromEnd) {
            const std::size_t left = static_cast<std::size_t>(fromEnd - from);
            const char* feed = static_cast<const char*>(std::memchr(from, '\n', left));
            const char* runEnd = feed != nullptr ? feed : fromEnd;
            const std::size_t room = static_cast<std::size_t>(toEnd - to);
            std::size_t run = static_cast<std::size_t>(runEnd - from);
            if (run > room) run = room;
            std::memcpy(to, from, run);
            from += run;
            to += run;
            if (from != runEnd || feed == nullptr) break;
            if (toEnd - to < 2) break;
            *to++ = '\r';
            *to++ = '\n';
            ++from;
        }
        fromNext = from;
        toNext = to;
        return from == fromEnd ? ok : partial;
    }
    result do_unshift(state_type&, char* to, char*, char*& toNext) const override {
        toNext = to;
        return noconv;
    }
    bool do_always_noconv() const noexcept override { return false; }
    int do_encoding() const noexcept override { return 0; }
    int do_max_length() const noexcept override { return 2; }
};

}  // namespace

const char kPathSeparator = '/';

// In UTF-8 no byte of a multibyte character is a slash.
bool EndsInPathSeparator(const char* dir, std::size_t length) {
    return length != 0 && dir[length - 1] == kPathSeparator;
}

// The kernel appends within the write itself.
void OpenSeekingLogStream(LogStream& stream, const char* path) { OpenLogStream(stream, path); }

void PrepareLogStream(LogStream& stream) { stream.imbue(std::locale(std::locale::classic(), new CrLfFacet)); }

}  // namespace dvplatform
