/*
 * Assembles six-of-eight bytes into 30-bit words and reads fields that run across the 24 data bits
 * of consecutive words.
 */
#include "rtcm/rtcm2_words.h"

namespace corvane::rtcm2 {

void AssembleWord(std::uint32_t& acc, const std::uint8_t* bytes) {
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t b = bytes[i];
        // A byte whose top two bits are not 01 stops the shifting, and acc keeps only the groups
        // taken before it.
        if ((b & 0xC0) != 0x40) break;
        acc = (acc << 6) | kReverse6[b & 0x3F];
    }
    if (acc & detail::kD30Star) acc ^= 0x3FFFFFC0u;
}

std::uint32_t uint32Bits(const std::uint32_t* words, int p, int n) {
    // A run of bits per word at a time: data bit j of a word is bit 29 - j.
    std::uint64_t value = 0;
    while (n > 0) {
        const int j = p % 24;
        const int take = n < 24 - j ? n : 24 - j;
        // For example, p = 20 and n = 8 take 4 bits (d21 to d24) from word 0, then 4 bits (d1 to
        // d4) from word 1.
        const std::uint32_t run = (words[p / 24] >> (30 - j - take)) & ((1u << take) - 1);
        value = (value << take) | run;
        p += take;
        n -= take;
    }
    return static_cast<std::uint32_t>(value);
}

std::int32_t int32Bits(const std::uint32_t* words, int p, int n) {
    const std::uint32_t v = uint32Bits(words, p, n);
    if (n < 32 && (v & (std::uint32_t{1} << (n - 1))))
        return static_cast<std::int32_t>(v | (~std::uint32_t{0} << n));
    return static_cast<std::int32_t>(v);
}

}  // namespace corvane::rtcm2
