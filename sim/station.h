// A simulated reference station: its name, ID and position.
#pragma once

#include <string>

namespace corvane::sim {

struct Station {
    std::string name;
    int id = 0;               // reference station ID of the RTCM messages, 0 to 4095
    double latitude = 0;      // degrees
    double longitude = 0;     // degrees
    double height = 0;        // m above the WGS 84 ellipsoid
};

// ECEF coordinates (m) of a geodetic position (radians, m), WGS 84.
void GeodeticToEcef(double latitude, double longitude, double height, double (&xyz)[3]);

}  // namespace corvane::sim
