// Realistic stream content for the process benchmarks: the RTCM 3 stream of
// simulated stations (MSM7 of four systems, station messages, ephemerides),
// generated in-process at a fixed start time, so that every run and every
// machine sends the same bytes without recordings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/gnss_constants.h"
#include "sim/network.h"
#include "sim/sky.h"
#include "sim/station_stream.h"

namespace corvane::bench {

// The MSM7 mountpoints of the simulated network (the VRS one left out).
inline std::vector<const sim::Mountpoint*> SimulatedMsm7Mountpoints() {
    std::vector<const sim::Mountpoint*> found;
    for (const sim::Mountpoint& m : sim::SimulatedNetwork())
        if (m.kind == sim::StreamKind::Msm7 && !m.vrs) found.push_back(&m);
    return found;
}

// `seconds` epochs (1 Hz) of mountpoint `m`'s stream from 2026-01-05
// 00:00:00 GPS time on, as the simulated caster would send it to a client.
inline std::vector<char> SimulatedStationBytes(const sim::Mountpoint& m, int seconds) {
    platform::CalendarTime start{};
    start.year = 2026;
    start.month = 1;
    start.day = 5;
    const double first = static_cast<double>(platform::FromUtc(start) - sim::kGpsEpochUnix);
    sim::Sky sky;
    std::uint64_t randomStart = 1;
    for (char c : m.name) randomStart = randomStart * 131 + static_cast<unsigned char>(c);
    sim::StationStream stream(sky, m.station, m.kind, randomStart);
    std::vector<char> out;
    for (int k = 0; k < seconds; ++k) {
        const sim::Bytes epoch = stream.Epoch(first + k);
        out.insert(out.end(), epoch.begin(), epoch.end());
    }
    return out;
}

}  // namespace corvane::bench
