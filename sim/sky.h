// The simulated sky: every satellite of the nominal constellations with the
// broadcast ephemeris in force at a given time, and its position and clock
// from that ephemeris.
#pragma once

#include <vector>

#include "sim/constellation.h"
#include "sim/glonass_ephemeris.h"
#include "sim/kepler_ephemeris.h"

namespace corvane::sim {

class Sky {
public:
    Sky();

    const std::vector<NominalSatellite>& Satellites() const { return *satellites_; }

    // Ephemerides in force at GPS time `gpsTime` (seconds since 1980-01-06).
    KeplerEphemeris Kepler(int index, double gpsTime) const;
    GlonassEphemeris Glonass(int index, double gpsTime);

    // Position (ECEF, m) and clock (s) of satellite `index` at GPS time
    // `transmit`, from the ephemeris in force at GPS time `reference` (the
    // receiver chooses by the time of reception).
    SatelliteState State(int index, double transmit, double reference);

private:
    const std::vector<NominalSatellite>* satellites_;
    GlonassEphemerides glonass_;
};

}  // namespace corvane::sim
