// Feeds arbitrary bytes, in blocks of arbitrary sizes, to the scanner that
// picks valid GGA sentences out of what a rover sends: whatever it keeps is
// a valid sentence of bounded length.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "net/gga_sentence.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    corvane::GgaScanner scanner;
    for (std::size_t at = 0; at < size;) {
        const std::size_t n = std::min<std::size_t>(1 + std::size_t{data[at]} % 131, size - at);
        if (scanner.Feed(text.substr(at, n))) {
            const std::string& s = scanner.Latest();
            if (s.size() < 4 || s.size() > corvane::kMaxGgaLength + 2) std::abort();
            if (!corvane::IsValidGga(std::string_view(s).substr(0, s.size() - 2))) std::abort();
        }
        at += n;
    }
    corvane::IsValidGga(text);
    return 0;
}
