// GLONASS broadcast ephemerides: PZ-90 state vectors at the reference times
// tb (every 30 minutes), with the clock terms, propagated between them with
// the fourth-order Runge-Kutta integration of the GLONASS interface
// document (central body, J2 and the rotating frame) as receivers do.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "sim/constellation.h"
#include "sim/kepler_ephemeris.h"

namespace corvane::sim {

struct GlonassEphemeris {
    int slot = 0;
    int channel = 0;  // -7 to 6
    double tbGps = 0;  // the reference time tb as GPS seconds since 1980-01-06
    int tbMinutes = 0; // tb, minutes of the Moscow day (a multiple of 15)
    int tkSeconds = 0; // start of the frame, seconds of the Moscow day (multiple of 30)
    // Position (m), velocity (m/s) and luni-solar acceleration (m/s²), PZ-90,
    // each rounded to its RTCM field.
    double pos[3] = {}, vel[3] = {}, acc[3] = {};
    double tau = 0;    // s; the clock offset is -tau + gamma (t - tb)
    double gamma = 0;
    int age = 0;       // days
};

inline constexpr int kGlonassInterval = 1800;

// Makes the ephemerides of every slot. The states at successive tb lie on
// one continuous integrated orbit that starts from the nominal Keplerian
// orbit, so that switching ephemerides moves a satellite only by rounding.
class GlonassEphemerides {
public:
    // The ephemeris of `sat` whose tb lies nearest to `gpsTime`.
    GlonassEphemeris At(const NominalSatellite& sat, double gpsTime);

private:
    struct State {
        double x[6];
    };
    std::mutex mutex_;
    std::map<std::pair<int, std::int64_t>, State> states_;  // by slot and tb index
};

// Position (m) and clock offset (s) at GPS time `gpsTime`.
SatelliteState GlonassState(const GlonassEphemeris& eph, double gpsTime);

// Integrates a PZ-90 state (x, y, z, vx, vy, vz) over `dt` seconds in steps
// of at most `step` seconds.
void IntegrateGlonass(double (&x)[6], const double (&acc)[3], double dt, double step);

}  // namespace corvane::sim
