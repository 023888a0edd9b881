/*
 * Builds Keplerian broadcast ephemerides from the nominal orbits and evaluates them.
 * MakeKeplerEphemeris puts the reference time on the system's own time scale and grid and advances
 * the nominal elements to it. It then rounds every field to its RTCM resolution, so KeplerState
 * computes from exactly what a decoder would see. Both functions take Mu and EarthRotation of the
 * ephemeris's system.
 */
#include "sim/kepler_ephemeris.h"

#include <cmath>

#include "rtcm/scale.h"

namespace corvane::sim {
namespace {

// `x` rounded to a multiple of `scale`, computed as the decoders compute it.
double Q(double x, double scale) { return static_cast<double>(std::llround(x / scale)) * scale; }

// Reduces the angle to [-π, π). fmod keeps the sign, so one correction in either direction is
// enough; for example, 4 rad becomes 4 - 2π = -2.283.
double Wrap(double angle) {
    angle = std::fmod(angle, 2 * kGpsPi);
    if (angle >= kGpsPi) angle -= 2 * kGpsPi;
    if (angle < -kGpsPi) angle += 2 * kGpsPi;
    return angle;
}

}  // namespace

double SystemTime(GnssSystem system, double gpsTime) {
    // BDT runs 14 s behind GPS time, and its week 0 starts 1356 GPS weeks later.
    if (system == GnssSystem::Beidou) return gpsTime - kBeidouOffset - kBeidouWeekOffset * kSecondsPerWeek;
    return gpsTime;
}

int KeplerInterval(GnssSystem system) {
    // Spacing of toe in seconds: 10 minutes for Galileo, 1 hour for BeiDou and 2 hours otherwise.
    return system == GnssSystem::Galileo ? 600 : system == GnssSystem::Beidou ? 3600 : 7200;
}

KeplerEphemeris MakeKeplerEphemeris(const NominalSatellite& sat, double gpsTime) {
    const GnssSystem sys = sat.system;
    const bool beidou = sys == GnssSystem::Beidou;
    const bool galileo = sys == GnssSystem::Galileo;
    const double ts = SystemTime(sys, gpsTime);
    const int interval = KeplerInterval(sys);
    // Picks the nearest grid point in system time. For example, ts 5000 with a 7200 s interval
    // gives toeAbs 7200.
    const double toeAbs = std::round(ts / interval) * interval;
    KeplerEphemeris e;
    e.system = sys;
    e.prn = sat.prn;
    e.week = static_cast<int>(std::floor(toeAbs / kSecondsPerWeek));
    e.toe = static_cast<int>(toeAbs - e.week * kSecondsPerWeek);
    e.toc = e.toe;
    // The issue counts grid intervals, so neighbouring toe get different IODs modulo 256, 1024
    // (Galileo) or 32 (BeiDou). For example, issue 300 gives IODE 44 for GPS.
    const int issue = static_cast<int>(std::llround(toeAbs / interval));
    e.iode = beidou ? issue % 32 : galileo ? issue % 1024 : issue % 256;
    e.iodc = beidou ? issue % 32 : e.iode;
    e.accuracy = galileo ? 107 : 0;
    // The GPS time of the reference instant, and the time since the orbits'
    // reference.
    const double gpsToe = beidou ? toeAbs + kBeidouOffset + kBeidouWeekOffset * kSecondsPerWeek : toeAbs;
    const double dt = gpsToe - kOrbitReference;
    const double mu = Mu(sys), we = EarthRotation(sys);
    const double n0 = std::sqrt(mu / (sat.a * sat.a * sat.a));
    const double pi31 = kGpsPi * Pow2(-31), pi43 = kGpsPi * Pow2(-43);
    e.sqrtA = Q(std::sqrt(sat.a), Pow2(-19));
    e.e = Q(sat.e, Pow2(-33));
    e.i0 = Q(Wrap(sat.inclination), pi31);
    e.omega = Q(Wrap(sat.perigee), pi31);
    // The mean anomaly is advanced by the mean motion over dt to the reference instant.
    e.m0 = Q(Wrap(sat.meanAnomaly + n0 * dt), pi31);
    // Longitude of the node at the reference instant, then referred to the
    // start of the week as the broadcast model wants it.
    const double node = sat.nodeLongitude + (sat.nodeRate - we) * dt;
    // KeplerState subtracts we·toe again, so the evaluated node at toe equals node.
    e.omega0 = Q(Wrap(node + we * e.toe), pi31);
    e.omegaDot = Q(sat.nodeRate, pi43);
    // BeiDou harmonic fields are finer: 2^-31 rad and 2^-6 m, against 2^-29 rad and 2^-5 m.
    const double harmonicAngle = beidou ? Pow2(-31) : Pow2(-29);
    const double harmonicRange = beidou ? Pow2(-6) : Pow2(-5);
    e.cuc = Q(sat.cuc, harmonicAngle);
    e.cus = Q(sat.cus, harmonicAngle);
    e.cic = Q(sat.cic, harmonicAngle);
    e.cis = Q(sat.cis, harmonicAngle);
    e.crc = Q(sat.crc, harmonicRange);
    e.crs = Q(sat.crs, harmonicRange);
    // The clock offset at toe, which is also toc.
    const double offset = sat.clockOffset + sat.clockDrift * dt;
    if (beidou) {
        e.af0 = Q(offset, Pow2(-33));
        e.af1 = Q(sat.clockDrift, Pow2(-50));
    } else if (galileo) {
        e.af0 = Q(offset, Pow2(-34));
        e.af1 = Q(sat.clockDrift, Pow2(-46));
    } else {
        e.af0 = Q(offset, Pow2(-31));
        e.af1 = Q(sat.clockDrift, Pow2(-43));
    }
    return e;
}

SatelliteState KeplerState(const KeplerEphemeris& eph, double t) {
    const double mu = Mu(eph.system), we = EarthRotation(eph.system);
    const double A = eph.sqrtA * eph.sqrtA;
    // Time since toe. Week and toe are on the system's own scale, so t must be too, for example
    // BDT for BeiDou.
    const double tk = t - (eph.week * kSecondsPerWeek + eph.toe);
    const double n = std::sqrt(mu / (A * A * A)) + eph.deltaN;
    const double M = eph.m0 + n * tk;
    double E = M;
    for (int i = 0; i < 30; ++i) {
        // Newton iteration on Kepler's equation. It stops once a step is below 1e-14, or after 30
        // rounds.
        const double next = E - (E - eph.e * std::sin(E) - M) / (1.0 - eph.e * std::cos(E));
        if (std::fabs(next - E) < 1e-14) {
            E = next;
            break;
        }
        E = next;
    }
    const double sinE = std::sin(E), cosE = std::cos(E);
    double u = std::atan2(std::sqrt(1.0 - eph.e * eph.e) * sinE, cosE - eph.e) + eph.omega;
    double r = A * (1.0 - eph.e * cosE);
    double i = eph.i0 + eph.idot * tk;
    const double sin2u = std::sin(2 * u), cos2u = std::cos(2 * u);
    // Second-harmonic corrections to the argument of latitude, the radius and the inclination.
    u += eph.cus * sin2u + eph.cuc * cos2u;
    r += eph.crs * sin2u + eph.crc * cos2u;
    i += eph.cis * sin2u + eph.cic * cos2u;
    const double x = r * std::cos(u), y = r * std::sin(u), cosi = std::cos(i);
    // The node in the Earth-fixed frame at t; at toe this is omega0 - we·toe.
    const double O = eph.omega0 + (eph.omegaDot - we) * tk - we * eph.toe;
    const double sinO = std::sin(O), cosO = std::cos(O);
    SatelliteState s;
    s.pos[0] = x * cosO - y * cosi * sinO;
    s.pos[1] = x * sinO + y * cosi * cosO;
    s.pos[2] = y * std::sin(i);
    const double tc = t - (eph.week * kSecondsPerWeek + eph.toc);
    // Adds the relativistic term -2√(μA)·e·sinE/c² to the clock polynomial.
    s.clock = eph.af0 + eph.af1 * tc + eph.af2 * tc * tc -
              2.0 * std::sqrt(mu * A) * eph.e * sinE / (kLight * kLight);
    return s;
}

}  // namespace corvane::sim
