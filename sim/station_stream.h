// The RTCM 3 stream of one simulated station as one client receives it:
// per epoch the observation messages of the mountpoint's kind; the station
// position, receiver description and GLONASS biases every 10 s; the
// ephemerides of every satellite in view at the first epoch and every 30 s.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/bit_packer.h"
#include "sim/observation_model.h"
#include "sim/rtcm2_encoder.h"

namespace corvane::sim {

enum class StreamKind { Msm7, Msm4, Legacy, Rtcm2 };

class StationStream {
public:
    StationStream(Sky& sky, const Station& station, StreamKind kind, std::uint64_t randomStart);

    // The bytes of the epoch at GPS time `gpsTime`.
    Bytes Epoch(double gpsTime);

    ObservationModel& Model() { return model_; }

private:
    Bytes EncodeRtcm2(double gpsTime, const std::vector<SatelliteObservation>& seen);

public:
    static constexpr int kStationInterval = 10;
    static constexpr int kEphemerisInterval = 30;

private:
    void AppendEphemerides(Bytes& out, double gpsTime, const std::vector<SatelliteObservation>& seen);

    Sky& sky_;
    StreamKind kind_;
    ObservationModel model_;
    std::int64_t epochs_ = 0;
    std::unique_ptr<Rtcm2Encoder> rtcm2_;
};

}  // namespace corvane::sim
