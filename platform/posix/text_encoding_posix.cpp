// On Linux narrow text is UTF-8.
#include <iconv.h>

#include "platform/text_encoding.h"

namespace corvane::platform {

// Encodes UTF-16 as UTF-8 one code point at a time. A high surrogate followed by a low one joins
// into a single code point, and any other surrogate becomes U+FFFD. The code point is then written
// as 1 to 4 bytes, chosen by its range.
std::string WideToNarrow(std::u16string_view wide) {
    std::string out;
    // Every UTF-16 unit gives at least one byte, so this is a lower bound for the output size.
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written
            // below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            // Skips the low half that was just consumed, so it is not read again as a lone
            // surrogate.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // lone surrogate
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Narrow text is UTF-8 here, so the shared lenient decoder does the work.
std::u16string NarrowToWide(std::string_view narrow) { return Utf8ToWide(narrow); }

bool Cp949ToWide(std::string_view bytes, std::u16string* out) {
    out->clear();
    iconv_t cd = iconv_open("UTF-16LE", "CP949");
    // iconv_open gives (iconv_t)-1 when the system has no converter for this pair. The output is
    // then left empty.
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // The input is copied because iconv advances a non-const char pointer.
    std::string in(bytes);
    std::string wide(in.size() * 2 + 2, '\0');  // a character is 1 or 2 bytes, one UTF-16 unit
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = wide.data();
    std::size_t outLeft = wide.size();
    // Success needs both a call without error and all input consumed. A sequence that is not code
    // page 949, or one cut at the end, fails the whole conversion.
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
                    inLeft == 0;
    iconv_close(cd);
    if (!ok) return false;
    const std::size_t produced = wide.size() - outLeft;
    // Joins UTF-16LE byte pairs, low byte first: for example, 0x00 0xAC gives U+AC00.
    for (std::size_t i = 0; i + 1 < produced; i += 2)
        *out += static_cast<char16_t>(static_cast<unsigned char>(wide[i]) |
                                      (static_cast<unsigned char>(wide[i + 1]) << 8));
    return true;
}

std::string_view CutAtCharBoundary(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // Step back over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace corvane::platform
