/*
 * Parses the position out of an NMEA GGA sentence and keeps one entry's GGA state behind a mutex:
 * the user's position and the latest rover sentence with the time it was received. Both
 * SentenceNow and Current prefer a rover sentence no older than kRoverGgaMaxAgeMs, then the user's
 * position, then the table's coordinates with height 0. SetRover and SetUser may be called from
 * other threads than the readers.
 */
#include "net/gga_position.h"

#include <cstdlib>
#include <string_view>

#include "net/gga_sentence.h"

namespace corvane {
namespace {

// "ddmm.mmm" (degreeDigits 2) or "dddmm.mmm" (3) with its hemisphere letter.
bool Angle(std::string_view value, std::string_view hemisphere, int degreeDigits, char negative,
           double& degrees) {
    // At least two minute characters must follow the degree digits. Example: "4807.038" with "N"
    // gives 48 + 7.038 / 60 = 48.1173.
    if (value.size() < static_cast<std::size_t>(degreeDigits) + 2 || hemisphere.size() != 1)
        return false;
    const std::string text(value);
    char* end = nullptr;
    // `end` points into the text parsed: it must outlive the check below.
    const std::string wholeText = text.substr(0, static_cast<std::size_t>(degreeDigits));
    const double whole = std::strtod(wholeText.c_str(), &end);
    // Every degree digit must be consumed, so text like "4a" is rejected.
    if (*end != '\0') return false;
    const double minutes = std::strtod(text.c_str() + degreeDigits, &end);
    // Minutes outside the range 0 up to (not including) 60 are rejected.
    if (*end != '\0' || minutes < 0 || minutes >= 60) return false;
    degrees = whole + minutes / 60.0;
    if (hemisphere[0] == negative) degrees = -degrees;
    return true;
}

}  // namespace

void GgaPositionState::SetUser(double latitude, double longitude, double height) {
    std::lock_guard<std::mutex> lock(mutex_);
    user_ = {latitude, longitude, height, GgaSource::User};
    hasUser_ = true;
}

void GgaPositionState::ClearUser() {
    std::lock_guard<std::mutex> lock(mutex_);
    hasUser_ = false;
    // The position is zeroed as well, so User() returns zeros after clearing.
    user_ = {0, 0, 0, GgaSource::User};
}

bool GgaPositionState::HasUser() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hasUser_;
}

GgaPosition GgaPositionState::User() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return user_;
}

void GgaPositionState::SetRover(const std::string& sentence, std::int64_t receivedMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    rover_ = sentence;
    roverMs_ = receivedMs;
}

std::string GgaPositionState::SentenceNow(float tableLatitude, float tableLongitude,
                                          std::int64_t nowMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // A fresh rover sentence is returned exactly as received.
    if (!rover_.empty() && nowMs - roverMs_ <= kRoverGgaMaxAgeMs) return rover_;
    const GgaPosition p = hasUser_ ? user_ : GgaPosition{tableLatitude, tableLongitude, 0};
    // The lock is released before the sentence is built, which needs only the copy p.
    lock.unlock();
    return BuildGgaNow(p.latitude, p.longitude, p.height);
}

GgaPosition GgaPositionState::Current(float tableLatitude, float tableLongitude,
                                      std::int64_t nowMs) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!rover_.empty() && nowMs - roverMs_ <= kRoverGgaMaxAgeMs) {
        GgaPosition p{0, 0, 0, GgaSource::Rover};
        // A rover sentence that cannot be parsed falls through to the user's or the table's
        // position.
        if (GgaLatLon(rover_, p.latitude, p.longitude, p.height)) return p;
    }
    if (hasUser_) return user_;
    return {tableLatitude, tableLongitude, 0, GgaSource::Table};
}

bool GgaLatLon(const std::string& sentence, double& latitude, double& longitude, double& height) {
    std::string_view body(sentence);
    if (!body.empty() && body[0] == '$') body.remove_prefix(1);
    // With the '$' and the checksum removed, field 0 is the sentence name. Fields 2 and 3 hold the
    // latitude, 4 and 5 the longitude, and 9 the height.
    body = body.substr(0, body.find('*'));  // the fields end at the checksum
    if (!Angle(NmeaField(body, 2), NmeaField(body, 3), 2, 'S', latitude)) return false;
    if (!Angle(NmeaField(body, 4), NmeaField(body, 5), 3, 'W', longitude)) return false;
    const std::string h(NmeaField(body, 9));
    // An empty height field reads as 0, and atof also gives 0 for text it cannot parse.
    height = h.empty() ? 0.0 : std::atof(h.c_str());
    return true;
}

}  // namespace corvane
