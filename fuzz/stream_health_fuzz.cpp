// Feeds arbitrary messages to the stream health, on a live receive clock or
// on the stream's own clock: each message is a length byte, a clock byte and
// the message. The clock byte moves the receive time on by up to about 9 s,
// or back 5 s (254), or on by an hour (255). Snapshots are taken as the
// desktop takes them, and the minutes go to a sink as the health log's do.
#include <cstddef>
#include <cstdint>

#include "net/stream_health.h"
#include "rtcm/bit_reader.h"
#include "rtcm/stream_health_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    using corvane::StreamHealth;
    StreamHealth health;
    StreamHealth::Limits limits;
    limits.outageMs = 2000 + (data[0] >> 2) * 100;
    std::int64_t now = 1'765'600'000'000 + std::int64_t{data[1]} * 3'600'000;
    health.Reset(limits, (data[0] & 1) != 0, now);
    long minutes = 0;
    if (data[0] & 2) health.SetMinuteSink([&](const corvane::HealthMinute&) { ++minutes; });
    std::size_t at = 2;
    while (at + 2 <= size) {
        const std::size_t length = data[at];
        const std::uint8_t clock = data[at + 1];
        at += 2;
        const std::size_t n = length < size - at ? length : size - at;
        now += clock == 255 ? 3'600'000 : clock == 254 ? -5000 : std::int64_t{clock} * 37;
        health.OnBytes(static_cast<int>(n), now);
        if (n >= 2) {
            const auto hold = health.Hold();
            const int number = static_cast<int>(corvane::getBitsU(data + at, n, 0, 12));
            corvane::FeedStreamHealth(health, data + at, n, number);
        }
        at += n;
        if (clock % 16 == 0) health.Snapshot(now);
        if (clock % 16 == 1) health.Poll(now);
    }
    health.Finish(now);
    std::size_t next = 0;
    health.EventsFrom(0, &next);
    health.Snapshot(now + 30000);
    return 0;
}
