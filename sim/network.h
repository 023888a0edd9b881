// The simulated reference network: its mountpoints (stations over Korea,
// a few elsewhere, an RTCM 2.3 one and a VRS one) and their source table.
#pragma once

#include <string>
#include <vector>

#include "sim/station.h"
#include "sim/station_stream.h"

namespace corvane::sim {

struct Mountpoint {
    std::string name;
    std::string identifier;  // place name
    std::string country;     // three letters
    StreamKind kind = StreamKind::Msm7;
    Station station;
    bool vrs = false;  // waits for the client's GGA and simulates a station there
};

const std::vector<Mountpoint>& SimulatedNetwork();

// The mountpoint of that name, or null.
const Mountpoint* FindMountpoint(const std::string& name);

// The STR record of a mountpoint (without the line end).
std::string SourceTableRecord(const Mountpoint& m);

// The whole table body: one record per mountpoint, each ending in CR LF, and
// ENDSOURCETABLE.
std::string SourceTableBody();

}  // namespace corvane::sim
