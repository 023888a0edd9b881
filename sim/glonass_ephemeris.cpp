/*
 * Makes GLONASS broadcast ephemerides from the nominal orbits and evaluates them. At seeds a
 * slot's trajectory from the Keplerian state at the first tb requested for it. It then integrates
 * tb by tb without luni-solar acceleration and caches each state under a mutex, so later requests
 * continue the same orbit. Each result is rounded to RTCM 1020 resolution and given its clock
 * terms. GlonassState integrates from tb to the wanted time with the same Runge-Kutta step.
 */
#include "sim/glonass_ephemeris.h"

#include <cmath>
#include <cstdlib>

#include "rtcm/scale.h"

namespace corvane::sim {
namespace {

// Rounds to the nearest multiple of scale, the value a decoder of the field reconstructs.
double Q(double x, double scale) { return static_cast<double>(std::llround(x / scale)) * scale; }

// Acceleration in the rotating PZ-90 frame. It combines central gravity and J2 (the a and b
// terms), the centrifugal w² term on x and y, Coriolis terms from the velocity, and the given
// extra acceleration.
void Derivative(const double (&x)[6], const double (&acc)[3], double (&d)[6]) {
    const double r2 = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
    const double r3 = r2 * std::sqrt(r2);
    const double w2 = kGlonassRotation * kGlonassRotation;
    const double a = 1.5 * kGlonassJ2 * kGlonassMu * kGlonassRadius * kGlonassRadius / (r2 * r3);
    const double b = 5.0 * x[2] * x[2] / r2;
    const double c = -kGlonassMu / r3 - a * (1.0 - b);
    d[0] = x[3];
    d[1] = x[4];
    d[2] = x[5];
    d[3] = (c + w2) * x[0] + 2.0 * kGlonassRotation * x[4] + acc[0];
    d[4] = (c + w2) * x[1] - 2.0 * kGlonassRotation * x[3] + acc[1];
    d[5] = (c - 2.0 * a) * x[2] + acc[2];
}

// One classical fourth-order Runge-Kutta step of size h, updating x in place.
void Step(double (&x)[6], const double (&acc)[3], double h) {
    double k1[6], k2[6], k3[6], k4[6], w[6];
    Derivative(x, acc, k1);
    for (int i = 0; i < 6; ++i) w[i] = x[i] + k1[i] * h / 2.0;
    Derivative(w, acc, k2);
    for (int i = 0; i < 6; ++i) w[i] = x[i] + k2[i] * h / 2.0;
    Derivative(w, acc, k3);
    for (int i = 0; i < 6; ++i) w[i] = x[i] + k3[i] * h;
    Derivative(w, acc, k4);
    for (int i = 0; i < 6; ++i) x[i] += (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]) * h / 6.0;
}

// ECEF position and velocity of the nominal orbit at GPS time `t`.
void KeplerianState(const NominalSatellite& s, double t, double (&x)[6]) {
    const double dt = t - kOrbitReference;
    const double n = std::sqrt(kGlonassMu / (s.a * s.a * s.a));
    // The fixed-point iteration E = M + e sin E shrinks its error by a factor of about e each
    // round, so 30 rounds are far more than enough for eccentricities near 0.001.
    double E = s.meanAnomaly + n * dt;
    const double M = E;
    for (int i = 0; i < 30; ++i) E = M + s.e * std::sin(E);
    const double nu = std::atan2(std::sqrt(1 - s.e * s.e) * std::sin(E), std::cos(E) - s.e);
    const double u = nu + s.perigee;
    const double r = s.a * (1 - s.e * std::cos(E));
    const double p = s.a * (1 - s.e * s.e);
    const double h = std::sqrt(kGlonassMu * p);
    // Radial and along-track velocity.
    const double vr = kGlonassMu / h * s.e * std::sin(nu), vt = h / r;
    // The node in the Earth-fixed frame: the inertial node drift minus the Earth's rotation since
    // the reference.
    const double node = s.nodeLongitude + (s.nodeRate - kGlonassRotation) * dt;
    const double ci = std::cos(s.inclination), si = std::sin(s.inclination);
    const double cO = std::cos(node), sO = std::sin(node), cu = std::cos(u), su = std::sin(u);
    // Orbit-plane unit vectors in the Earth-fixed frame.
    const double er[3] = {cO * cu - sO * su * ci, sO * cu + cO * su * ci, su * si};
    const double et[3] = {-cO * su - sO * cu * ci, -sO * su + cO * cu * ci, cu * si};
    for (int i = 0; i < 3; ++i) {
        x[i] = r * er[i];
        x[3 + i] = vr * er[i] + vt * et[i];
    }
    // Inertial velocity to the rotating frame: v - w x r.
    x[3] += kGlonassRotation * x[1];
    x[4] -= kGlonassRotation * x[0];
}

}  // namespace

void IntegrateGlonass(double (&x)[6], const double (&acc)[3], double dt, double step) {
    // Uses equal substeps no longer than step. For example, dt 1800 s at step 30 gives 60 steps of
    // 30 s, and dt -45 s at step 60 gives one step of -45 s. When dt is 0, x is left unchanged.
    const int n = static_cast<int>(std::ceil(std::fabs(dt) / step));
    if (n == 0) return;
    const double h = dt / n;
    for (int i = 0; i < n; ++i) Step(x, acc, h);
}

GlonassEphemeris GlonassEphemerides::At(const NominalSatellite& sat, double gpsTime) {
    // tb lies at 15 + 30 k minutes of the Moscow day (UTC + 3 h).
    const double moscow = gpsTime - kLeapSeconds + 3 * 3600.0;
    const auto index = static_cast<std::int64_t>(std::floor(moscow / kGlonassInterval));
    State state;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto key = std::make_pair(sat.prn, index);
        auto it = states_.find(key);
        if (it == states_.end()) {
            // Continue from the nearest state of this slot, or start anew.
            auto near = states_.lower_bound(std::make_pair(sat.prn, std::int64_t{0}));
            std::int64_t from = index;
            bool found = false;
            for (auto i = near; i != states_.end() && i->first.first == sat.prn; ++i) {
                if (!found || std::llabs(i->first.second - index) < std::llabs(from - index)) {
                    from = i->first.second;
                    state = i->second;
                    found = true;
                }
            }
            const auto tbGps = [](std::int64_t k) {
                return (static_cast<double>(k) + 0.5) * kGlonassInterval + kLeapSeconds - 3 * 3600.0;
            };
            // With nothing cached, the Keplerian state at this tb seeds the trajectory; from then
            // equals index and the loop does nothing.
            if (!found) KeplerianState(sat, tbGps(index), state.x);
            const double zero[3] = {};
            const int dir = index > from ? 1 : -1;
            for (std::int64_t k = from; k != index; k += dir) {
                // Steps one tb interval at a time with zero acceleration and caches every
                // intermediate tb, so later requests for those tb hit the cache.
                IntegrateGlonass(state.x, zero, dir * kGlonassInterval, 30.0);
                states_[std::make_pair(sat.prn, k + dir)] = state;
            }
            // This store is what caches a freshly seeded state, because the loop stored nothing in
            // that case.
            states_[key] = state;
        } else {
            state = it->second;
        }
    }
    GlonassEphemeris e;
    e.slot = sat.prn;
    e.channel = sat.channel;
    e.tbGps = (static_cast<double>(index) + 0.5) * kGlonassInterval + kLeapSeconds - 3 * 3600.0;
    const double tbDay = std::fmod((static_cast<double>(index) + 0.5) * kGlonassInterval, kSecondsPerDay);
    // For index 20, tbDay is 36900 s, which gives 615 minutes.
    e.tbMinutes = static_cast<int>(std::lround(tbDay / 60.0));
    // The frame starts 15 minutes before tb, so tb at 00:15 gives a tk of 0.
    e.tkSeconds = static_cast<int>(tbDay) - 15 * 60;
    if (e.tkSeconds < 0) e.tkSeconds += static_cast<int>(kSecondsPerDay);
    for (int i = 0; i < 3; ++i) {
        // RTCM 1020: km in 2^-11, km/s in 2^-20.
        e.pos[i] = Q(state.x[i] / 1000.0, Pow2(-11)) * 1000.0;
        e.vel[i] = Q(state.x[3 + i] / 1000.0, Pow2(-20)) * 1000.0;
    }
    const double dt = e.tbGps - kOrbitReference;
    // Gamma is the drift and tau is minus the offset at tb. Then -tau + gamma (t - tb) equals
    // clockOffset + clockDrift (t - kOrbitReference).
    e.gamma = Q(sat.clockDrift, Pow2(-40));
    e.tau = Q(-(sat.clockOffset + sat.clockDrift * dt), Pow2(-30));
    return e;
}

SatelliteState GlonassState(const GlonassEphemeris& eph, double gpsTime) {
    // Starts from the rounded broadcast values, as a receiver does.
    double x[6] = {eph.pos[0], eph.pos[1], eph.pos[2], eph.vel[0], eph.vel[1], eph.vel[2]};
    const double dt = gpsTime - eph.tbGps;
    // Uses 60 s steps here, against the 30 s steps used when the ephemerides are built.
    IntegrateGlonass(x, eph.acc, dt, 60.0);
    SatelliteState s;
    s.pos[0] = x[0];
    s.pos[1] = x[1];
    s.pos[2] = x[2];
    s.clock = -eph.tau + eph.gamma * dt;
    return s;
}

}  // namespace corvane::sim
