// Where the position sent to a caster in GGA comes from: the rover's own
// GGA (from a relay client or the serial port, while fresh), the position
// the user set for the mountpoint, or the mountpoint's table position.
// Written by the relay, serial and window threads, read by the receive
// thread; every member function is safe from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace corvane {

// A rover sentence older than this is no longer used.
inline constexpr std::int64_t kRoverGgaMaxAgeMs = 30'000;

enum class GgaSource : std::uint8_t { Rover, User, Table };

struct GgaPosition {
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
    double height = 0;     // metres
    GgaSource source = GgaSource::Table;
};

class GgaPositionState {
public:
    // The position the user set for the mountpoint.
    void SetUser(double latitude, double longitude, double height);
    void ClearUser();
    bool HasUser() const;
    GgaPosition User() const;  // source User; zeros when none is set

    // A valid GGA sentence (CR LF included) a rover sent at `receivedMs`
    // (steady clock, milliseconds).
    void SetRover(const std::string& sentence, std::int64_t receivedMs);

    // What to send at `nowMs`: the rover's sentence unchanged while at most
    // kRoverGgaMaxAgeMs old, else a sentence built at the current UTC time
    // from the user's position, else from the table position (height 0).
    std::string SentenceNow(float tableLatitude, float tableLongitude, std::int64_t nowMs) const;
    // The position SentenceNow would use, and its source.
    GgaPosition Current(float tableLatitude, float tableLongitude, std::int64_t nowMs) const;

private:
    mutable std::mutex mutex_;
    bool hasUser_ = false;
    GgaPosition user_{0, 0, 0, GgaSource::User};
    std::string rover_;  // empty before the first
    std::int64_t roverMs_ = 0;
};

// Latitude and longitude of a GGA sentence in degrees; false when a field
// is missing or malformed.
bool GgaLatLon(const std::string& sentence, double& latitude, double& longitude, double& height);

}  // namespace corvane
