#include "multibyte.h"
#include "unicode.h"

namespace OstrinA500 {
namespace multibyte {

bool Decode(const char* text, size_t n, std::u32string& out) { return unicode::DecodeUtf8(text, n, out); }

bool Encode(const std::u32string& chars, std::string& out) {
    for (char32_t c : chars) unicode::AppendUtf8(c, out);
    return true;
}

}  // namespace multibyte
}  // namespace OstrinA500
