// Narrow text on Windows is the ANSI code page (949 on Korean systems).
#include <windows.h>

#include "platform/text_encoding.h"

namespace corvane::platform {

// Sizes the output with a first conversion call, then converts into it; a failed sizing gives n =
// 0 and an empty result. Characters the ANSI code page lacks become its default character.
std::string WideToNarrow(std::u16string_view wide) {
    if (wide.empty()) return {};
    // char16_t and wchar_t are both 16-bit UTF-16 units on Windows.
    const auto* w = reinterpret_cast<const wchar_t*>(wide.data());
    const int n = WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::u16string NarrowToWide(std::string_view narrow) {
    if (narrow.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
    std::u16string out(static_cast<std::size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()),
                        reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

bool Cp949ToWide(std::string_view bytes, std::u16string* out) {
    out->clear();
    if (bytes.empty()) return true;
    // Uses the Korean code page whatever the system's own is; MB_ERR_INVALID_CHARS makes a
    // malformed sequence fail, so the result is false instead of text with replacement characters.
    constexpr UINT kKorean = 949;
    const int size = static_cast<int>(bytes.size());
    const int n =
        MultiByteToWideChar(kKorean, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (n <= 0) return false;
    out->resize(static_cast<std::size_t>(n));
    return MultiByteToWideChar(kKorean, MB_ERR_INVALID_CHARS, bytes.data(), size,
                               reinterpret_cast<wchar_t*>(out->data()), n) == n;
}

std::string_view CutAtCharBoundary(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    if (GetACP() == CP_UTF8) {
        std::size_t end = maxBytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        return text.substr(0, end);
    }
    // Walk the characters from the start: a lead byte takes its trail byte.
    std::size_t i = 0;
    while (i < maxBytes) {
        const std::size_t len = IsDBCSLeadByte(static_cast<BYTE>(text[i])) ? 2 : 1;
        // With maxBytes 2 and text "a" then a double-byte character, i reaches 1, the pair would
        // end at 3, so the cut keeps "a".
        if (i + len > maxBytes) break;
        i += len;
    }
    return text.substr(0, i);
}

}  // namespace corvane::platform
