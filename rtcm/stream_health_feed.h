// What the stream health learns from a decoded RTCM 3 message: its type,
// the epoch of an observation message in UTC, and the station from the
// station messages. Reads only the few header fields it needs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

class StreamHealth;

// The UTC time (ms since 1970) of the epoch field of observation message
// `number` (1001-1004, 1009-1012, every MSM), resolved to the week or day
// nearest `referenceMs` (UTC); GPS-UTC is `leapSeconds`. StreamHealth::kNoEpoch
// for other messages.
std::int64_t ObservationEpochMs(const std::uint8_t* m, std::size_t n, int number,
                                std::int64_t referenceMs, int leapSeconds);

// Feeds one message (`m` from its message number on, `n` bytes) to `health`.
void FeedStreamHealth(StreamHealth& health, const std::uint8_t* m, std::size_t n, int number);

}  // namespace corvane
