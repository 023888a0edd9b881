// Reads the position of an NMEA GGA sentence (any talker) whose checksum is
// right.
#pragma once

#include <string_view>

namespace corvane::sim {

struct GgaPosition {
    double latitude = 0, longitude = 0;  // degrees
    double height = 0;                   // m above the ellipsoid (altitude + geoid separation)
};

// False when the line is no GGA sentence, its checksum is wrong or it has no
// fix.
bool ParseGga(std::string_view line, GgaPosition* out);

}  // namespace corvane::sim
