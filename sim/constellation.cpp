#include "sim/constellation.h"

#include <algorithm>
#include <cmath>

namespace corvane::sim {
namespace {

constexpr double kDeg = kGpsPi / 180.0;

// A fixed pseudo-random number in [-1, 1) for satellite `n` and purpose `k`,
// so that the constellation is the same in every run.
double Spread(int n, int k) {
    std::uint32_t x = static_cast<std::uint32_t>(n) * 2654435761u ^ static_cast<std::uint32_t>(k) * 40503u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return static_cast<double>(x % 20000u) / 10000.0 - 1.0;
}

NominalSatellite Make(GnssSystem system, int prn, double a, double inclination, double node,
                      double meanAnomaly, int n) {
    NominalSatellite s{};
    s.system = system;
    s.prn = prn;
    s.a = a;
    s.e = 0.002 + 0.008 * (Spread(n, 1) + 1.0);
    s.inclination = inclination * kDeg + 0.005 * Spread(n, 2);
    s.nodeLongitude = node * kDeg;
    // The node's drift through the Earth's oblateness.
    const double mu = Mu(system);
    const double nMotion = std::sqrt(mu / (a * a * a));
    s.nodeRate = -1.5 * nMotion * 1.0826e-3 * std::pow(6378137.0 / a, 2) * std::cos(s.inclination);
    s.perigee = kGpsPi * Spread(n, 3);
    s.meanAnomaly = meanAnomaly * kDeg - s.perigee;
    s.cuc = 2e-6 * Spread(n, 4);
    s.cus = 6e-6 * Spread(n, 5);
    s.crc = 200.0 * Spread(n, 6);
    s.crs = 50.0 * Spread(n, 7);
    s.cic = 1e-7 * Spread(n, 8);
    s.cis = 1e-7 * Spread(n, 9);
    s.clockOffset = 2e-4 * Spread(n, 10);
    s.clockDrift = 4e-12 * Spread(n, 11);
    return s;
}

std::vector<NominalSatellite> Build() {
    std::vector<NominalSatellite> all;
    int n = 0;
    // GPS: six planes, five satellites each; PRN 1 to 32 without 20 and 28.
    {
        int prn = 1;
        for (int plane = 0; plane < 6; ++plane) {
            for (int k = 0; k < 5; ++k, ++prn) {
                if (prn == 20 || prn == 28) ++prn;
                all.push_back(Make(GnssSystem::Gps, prn, 26559700.0, 55.0, 60.0 * plane + 17.0,
                                   72.0 * k + 15.0 * plane, ++n));
            }
        }
    }
    // GLONASS: three planes of eight slots; antipodal slots share a channel.
    {
        static constexpr int kChannel[24] = {1,  -4, 5,  6, 1,  -4, 5,  6,  -2, -7, 0, -1,
                                             -2, -7, 0, -1, 4,  -3, 3,  2,  4,  -3, 3, 2};
        for (int slot = 1; slot <= 24; ++slot) {
            const int plane = (slot - 1) / 8, k = (slot - 1) % 8;
            NominalSatellite s = Make(GnssSystem::Glonass, slot, 25508200.0, 64.8,
                                      120.0 * plane + 41.0, 45.0 * k + 15.0 * plane, ++n);
            s.channel = kChannel[slot - 1];
            s.e = 0.0005 + 0.0005 * (Spread(n, 1) + 1.0);
            s.clockOffset = 1e-4 * Spread(n, 10);
            s.clockDrift = 2e-12 * Spread(n, 11);
            all.push_back(s);
        }
    }
    // Galileo: Walker 24/3/1.
    {
        static constexpr int kPrn[24] = {1,  2,  3,  4,  5,  7,  8,  9,  10, 11, 12, 13,
                                         14, 15, 19, 21, 24, 25, 26, 27, 30, 31, 33, 34};
        for (int i = 0; i < 24; ++i) {
            const int plane = i / 8, k = i % 8;
            NominalSatellite s = Make(GnssSystem::Galileo, kPrn[i], 29599800.0, 56.0,
                                      120.0 * plane + 77.0, 45.0 * k + 15.0 * plane, ++n);
            s.e = 0.0002 + 0.0003 * (Spread(n, 1) + 1.0);
            all.push_back(s);
        }
    }
    // BeiDou: 24 MEO (Walker 24/3/1) and 6 IGSO over 118 degrees east; no
    // GEO (PRN 1 to 5 and 59 to 63 stay free).
    {
        static constexpr int kMeo[24] = {11, 12, 14, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                         28, 29, 30, 32, 33, 34, 35, 36, 37, 41, 42, 43};
        for (int i = 0; i < 24; ++i) {
            const int plane = i / 8, k = i % 8;
            all.push_back(Make(GnssSystem::Beidou, kMeo[i], 27906100.0, 55.0,
                               120.0 * plane + 5.0, 45.0 * k + 15.0 * plane, ++n));
        }
        static constexpr int kIgso[6] = {6, 7, 8, 9, 10, 13};
        for (int i = 0; i < 6; ++i) {
            // Node longitude chosen in the rotating frame: at the reference
            // time the ground track crosses the equator near 118 E.
            NominalSatellite s = Make(GnssSystem::Beidou, kIgso[i], 42164200.0, 55.0,
                                      118.0 + 120.0 * (i % 3), 120.0 * (i % 3) + 60.0 * (i / 3), ++n);
            s.e = 0.001 + 0.001 * (Spread(n, 1) + 1.0);
            s.nodeRate = 0.0;
            all.push_back(s);
        }
    }
    // By system, then PRN: the order of the MSM satellite masks.
    std::stable_sort(all.begin(), all.end(), [](const NominalSatellite& a, const NominalSatellite& b) {
        return a.system != b.system ? a.system < b.system : a.prn < b.prn;
    });
    return all;
}

}  // namespace

const std::vector<NominalSatellite>& NominalConstellation() {
    static const std::vector<NominalSatellite> all = Build();
    return all;
}

}  // namespace corvane::sim
