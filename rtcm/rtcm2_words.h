// RTCM 2 words: six-of-eight bytes into 30-bit words, with the inversion by
// the previous word's last bit and the GPS parity check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvane::rtcm2 {

// The six data bits of a byte in the order they are sent (bit 0 first),
// most significant first.
inline constexpr std::array<std::uint8_t, 64> kReverse6 = [] {
    std::array<std::uint8_t, 64> t{};
    for (unsigned v = 0; v < 64; ++v) {
        unsigned r = 0;
        for (int b = 0; b < 6; ++b)
            if (v & (1u << b)) r |= 1u << (5 - b);
        t[v] = static_cast<std::uint8_t>(r);
    }
    return t;
}();

// Shifts the 6-bit groups of up to 5 bytes into `acc` (a byte outside 0x40 to
// 0x7F ends the word early) and undoes the inversion of the data bits when
// the previous word's D30* is set. Bits 31 and 30 of `acc` then hold D29*
// and D30*, bits 29 to 6 the data bits d1 to d24, bits 5 to 0 the parity.
void AssembleWord(std::uint32_t& acc, const std::uint8_t* bytes);

namespace detail {
// Bit of d_i (1 to 24) in the word layout, and of D29* and D30*.
constexpr std::uint32_t D(int i) { return std::uint32_t{1} << (30 - i); }
inline constexpr std::uint32_t kD29Star = std::uint32_t{1} << 31;
inline constexpr std::uint32_t kD30Star = std::uint32_t{1} << 30;
template <typename... I>
constexpr std::uint32_t Bits(I... i) {
    return (D(i) | ...);
}

// The GPS parity equations, one mask per parity bit D25 to D30.
inline constexpr std::uint32_t kParityMasks[6] = {
    kD29Star | Bits(1, 2, 3, 5, 6, 10, 11, 12, 13, 14, 17, 18, 20, 23),
    kD30Star | Bits(2, 3, 4, 6, 7, 11, 12, 13, 14, 15, 18, 19, 21, 24),
    kD29Star | Bits(1, 3, 4, 5, 7, 8, 12, 13, 14, 15, 16, 19, 20, 22),
    kD30Star | Bits(2, 4, 5, 6, 8, 9, 13, 14, 15, 16, 17, 20, 21, 23),
    kD30Star | Bits(1, 3, 5, 6, 7, 9, 10, 14, 15, 16, 17, 18, 21, 22, 24),
    kD29Star | Bits(3, 5, 6, 8, 9, 10, 11, 13, 15, 19, 22, 23, 24),
};

// What each byte of the 32 bits contributes to the six parity sums, the
// received parity bits (in the low byte) included: the contributions of a
// word's four bytes cancel when its parity is right.
inline constexpr auto kParityOfByte = [] {
    std::array<std::array<std::uint8_t, 256>, 4> t{};
    for (int byte = 0; byte < 4; ++byte) {
        for (unsigned v = 0; v < 256; ++v) {
            const std::uint32_t bits = std::uint32_t{v} << (8 * byte);
            unsigned sums = byte == 0 ? (v & 0x3Fu) : 0u;
            for (int k = 0; k < 6; ++k) {
                unsigned parity = 0;
                for (std::uint32_t m = bits & kParityMasks[k]; m != 0; m &= m - 1) parity ^= 1u;
                sums ^= parity << (5 - k);
            }
            t[static_cast<std::size_t>(byte)][v] = static_cast<std::uint8_t>(sums);
        }
    }
    return t;
}();
}  // namespace detail

// True when the six parity bits of the word in `acc` match its data bits
// and the previous word's D29* and D30*.
inline bool ParityOk(std::uint32_t acc) {
    const auto& t = detail::kParityOfByte;
    return (t[0][acc & 0xFF] ^ t[1][(acc >> 8) & 0xFF] ^ t[2][(acc >> 16) & 0xFF] ^
            t[3][acc >> 24]) == 0;
}

// The `n` bits (1 to 32) from data bit position `p` on, most significant first,
// counted over the data words alone (24 data bits each).
std::uint32_t uint32Bits(const std::uint32_t* words, int p, int n);
// The same, sign-extended from `n` bits.
std::int32_t int32Bits(const std::uint32_t* words, int p, int n);

}  // namespace corvane::rtcm2
