#include "rtcm/stream_health_feed.h"

#include <cstring>
#include <string>

#include "net/stream_health.h"
#include "rtcm/bit_reader.h"
#include "rtcm/leap_seconds.h"

namespace corvane {

namespace {

constexpr std::int64_t kDayMs = 86400 * 1000LL;
constexpr std::int64_t kWeekMs = 7 * kDayMs;
constexpr std::int64_t kGpsEpochMs = 315964800 * 1000LL;  // 1980-01-06, ms since 1970
constexpr std::int64_t kBeidouMs = 14000;                 // GPS time - BeiDou time
constexpr std::int64_t kMoscowMs = 3 * 3600 * 1000LL;     // GLONASS time - UTC

// The time `ofPeriod` ms into the period of `period` ms that starts at
// `periodStart`, or the one before or after, whichever is nearest `reference`.
std::int64_t Nearest(std::int64_t ofPeriod, std::int64_t reference, std::int64_t periodStart,
                     std::int64_t period) {
    std::int64_t t = periodStart + ofPeriod;
    if (t - reference > period / 2) t -= period;
    if (reference - t > period / 2) t += period;
    return t;
}

// Moscow time of day to UTC time of day.
std::int64_t MoscowToUtc(std::int64_t tod) {
    return tod >= kMoscowMs ? tod - kMoscowMs : tod - kMoscowMs + kDayMs;
}

void MakeReference(StreamHealth::EpochReference& r, std::int64_t utcMs, int leapSeconds) {
    r = StreamHealth::EpochReference{};
    r.utcMs = utcMs;
    r.leapMs = std::int64_t{leapSeconds} * 1000;
    const std::int64_t gps = utcMs + r.leapMs;
    r.gpsWeekStartMs = kGpsEpochMs + (gps - kGpsEpochMs) / kWeekMs * kWeekMs;
    r.dayStartMs = utcMs / kDayMs * kDayMs;
}

std::int64_t ResolveField(std::uint32_t value, unsigned kind,
                          const StreamHealth::EpochReference& r) {
    const std::int64_t gpsReference = r.utcMs + r.leapMs;
    switch (kind) {
        case health_feed::kGlonassLegacy:
        case health_feed::kGlonassDay:
            return Nearest(MoscowToUtc(value), r.utcMs, r.dayStartMs, kDayMs);
        case health_feed::kBeidouWeek: {
            std::int64_t tow = std::int64_t{value} + kBeidouMs;
            if (tow >= kWeekMs) tow -= kWeekMs;
            return Nearest(tow, gpsReference, r.gpsWeekStartMs, kWeekMs) - r.leapMs;
        }
        default:
            return Nearest(value, gpsReference, r.gpsWeekStartMs, kWeekMs) - r.leapMs;
    }
}

// The epoch of an observation message; resolved again only when its field
// differs from the last of its kind (the messages of an epoch share it).
std::int64_t EpochMs(const std::uint8_t* m, std::size_t n, int number,
                     StreamHealth::EpochReference& r) {
    const unsigned kind = health_feed::kKinds[static_cast<unsigned>(number) & 0xFFFu];
    if (kind == health_feed::kPlain || kind == health_feed::kStation || n < 8)
        return StreamHealth::kNoEpoch;
    const std::uint32_t value = health_feed::EpochField(m, kind);
    if (value != r.lastField[kind]) {
        r.lastField[kind] = value;
        r.lastEpochMs[kind] = ResolveField(value, kind, r);
    }
    return r.lastEpochMs[kind];
}

std::string Text(const std::uint8_t* m, std::size_t n, std::size_t pos, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count && pos + 8 * i + 8 <= 8 * n; ++i)
        s.push_back(static_cast<char>(getBitsU(m, n, pos + 8 * i, 8)));
    return s;
}

// Reads a counted string (8-bit count, then the characters) at `pos` and
// moves `pos` past it.
std::string CountedText(const std::uint8_t* m, std::size_t n, std::size_t& pos) {
    const std::size_t count = static_cast<std::size_t>(getBitsU(m, n, pos, 8));
    std::string s = Text(m, n, pos + 8, count);
    pos += 8 + 8 * count;
    return s;
}

void FeedStation(StreamHealth& health, const std::uint8_t* m, std::size_t n, int number) {
    // Stations repeat the same messages: only a changed one is read.
    const unsigned type = static_cast<unsigned>(number);
    if (health_feed::RepeatedStation(health, m, n, type)) return;
    health.stationMessages[health_feed::StationIndex(type)].assign(
        reinterpret_cast<const char*>(m), n);
    StationDescription s;
    s.id = static_cast<int>(getBitsU(m, n, 12, 12));
    if (number == 1005 || number == 1006) {
        if (n < (number == 1005 ? 19u : 21u)) return;
        s.hasPosition = true;
        s.x = static_cast<double>(getBitsS(m, n, 34, 38)) * 1e-4;
        s.y = static_cast<double>(getBitsS(m, n, 74, 38)) * 1e-4;
        s.z = static_cast<double>(getBitsS(m, n, 114, 38)) * 1e-4;
        if (number == 1006) s.height = static_cast<double>(getBitsU(m, n, 152, 16)) * 1e-4;
    } else {
        std::size_t pos = 24;
        s.antenna = CountedText(m, n, pos);
        pos += 8;  // setup ID
        if (number >= 1008) s.antennaSerial = CountedText(m, n, pos);
        if (number == 1033) {
            s.receiver = CountedText(m, n, pos);
            s.firmware = CountedText(m, n, pos);
            s.receiverSerial = CountedText(m, n, pos);
        }
        if (pos > 8 * n) return;
    }
    health.OnStation(s);
}

}  // namespace

std::int64_t ObservationEpochMs(const std::uint8_t* m, std::size_t n, int number,
                                std::int64_t referenceMs, int leapSeconds) {
    StreamHealth::EpochReference r;
    MakeReference(r, referenceMs, leapSeconds);
    return EpochMs(m, n, number, r);
}

namespace health_feed {

void FeedSlow(StreamHealth& health, const std::uint8_t* m, std::size_t n, int number) {
    if (n < 8) {
        health.OnMessage(number, StreamHealth::kNoEpoch);
        return;
    }
    const unsigned kind = kKinds[static_cast<unsigned>(number) & 0xFFFu];
    if (kind == kStation) FeedStation(health, m, n, number);
    std::int64_t epoch = StreamHealth::kNoEpoch;
    if (kind != kPlain && kind != kStation) {
        // The week and day starts near the last receive time, made again
        // only when that time moved since the last new epoch field.
        StreamHealth::EpochReference& r = health.epochReference;
        const std::int64_t reference = health.ReferenceMs();
        if (r.utcMs != reference) MakeReference(r, reference, LeapSecondsAt(reference / 1000 + 18));
        epoch = EpochMs(m, n, number, r);
    }
    health.OnMessage(number, epoch);
}

}  // namespace health_feed

}  // namespace corvane
