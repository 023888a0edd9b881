#include "app/cli/terminal_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/text_encoding.h"

namespace corvane {
namespace {

// Length of the well-formed UTF-8 sequence at `s` (at most `left` bytes) and
// its code point; 0 when the bytes there are not well-formed UTF-8.
std::size_t Utf8Sequence(const unsigned char* s, std::size_t left, char32_t* c) {
    const unsigned char b = s[0];
    std::size_t len;
    char32_t lowest;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, lowest = 0x80, *c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, lowest = 0x800, *c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, lowest = 0x10000, *c = b & 0x07;
    } else {
        return 0;
    }
    if (len > left) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((s[k] & 0xC0) != 0x80) return 0;
        *c = (*c << 6) | (s[k] & 0x3F);
    }
    if (*c < lowest || *c > 0x10FFFF || (*c >= 0xD800 && *c <= 0xDFFF)) return 0;
    return len;
}

// Characters that a terminal lets rearrange, hide or break the line.
bool HidesOrReorders(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) ||      // C1 controls
           c == 0x061C ||                   // Arabic letter mark
           (c >= 0x200B && c <= 0x200F) ||  // zero widths, LRM, RLM
           (c >= 0x2028 && c <= 0x202E) ||  // separators, embeddings, overrides
           (c >= 0x2060 && c <= 0x2069) ||  // word joiner, invisibles, isolates
           c == 0xFEFF;
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // A name that is not UTF-8 as a whole is of another code page (949,
    // say): none of its pieces is shown as UTF-8 that it only looks like.
    const bool utf8 = platform::IsWellFormedUtf8(text);
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = s[i];
        char escape[16];
        if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t c = 0;
        const std::size_t len = b < 0x80 || !utf8 ? 0 : Utf8Sequence(s + i, text.size() - i, &c);
        if (len == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", b);
            out += escape;
            ++i;
        } else if (HidesOrReorders(c)) {
            std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
            out += escape;
            i += len;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace corvane
