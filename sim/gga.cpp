/*
 * Checks an NMEA GGA sentence against its XOR checksum and splits it on commas. It then turns the
 * ddmm.mmmm latitude and dddmm.mmmm longitude into signed decimal degrees, and the height into
 * height above the ellipsoid.
 */
#include "sim/gga.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace corvane::sim {

bool ParseGga(std::string_view line, GgaPosition* out) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    const std::size_t star = line.rfind('*');
    if (line.size() < 7 || line[0] != '$' || line.substr(3, 3) != "GGA" || star == std::string_view::npos ||
        star + 3 != line.size())
        return false;
    unsigned sum = 0;
    // XOR of every byte after the '$' and before the '*'.
    for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(line[i]);
    const std::string given(line.substr(star + 1, 2));
    if (std::strtoul(given.c_str(), nullptr, 16) != sum) return false;
    std::vector<std::string> f;
    std::size_t at = 0;
    const std::string_view body = line.substr(0, star);
    // The <= test keeps the empty field that follows a trailing comma.
    while (at <= body.size()) {
        const std::size_t comma = body.find(',', at);
        const std::size_t end = comma == std::string_view::npos ? body.size() : comma;
        f.emplace_back(body.substr(at, end - at));
        at = end + 1;
    }
    // Field 6 is the fix quality, and empty or "0" means no fix. Latitude needs at least ddmm and
    // longitude at least dddmm.
    if (f.size() < 12 || f[2].size() < 4 || f[4].size() < 5 || f[6].empty() || f[6] == "0") return false;
    const auto degrees = [](const std::string& v, int degreeDigits) {
        // For example, "4807.038" with two degree digits gives 48 + 7.038/60 = 48.1173 degrees.
        return std::atof(v.substr(0, static_cast<std::size_t>(degreeDigits)).c_str()) +
               std::atof(v.substr(static_cast<std::size_t>(degreeDigits)).c_str()) / 60.0;
    };
    out->latitude = degrees(f[2], 2) * (f[3] == "S" ? -1 : 1);
    out->longitude = degrees(f[4], 3) * (f[5] == "W" ? -1 : 1);
    // Altitude (field 9) plus geoid separation (field 11).
    out->height = std::atof(f[9].c_str()) + std::atof(f[11].c_str());
    return true;
}

}  // namespace corvane::sim
