// The health of one channel's stream: how old the observations are when they
// arrive (latency), the epochs, the gaps between epochs, the silences of the
// connection (outages), what each message type contributes and the station.
// The receive thread feeds it with the blocks it receives and the messages
// its decoder sees; other threads read a snapshot. Times are milliseconds
// since 1970 (UTC); the caller supplies them, so tests can set the clock.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/spin_lock.h"

namespace corvane {

// Count, mean, minimum, maximum and root mean square of latencies, seconds.
struct LatencyStats {
    long count = 0;
    double mean = 0, min = 0, max = 0, rms = 0;
};

// A gap (no observation epoch) or an outage (no bytes) that has ended.
struct HealthEvent {
    enum Kind { Gap, Outage } kind = Gap;
    std::int64_t startMs = 0;
    std::int64_t durationMs = 0;
};

struct MessageTypeCount {
    int type = 0;
    long count = 0;
    double perMinute = 0;                  // rate over the last minute
    std::int64_t firstMs = 0, lastMs = 0;  // first and last seen
};

// The reference station as last received (1005/1006, 1007/1008/1033).
struct StationDescription {
    int id = -1;  // -1: no station message yet
    bool hasPosition = false;
    double x = 0, y = 0, z = 0;  // ARP, ECEF metres
    double height = 0;           // antenna height (1006), metres
    std::string antenna, antennaSerial, receiver, firmware, receiverSerial;
};

// One minute of the stream, for the health log.
struct HealthMinute {
    std::int64_t startMs = 0;  // the minute's start
    std::uint64_t bytes = 0;
    long epochs = 0;
    LatencyStats latency;  // count 0: no observation in the minute
    int gaps = 0;          // gaps that ended in the minute
    double outageSeconds = 0;
    std::vector<int> types;  // message types seen, ascending
};

// One second of the recent history: bytes and latency.
struct HealthSecond {
    std::int64_t second = -1;  // seconds since 1970; -1: empty
    std::uint32_t bytes = 0;
    std::uint32_t count = 0;                          // observation messages
    float sum = 0, sumSquares = 0, min = 0, max = 0;  // latency, seconds
};

struct HealthSnapshot {
    std::uint64_t bytes = 0;
    long epochs = 0;
    LatencyStats window;     // the last windowSeconds
    LatencyStats total;      // since the start
    double lastLatency = 0;  // of the last observation message; valid with total.count > 0
    int gaps = 0, outages = 0;
    bool inGap = false, inOutage = false;
    std::vector<HealthEvent> events;      // the last kMaxEvents, oldest first
    std::vector<MessageTypeCount> types;  // ascending by type
    StationDescription station;
    std::vector<HealthSecond> history;  // the last kHistorySeconds, oldest first
};

class StreamHealth {
public:
    static constexpr int kHistorySeconds = 600;
    static constexpr std::size_t kMaxEvents = 200;
    static constexpr std::int64_t kNoEpoch = INT64_MIN;

    struct Limits {
        int outageMs = 20000;    // no bytes this long is an outage
        int minGapMs = 3000;     // a gap lasts at least this long ...
        int gapIntervals = 3;    // ... and this many median epoch intervals
        int windowSeconds = 60;  // rolling latency window
    };

    StreamHealth();
    ~StreamHealth();

    // Starts afresh (a new run). With `streamClock` the receive time is the
    // stream's own time (the last observation epoch): for recordings, where
    // latency means nothing but times of messages do; `referenceMs` is then
    // near the recording's time, for resolving the week of the first epoch.
    void Reset(const Limits& limits, bool streamClock = false, std::int64_t referenceMs = 0);

    // A block of `n` bytes arrived at `nowMs`.
    void OnBytes(int n, std::int64_t nowMs);
    // Held by the feeding thread around OnMessage and OnStation (once a
    // block, not once a message); not needed while no other thread reads.
    std::unique_lock<SpinLock> Hold() const { return std::unique_lock<SpinLock>(lock_); }
    // A message of `type` in the last block; `epochMs` is its observation
    // epoch in UTC, or kNoEpoch for messages without one.
    void OnMessage(int type, std::int64_t epochMs) {
        if (s_.streamClock) {
            OnStreamClockMessage(type, epochMs);
            return;
        }
        if (epochMs == kNoEpoch || type < 0 || type >= 4096)
            CountMessage(type);
        else
            OnObservation(static_cast<unsigned>(type), epochMs);
    }
    // The parts of OnMessage for a live stream, called for every message:
    // the common case (a known type, an epoch already seen) is a handful of
    // additions, here inline.
    bool OnStreamClock() const { return s_.streamClock; }
    void CountMessage(int type) {
        if (type >= 0 && type < 4096)
            CountType(static_cast<unsigned>(type));
        else
            NewType(type, s_.nowMs);  // not counted
    }
    // `type` below 4096.
    void CountType(unsigned type) {
        const std::uint8_t index = s_.typeIndex[type & 0xFFFu];
        if (index != 0) {
            TypeSlot& t = s_.types[index - 1u];
            ++t.count;
            t.lastMs = s_.nowMs;
            return;
        }
        NewType(static_cast<int>(type), s_.nowMs);
    }
    // The messages of one epoch received in one block have one latency: they
    // are counted as a run and added to the statistics together when the run
    // ends (FlushRun, before anything reads or moves the clock).
    void OnObservation(unsigned type, std::int64_t epochMs) {
        CountType(type);
        if (epochMs == s_.runEpochMs)
            ++s_.runCount;
        else
            StartRun(epochMs);
    }
    void OnStation(const StationDescription& station);
    // Notes the passing of time without data (minutes of the health log).
    void Poll(std::int64_t nowMs);
    // The stream ends at `nowMs`: an outage in progress ends here.
    void Finish(std::int64_t nowMs);

    // The time near which the week or day of an epoch field is resolved:
    // the last receive time (or, on the stream clock, the last epoch).
    std::int64_t ReferenceMs() const { return s_.referenceMs; }

    // What the feeding thread derives from ReferenceMs() to date epochs,
    // kept here so that it is worked out once a block, not once a message.
    struct EpochReference {
        std::int64_t utcMs = -1;          // the ReferenceMs() it was made for
        std::int64_t leapMs = 0;          // GPS - UTC
        std::int64_t gpsWeekStartMs = 0;  // GPS week start near it, GPS scale, since 1970
        std::int64_t dayStartMs = 0;      // UTC day start
        // The last epoch field read of each kind of time field, and its time:
        // the messages of an epoch share it, so it is resolved once.
        // By the kind of field (1 to 5; 0 is unused). kNoField is no field
        // value (all are below 2^30) and no small step before one.
        static constexpr std::uint32_t kNoField = 0x80000000u;
        std::uint32_t lastField[6] = {kNoField, kNoField, kNoField, kNoField, kNoField, kNoField};
        std::int64_t lastEpochMs[6] = {};
    };
    EpochReference epochReference;  // feeding thread only
    // The last station messages (1005-1008, 1033) read, so that a repeated
    // one is not read again. Feeding thread only.
    std::string stationMessages[5];

    HealthSnapshot Snapshot(std::int64_t nowMs) const;
    // Events that ended after the first `from` (events are numbered from 0);
    // sets `next` to the number after the last.
    std::vector<HealthEvent> EventsFrom(std::size_t from, std::size_t* next) const;

    // Told each finished minute, on the feeding thread, with the lock held:
    // keep it short. None: no minute summaries are made.
    void SetMinuteSink(std::function<void(const HealthMinute&)> sink);

private:
    struct TypeSlot {
        int type = 0;
        long count = 0;
        std::int64_t firstMs = 0, lastMs = 0;
        // The count at the start of the minute `minute` and of the one before,
        // moved on once a minute (not once a message) for the rate.
        std::int64_t minute = 0;
        long atMinute = 0, atPreviousMinute = 0;
        long atLogMinute = 0;  // the count when the health log's last minute closed
    };
    // Latencies in milliseconds: exact sums, no division per message.
    struct Accumulator {
        long count = 0;
        std::int64_t sumMs = 0, minMs = INT64_MAX, maxMs = INT64_MIN;
        double sumSquaresMs = 0;
    };
    static const std::uint8_t kNoTypes[4096];
    struct State {
        Limits limits;
        bool streamClock = false;
        std::int64_t nowMs = 0;
        std::int64_t nowSecond = 0, nowMinute = 0;  // nowMs in seconds and minutes
        std::size_t secondSlot = 0;                 // index of nowSecond in history
        std::int64_t referenceMs = 0;
        std::int64_t lastBytesMs = 0;  // 0: no bytes yet
        std::uint64_t bytes = 0;
        long epochs = 0;
        std::int64_t lastEpochMs = kNoEpoch;       // epoch time of the last epoch
        std::int64_t lastEpochAtMs = 0;            // receive time of the last epoch
        std::array<std::int32_t, 16> intervals{};  // recent epoch intervals, ms
        std::size_t intervalCount = 0;
        long count = 0;  // observation messages since the start
        // Latencies since the start in milliseconds: exact sums, no division
        // per message.
        std::int64_t sumMs = 0, minMs = 0, maxMs = 0, lastMs = 0;
        double sumSquaresMs = 0;
        // The run of observation messages not yet in the statistics: their
        // epoch (kNoEpoch: none) and number. A run is received at nowMs: the
        // clock does not move without ending it.
        std::int64_t runEpochMs = kNoEpoch;
        long runCount = 0;
        int gaps = 0, outages = 0;
        std::size_t eventCount = 0;  // events ever; events keeps the last kMaxEvents
        std::vector<HealthEvent> events;
        std::int64_t lastOutageEndMs = 0;
        std::vector<TypeSlot> types;
        // 1 + index into types by type; 0: none. A shared table of zeros
        // until the first type arrives, so that a channel whose health is
        // not fed does not carry 4 KB for it.
        const std::uint8_t* typeIndex = kNoTypes;
        std::unique_ptr<std::uint8_t[]> ownTypeIndex;
        std::unique_ptr<HealthSecond[]> history;  // kHistorySeconds, made at the first block
        // The latencies of nowSecond not yet in the statistics (FoldSecond).
        Accumulator second;
        StationDescription station;
        std::int64_t minuteStartMs = 0;  // health-log minute in progress; 0: none yet
        long epochsAtMinute = 0;         // epochs when the last minute closed
        HealthMinute minute;
        double minuteSum = 0;
        std::int64_t outageCountedToMs = 0;
    };

    void StartRun(std::int64_t epochMs);
    void FlushRun();
    void FoldSecond();
    void NewType(int type, std::int64_t now);
    void NewEpoch(std::int64_t now, std::int64_t epochMs);
    [[gnu::noinline]] void CheckGap(std::int64_t now);  // rare: keeps NewEpoch short
    void OnStreamClockMessage(int type, std::int64_t epochMs);
    void RollTypeMinutes();

    void SetNow(std::int64_t nowMs);
    void AdvanceTo(std::int64_t nowMs);
    // The rare parts of a block's arrival, out of line so that the common
    // one stays short: the health log's minutes, the end of an outage, the
    // history's first allocation.
    [[gnu::noinline]] void CloseMinutesToNow();
    [[gnu::noinline]] void EndOutage(std::int64_t nowMs);
    [[gnu::noinline]] void MakeHistory();
    [[gnu::noinline]] void NewSecond(std::int64_t nowMs);
    void CloseMinute();
    void AddEvent(HealthEvent::Kind kind, std::int64_t startMs, std::int64_t endMs);
    void CountOutage(std::int64_t fromMs, std::int64_t toMs);
    HealthSecond& Second();
    std::int64_t GapLimitMs() const;

    mutable SpinLock lock_;
    State s_;
    std::function<void(const HealthMinute&)> minuteSink_;
};

}  // namespace corvane
