// Rewrites the epoch time of a real MSM frame (GPS, GLONASS, Galileo,
// BeiDou...) to a chosen UTC time and renews its CRC, so that recorded
// frames can be sent as if observed just now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "rtcm/crc24q.h"

namespace corvane::test {

inline void PutBits(std::uint8_t* buf, std::size_t pos, int width, std::uint64_t value) {
    for (int i = 0; i < width; ++i, ++pos) {
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (pos % 8));
        if ((value >> (width - 1 - i)) & 1)
            buf[pos / 8] |= mask;
        else
            buf[pos / 8] &= static_cast<std::uint8_t>(~mask);
    }
}

// `frame`: a whole MSM frame (0xD3 ... CRC). `epochUtcMs`: ms since 1970
// (UTC); GPS-UTC is `leapSeconds`.
inline std::string RestampMsm(std::string frame, std::int64_t epochUtcMs, int leapSeconds = 18) {
    auto* f = reinterpret_cast<std::uint8_t*>(frame.data());
    const std::size_t length = ((f[1] & 0x03u) << 8) | f[2];
    const int number = (f[3] << 4) | (f[4] >> 4);
    constexpr std::int64_t kDay = 86400000, kWeek = 7 * kDay, kGpsEpoch = 315964800000;
    const int system = (number - 1071) / 10;
    std::uint64_t field;
    if (system == 1) {  // GLONASS: day of week (0 Sunday) and ms of the Moscow day
        const std::int64_t moscow = epochUtcMs + 3 * 3600000;
        field = (static_cast<std::uint64_t>((moscow / kDay + 4) % 7) << 27) |
                static_cast<std::uint64_t>(moscow % kDay);
    } else {
        const std::int64_t gps = epochUtcMs + leapSeconds * 1000LL - kGpsEpoch;
        field = static_cast<std::uint64_t>((system == 5 ? gps - 14000 : gps) % kWeek);
    }
    PutBits(f + 3, 24, 30, field);
    const std::uint32_t crc = Crc24q(f, length + 3);
    f[length + 3] = static_cast<std::uint8_t>(crc >> 16);
    f[length + 4] = static_cast<std::uint8_t>(crc >> 8);
    f[length + 5] = static_cast<std::uint8_t>(crc);
    return frame;
}

}  // namespace corvane::test
