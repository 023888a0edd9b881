/*
 * Gathers the health figures of one stream from the receive thread's calls and hands them out as
 * snapshots, event lists and, when a sink is set, one summary per minute. OnBytes, Poll and Finish
 * take the lock and move the clock with AdvanceTo. SetNow and NewSecond fold the per-second
 * latency accumulator into the totals, the 600-slot history ring and the current minute, and
 * CloseMinutesToNow then emits the finished minutes. Messages arrive through the inline OnMessage,
 * which counts types and groups observations of one epoch into runs. StartRun and FlushRun turn
 * those runs into latencies, and NewEpoch detects gaps. Everything lives in s_ and is guarded by
 * lock_.
 */
#include "net/stream_health.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr std::int64_t kMinuteMs = 60000;

// Rounds toward minus infinity, so times before 1970 still map to the right second:
// FloorDiv(-1500, 1000) is -1 - 1 = -2, while FloorDiv(-2000, 1000) stays -2.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

// Takes sums in seconds; a count of zero or less yields all-zero stats, and rms is the root of the
// mean square.
LatencyStats MakeStats(long count, double sum, double sumSquares, double min, double max) {
    LatencyStats s;
    if (count <= 0) return s;
    s.count = count;
    s.mean = sum / static_cast<double>(count);
    s.rms = std::sqrt(sumSquares / static_cast<double>(count));
    s.min = min;
    s.max = max;
    return s;
}

}  // namespace

// Every lookup in this shared zero table reads "no type" until NewType gives the state its own
// index.
const std::uint8_t StreamHealth::kNoTypes[4096] = {};

StreamHealth::StreamHealth() = default;
StreamHealth::~StreamHealth() = default;

// Replaces the whole state, history and type index included, but keeps the minute sink. SetNow
// puts the clock at referenceMs, and since the fresh accumulator is empty nothing is folded.
void StreamHealth::Reset(const Limits& limits, bool streamClock, std::int64_t referenceMs) {
    std::lock_guard lock(lock_);
    s_ = State{};
    s_.limits = limits;
    s_.streamClock = streamClock;
    s_.referenceMs = referenceMs;
    SetNow(referenceMs);
    epochReference = EpochReference{};
    for (std::string& m : stationMessages) m.clear();
}

void StreamHealth::SetMinuteSink(std::function<void(const HealthMinute&)> sink) {
    std::lock_guard lock(lock_);
    minuteSink_ = std::move(sink);
}

void StreamHealth::MakeHistory() { s_.history.reset(new HealthSecond[kHistorySeconds]); }

// The ring is indexed by second modulo kHistorySeconds, so seconds 5 and 605 share slot 5; a slot
// still holding an older second is cleared before use.
HealthSecond& StreamHealth::Second() {
    if (!s_.history) MakeHistory();
    HealthSecond& h = s_.history[s_.secondSlot];
    if (h.second != s_.nowSecond) h = HealthSecond{s_.nowSecond};
    return h;
}

void StreamHealth::SetNow(std::int64_t nowMs) {
    // Flushing first gives the pending run the receive time it actually had, not the new one.
    FlushRun();  // at the time it was received
    // Blocks mostly arrive within the second of the one before.
    if (nowMs >= s_.nowSecond * 1000 && nowMs - s_.nowSecond * 1000 < 1000) {
        s_.nowMs = nowMs;
        return;
    }
    // Any move to another second, backward included, goes through NewSecond.
    NewSecond(nowMs);
}

void StreamHealth::NewSecond(std::int64_t nowMs) {
    // Folds before the second changes, so the latencies land in the old second's history slot and
    // minute.
    FoldSecond();  // into the second and minute it belongs to
    const std::int64_t minute = s_.nowMinute;
    s_.nowMs = nowMs;
    s_.nowSecond = FloorDiv(nowMs, 1000);
    s_.nowMinute = FloorDiv(nowMs, kMinuteMs);
    // The double modulo keeps the slot in 0..599 even for negative seconds.
    s_.secondSlot = static_cast<std::size_t>(((s_.nowSecond % kHistorySeconds) + kHistorySeconds) %
                                             kHistorySeconds);
    if (s_.history) Second();
    if (s_.nowMinute != minute) RollTypeMinutes();
}

// For a type last rolled in the previous minute, the two bases shift by one minute. After a skip
// of two or more minutes, both bases take the current count, so the rate sees nothing old. For
// example, minute 10 to 11 moves atMinute into atPreviousMinute, while 10 to 13 sets both to
// count.
void StreamHealth::RollTypeMinutes() {
    for (TypeSlot& t : s_.types) {
        if (s_.nowMinute == t.minute + 1) {
            t.atPreviousMinute = t.atMinute;
            t.atMinute = t.count;
        } else if (s_.nowMinute != t.minute) {
            t.atPreviousMinute = t.atMinute = t.count;
        }
        t.minute = s_.nowMinute;
    }
}

void StreamHealth::AdvanceTo(std::int64_t nowMs) {
    if (nowMs != s_.nowMs) SetNow(nowMs);
    if (minuteSink_) CloseMinutesToNow();
}

// The first call only marks the current minute. Later calls close each whole minute between, so a
// stored start of 10:00 with a current minute of 10:03 closes 10:00, 10:01 and 10:02. After more
// than an hour without a call, only the old minute is closed and the start jumps forward.
void StreamHealth::CloseMinutesToNow() {
    const std::int64_t minuteStart = s_.nowMinute * kMinuteMs;
    if (s_.minuteStartMs == 0) s_.minuteStartMs = minuteStart;
    // An hour without any call is not written minute by minute.
    if (minuteStart - s_.minuteStartMs > 60 * kMinuteMs) {
        CloseMinute();
        s_.minuteStartMs = minuteStart;
    }
    while (s_.minuteStartMs < minuteStart) {
        CloseMinute();
        s_.minuteStartMs += kMinuteMs;
    }
}

void StreamHealth::CountOutage(std::int64_t fromMs, std::int64_t toMs) {
    // The outageCountedToMs mark keeps a span counted at a minute's close from being counted again
    // when the outage ends. For example, with bytes last at 10:00:30, outageMs 20000 and a block
    // at 10:01:30, closing 10:00 counts 30 s. EndOutage then counts only from 10:01:00, adding 30
    // s to 10:01.
    if (s_.minuteStartMs == 0) return;
    // Seconds of an outage count in the minute it is known in: an outage
    // that began in a minute already written adds its earlier part here.
    fromMs = std::max(fromMs, s_.outageCountedToMs);
    if (toMs > fromMs) {
        s_.minute.outageSeconds += static_cast<double>(toMs - fromMs) / 1000.0;
        s_.outageCountedToMs = toMs;
    }
}

void StreamHealth::CloseMinute() {
    // Folds first so that the pending latencies belong to the minute being written.
    FoldSecond();
    const std::int64_t end = s_.minuteStartMs + kMinuteMs;
    // A silence already long enough to be an outage counts up to the
    // minute's end.
    if (!s_.streamClock && s_.lastBytesMs != 0 &&
        std::min(end, s_.nowMs) - s_.lastBytesMs > s_.limits.outageMs)
        CountOutage(s_.lastBytesMs, std::min(end, s_.nowMs));
    HealthMinute& m = s_.minute;
    m.startMs = s_.minuteStartMs;
    m.epochs = s_.epochs - s_.epochsAtMinute;
    s_.epochsAtMinute = s_.epochs;
    // Only the mean is derived here; rms stays zero in minute summaries.
    if (m.latency.count > 0) m.latency.mean = s_.minuteSum / static_cast<double>(m.latency.count);
    m.types.clear();
    for (TypeSlot& t : s_.types) {
        // A type is listed when its count moved since the last written minute.
        if (t.count != t.atLogMinute) m.types.push_back(t.type);
        t.atLogMinute = t.count;
    }
    std::sort(m.types.begin(), m.types.end());
    minuteSink_(m);
    // The minute is cleared after the sink returns, and the sink runs with the lock held.
    m = HealthMinute{};
    s_.minuteSum = 0;
}

void StreamHealth::AddEvent(HealthEvent::Kind kind, std::int64_t startMs, std::int64_t endMs) {
    // Drops the oldest once kMaxEvents are kept; eventCount keeps counting, so EventsFrom's
    // numbering stays stable.
    if (s_.events.size() >= kMaxEvents) s_.events.erase(s_.events.begin());
    s_.events.push_back({kind, startMs, endMs - startMs});
    ++s_.eventCount;
    if (kind == HealthEvent::Gap) {
        ++s_.gaps;
        ++s_.minute.gaps;
    } else {
        ++s_.outages;
        // CheckGap reads this to tell a connection silence from a gap.
        s_.lastOutageEndMs = endMs;
    }
}

void StreamHealth::EndOutage(std::int64_t nowMs) {
    AddEvent(HealthEvent::Outage, s_.lastBytesMs, nowMs);
    CountOutage(s_.lastBytesMs, nowMs);
}

// On the stream clock the wall time is ignored and no outages are detected: bytes go to the
// stream's current second.
void StreamHealth::OnBytes(int n, std::int64_t nowMs) {
    std::lock_guard lock(lock_);
    if (s_.streamClock) {
        nowMs = s_.nowMs;
    } else {
        AdvanceTo(nowMs);
        s_.referenceMs = nowMs;
        // lastBytesMs of 0 means no bytes yet, so the first block never ends an outage.
        if (s_.lastBytesMs != 0 && nowMs - s_.lastBytesMs > s_.limits.outageMs) EndOutage(nowMs);
        s_.lastBytesMs = nowMs;
    }
    s_.bytes += static_cast<std::uint64_t>(n);
    s_.minute.bytes += static_cast<std::uint64_t>(n);
    // The first block's Second() call allocates the history.
    Second().bytes += static_cast<std::uint32_t>(n);
}

void StreamHealth::Poll(std::int64_t nowMs) {
    std::lock_guard lock(lock_);
    if (!s_.streamClock) AdvanceTo(nowMs);
}

// Folds and ends any running outage. Setting lastBytesMs to nowMs keeps a later Finish or Snapshot
// from seeing the same silence. Clearing minuteStartMs makes the next minute start fresh.
void StreamHealth::Finish(std::int64_t nowMs) {
    std::lock_guard lock(lock_);
    FoldSecond();
    if (!s_.streamClock) {
        AdvanceTo(nowMs);
        if (s_.lastBytesMs != 0 && nowMs - s_.lastBytesMs > s_.limits.outageMs) {
            EndOutage(nowMs);
            s_.lastBytesMs = nowMs;  // counted once
        }
    }
    if (minuteSink_ && s_.minuteStartMs != 0) {
        CloseMinute();
        s_.minuteStartMs = 0;
    }
}

// The limit is gapIntervals times the median of up to 16 recent intervals, and at least minGapMs.
// With 5000 ms intervals and 3 it is 15000. The ring fills from index 0, so its first n entries
// are valid, and the median is taken on a copy. For even n the upper middle is used.
std::int64_t StreamHealth::GapLimitMs() const {
    std::int64_t limit = s_.limits.minGapMs;
    if (s_.intervalCount > 0) {
        const std::size_t n = std::min(s_.intervalCount, s_.intervals.size());
        std::array<std::int32_t, 16> sorted = s_.intervals;
        std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.begin() + n);
        limit = std::max(limit, std::int64_t{s_.limits.gapIntervals} * sorted[n / 2]);
    }
    return limit;
}

void StreamHealth::NewType(int type, std::int64_t now) {
    // More than 255 types are more than any stream carries: the rest go
    // uncounted.
    if (type < 0 || type >= 4096 || s_.types.size() >= 255) return;
    TypeSlot t;
    t.type = type;
    t.count = 1;
    t.firstMs = t.lastMs = now;
    t.minute = s_.nowMinute;
    s_.types.push_back(t);
    if (!s_.ownTypeIndex) {
        s_.ownTypeIndex.reset(new std::uint8_t[4096]());
        s_.typeIndex = s_.ownTypeIndex.get();
    }
    // Stores 1 plus the position; at most 255 types keeps that within a byte.
    s_.ownTypeIndex[static_cast<std::size_t>(type)] = static_cast<std::uint8_t>(s_.types.size());
}

void StreamHealth::StartRun(std::int64_t epochMs) {
    FlushRun();
    s_.runEpochMs = epochMs;
    s_.runCount = 1;
    // A run of an epoch already seen, split across blocks, does not count the epoch twice.
    if (epochMs != s_.lastEpochMs) NewEpoch(s_.nowMs, epochMs);
}

void StreamHealth::FlushRun() {
    const long k = s_.runCount;
    if (k == 0) return;
    s_.runCount = 0;
    const std::int64_t latency = s_.nowMs - s_.runEpochMs;
    s_.runEpochMs = kNoEpoch;
    Accumulator& a = s_.second;
    a.minMs = std::min(a.minMs, latency);
    a.maxMs = std::max(a.maxMs, latency);
    a.count += k;
    a.sumMs += k * latency;
    a.sumSquaresMs += static_cast<double>(k * latency) * static_cast<double>(latency);
    s_.lastMs = latency;
}

// Moves the second's figures into the totals (ms), the history slot (seconds, float) and, with a
// sink, the minute (seconds), then clears the accumulator.
void StreamHealth::FoldSecond() {
    FlushRun();
    Accumulator& a = s_.second;
    if (a.count == 0) return;
    if (s_.count == 0 || a.minMs < s_.minMs) s_.minMs = a.minMs;
    if (s_.count == 0 || a.maxMs > s_.maxMs) s_.maxMs = a.maxMs;
    s_.count += a.count;
    s_.sumMs += a.sumMs;
    s_.sumSquaresMs += a.sumSquaresMs;
    const double min = static_cast<double>(a.minMs) / 1000.0;
    const double max = static_cast<double>(a.maxMs) / 1000.0;
    HealthSecond& h = Second();
    if (h.count == 0 || min < h.min) h.min = static_cast<float>(min);
    if (h.count == 0 || max > h.max) h.max = static_cast<float>(max);
    h.count += static_cast<std::uint32_t>(a.count);
    h.sum += static_cast<float>(static_cast<double>(a.sumMs) / 1000.0);
    h.sumSquares += static_cast<float>(a.sumSquaresMs / 1e6);
    if (minuteSink_) {
        LatencyStats& m = s_.minute.latency;
        if (m.count == 0 || min < m.min) m.min = min;
        if (m.count == 0 || max > m.max) m.max = max;
        m.count += a.count;
        s_.minuteSum += static_cast<double>(a.sumMs) / 1000.0;
    }
    a = Accumulator{};
}

void StreamHealth::NewEpoch(std::int64_t now, std::int64_t epochMs) {
    ++s_.epochs;
    if (s_.lastEpochMs != kNoEpoch) {
        const std::int64_t interval = epochMs - s_.lastEpochMs;
        // Only intervals above zero and under an hour enter the ring, so repeats and backward or
        // very large jumps do not skew the median.
        if (interval > 0 && interval < 3600 * 1000) {
            s_.intervals[s_.intervalCount % s_.intervals.size()] =
                static_cast<std::int32_t>(interval);
            ++s_.intervalCount;
        }
        // Gaps are judged by receive time; GapLimitMs runs only after a silence longer than
        // minGapMs.
        if (now - s_.lastEpochAtMs > s_.limits.minGapMs) CheckGap(now);
    }
    s_.lastEpochMs = epochMs;
    s_.lastEpochAtMs = now;
}

// An outage that ended after the last epoch arrived covers this silence, so no gap is recorded.
void StreamHealth::CheckGap(std::int64_t now) {
    // A silence of the whole connection is an outage, not a gap.
    if (now - s_.lastEpochAtMs > GapLimitMs() && s_.lastOutageEndMs < s_.lastEpochAtMs)
        AddEvent(HealthEvent::Gap, s_.lastEpochAtMs, now);
}

void StreamHealth::OnStreamClockMessage(int type, std::int64_t epochMs) {
    if (epochMs != kNoEpoch && type >= 0 && type < 4096) {
        // The clock moves forward only, except at the first epoch, so a late older epoch gets a
        // positive latency instead of moving time back.
        if (s_.lastEpochMs == kNoEpoch || epochMs > s_.nowMs) AdvanceTo(epochMs);
        s_.referenceMs = epochMs;
        OnObservation(static_cast<unsigned>(type), epochMs);
    } else if (s_.lastEpochMs == kNoEpoch) {
        // Messages before the first epoch have no time yet.
        const std::int64_t now = s_.nowMs;
        s_.nowMs = 0;
        CountMessage(type);
        s_.nowMs = now;
        return;
    } else {
        CountMessage(type);
    }
    const std::uint8_t index =
        type >= 0 && type < 4096 ? s_.typeIndex[static_cast<std::size_t>(type)] : 0;
    if (index != 0 && s_.types[index - 1u].firstMs == 0) s_.types[index - 1u].firstMs = s_.nowMs;
}

// Merges the message into the stored station. The id always updates; the position, antenna and
// receiver groups change only when the incoming message carries them.
void StreamHealth::OnStation(const StationDescription& station) {
    StationDescription& s = s_.station;
    s.id = station.id;
    if (station.hasPosition) {
        s.hasPosition = true;
        s.x = station.x;
        s.y = station.y;
        s.z = station.z;
        s.height = station.height;
    }
    if (!station.antenna.empty()) {
        s.antenna = station.antenna;
        s.antennaSerial = station.antennaSerial;
    }
    if (!station.receiver.empty() || !station.firmware.empty()) {
        s.receiver = station.receiver;
        s.firmware = station.firmware;
        s.receiverSerial = station.receiverSerial;
    }
}

HealthSnapshot StreamHealth::Snapshot(std::int64_t nowMs) const {
    std::lock_guard lock(lock_);
    // The pending run belongs in the figures; adding it changes nothing a
    // reader could tell apart, so a snapshot may do it.
    const_cast<StreamHealth*>(this)->FoldSecond();
    HealthSnapshot r;
    // On the stream clock, snapshots are taken at the stream's time.
    if (s_.streamClock) nowMs = s_.nowMs;
    r.bytes = s_.bytes;
    r.epochs = s_.epochs;
    r.total =
        MakeStats(s_.count, static_cast<double>(s_.sumMs) / 1000.0, s_.sumSquaresMs / 1e6,
                  static_cast<double>(s_.minMs) / 1000.0, static_cast<double>(s_.maxMs) / 1000.0);
    r.lastLatency = static_cast<double>(s_.lastMs) / 1000.0;
    r.gaps = s_.gaps;
    r.outages = s_.outages;
    r.inOutage =
        !s_.streamClock && s_.lastBytesMs != 0 && nowMs - s_.lastBytesMs > s_.limits.outageMs;
    r.inGap = s_.lastEpochMs != kNoEpoch && nowMs - s_.lastEpochAtMs > GapLimitMs();
    r.events = s_.events;
    r.station = s_.station;
    const std::int64_t minute = FloorDiv(nowMs, kMinuteMs);
    // The rate weights the previous full minute by the part of this minute still to come and adds
    // this minute's count. For example, 30 s in, with 60 in the previous minute and 25 now, it
    // gives 60 × 0.5 + 25 = 55.
    const double elapsed = static_cast<double>(nowMs - minute * kMinuteMs) / kMinuteMs;
    for (const TypeSlot& t : s_.types) {
        MessageTypeCount c{t.type, t.count, 0, t.firstMs, t.lastMs};
        const long thisMinute = t.count - t.atMinute;
        const double previous = t.minute == minute       ? t.atMinute - t.atPreviousMinute
                                : t.minute == minute - 1 ? thisMinute
                                                         : 0;
        const double current = t.minute == minute ? thisMinute : 0;
        c.perMinute = previous * (1.0 - elapsed) + current;
        r.types.push_back(c);
    }
    std::sort(r.types.begin(), r.types.end(),
              [](const MessageTypeCount& a, const MessageTypeCount& b) { return a.type < b.type; });
    if (s_.history) {
        const std::int64_t nowSecond = FloorDiv(nowMs, 1000);
        long count = 0;
        double sum = 0, sumSquares = 0, min = 0, max = 0;
        r.history.resize(kHistorySeconds);
        for (int i = 0; i < kHistorySeconds; ++i) {
            // Runs oldest first. Slots holding another second come back empty but carry their
            // second number.
            const std::int64_t second = nowSecond - kHistorySeconds + 1 + i;
            const HealthSecond& h = s_.history[static_cast<std::size_t>(
                ((second % kHistorySeconds) + kHistorySeconds) % kHistorySeconds)];
            if (h.second != second) {
                r.history[static_cast<std::size_t>(i)].second = second;
                continue;
            }
            r.history[static_cast<std::size_t>(i)] = h;
            // The window takes the last windowSeconds seconds, the current one included, that had
            // observations.
            if (second <= nowSecond - s_.limits.windowSeconds || h.count == 0) continue;
            if (count == 0 || h.min < min) min = h.min;
            if (count == 0 || h.max > max) max = h.max;
            count += h.count;
            sum += h.sum;
            sumSquares += h.sumSquares;
        }
        r.window = MakeStats(count, sum, sumSquares, min, max);
    }
    return r;
}

// `next` must not be null. Events dropped from the front are skipped. For example, with 250 events
// ever and 200 kept, from 40 returns events 50 to 249 and sets next to 250.
std::vector<HealthEvent> StreamHealth::EventsFrom(std::size_t from, std::size_t* next) const {
    std::lock_guard lock(lock_);
    *next = s_.eventCount;
    std::vector<HealthEvent> r;
    const std::size_t firstKept = s_.eventCount - s_.events.size();
    for (std::size_t i = std::max(from, firstKept); i < s_.eventCount; ++i)
        r.push_back(s_.events[i - firstKept]);
    return r;
}

}  // namespace corvane
