// RTCM 3 encoders of the messages the simulator sends. Their inputs hold the
// integer field values (units of each field's resolution), so what the
// decoders read back is exactly what was meant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/bit_packer.h"
#include "sim/glonass_ephemeris.h"
#include "sim/kepler_ephemeris.h"

namespace corvane::sim {

// ---- Station messages ----
struct StationMessage {
    int station = 0;
    std::int64_t x = 0, y = 0, z = 0;  // 0.1 mm
    bool withHeight = true;            // 1006, otherwise 1005
    int antennaHeight = 0;             // 0.1 mm
};
Bytes EncodeStation(const StationMessage& m);

struct DescriptorMessage {  // 1033
    int station = 0;
    std::string antenna, antennaSerial, receiver, firmware, receiverSerial;
    int setup = 0;
};
Bytes EncodeDescriptors(const DescriptorMessage& m);

struct GlonassBiasMessage {  // 1230
    int station = 0;
    bool aligned = false;
    int biases[4] = {};  // L1 C/A, L1 P, L2 C/A, L2 P in 0.02 m; a value is sent when `mask` has its bit
    int mask = 0;        // bit 3: L1 C/A ... bit 0: L2 P
};
Bytes EncodeGlonassBiases(const GlonassBiasMessage& m);

// ---- Multiple Signal Messages (kinds 4 and 7) ----
struct MsmSatellite {
    int id = 0;           // 1 to 64
    int roughMs = 0;      // whole milliseconds of the rough range
    int extended = 0;     // MSM7: GLONASS frequency channel + 7
    int roughModulo = 0;  // 1/1024 ms
    int roughRate = 0;    // MSM7: m/s
};
struct MsmCell {
    int satellite = 0;      // index into the satellites
    int signal = 0;         // signal ID, 1 to 32
    std::int64_t pseudorange = 0;  // MSM4 2^-24 ms, MSM7 2^-29 ms
    std::int64_t phase = 0;        // MSM4 2^-29 ms, MSM7 2^-31 ms
    int lock = 0;
    int halfCycle = 0;
    int cnr = 0;            // MSM4 1 dB-Hz, MSM7 1/16 dB-Hz
    int rate = 0;           // MSM7: 0.0001 m/s
};
struct MsmMessage {
    int number = 1077;
    int station = 0;
    std::uint32_t epoch = 0;  // ms of the system's week; GLONASS: day (3 bits) and ms of day
    bool multiple = false;
    int iods = 0;
    std::vector<MsmSatellite> satellites;  // by ID, ascending
    std::vector<MsmCell> cells;            // by satellite, then signal ID, ascending
};
Bytes EncodeMsm(const MsmMessage& m);

// ---- Legacy observations 1004 (GPS) and 1012 (GLONASS) ----
struct LegacySatellite {
    int id = 0;
    int l1Code = 0;
    int channel = 0;                 // 1012: frequency channel + 7
    std::int64_t l1Pseudorange = 0;  // 0.02 m modulo one light-ms (1012: two)
    std::int64_t l1PhaseDiff = 0;    // 0.0005 m
    int l1Lock = 0;
    int ambiguity = 0;  // light-ms (1012: two light-ms)
    int l1Cnr = 0;      // 0.25 dB-Hz
    int l2Code = 0;
    std::int64_t l2RangeDiff = 0;  // 0.02 m
    std::int64_t l2PhaseDiff = 0;  // 0.0005 m
    int l2Lock = 0;
    int l2Cnr = 0;
};
struct LegacyMessage {
    int number = 1004;
    int station = 0;
    std::uint32_t epoch = 0;  // 1004: ms of the GPS week; 1012: ms of the Moscow day
    bool synchronous = false;
    std::vector<LegacySatellite> satellites;
};
Bytes EncodeLegacy(const LegacyMessage& m);

// ---- Ephemerides ----
Bytes EncodeGps(const KeplerEphemeris& e);                 // 1019
Bytes EncodeGalileo(const KeplerEphemeris& e, int number); // 1045 or 1046
Bytes EncodeBeidou(const KeplerEphemeris& e);              // 1042
Bytes EncodeGlonass(const GlonassEphemeris& e);            // 1020

}  // namespace corvane::sim
