/*
 * Wraps a packed message in its RTCM 3 transport frame and converts physical values to whole field
 * units.
 */
#include "sim/bit_packer.h"

#include <cmath>

#include "rtcm/crc24q.h"

namespace corvane::sim {

Bytes Rtcm3Frame(const BitPacker& message) {
    const Bytes& m = message.Data();
    Bytes f;
    f.reserve(m.size() + 6);
    f.push_back(0xD3);
    // The length field has 10 bits, so only the low two bits of the high length byte are used and
    // the other six stay zero.
    f.push_back(static_cast<std::uint8_t>((m.size() >> 8) & 0x03));
    f.push_back(static_cast<std::uint8_t>(m.size() & 0xFF));
    f.insert(f.end(), m.begin(), m.end());
    // The CRC covers the preamble, the length bytes and the message, and is appended most
    // significant byte first.
    const std::uint32_t crc = Crc24q(f.data(), f.size());
    f.push_back(static_cast<std::uint8_t>(crc >> 16));
    f.push_back(static_cast<std::uint8_t>(crc >> 8));
    f.push_back(static_cast<std::uint8_t>(crc));
    return f;
}

// For example, a value of 0.75 at scale 0.5 gives 1.5, which llround takes away from zero to 2.
std::int64_t Units(double value, double scale) { return std::llround(value / scale); }

}  // namespace corvane::sim
