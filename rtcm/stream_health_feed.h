// What the stream health learns from a decoded RTCM 3 message: its type,
// the epoch of an observation message in UTC, and the station from the
// station messages. Reads only the few header fields it needs.
//
// The decoder calls FeedStreamHealth for every message, so its common case
// is inline and short: a message without an epoch is counted; an
// observation message whose epoch field equals the last one of its kind
// reuses that epoch's time, or moves it on by the step of the field.
// A station message repeated unchanged is counted.
// Everything else (a new epoch, a changed station message, a short message,
// the stream clock of a recording) takes the path below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "net/stream_health.h"
#include "rtcm/bit_reader.h"

namespace corvane {

// The UTC time (ms since 1970) of the epoch field of observation message
// `number` (1001-1004, 1009-1012, every MSM), resolved to the week or day
// nearest `referenceMs` (UTC); GPS-UTC is `leapSeconds`. StreamHealth::kNoEpoch
// for other messages.
std::int64_t ObservationEpochMs(const std::uint8_t* m, std::size_t n, int number,
                                std::int64_t referenceMs, int leapSeconds);

namespace health_feed {

// What a message number means to the health. The kinds of epoch field:
// GPS time of week (legacy, and the MSM of GPS, Galileo, SBAS, QZSS, NavIC),
// GLONASS time of day (legacy, MSM) and BeiDou time of week.
enum Kind : std::uint8_t {
    kPlain,
    kGpsLegacy,
    kGlonassLegacy,
    kGpsWeek,
    kGlonassDay,
    kBeidouWeek,
    kStation,  // 1005-1008, 1033
};

constexpr std::array<std::uint8_t, 4096> MakeKinds() {
    std::array<std::uint8_t, 4096> k{};
    for (int t = 1001; t <= 1004; ++t) k[t] = kGpsLegacy;
    for (int t = 1009; t <= 1012; ++t) k[t] = kGlonassLegacy;
    for (int t = 1071; t <= 1137; ++t) {
        if (t % 10 == 0 || t % 10 > 7) continue;
        const int system = (t - 1071) / 10;
        k[t] = system == 1 ? kGlonassDay : system == 5 ? kBeidouWeek : kGpsWeek;
    }
    for (int t = 1005; t <= 1008; ++t) k[t] = kStation;
    k[1033] = kStation;
    return k;
}
inline constexpr std::array<std::uint8_t, 4096> kKinds = MakeKinds();

// Each epoch field in the 32 bits from bit 24 of the message: the legacy
// GLONASS time of day right after the station ID (27 bits), the MSM GLONASS
// one after the 3-bit day of week, the times of week (30 bits).
inline constexpr std::uint8_t kShift[kStation] = {0, 2, 5, 2, 2, 2};
inline constexpr std::uint32_t kMask[kStation] = {0,          0x3FFFFFFF, 0x7FFFFFF,
                                                  0x3FFFFFFF, 0x7FFFFFF,  0x3FFFFFFF};

inline std::uint32_t EpochField(const std::uint8_t* m, unsigned kind) {
    return (bits_detail::LoadBigEndian32(m + 3) >> kShift[kind]) & kMask[kind];
}

// Where the last station message of `type` (kStation) is kept.
inline unsigned StationIndex(unsigned type) { return type == 1033 ? 4 : type - 1005; }

// The station message of `type` equals the last one read: the station
// repeats its messages unchanged.
inline bool RepeatedStation(const StreamHealth& health, const std::uint8_t* m, std::size_t n,
                            unsigned type) {
    const std::string& last = health.stationMessages[StationIndex(type)];
    return last.size() == n && std::memcmp(last.data(), m, n) == 0;
}

// Everything but the common case.
void FeedSlow(StreamHealth& health, const std::uint8_t* m, std::size_t n, int number);

}  // namespace health_feed

// Feeds one message (`m` from its message number on, `n` bytes) to `health`.
inline void FeedStreamHealth(StreamHealth& health, const std::uint8_t* m, std::size_t n,
                             int number) {
    using namespace health_feed;
    const unsigned type = static_cast<unsigned>(number) & 0xFFFu;
    const unsigned kind = kKinds[type];
    if (!health.OnStreamClock() && type == static_cast<unsigned>(number)) {
        if (kind - 1u < kStation - 1u && n >= 8) {
            // The epoch field of a kind steps forward by the epoch interval:
            // a step of less than a minute moves its time by as much. A wrap
            // of the week or day, a step back or a first field is resolved
            // in full.
            StreamHealth::EpochReference& r = health.epochReference;
            const std::uint32_t field = EpochField(m, kind);
            const std::uint32_t step = field - r.lastField[kind];
            if (step < 60000) {
                r.lastField[kind] = field;
                r.lastEpochMs[kind] += step;
                health.OnObservation(type, r.lastEpochMs[kind]);
                return;
            }
        } else if (kind == kPlain || (kind == kStation && RepeatedStation(health, m, n, type))) {
            health.CountType(type);
            return;
        }
    }
    FeedSlow(health, m, n, number);
}

}  // namespace corvane
