// NMEA GGA sentences: the position a caster of virtual or nearest stations
// asks its clients for. Building one from a position, and finding the valid
// ones in whatever bytes a rover sends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// The longest sentence kept, "$" to the line end included. NMEA allows 82
// characters; a little more is tolerated from receivers that pad fields.
inline constexpr std::size_t kMaxGgaLength = 120;

// Field `index` of a ','-separated sentence body (field 0 is the address,
// "GPGGA"); empty when the body has fewer fields.
std::string_view NmeaField(std::string_view body, int index);

// The XOR of the bytes between "$" and "*".
unsigned char NmeaChecksum(std::string_view body);

// A "$GPGGA" sentence with CR LF for the given position (degrees, north and
// east positive; height in metres above mean sea level) at
// `secondsOfDay` seconds after UTC midnight: fix quality 1, 12 satellites,
// HDOP 1.0, checksum over the sentence.
std::string BuildGga(double latitude, double longitude, double height, double secondsOfDay);

// The same at the current UTC time of day.
std::string BuildGgaNow(double latitude, double longitude, double height);

// True when `sentence` ("$" up to, not including, the line end) is a GGA of
// any talker ("$GPGGA", "$GNGGA", ...) made of printable ASCII, with its
// checksum right, a fix (quality not 0) and both latitude and longitude.
bool IsValidGga(std::string_view sentence);

// Finds the valid GGA sentences in a byte stream delivered in pieces of any
// size. Memory stays bounded whatever arrives: a line longer than
// kMaxGgaLength is dropped as it goes.
class GgaScanner {
public:
    // Scans `bytes`; returns true when a new valid sentence ended in them.
    bool Feed(std::string_view bytes);

    // The most recent valid sentence with CR LF, empty before the first.
    const std::string& Latest() const { return latest_; }

private:
    char line_[kMaxGgaLength];
    std::size_t length_ = 0;
    bool inSentence_ = false;  // a "$" started the bytes in line_
    std::string latest_;
};

}  // namespace corvane
