/*
 * Turns simulated observations into the field values of RTCM 3 observation messages. BuildMsm and
 * BuildLegacy take one system's satellites and split each range into the coarse and fine parts the
 * fields carry. They also fill lock-time indicators and signal strength. Phase is sent relative to
 * a range rebuilt from rounded fields, so the receiver can put the same sum back together.
 */
#include "sim/observation_messages.h"

#include <cmath>

#include "rtcm/scale.h"

namespace corvane::sim {
namespace {

constexpr double kLightMs = 299792.458;  // m per light-millisecond

// Moscow time (UTC + 3 h) of a GPS time, seconds since 1980-01-06.
double Moscow(double gpsTime) { return gpsTime - kLeapSeconds + 3 * 3600.0; }

// The phase range `phase` (m) brought within half of 1500 cycles of `range`.
double PhaseDiff(double phase, double range, double wavelength) {
    // The window is 1500 carrier cycles. With a 0.19 m wavelength it is 285 m, so a difference of
    // 300 m becomes 15 m.
    const double roll = 1500.0 * wavelength;
    const double d = phase - range;
    return d - std::round(d / roll) * roll;
}

}  // namespace

int MsmSignalId(GnssSystem system, int band) {
    static constexpr int kIds[4][2] = {{2, 10}, {2, 8}, {2, 23}, {2, 14}};
    return kIds[static_cast<int>(system)][band];
}

std::uint32_t MsmEpochTime(GnssSystem system, double gpsTime) {
    const auto ms = [](double s) { return static_cast<std::int64_t>(std::llround(s * 1000.0)); };
    if (system == GnssSystem::Glonass) {
        // GLONASS packs the day of week above bit 27 and milliseconds of the Moscow day below. 1.5
        // days into the week gives day 1 and 43,200,000 ms.
        const std::int64_t week = ms(std::fmod(Moscow(gpsTime), kSecondsPerWeek));
        const std::int64_t day = week / 86400000, tod = week % 86400000;
        return static_cast<std::uint32_t>((day << 27) | tod);
    }
    // BeiDou counts from its own epoch, kBeidouOffset later; the field holds milliseconds within
    // the week.
    const double t = system == GnssSystem::Beidou ? gpsTime - kBeidouOffset : gpsTime;
    return static_cast<std::uint32_t>(ms(std::fmod(t, kSecondsPerWeek)));
}

int LegacyLockIndicator(double seconds) {
    const int t = static_cast<int>(seconds);
    // Each band counts whole seconds in wider steps and starts where the last ended: 30 s gives
    // 27, 100 s gives 55, and 937 s or more gives 127.
    if (t < 24) return t;
    if (t < 72) return (t + 24) / 2;
    if (t < 168) return (t + 120) / 4;
    if (t < 360) return (t + 408) / 8;
    if (t < 744) return (t + 1176) / 16;
    if (t < 937) return (t + 3096) / 32;
    return 127;
}

int Msm4LockIndicator(double seconds) {
    const double ms = seconds * 1000.0;
    // Below 32 ms the indicator is 0; after that it counts doublings of 32 ms, up to 15. So 100 ms
    // gives 2, being at least 64 but under 128.
    if (ms < 32) return 0;
    int i = 1;
    while (i < 15 && ms >= 32.0 * (1 << i)) ++i;
    return i;
}

int Msm7LockIndicator(double seconds) {
    const auto t = static_cast<std::int64_t>(seconds * 1000.0);
    // Up to 63 ms the indicator equals the milliseconds. At 100 ms the k = 1 band applies, giving
    // (100 + 64) / 2 = 82, and from 2^26 ms on it stays at 704.
    if (t < 64) return static_cast<int>(t);
    // From 2^(k+5) ms on, steps of 2^k ms.
    for (int k = 1; k <= 20; ++k)
        if (t < (std::int64_t{1} << (k + 6))) return static_cast<int>((t + (std::int64_t{k} << (k + 5))) >> k);
    return 704;
}

MsmMessage BuildMsm(GnssSystem system, int kind, int station, double gpsTime,
                    const std::vector<SatelliteObservation>& observations) {
    const bool seven = kind == 7;
    MsmMessage m;
    // The number comes from the system's index: index 0 with kind 7 gives 1000 + 10 × 7 + 7 =
    // 1077, and BeiDou counts as index 5, so its MSM7 is 1127.
    m.number = 1000 + 10 * (7 + static_cast<int>(system == GnssSystem::Beidou ? 5 : static_cast<int>(system))) + kind;
    m.station = station;
    m.epoch = MsmEpochTime(system, gpsTime);
    for (const SatelliteObservation& o : observations) {
        if (o.system != system || o.prn < 1 || o.prn > 64) continue;
        const double codeMs = o.signal[0].code / kLightMs;
        // The range is rounded to 1/1024 light-ms: 21,000 km is 70.0485 ms, or 71,730 units. That
        // splits into 70 whole ms and a remainder of 50.
        const std::int64_t rough = std::llround(codeMs * 1024.0);
        MsmSatellite s;
        s.id = o.prn;
        s.roughMs = static_cast<int>(rough >> 10);
        s.roughModulo = static_cast<int>(rough & 1023);
        s.extended = system == GnssSystem::Glonass ? o.channel + 7 : 0;
        // The range rate in m/s is minus Doppler times wavelength. The rounded whole part goes
        // with the satellite, and each cell holds the rest in 0.0001 units.
        const double rate0 = -o.signal[0].doppler * o.signal[0].wavelength;
        s.roughRate = static_cast<int>(std::lround(rate0));
        // A satellite over 255 whole ms is skipped before it gets an index or cells.
        if (s.roughMs > 255) continue;
        // Cells refer to the satellite by its index in this message's list, not by PRN.
        const int j = static_cast<int>(m.satellites.size());
        m.satellites.push_back(s);
        const double roughMs = static_cast<double>(rough) / 1024.0;
        for (int band = 0; band < 2; ++band) {
            const SignalObservation& g = o.signal[band];
            MsmCell c;
            c.satellite = j;
            c.signal = MsmSignalId(system, band);
            // Fine range and phase are offsets from the rounded rough range, not from the code
            // itself.
            c.pseudorange = Units(g.code / kLightMs - roughMs, Pow2(seven ? -29 : -24));
            c.phase = Units(g.phase * g.wavelength / kLightMs - roughMs, Pow2(seven ? -31 : -29));
            c.lock = seven ? Msm7LockIndicator(g.lockSeconds) : Msm4LockIndicator(g.lockSeconds);
            // MSM7 carries signal strength in sixteenths, MSM4 in whole units.
            c.cnr = seven ? static_cast<int>(std::lround(g.cnr * 16.0)) : static_cast<int>(std::lround(g.cnr));
            if (seven) c.rate = static_cast<int>(Units(-g.doppler * g.wavelength - s.roughRate, 0.0001));
            m.cells.push_back(c);
        }
    }
    return m;
}

LegacyMessage BuildLegacy(GnssSystem system, int station, double gpsTime,
                          const std::vector<SatelliteObservation>& observations) {
    const bool gps = system == GnssSystem::Gps;
    // The range is split into whole moduli and a remainder; the modulus is one light-millisecond
    // for GPS and two for GLONASS.
    const double modulus = gps ? kLightMs : 2.0 * kLightMs;
    LegacyMessage m;
    m.number = gps ? 1004 : 1012;
    m.station = station;
    m.synchronous = gps;  // 1012 follows 1004 in the same epoch
    m.epoch = gps ? MsmEpochTime(system, gpsTime)
                  : static_cast<std::uint32_t>(std::llround(std::fmod(Moscow(gpsTime), kSecondsPerDay) * 1000.0));
    for (const SatelliteObservation& o : observations) {
        if (o.system != system || o.prn < 1 || o.prn > (gps ? 32 : 24)) continue;
        // At most 31 satellites go into a message; later ones are left out.
        if (m.satellites.size() == 31) break;
        const SignalObservation& l1 = o.signal[0];
        const SignalObservation& l2 = o.signal[1];
        LegacySatellite s;
        s.id = o.prn;
        s.channel = gps ? 0 : o.channel + 7;
        // 21,000 km of GPS range gives 70 moduli and a remainder of about 14,527.94 m, carried in
        // 0.02 m units.
        s.ambiguity = static_cast<int>(std::floor(l1.code / modulus));
        s.l1Pseudorange = Units(l1.code - s.ambiguity * modulus, 0.02);
        // This is the L1 range as rebuilt from the rounded fields. Phase and L2 differences are
        // taken against it, not against the unrounded code.
        const double p1 = s.ambiguity * modulus + static_cast<double>(s.l1Pseudorange) * 0.02;
        s.l1PhaseDiff = Units(PhaseDiff(l1.phase * l1.wavelength, p1, l1.wavelength), 0.0005);
        s.l1Lock = LegacyLockIndicator(l1.lockSeconds);
        s.l1Cnr = static_cast<int>(std::lround(l1.cnr * 4.0));
        s.l2Code = gps ? 3 : 0;
        s.l2RangeDiff = Units(l2.code - p1, 0.02);
        s.l2PhaseDiff = Units(PhaseDiff(l2.phase * l2.wavelength, p1, l2.wavelength), 0.0005);
        s.l2Lock = LegacyLockIndicator(l2.lockSeconds);
        s.l2Cnr = static_cast<int>(std::lround(l2.cnr * 4.0));
        m.satellites.push_back(s);
    }
    return m;
}

}  // namespace corvane::sim
