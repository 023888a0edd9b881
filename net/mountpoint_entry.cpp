/*
 * Maps output flags to letters, works out relay ports from a start port and a sequence number, and
 * packs the settings into their 4-byte form and back.
 */
#include "net/mountpoint_entry.h"

namespace corvane {

const char* OutputLetters(std::uint8_t outputs) {
    // Indexed by the four flag bits, so 5 (raw and RINEX) gives "BR"; higher bits are masked off.
    static const char* const letters[16] = {"",  "B",  "D",  "BD",  "R",  "BR",  "DR",  "BDR",
                                            "H", "BH", "DH", "BDH", "RH", "BRH", "DRH", "BDRH"};
    return letters[outputs & 15];
}

int RelayPortNumber(std::uint16_t startPort, std::int32_t sequence) {
    // A negative sequence counts as 0. The sum is made in int, so 65535 + 1 stays 65536, which
    // RelayPortFor turns into 0.
    return int{startPort} + (sequence < 0 ? 0 : sequence);
}

std::uint16_t RelayPortFor(std::uint16_t startPort, std::int32_t sequence) {
    const int port = RelayPortNumber(startPort, sequence);
    return port > 65535 ? 0 : static_cast<std::uint16_t>(port);
}

std::array<std::uint8_t, 4> MountpointSettings::ToBytes() const {
    return {static_cast<std::uint8_t>(tcpPort & 0xFF), static_cast<std::uint8_t>(tcpPort >> 8),
            static_cast<std::uint8_t>(comPort), outputs};
}

MountpointSettings MountpointSettings::FromBytes(const std::uint8_t bytes[4]) {
    MountpointSettings s;
    s.tcpPort = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    // The third byte is read back as signed, to match the type of comPort.
    s.comPort = static_cast<std::int8_t>(bytes[2]);
    s.outputs = bytes[3];
    return s;
}

}  // namespace corvane
