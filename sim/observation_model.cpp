/*
 * Simulates one station's code, phase, Doppler and signal strength for each satellite above the
 * elevation mask at an epoch. ModelRange builds a pseudorange from the Sky's satellite states,
 * with light time, Earth rotation, satellite clock and troposphere. Epoch calls ModelRange three
 * times per satellite and adds Gaussian noise from the seeded generator. passes_ keeps each
 * satellite's integer ambiguities and lock start, and it persists between calls along with epochs_
 * and random_.
 */
#include "sim/observation_model.h"

#include <cmath>

namespace corvane::sim {
namespace {

constexpr double kDeg = kGpsPi / 180.0;

}  // namespace

double TroposphereDelay(double lat, double h, double el) {
    // There is no delay below -100 m or above 10 km of height, or at or below the horizon; heights
    // from -100 m to 0 count as sea level.
    if (h < -100.0 || h > 1e4 || el <= 0) return 0.0;
    const double hgt = h < 0 ? 0.0 : h;
    // Standard-atmosphere pressure (hPa) and temperature (K) at the height, and the water vapour
    // pressure at a relative humidity of 0.7.
    const double pres = 1013.25 * std::pow(1.0 - 2.2557e-5 * hgt, 5.2568);
    const double temp = 15.0 - 6.5e-3 * hgt + 273.16;
    const double e = 6.108 * 0.7 * std::exp((17.15 * temp - 4684.0) / (temp - 38.45));
    const double z = kGpsPi / 2.0 - el;
    // Both parts are divided by the cosine of the zenith angle; at sea level and at the zenith,
    // the dry part is about 2.3 m.
    const double dry = 0.0022768 * pres / (1.0 - 0.00266 * std::cos(2.0 * lat) - 0.00028 * hgt / 1e3) /
                       std::cos(z);
    const double wet = 0.002277 * (1255.0 / temp + 0.05) * e / std::cos(z);
    return dry + wet;
}

ObservationModel::ObservationModel(Sky& sky, const Station& station, std::uint64_t randomStart)
    : sky_(sky), station_(station), random_(randomStart) {
    lat_ = station.latitude * kDeg;
    lon_ = station.longitude * kDeg;
    GeodeticToEcef(lat_, lon_, station.height, xyz_);
}

double ObservationModel::ModelRange(int index, double t, double elevation, double* geometric,
                                    double* clock) {
    // Light time starts at 75 ms and is refined four times from the computed distance; position
    // and clock come from the last pass.
    double tau = 0.075, rho = 0.0;
    SatelliteState s{};
    for (int i = 0; i < 4; ++i) {
        s = sky_.State(index, t - tau, t);
        // The Earth turns while the signal travels: the satellite's
        // position in the frame of the moment of reception.
        const double theta = kEarthRotation * tau;
        // Rotation about the z axis by the Earth's turn during tau.
        const double x = s.pos[0] * std::cos(theta) + s.pos[1] * std::sin(theta);
        const double y = -s.pos[0] * std::sin(theta) + s.pos[1] * std::cos(theta);
        const double d[3] = {x - xyz_[0], y - xyz_[1], s.pos[2] - xyz_[2]};
        rho = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        tau = rho / kLight;
    }
    if (geometric) *geometric = rho;
    if (clock) *clock = s.clock;
    // Distance, minus the satellite clock offset in metres, plus the tropospheric delay.
    return rho - kLight * s.clock + TroposphereDelay(lat_, station_.height, elevation);
}

std::vector<SatelliteObservation> ObservationModel::Epoch(double gpsTime) {
    std::vector<SatelliteObservation> out;
    const auto& sats = sky_.Satellites();
    const double sl = std::sin(lat_), cl = std::cos(lat_), so = std::sin(lon_), co = std::cos(lon_);
    std::normal_distribution<double> gauss(0.0, 1.0);
    ++epochs_;
    // epochs_ counts from 1, so an interval of 10 slips on calls 10, 20, 30.
    const bool slip = slipInterval_ > 0 && epochs_ % slipInterval_ == 0;
    bool slipped = false;
    for (int i = 0; i < static_cast<int>(sats.size()); ++i) {
        const NominalSatellite& sat = sats[static_cast<std::size_t>(i)];
        // Geometry from the satellite's position at about the time of
        // transmission.
        const SatelliteState s = sky_.State(i, gpsTime - 0.075, gpsTime);
        const double d[3] = {s.pos[0] - xyz_[0], s.pos[1] - xyz_[1], s.pos[2] - xyz_[2]};
        const double east = -so * d[0] + co * d[1];
        const double north = -sl * co * d[0] - sl * so * d[1] + cl * d[2];
        const double up = cl * co * d[0] + cl * so * d[1] + sl * d[2];
        const double el = std::atan2(up, std::hypot(east, north));
        if (el < kElevationMask * kDeg) {
            // Forgetting the pass gives a rising satellite new ambiguities and a lock time
            // starting from zero.
            passes_.erase(i);
            continue;
        }
        SatelliteObservation o;
        o.index = i;
        o.system = sat.system;
        o.prn = sat.prn;
        o.channel = sat.channel;
        o.elevation = el;
        o.azimuth = std::atan2(east, north);
        if (o.azimuth < 0) o.azimuth += 2 * kGpsPi;
        const double model = ModelRange(i, gpsTime, el, &o.range, &o.clock);
        o.troposphere = TroposphereDelay(lat_, station_.height, el);
        // The range rate in m/s is the difference over one second centred on the epoch.
        const double rate = ModelRange(i, gpsTime + 0.5, el, nullptr, nullptr) -
                            ModelRange(i, gpsTime - 0.5, el, nullptr, nullptr);
        auto pass = passes_.find(i);
        // On a slip epoch, only the first satellite in order that already had a pass gets new
        // ambiguities and a restarted lock time. A satellite first seen before it does not use up
        // the slip.
        if (pass == passes_.end() || (slip && !slipped)) {
            std::uniform_int_distribution<std::int64_t> ambiguity(-200000, 200000);
            Pass p{{ambiguity(random_), ambiguity(random_)}, gpsTime};
            if (pass != passes_.end()) slipped = true;
            pass = passes_.insert_or_assign(i, p).first;
        }
        const double sinEl = std::sin(el);
        for (int band = 0; band < 2; ++band) {
            SignalObservation& g = o.signal[band];
            g.wavelength = kLight / CarrierFrequency(sat.system, band, sat.channel);
            // Code noise has a standard deviation of 0.15 m at the zenith, rising to 0.40 m at the
            // horizon.
            g.code = model + (0.15 + 0.25 * (1.0 - sinEl)) * gauss(random_);
            // Phase is in cycles, with 2 mm of noise plus the pass's integer ambiguity.
            g.phase = (model + 0.002 * gauss(random_)) / g.wavelength +
                      static_cast<double>(pass->second.ambiguity[band]);
            g.doppler = -(rate + 0.01 * gauss(random_)) / g.wavelength;
            // Signal strength runs from about 32 at the horizon to 50 at the zenith, and is 3
            // lower on the second band.
            g.cnr = 32.0 + 18.0 * sinEl - 3.0 * band + 0.5 * gauss(random_);
            g.lockSeconds = gpsTime - pass->second.start;
        }
        out.push_back(o);
    }
    return out;
}

}  // namespace corvane::sim
