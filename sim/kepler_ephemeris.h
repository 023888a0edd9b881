// Broadcast ephemerides of the Keplerian kind (GPS, Galileo, BeiDou): made
// from the nominal orbits, every value rounded to the resolution of its RTCM
// field, and the satellite position and clock computed from them with the
// equations receivers use (IS-GPS-200 and its Galileo and BeiDou
// counterparts).
#pragma once

#include <cstdint>

#include "sim/constellation.h"

namespace corvane::sim {

struct KeplerEphemeris {
    GnssSystem system = GnssSystem::Gps;
    int prn = 0;
    // GPS and Galileo: GPS week (Galileo messages send it less 1024); BeiDou:
    // BDT week.
    int week = 0;
    int toe = 0, toc = 0;  // s of the week
    int iode = 0, iodc = 0;
    int accuracy = 0;  // URA index (Galileo: SISA)
    int health = 0;
    double af0 = 0, af1 = 0, af2 = 0, tgd = 0;
    double sqrtA = 0, e = 0, i0 = 0, omega0 = 0, omega = 0, m0 = 0;
    double deltaN = 0, idot = 0, omegaDot = 0;
    double cuc = 0, cus = 0, crc = 0, crs = 0, cic = 0, cis = 0;
};

// Seconds since the start of a system's week 0 (GPS: 1980-01-06; BeiDou:
// BDT, which starts 1356 weeks and 14 s later) of a GPS time in seconds
// since 1980-01-06.
double SystemTime(GnssSystem system, double gpsTime);

// Interval between the reference times of successive ephemerides, s: two
// hours for GPS, ten minutes for Galileo, one hour for BeiDou (receivers
// accept an ephemeris only so far from its reference time).
int KeplerInterval(GnssSystem system);

// The ephemeris of `sat` whose reference time lies nearest to `gpsTime`
// (receivers choose the same one).
KeplerEphemeris MakeKeplerEphemeris(const NominalSatellite& sat, double gpsTime);

// Position (ECEF at the time of transmission, m) and clock offset (s, with
// the relativistic correction) at system time `t` (SystemTime scale).
struct SatelliteState {
    double pos[3];
    double clock;
};
SatelliteState KeplerState(const KeplerEphemeris& eph, double t);

}  // namespace corvane::sim
