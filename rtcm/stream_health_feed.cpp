#include "rtcm/stream_health_feed.h"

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

// The time `ofPeriod` ms into a period of `period` ms (periods counted from
// `origin`) nearest `reference`.
std::int64_t Nearest(std::int64_t ofPeriod, std::int64_t reference, std::int64_t period,
                     std::int64_t origin) {
    const std::int64_t since = reference - origin;
    std::int64_t t = origin + (since / period) * period + ofPeriod;
    if (t - reference > period / 2) t -= period;
    if (reference - t > period / 2) t += period;
    return t;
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
    const std::int64_t leapMs = std::int64_t{leapSeconds} * 1000;
    const std::int64_t gpsReference = referenceMs + leapMs;
    if (number >= 1001 && number <= 1004) {
        const auto tow = static_cast<std::int64_t>(getBitsU(m, n, 24, 30));
        return Nearest(tow, gpsReference, kWeekMs, kGpsEpochMs) - leapMs;
    }
    if (number >= 1009 && number <= 1012) {
        const auto tod = static_cast<std::int64_t>(getBitsU(m, n, 24, 27));
        return Nearest((tod - kMoscowMs + kDayMs) % kDayMs, referenceMs, kDayMs, 0);
    }
    if (number < 1071 || number > 1137 || number % 10 == 0 || number % 10 > 7)
        return StreamHealth::kNoEpoch;
    switch ((number - 1071) / 10) {
        case 1: {  // GLONASS: day of week (ignored) and ms of the Moscow day
            const auto tod = static_cast<std::int64_t>(getBitsU(m, n, 27, 27));
            return Nearest((tod - kMoscowMs + kDayMs) % kDayMs, referenceMs, kDayMs, 0);
        }
        case 5: {  // BeiDou time of week
            const auto tow = static_cast<std::int64_t>(getBitsU(m, n, 24, 30));
            return Nearest((tow + kBeidouMs) % kWeekMs, gpsReference, kWeekMs, kGpsEpochMs) -
                   leapMs;
        }
        default: {  // GPS, Galileo, SBAS, QZSS, NavIC: GPS time of week
            const auto tow = static_cast<std::int64_t>(getBitsU(m, n, 24, 30));
            return Nearest(tow, gpsReference, kWeekMs, kGpsEpochMs) - leapMs;
        }
    }
}

void FeedStreamHealth(StreamHealth& health, const std::uint8_t* m, std::size_t n, int number) {
    if (n < 8) {
        health.OnMessage(number, StreamHealth::kNoEpoch);
        return;
    }
    if ((number >= 1005 && number <= 1008) || number == 1033) FeedStation(health, m, n, number);
    std::int64_t epoch = StreamHealth::kNoEpoch;
    if (number <= 1012 || number >= 1071) {
        const std::int64_t reference = health.ReferenceMs();
        epoch = ObservationEpochMs(m, n, number, reference, LeapSecondsAt(reference / 1000 + 18));
    }
    health.OnMessage(number, epoch);
}

}  // namespace corvane
