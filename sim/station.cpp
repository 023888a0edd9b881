/*
 * Converts latitude and longitude in radians and ellipsoidal height to WGS 84 ECEF through the
 * prime-vertical radius n; latitude 0, longitude 0 and height 0 give x = 6378137, y = 0, z = 0.
 */
#include "sim/station.h"

#include <cmath>

namespace corvane::sim {

void GeodeticToEcef(double latitude, double longitude, double height, double (&xyz)[3]) {
    constexpr double a = 6378137.0, f = 1.0 / 298.257223563;
    constexpr double e2 = f * (2.0 - f);
    const double sinLat = std::sin(latitude), cosLat = std::cos(latitude);
    const double n = a / std::sqrt(1.0 - e2 * sinLat * sinLat);
    xyz[0] = (n + height) * cosLat * std::cos(longitude);
    xyz[1] = (n + height) * cosLat * std::sin(longitude);
    xyz[2] = (n * (1.0 - e2) + height) * sinLat;
}

}  // namespace corvane::sim
