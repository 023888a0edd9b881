// Turns a station's observations of one epoch into RTCM 3 observation
// messages: MSM4 or MSM7 of each system, or the legacy 1004 and 1012.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/observation_model.h"
#include "sim/rtcm3_messages.h"

namespace corvane::sim {

// MSM signal ID of each system's two simulated signals (GPS L1C L2W,
// GLONASS G1C G2C, Galileo E1C E5aQ, BeiDou B1I B7I).
int MsmSignalId(GnssSystem system, int band);

// The MSM epoch time field of GPS time `gpsTime` for `system`.
std::uint32_t MsmEpochTime(GnssSystem system, double gpsTime);

// The MSM message (kind 4 or 7) of `system` from the observations (no
// satellites when the system has none in view).
MsmMessage BuildMsm(GnssSystem system, int kind, int station, double gpsTime,
                    const std::vector<SatelliteObservation>& observations);

// 1004 (GPS) or 1012 (GLONASS).
LegacyMessage BuildLegacy(GnssSystem system, int station, double gpsTime,
                          const std::vector<SatelliteObservation>& observations);

// The 7-bit lock time indicator of the legacy messages, and the MSM ones.
int LegacyLockIndicator(double seconds);
int Msm4LockIndicator(double seconds);
int Msm7LockIndicator(double seconds);

}  // namespace corvane::sim
