// RTCM 2.3 encoder of the simulator: message types 1 (differential GPS
// corrections), 3 (reference station position), 18 (uncorrected carrier
// phases) and 19 (uncorrected pseudoranges) as a six-of-eight byte stream of
// 30-bit words with GPS parity.
//
// Every value is rounded to its field's resolution, so that a decoder gives
// back exactly the encoded value:
//   time            modified Z-count, 0.6 s of the GPS hour (13 bits); types 18
//                   and 19 add the time of measurement, 1 us (20 bits), and
//                   give GLONASS measurements in GLONASS time (GPS time minus
//                   the leap seconds, within the hour)
//   type 1  prc     0.02 m (16 bits signed, +-655.34 m), or 0.32 m with the
//                   scale factor set (+-10485.44 m);
//           rrc     0.002 m/s (8 bits signed, +-0.254 m/s), or 0.032 m/s
//                   (+-4.064 m/s). A satellite takes the fine scale when both
//                   of its values fit it, the coarse scale otherwise; when
//                   even the coarse scale cannot hold them it is sent as not
//                   to be used: prc -32768 and rrc -128 counts, scale set.
//   type 3  x, y, z 0.01 m (32 bits signed)
//   type 18 phase   1/256 cycle (32 bits signed). The message counts the
//                   phase against the range (it grows as the range shrinks),
//                   so it carries the negative of the phase given here, and
//                   a decoder that shows the field as it stands shows that
//                   negative. Beyond +-2^23 cycles it rolls over (modulo 2^24
//                   cycles): keep the ambiguity such that phases stay within.
//   type 19 range   0.02 m (32 bits unsigned, 0 to 85899345.90 m; clamped)
// Small integer fields (UDRE, IODE, quality, multipath, loss count,
// smoothing, station ID, health) are clamped to their range; PRN 32 is sent
// as 0, as the format has it.
#pragma once

#include <cstdint>
#include <vector>

namespace corvane::sim {

using Rtcm2Bytes = std::vector<std::uint8_t>;

// One satellite of a type 1 message.
struct Rtcm2Correction {
    int prn = 0;       // 1 to 32
    int udre = 0;      // 0 to 3
    int iode = 0;      // issue of data of the ephemeris used, 0 to 255
    double prc = 0.0;  // pseudorange correction, metres
    double rrc = 0.0;  // range-rate correction, m/s
};

// One satellite on one frequency, for types 18 and 19.
struct Rtcm2Observation {
    int prn = 0;           // GPS PRN or GLONASS slot, 1 to 32
    bool glonass = false;  // a GLONASS satellite
    bool pCode = false;    // P code (false: C/A code)
    // Carrier phase in cycles as RINEX counts it, range / wavelength + N (type 18).
    double phase = 0.0;
    double pseudorange = 0.0;  // metres (type 19)
    int lossCount = 0;         // cumulative loss-of-continuity indicator, 0 to 31 (type 18)
    int phaseQuality = 0;      // data quality of the phase, 0 to 7 (type 18)
    int rangeQuality = 0;      // data quality of the pseudorange, 0 to 15 (type 19)
    int multipath = 0;         // multipath error index, 0 to 15 (type 19)
};

enum class Rtcm2Frequency { L1 = 0, L2 = 1 };

// The observations of one frequency at one time of measurement.
struct Rtcm2ObservationSet {
    Rtcm2Frequency frequency = Rtcm2Frequency::L1;
    int smoothing = 0;  // smoothing interval index of the pseudoranges, 0 to 3 (type 19)
    std::vector<Rtcm2Observation> sats;
};

// Everything the station sends for one epoch.
struct Rtcm2Epoch {
    // GPS time of measurement in seconds (of the week, or any count whose
    // hours begin on GPS hours); only the time within the hour is sent.
    double gpsSeconds = 0.0;
    Rtcm2ObservationSet l1{Rtcm2Frequency::L1, 0, {}};
    Rtcm2ObservationSet l2{Rtcm2Frequency::L2, 0, {}};
    std::vector<Rtcm2Correction> corrections;  // type 1; none: no type 1
};

struct Rtcm2StationConfig {
    int stationId = 0;                 // 0 to 1023
    int health = 0;                    // station health of the headers, 0 to 7
    double x = 0.0, y = 0.0, z = 0.0;  // ECEF position of the antenna reference point, metres
    double stationInterval = 10.0;     // seconds between type 3 messages in Epoch()
    int leapSeconds = 18;              // GPS - UTC, for the time tags of GLONASS measurements
};

// Encodes one station's stream. The encoder carries the last two bits of the
// previous word (the next word's parity and polarity depend on them) and the
// header's sequence number, so the messages of one stream must come from one
// encoder, in order.
class Rtcm2Encoder {
public:
    explicit Rtcm2Encoder(const Rtcm2StationConfig& station);

    // Type 1 for up to 18 satellites per message; more are split over
    // several messages. An empty list gives a message without satellites.
    Rtcm2Bytes Type1(double gpsSeconds, const std::vector<Rtcm2Correction>& sats);
    // Type 3 with the station's position.
    Rtcm2Bytes Type3(double gpsSeconds);
    // Type 18 or 19 of one frequency: the GPS satellites first, then the
    // GLONASS ones, each system in messages of up to 15 satellites (a
    // message holds satellites of one system only). The multiple-message
    // bit is set in every message but the last of the set, and in that one
    // too when `moreFollow` (more observations of the epoch follow). GLONASS
    // messages carry GLONASS time: `gpsSeconds` minus the leap seconds.
    Rtcm2Bytes Type18(double gpsSeconds, const Rtcm2ObservationSet& set, bool moreFollow = false);
    Rtcm2Bytes Type19(double gpsSeconds, const Rtcm2ObservationSet& set, bool moreFollow = false);

    // A whole epoch: type 3 on the first epoch and then every
    // `stationInterval` seconds, types 18 L1, 18 L2, 19 L1, 19 L2 (a
    // frequency without satellites is left out; the multiple-message bit is
    // clear only in the last of them), then type 1 when the epoch has
    // corrections.
    Rtcm2Bytes Epoch(const Rtcm2Epoch& epoch);

    // The bytes of the last word sent (none before the first). A decoder
    // needs the last two bits of the word before a message to check and
    // un-invert it, so a client that joins the stream between messages gets
    // these bytes first (they carry no message of their own).
    Rtcm2Bytes LastWord() const;

    const Rtcm2StationConfig& Station() const { return station_; }

private:
    // Appends a message: the two header words and the data words (24 data
    // bits each, at most 31).
    void Message(Rtcm2Bytes& out, int type, std::int64_t zCount,
                 const std::vector<std::uint32_t>& dataWords);
    // Appends one word of 24 data bits with its parity.
    void Word(Rtcm2Bytes& out, std::uint32_t data);
    // Appends a word of 30 bits as transmitted.
    static void Bytes(Rtcm2Bytes& out, std::uint32_t sent);
    Rtcm2Bytes Observations(int type, double gpsSeconds, const Rtcm2ObservationSet& set,
                            bool moreFollow);

    Rtcm2StationConfig station_;
    std::uint32_t previous_ = 0;  // the last word sent, 30 bits as transmitted
    bool anySent_ = false;
    int sequence_ = 0;  // header sequence number, 0 to 7
    bool stationSent_ = false;
    double lastStation_ = 0.0;
};

}  // namespace corvane::sim
