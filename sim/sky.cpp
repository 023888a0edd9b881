/*
 * Sky answers every query by index into the nominal constellation it points at: Kepler ephemerides
 * are built afresh on each call, GLONASS ones come through the glonass_ member, and State
 * evaluates whichever of the two applies to the satellite at the transmit time.
 */
#include "sim/sky.h"

namespace corvane::sim {

Sky::Sky() : satellites_(&NominalConstellation()) {}

KeplerEphemeris Sky::Kepler(int index, double gpsTime) const {
    return MakeKeplerEphemeris((*satellites_)[static_cast<std::size_t>(index)], gpsTime);
}

GlonassEphemeris Sky::Glonass(int index, double gpsTime) {
    return glonass_.At((*satellites_)[static_cast<std::size_t>(index)], gpsTime);
}

// index must lie within Satellites(); operator[] does no bounds check.
SatelliteState Sky::State(int index, double transmit, double reference) {
    const NominalSatellite& sat = (*satellites_)[static_cast<std::size_t>(index)];
    SatelliteState s;
    if (sat.system == GnssSystem::Glonass) {
        s = GlonassState(Glonass(index, reference), transmit);
    } else {
        const KeplerEphemeris eph = Kepler(index, reference);
        s = KeplerState(eph, SystemTime(sat.system, transmit));
    }
    return s;
}

}  // namespace corvane::sim
