// The nominal constellations of the simulator: for each satellite its orbit
// (a Keplerian orbit with constant small harmonic terms) and its clock, from
// which the broadcast ephemerides of any time are made.
#pragma once

#include <vector>

#include "sim/gnss_constants.h"

namespace corvane::sim {

// Reference time of the orbits and clocks: the start of GPS week 2400
// (2026-01-04), in GPS seconds since 1980-01-06.
inline constexpr double kOrbitReference = 2400 * kSecondsPerWeek;

struct NominalSatellite {
    GnssSystem system;
    int prn;      // PRN, GLONASS slot
    int channel;  // GLONASS frequency channel, -7 to 6
    double a;     // semi-major axis, m
    double e;
    double inclination;    // rad
    double nodeLongitude;  // longitude of the ascending node at kOrbitReference, rad
    double nodeRate;       // rate of the node in inertial space, rad/s
    double perigee;        // argument of perigee, rad
    double meanAnomaly;    // at kOrbitReference, rad
    // Small constant harmonic corrections.
    double cuc, cus, crc, crs, cic, cis;
    // Clock: offset at kOrbitReference (s) and drift (s/s).
    double clockOffset, clockDrift;
};

// About 30 GPS, 24 GLONASS (slots with their frequency channels), 24
// Galileo and 30 BeiDou satellites (MEO and IGSO).
const std::vector<NominalSatellite>& NominalConstellation();

}  // namespace corvane::sim
