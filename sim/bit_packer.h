// Writes the bit fields of an RTCM message most significant bit first, and
// wraps a message in its RTCM 3 transport frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane::sim {

using Bytes = std::vector<std::uint8_t>;

class BitPacker {
public:
    // Unsigned: the low `width` bits of v (1 to 64).
    BitPacker& U(std::uint64_t v, int width) {
        for (int i = width - 1; i >= 0; --i) Bit((v >> i) & 1);
        return *this;
    }
    // Two's complement in `width` bits.
    BitPacker& S(std::int64_t v, int width) { return U(static_cast<std::uint64_t>(v), width); }
    // Sign and magnitude in `width` bits.
    BitPacker& SM(std::int64_t v, int width) {
        Bit(v < 0);
        return U(static_cast<std::uint64_t>(v < 0 ? -v : v), width - 1);
    }
    // A count byte and the text's bytes (at most 255).
    BitPacker& Text(std::string_view s) {
        const std::size_t n = s.size() > 255 ? 255 : s.size();
        U(n, 8);
        for (std::size_t i = 0; i < n; ++i) U(static_cast<std::uint8_t>(s[i]), 8);
        return *this;
    }
    std::size_t BitCount() const { return bits_; }
    const Bytes& Data() const { return bytes_; }

private:
    void Bit(bool b) {
        if (bits_ % 8 == 0) bytes_.push_back(0);
        if (b) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (bits_ % 8));
        ++bits_;
    }
    Bytes bytes_;
    std::size_t bits_ = 0;
};

// The transport frame of a message: preamble, length, the message padded to
// whole bytes, CRC-24Q.
Bytes Rtcm3Frame(const BitPacker& message);

// `value` in units of `scale`, rounded to the nearest integer.
std::int64_t Units(double value, double scale);

}  // namespace corvane::sim
