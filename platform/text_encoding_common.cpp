/*
 * Decodes UTF-8 leniently, checks UTF-8 strictly, chooses how to show a caster's name, and copies
 * text into fixed buffers. NameToWide uses IsWellFormedUtf8 to pick between Utf8ToWide and the
 * system's Cp949ToWide, and falls back to the lenient decoder when neither fits. CopyToFixed cuts
 * with the system's CutAtCharBoundary, so a copy never ends inside a character and always leaves
 * room for the terminator.
 */
#include <cstring>

#include "platform/text_encoding.h"

namespace corvane::platform {

// The top bits of the lead byte set the sequence length. A bad lead byte or a bad continuation
// byte gives one U+FFFD and decoding resumes at the next byte. Unlike IsWellFormedUtf8, the value
// is not range-checked.
std::u16string Utf8ToWide(std::string_view narrow) {
    std::u16string out;
    out.reserve(narrow.size());
    const auto* s = reinterpret_cast<const unsigned char*>(narrow.data());
    const std::size_t n = narrow.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        char32_t c;
        std::size_t len;
        if (b < 0x80) {
            c = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            len = 4;
        } else {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (i + len > n) {
            out += u'\uFFFD';
            // A sequence cut off by the end of the input gives one U+FFFD and ends the decoding.
            break;
        }
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {
            out += u'\uFFFD';
            // Only one byte is skipped, so the byte that broke the sequence is read again as a
            // possible lead byte.
            ++i;
            continue;
        }
        i += len;
        if (c >= 0x10000) {
            // Example: F0 9F 98 80 decodes to 0x1F600. Subtracting 0x10000 leaves 0xF600, which is
            // written as D83D DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

bool IsWellFormedUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        char32_t c, lowest;
        // C0 and C1 are left out because they could only start overlong two-byte forms. F5 and
        // above are left out because they would exceed U+10FFFF.
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2, lowest = 0x80, c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, lowest = 0x800, c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, lowest = 0x10000, c = b & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        // lowest rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800. ED A0 80
        // decodes to 0xD800, a surrogate, and is also refused.
        if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

std::u16string NameToWide(std::string_view bytes) {
    // Well-formed UTF-8 is tried first; ASCII-only names always take this path.
    if (IsWellFormedUtf8(bytes)) return Utf8ToWide(bytes);
    std::u16string wide;
    if (Cp949ToWide(bytes, &wide)) return wide;
    return Utf8ToWide(bytes);
}

void CopyToFixed(char* dest, std::size_t size, std::string_view text) {
    if (size == 0) return;
    // The whole buffer is zeroed first so that the terminator and every byte after the cut are
    // NUL. Cutting at size - 1 keeps one byte free for the terminator.
    std::memset(dest, 0, size);
    std::string_view cut = CutAtCharBoundary(text, size - 1);
    std::memcpy(dest, cut.data(), cut.size());
}

}  // namespace corvane::platform
