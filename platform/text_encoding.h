// Conversion between wide text (UTF-16, as the user interface and the
// settings hold it) and narrow text in the system code page (UTF-8 on Linux,
// the ANSI code page on Windows), which is what goes on the wire, into file
// names and into files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::platform {

std::string WideToNarrow(std::u16string_view wide);
std::u16string NarrowToWide(std::string_view narrow);

// UTF-8 to wide text on every system; bytes that do not decode become U+FFFD.
std::u16string Utf8ToWide(std::string_view utf8);

// True when `bytes` are well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool IsWellFormedUtf8(std::string_view bytes);

// Reads `bytes` as the Korean code page 949 (the code page of the Korean
// casters); false when the system cannot or a sequence is not code page 949.
bool Cp949ToWide(std::string_view bytes, std::u16string* out);

// A name as a caster sent it, for display only: UTF-8 when it is
// well-formed UTF-8, code page 949 otherwise, and where neither fits, UTF-8
// with U+FFFD for the bytes that do not decode. The bytes themselves stay
// what goes on the wire and into file names.
std::u16string NameToWide(std::string_view bytes);

// The longest prefix of `text` of at most `maxBytes` bytes that does not end
// inside a multi-byte character of the system code page.
std::string_view CutAtCharBoundary(std::string_view text, std::size_t maxBytes);

// Copies `text` into a fixed character array of `size` bytes, cut on a
// character boundary so that the terminating NUL fits; the rest is zeroed.
void CopyToFixed(char* dest, std::size_t size, std::string_view text);

}  // namespace corvane::platform
