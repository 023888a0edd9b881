// 1005/1006, 1033 and 1230.
#include "sim/rtcm3_messages.h"

namespace corvane::sim {

// Writes 1006 when withHeight is set and 1005 otherwise; the two differ only by the 16-bit antenna
// height appended last.
Bytes EncodeStation(const StationMessage& m) {
    BitPacker b;
    b.U(m.withHeight ? 1006 : 1005, 12).U(static_cast<std::uint64_t>(m.station), 12);
    b.U(0, 6);               // ITRF realization year
    b.U(1, 1).U(1, 1).U(1, 1).U(0, 1);  // GPS, GLONASS, Galileo; physical station
    b.S(m.x, 38).U(0, 1).U(0, 1);       // single receiver oscillator, reserved
    b.S(m.y, 38).U(0, 2);               // quarter cycle indicator
    b.S(m.z, 38);
    if (m.withHeight) b.U(static_cast<std::uint64_t>(m.antennaHeight), 16);
    return Rtcm3Frame(b);
}

// The three text fields and the 8-bit setup ID follow the header in this fixed order.
Bytes EncodeDescriptors(const DescriptorMessage& m) {
    BitPacker b;
    b.U(1033, 12).U(static_cast<std::uint64_t>(m.station), 12);
    b.Text(m.antenna).U(static_cast<std::uint64_t>(m.setup), 8).Text(m.antennaSerial);
    b.Text(m.receiver).Text(m.firmware).Text(m.receiverSerial);
    return Rtcm3Frame(b);
}

// Each set bit of the 4-bit mask, highest first, writes the matching entry of biases: mask 15
// writes all four, mask 8 only biases[0], mask 5 biases[1] and biases[3].
Bytes EncodeGlonassBiases(const GlonassBiasMessage& m) {
    BitPacker b;
    b.U(1230, 12).U(static_cast<std::uint64_t>(m.station), 12);
    b.U(m.aligned ? 1 : 0, 1).U(0, 3).U(static_cast<std::uint64_t>(m.mask), 4);
    for (int i = 0; i < 4; ++i)
        if (m.mask & (8 >> i)) b.S(m.biases[i], 16);
    return Rtcm3Frame(b);
}

}  // namespace corvane::sim
