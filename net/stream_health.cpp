#include "net/stream_health.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr std::int64_t kMinuteMs = 60000;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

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

StreamHealth::StreamHealth() = default;
StreamHealth::~StreamHealth() = default;

void StreamHealth::Reset(const Limits& limits, bool streamClock, std::int64_t referenceMs) {
    std::lock_guard lock(mutex_);
    s_ = State{};
    s_.limits = limits;
    s_.streamClock = streamClock;
    s_.referenceMs = referenceMs;
    SetNow(referenceMs);
    epochReference = EpochReference{};
    for (std::string& m : stationMessages) m.clear();
}

void StreamHealth::SetMinuteSink(std::function<void(const HealthMinute&)> sink) {
    std::lock_guard lock(mutex_);
    minuteSink_ = std::move(sink);
}

HealthSecond& StreamHealth::Second() {
    if (!s_.history) s_.history.reset(new HealthSecond[kHistorySeconds]);
    HealthSecond& h = s_.history[s_.secondSlot];
    if (h.second != s_.nowSecond) h = HealthSecond{s_.nowSecond};
    return h;
}

void StreamHealth::SetNow(std::int64_t nowMs) {
    s_.nowMs = nowMs;
    s_.nowSecond = FloorDiv(nowMs, 1000);
    s_.nowMinute = FloorDiv(nowMs, kMinuteMs);
    s_.secondSlot = static_cast<std::size_t>(((s_.nowSecond % kHistorySeconds) + kHistorySeconds) %
                                             kHistorySeconds);
}

void StreamHealth::AdvanceTo(std::int64_t nowMs) {
    if (nowMs != s_.nowMs) SetNow(nowMs);
    if (!minuteSink_) return;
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
    const std::int64_t end = s_.minuteStartMs + kMinuteMs;
    // A silence already long enough to be an outage counts up to the
    // minute's end.
    if (!s_.streamClock && s_.lastBytesMs != 0 &&
        std::min(end, s_.nowMs) - s_.lastBytesMs > s_.limits.outageMs)
        CountOutage(s_.lastBytesMs, std::min(end, s_.nowMs));
    HealthMinute& m = s_.minute;
    m.startMs = s_.minuteStartMs;
    if (m.latency.count > 0) m.latency.mean = s_.minuteSum / static_cast<double>(m.latency.count);
    std::sort(m.types.begin(), m.types.end());
    minuteSink_(m);
    m = HealthMinute{};
    s_.minuteSum = 0;
}

void StreamHealth::AddEvent(HealthEvent::Kind kind, std::int64_t startMs, std::int64_t endMs) {
    if (s_.events.size() >= kMaxEvents) s_.events.erase(s_.events.begin());
    s_.events.push_back({kind, startMs, endMs - startMs});
    ++s_.eventCount;
    if (kind == HealthEvent::Gap) {
        ++s_.gaps;
        ++s_.minute.gaps;
    } else {
        ++s_.outages;
        s_.lastOutageEndMs = endMs;
    }
}

void StreamHealth::OnBytes(int n, std::int64_t nowMs) {
    std::lock_guard lock(mutex_);
    if (s_.streamClock) {
        nowMs = s_.nowMs;
    } else {
        AdvanceTo(nowMs);
        s_.referenceMs = nowMs;
        if (s_.lastBytesMs != 0 && nowMs - s_.lastBytesMs > s_.limits.outageMs) {
            AddEvent(HealthEvent::Outage, s_.lastBytesMs, nowMs);
            CountOutage(s_.lastBytesMs, nowMs);
        }
        s_.lastBytesMs = nowMs;
    }
    s_.bytes += static_cast<std::uint64_t>(n);
    s_.minute.bytes += static_cast<std::uint64_t>(n);
    Second().bytes += static_cast<std::uint32_t>(n);
}

void StreamHealth::Poll(std::int64_t nowMs) {
    std::lock_guard lock(mutex_);
    if (!s_.streamClock) AdvanceTo(nowMs);
}

void StreamHealth::Finish(std::int64_t nowMs) {
    std::lock_guard lock(mutex_);
    if (!s_.streamClock) {
        AdvanceTo(nowMs);
        if (s_.lastBytesMs != 0 && nowMs - s_.lastBytesMs > s_.limits.outageMs) {
            AddEvent(HealthEvent::Outage, s_.lastBytesMs, nowMs);
            CountOutage(s_.lastBytesMs, nowMs);
            s_.lastBytesMs = nowMs;  // counted once
        }
    }
    if (minuteSink_ && s_.minuteStartMs != 0) {
        CloseMinute();
        s_.minuteStartMs = 0;
    }
}

std::int64_t StreamHealth::GapLimitMs() const {
    std::int64_t limit = s_.limits.minGapMs;
    if (s_.intervalCount > 0) {
        const std::size_t n = std::min(s_.intervalCount, s_.intervals.size());
        std::array<std::int32_t, 15> sorted = s_.intervals;
        std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.begin() + n);
        limit = std::max(limit, std::int64_t{s_.limits.gapIntervals} * sorted[n / 2]);
    }
    return limit;
}

void StreamHealth::OnMessage(int type, std::int64_t epochMs) {
    if (s_.streamClock && epochMs != kNoEpoch) {
        if (s_.lastEpochMs == kNoEpoch || epochMs > s_.nowMs) AdvanceTo(epochMs);
        s_.referenceMs = epochMs;
    }
    // On the stream clock, messages before the first epoch have no time yet.
    const std::int64_t now =
        s_.streamClock && s_.lastEpochMs == kNoEpoch && epochMs == kNoEpoch ? 0 : s_.nowMs;
    if (type >= 0 && type < 4096) {
        std::uint8_t& index = s_.typeIndex[static_cast<std::size_t>(type)];
        // More than 255 types are more than any stream carries: the rest go
        // uncounted.
        if (index == 0 && s_.types.size() < 255) {
            s_.types.push_back(TypeSlot{type, 0, now, now});
            index = static_cast<std::uint8_t>(s_.types.size());
        }
    }
    if (type >= 0 && type < 4096 && s_.typeIndex[static_cast<std::size_t>(type)] != 0) {
        TypeSlot& t =
            s_.types[static_cast<std::size_t>(s_.typeIndex[static_cast<std::size_t>(type)] - 1)];
        ++t.count;
        t.lastMs = now;
        if (t.firstMs == 0) t.firstMs = now;
        const std::int64_t minute = now == 0 ? 0 : s_.nowMinute;
        if (t.minute != minute) {
            t.lastMinute = t.minute == minute - 1 ? t.thisMinute : 0;
            t.thisMinute = 0;
            t.minute = minute;
        }
        ++t.thisMinute;
        if (minuteSink_ && t.logMinuteMs != s_.minuteStartMs) {
            t.logMinuteMs = s_.minuteStartMs;
            s_.minute.types.push_back(type);
        }
    }
    if (epochMs == kNoEpoch) return;

    const double latency = static_cast<double>(now - epochMs) / 1000.0;
    if (s_.count == 0 || latency < s_.min) s_.min = latency;
    if (s_.count == 0 || latency > s_.max) s_.max = latency;
    ++s_.count;
    s_.sum += latency;
    s_.sumSquares += latency * latency;
    s_.last = latency;
    HealthSecond& h = Second();
    const float l = static_cast<float>(latency);
    if (h.count == 0 || l < h.min) h.min = l;
    if (h.count == 0 || l > h.max) h.max = l;
    ++h.count;
    h.sum += l;
    h.sumSquares += l * l;
    if (minuteSink_) {
        LatencyStats& m = s_.minute.latency;
        if (m.count == 0 || latency < m.min) m.min = latency;
        if (m.count == 0 || latency > m.max) m.max = latency;
        ++m.count;
        s_.minuteSum += latency;
    }

    if (epochMs == s_.lastEpochMs) return;
    ++s_.epochs;
    ++s_.minute.epochs;
    if (s_.lastEpochMs != kNoEpoch) {
        const std::int64_t interval = epochMs - s_.lastEpochMs;
        if (interval > 0 && interval < 3600 * 1000) {
            s_.intervals[s_.intervalCount % s_.intervals.size()] =
                static_cast<std::int32_t>(interval);
            ++s_.intervalCount;
        }
        // A silence of the whole connection is an outage, not a gap.
        const std::int64_t since = now - s_.lastEpochAtMs;
        if (since > s_.limits.minGapMs && since > GapLimitMs() &&
            s_.lastOutageEndMs < s_.lastEpochAtMs)
            AddEvent(HealthEvent::Gap, s_.lastEpochAtMs, now);
    }
    s_.lastEpochMs = epochMs;
    s_.lastEpochAtMs = now;
}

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
    std::lock_guard lock(mutex_);
    HealthSnapshot r;
    if (s_.streamClock) nowMs = s_.nowMs;
    r.bytes = s_.bytes;
    r.epochs = s_.epochs;
    r.total = MakeStats(s_.count, s_.sum, s_.sumSquares, s_.min, s_.max);
    r.lastLatency = s_.last;
    r.gaps = s_.gaps;
    r.outages = s_.outages;
    r.inOutage =
        !s_.streamClock && s_.lastBytesMs != 0 && nowMs - s_.lastBytesMs > s_.limits.outageMs;
    r.inGap = s_.lastEpochMs != kNoEpoch && nowMs - s_.lastEpochAtMs > GapLimitMs();
    r.events = s_.events;
    r.station = s_.station;
    const std::int64_t minute = FloorDiv(nowMs, kMinuteMs);
    const double elapsed = static_cast<double>(nowMs - minute * kMinuteMs) / kMinuteMs;
    for (const TypeSlot& t : s_.types) {
        MessageTypeCount c{t.type, t.count, 0, t.firstMs, t.lastMs};
        const double previous = t.minute == minute       ? t.lastMinute
                                : t.minute == minute - 1 ? t.thisMinute
                                                         : 0;
        const double current = t.minute == minute ? t.thisMinute : 0;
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
            const std::int64_t second = nowSecond - kHistorySeconds + 1 + i;
            const HealthSecond& h = s_.history[static_cast<std::size_t>(
                ((second % kHistorySeconds) + kHistorySeconds) % kHistorySeconds)];
            if (h.second != second) {
                r.history[static_cast<std::size_t>(i)].second = second;
                continue;
            }
            r.history[static_cast<std::size_t>(i)] = h;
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

std::vector<HealthEvent> StreamHealth::EventsFrom(std::size_t from, std::size_t* next) const {
    std::lock_guard lock(mutex_);
    *next = s_.eventCount;
    std::vector<HealthEvent> r;
    const std::size_t firstKept = s_.eventCount - s_.events.size();
    for (std::size_t i = std::max(from, firstKept); i < s_.eventCount; ++i)
        r.push_back(s_.events[i - firstKept]);
    return r;
}

}  // namespace corvane
