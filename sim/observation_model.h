// What a station observes at an epoch: for every satellite above the
// elevation mask, code, carrier phase, Doppler and C/N0 on two signals,
// from the broadcast orbits and clocks with the Earth's rotation during the
// signal's travel and a standard troposphere.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "sim/sky.h"
#include "sim/station.h"

namespace corvane::sim {

struct SignalObservation {
    double code = 0;        // m
    double phase = 0;       // cycles
    double doppler = 0;     // Hz
    double cnr = 0;         // dB-Hz
    double wavelength = 0;  // m
    double lockSeconds = 0; // since the start of the pass or the last slip
};

struct SatelliteObservation {
    int index = 0;  // in Sky::Satellites()
    GnssSystem system = GnssSystem::Gps;
    int prn = 0;
    int channel = 0;  // GLONASS frequency channel
    double elevation = 0, azimuth = 0;  // rad
    double range = 0;      // geometric, m
    double clock = 0;      // satellite clock offset from the broadcast ephemeris, s
    double troposphere = 0; // m
    SignalObservation signal[2];
};

class ObservationModel {
public:
    // `randomStart`: start value of the noise generator.
    ObservationModel(Sky& sky, const Station& station, std::uint64_t randomStart);

    // The observations at GPS time `gpsTime` (seconds since 1980-01-06), in
    // the order of the constellation (GPS, GLONASS, Galileo, BeiDou).
    std::vector<SatelliteObservation> Epoch(double gpsTime);

    // A cycle slip on one satellite every `epochs` epochs (0: none).
    void SetSlipInterval(int epochs) { slipInterval_ = epochs; }

    const double (&Position() const)[3] { return xyz_; }
    const Station& StationInfo() const { return station_; }

    static constexpr double kElevationMask = 10.0;  // degrees

private:
    struct Pass {
        std::int64_t ambiguity[2];
        double start;  // GPS time of the start of lock
    };
    // Range minus satellite clock plus troposphere (m) and the geometric
    // range, for reception at `t`.
    double ModelRange(int index, double t, double elevation, double* geometric, double* clock);

    Sky& sky_;
    Station station_;
    double xyz_[3];
    double lat_, lon_;
    std::mt19937_64 random_;
    std::map<int, Pass> passes_;
    int slipInterval_ = 0;
    std::int64_t epochs_ = 0;
};

// Troposphere delay (m) of the standard atmosphere (Saastamoinen) at
// latitude `lat` (rad), height `h` (m) and elevation `el` (rad).
double TroposphereDelay(double lat, double h, double el);

}  // namespace corvane::sim
