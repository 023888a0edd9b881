// Constants of the four simulated constellations: the values their receivers
// use with the broadcast ephemeris, and the signal frequencies.
#pragma once

#include <cstdint>

namespace corvane::sim {

enum class GnssSystem : int { Gps = 0, Glonass = 1, Galileo = 2, Beidou = 3 };
inline constexpr int kSimSystems = 4;

inline constexpr double kLight = 299792458.0;  // m/s
inline constexpr double kGpsPi = 3.1415926535898;
inline constexpr double kEarthRotation = 7.2921151467e-5;  // rad/s, WGS 84
inline constexpr double kSecondsPerWeek = 604800.0;
inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr int kLeapSeconds = 18;          // GPS - UTC
inline constexpr double kBeidouOffset = 14.0;    // GPS - BDT, s
inline constexpr int kBeidouWeekOffset = 1356;   // BDT week 0 begins with GPS week 1356
inline constexpr std::int64_t kGpsEpochUnix = 315964800;

// Gravitational constant and Earth rotation rate of a system's broadcast
// orbit model.
double Mu(GnssSystem system);
double EarthRotation(GnssSystem system);

// GLONASS (PZ-90) model constants.
inline constexpr double kGlonassMu = 3.9860044e14;
inline constexpr double kGlonassJ2 = 1.0826257e-3;
inline constexpr double kGlonassRadius = 6378136.0;
inline constexpr double kGlonassRotation = 7.292115e-5;

// Carrier frequencies (Hz) of the two simulated signals of each system
// (band 0 and band 1); GLONASS takes its frequency channel `k`.
double CarrierFrequency(GnssSystem system, int band, int k = 0);

// One-letter system code of RINEX: G, R, E, C.
char SystemLetter(GnssSystem system);

}  // namespace corvane::sim
