/*
 * Gives each simulated system the gravitational constant, Earth rotation rate and two carrier
 * frequencies of its broadcast model, plus its RINEX letter, by switching on the system.
 */
#include "sim/gnss_constants.h"

namespace corvane::sim {

double Mu(GnssSystem system) {
    switch (system) {
        case GnssSystem::Gps: return 3.986005e14;
        case GnssSystem::Glonass: return kGlonassMu;
        // Galileo and BeiDou take this shared value.
        default: return 3.986004418e14;
    }
}

double EarthRotation(GnssSystem system) {
    switch (system) {
        case GnssSystem::Gps:
        case GnssSystem::Galileo: return kEarthRotation;
        // GLONASS and BeiDou take this rate.
        default: return 7.292115e-5;
    }
}

double CarrierFrequency(GnssSystem system, int band, int k) {
    switch (system) {
        case GnssSystem::Gps: return band == 0 ? 1575.42e6 : 1227.60e6;
        case GnssSystem::Glonass:
            // Any band other than 0 is band 1. For example, channel -7 on band 0 gives 1602 -
            // 3.9375 = 1598.0625 MHz.
            return band == 0 ? 1602.0e6 + 0.5625e6 * k : 1246.0e6 + 0.4375e6 * k;
        case GnssSystem::Galileo: return band == 0 ? 1575.42e6 : 1176.45e6;
        case GnssSystem::Beidou: return band == 0 ? 1561.098e6 : 1207.14e6;
    }
    return 0.0;
}

char SystemLetter(GnssSystem system) {
    static constexpr char kLetters[] = {'G', 'R', 'E', 'C'};
    // Indexed by the enum's value, 0 to 3, so the order of the letters must follow the enum.
    return kLetters[static_cast<int>(system)];
}

}  // namespace corvane::sim
