/*
 * Turns each epoch of one station's observation model into the bytes a client of its mountpoint
 * receives. An RTCM 2 stream hands GPS and GLONASS observations and GPS range corrections to the
 * Rtcm2Encoder built in the constructor. Every other kind writes RTCM 3 frames: the station,
 * descriptor and, except for Legacy, GLONASS bias messages at the first epoch and on whole
 * multiples of kStationInterval seconds, ephemerides at the first epoch and on multiples of
 * kEphemerisInterval, then the epoch's observation messages. epochs_ counts Epoch calls, so the
 * first call sends everything whatever the time.
 */
#include "sim/station_stream.h"

#include <cmath>

#include "sim/observation_messages.h"

namespace corvane::sim {
namespace {

void Append(Bytes& out, const Bytes& frame) { out.insert(out.end(), frame.begin(), frame.end()); }

}  // namespace

StationStream::StationStream(Sky& sky, const Station& station, StreamKind kind,
                             std::uint64_t randomStart)
    : sky_(sky), kind_(kind), model_(sky, station, randomStart) {
    if (kind == StreamKind::Rtcm2) {
        Rtcm2StationConfig config;
        // Keeps the ID within 0 to 1023; ID 1500, for example, becomes 476.
        config.stationId = station.id % 1024;
        config.x = model_.Position()[0];
        config.y = model_.Position()[1];
        config.z = model_.Position()[2];
        rtcm2_ = std::make_unique<Rtcm2Encoder>(config);
    }
}

// Types 3, 18, 19 and 1 of GPS and GLONASS (L1 C/A, L2 P).
Bytes StationStream::EncodeRtcm2(double gpsTime, const std::vector<SatelliteObservation>& seen) {
    corvane::sim::Rtcm2Epoch e;
    // Seconds into the GPS week: the encoder gets seconds of week, not seconds since the GPS
    // epoch.
    e.gpsSeconds = std::fmod(gpsTime, kSecondsPerWeek);
    for (const SatelliteObservation& o : seen) {
        if (o.system != GnssSystem::Gps && o.system != GnssSystem::Glonass) continue;
        const bool glonass = o.system == GnssSystem::Glonass;
        // Band 0 feeds the L1 C/A set and band 1 the L2 set, flagged as P code.
        for (int band = 0; band < 2; ++band) {
            Rtcm2Observation r;
            r.prn = o.prn;
            r.glonass = glonass;
            r.pCode = band == 1;
            r.phase = o.signal[band].phase;  // the encoder rolls it over as type 18 does
            r.pseudorange = o.signal[band].code;
            r.phaseQuality = 0;
            r.rangeQuality = 0;
            (band == 0 ? e.l1 : e.l2).sats.push_back(r);
        }
        if (!glonass) {
            Rtcm2Correction c;
            c.prn = o.prn;
            c.iode = sky_.Kepler(o.index, gpsTime).iode;
            // The correction is the range plus kLight times the clock, minus the simulated L1
            // code; only GPS satellites get one.
            c.prc = o.range + kLight * o.clock - o.signal[0].code;
            e.corrections.push_back(c);
        }
    }
    return rtcm2_->Epoch(e);
}

Bytes StationStream::Epoch(double gpsTime) {
    Bytes out;
    const Station& st = model_.StationInfo();
    const std::vector<SatelliteObservation> seen = model_.Epoch(gpsTime);
    const bool first = epochs_ == 0;
    ++epochs_;
    // The RTCM 2 path returns before any RTCM 3 message is built; epochs_ has already been
    // advanced.
    if (rtcm2_) return EncodeRtcm2(gpsTime, seen);
    // Time is rounded to whole seconds first: 1230.4 rounds to 1230, and 1230 % 10 == 0 sends the
    // set, while 1231 does not.
    if (first || static_cast<std::int64_t>(std::llround(gpsTime)) % kStationInterval == 0) {
        StationMessage s;
        s.station = st.id;
        // Scaled to 0.1 mm units: 3000000.12345 m becomes 30000001235.
        s.x = std::llround(model_.Position()[0] * 1e4);
        s.y = std::llround(model_.Position()[1] * 1e4);
        s.z = std::llround(model_.Position()[2] * 1e4);
        // MSM4 streams get 1005; every other RTCM 3 kind gets 1006 with the height.
        s.withHeight = kind_ != StreamKind::Msm4;
        Append(out, EncodeStation(s));
        DescriptorMessage d;
        d.station = st.id;
        d.antenna = "TRM59800.00     NONE";
        d.antennaSerial = "SIM" + std::to_string(1000 + st.id);
        d.receiver = "CORVANE SIM";
        d.firmware = "1.0";
        d.receiverSerial = st.name;
        Append(out, EncodeDescriptors(d));
        if (kind_ != StreamKind::Legacy) {
            GlonassBiasMessage g;
            g.station = st.id;
            g.aligned = true;
            g.mask = 15;
            Append(out, EncodeGlonassBiases(g));
        }
    }
    if (first || static_cast<std::int64_t>(std::llround(gpsTime)) % kEphemerisInterval == 0)
        AppendEphemerides(out, gpsTime, seen);
    if (kind_ == StreamKind::Legacy) {
        Append(out, EncodeLegacy(BuildLegacy(GnssSystem::Gps, st.id, gpsTime, seen)));
        Append(out, EncodeLegacy(BuildLegacy(GnssSystem::Glonass, st.id, gpsTime, seen)));
        return out;
    }
    const int msmKind = kind_ == StreamKind::Msm4 ? 4 : 7;
    std::vector<MsmMessage> messages;
    for (int s = 0; s < kSimSystems; ++s) {
        MsmMessage m = BuildMsm(static_cast<GnssSystem>(s), msmKind, st.id, gpsTime, seen);
        if (!m.satellites.empty()) messages.push_back(std::move(m));
    }
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // Every message but the last sets the multiple flag, so a decoder knows more messages of
        // the same epoch follow; with three systems the flags are 1, 1, 0.
        messages[i].multiple = i + 1 < messages.size();
        Append(out, EncodeMsm(messages[i]));
    }
    return out;
}

void StationStream::AppendEphemerides(Bytes& out, double gpsTime,
                                      const std::vector<SatelliteObservation>& seen) {
    for (const SatelliteObservation& o : seen) {
        switch (o.system) {
            case GnssSystem::Gps: Append(out, EncodeGps(sky_.Kepler(o.index, gpsTime))); break;
            case GnssSystem::Glonass: Append(out, EncodeGlonass(sky_.Glonass(o.index, gpsTime))); break;
            case GnssSystem::Galileo:
                // Legacy streams carry GPS and GLONASS ephemerides only; Galileo goes out as 1045
                // for MSM4 and as 1046 otherwise.
                if (kind_ != StreamKind::Legacy)
                    Append(out, EncodeGalileo(sky_.Kepler(o.index, gpsTime),
                                              kind_ == StreamKind::Msm4 ? 1045 : 1046));
                break;
            case GnssSystem::Beidou:
                if (kind_ != StreamKind::Legacy) Append(out, EncodeBeidou(sky_.Kepler(o.index, gpsTime)));
                break;
        }
    }
}

}  // namespace corvane::sim
