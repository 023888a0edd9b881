// The mountpoint choices of `corvane-cli run`:
//   NAME[@CASTER][:tcp][:tcp=OFF][:com=N][:out=LETTERS][:gga=LAT,LON[,HEIGHT]]
//   [:rtcm=VERSION]
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// A position given for the GGA sentences: degrees (north and east
// positive) and metres.
struct GgaChoice {
    double latitude = 0;
    double longitude = 0;
    double height = 0;
};

struct MountpointChoice {
    std::string name;
    int caster = 0;                       // 0 built-in, 1 manual
    std::optional<bool> relay;            // :tcp / :tcp=OFF
    std::optional<std::int8_t> comPort;   // :com=N
    std::optional<std::uint8_t> outputs;  // :out=BDR
    std::optional<GgaChoice> gga;         // :gga=LAT,LON[,HEIGHT]
    // :rtcm=3 (2, 3, 3.2, ...): the RTCM version of a mountpoint the
    // caster's table does not list; a listed one keeps the table's.
    std::optional<float> rtcmVersion;
};

// Parses "LAT,LON[,HEIGHT]": latitude -90 to 90, longitude -180 to 180,
// height -9999 to 99999 metres (what a GGA sentence carries); nothing when
// a number is malformed or out of range.
std::optional<GgaChoice> ParseGgaChoice(const std::string& text);

// Parses one choice; on failure returns nothing and says why in `error`.
std::optional<MountpointChoice> ParseMountpointChoice(const std::string& text, std::string* error);

// The output flags of letters B, D, R (any order, any case); nothing when
// another letter occurs.
std::optional<std::uint8_t> OutputsFromLetters(const std::string& letters);

}  // namespace corvane
