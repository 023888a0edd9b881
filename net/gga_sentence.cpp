/*
 * Builds GGA sentences from a position and picks valid ones out of received bytes. BuildGgaNow
 * takes the UTC time of day and hands it to BuildGga, which formats the time and angles, adds a
 * fixed fix block and appends the XOR checksum. IsValidGga checks the framing, checksum, address
 * and required fields of one sentence. GgaScanner::Feed cuts a byte stream into "$"-started lines
 * in a fixed buffer and keeps the last line that IsValidGga accepts.
 */
#include "net/gga_sentence.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "net/delimited_field.h"

namespace corvane {
namespace {

// Accepts hex digits of either case; -1 marks any other character, so IsValidGga can reject a
// malformed checksum.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Degrees as NMEA "ddmm.mmmmm" (or "dddmm.mmmmm") with the hemisphere letter.
void AppendAngle(std::string& out, double degrees, int degreeDigits, char positive, char negative) {
    const char hemisphere = degrees < 0 ? negative : positive;
    // Whole 1e-5 minutes, so that 59.999996 minutes rounds into the next degree.
    const long long units = std::llround(std::fabs(degrees) * 60.0 * 100000.0);
    // For 48.1173 degrees the units are 288,703,800, so whole is 48 and minuteUnits is 703,800,
    // which prints as "4807.03800".
    const int whole = static_cast<int>(units / (60LL * 100000));
    const int minuteUnits = static_cast<int>(units % (60LL * 100000));
    char text[32];
    // %0*d pads the degrees to degreeDigits, so a longitude of 7.5 degrees prints as
    // "00730.00000".
    std::snprintf(text, sizeof text, "%0*d%02d.%05d,%c,", degreeDigits, whole, minuteUnits / 100000,
                  minuteUnits % 100000, hemisphere);
    out += text;
}

}  // namespace

std::string_view NmeaField(std::string_view body, int index) {
    return DelimitedField(body, ',', index);
}

unsigned char NmeaChecksum(std::string_view body) {
    unsigned char sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    return sum;
}

std::string BuildGga(double latitude, double longitude, double height, double secondsOfDay) {
    // Negative times become 0 and the time is wrapped into one day. The final % 8640000 catches
    // 86399.996 s, which rounds to 8640000 centiseconds, and turns it into 000000.00.
    const int centis = static_cast<int>(
        std::llround(std::fmod(std::fmax(secondsOfDay, 0.0), 86400.0) * 100.0) % 8640000);
    char time[16];
    // For 45296.5 s, centis is 4529650, which gives 12 h, 34 min, 56 s and 50 cs, printed as
    // "123456.50".
    std::snprintf(time, sizeof time, "%02d%02d%02d.%02d,", centis / 360000, centis / 6000 % 60,
                  centis / 100 % 60, centis % 100);
    std::string body = "GPGGA,";
    body += time;
    // Both angles are clamped to their ranges before formatting, so the degree fields keep two and
    // three digits.
    AppendAngle(body, std::fmax(-90.0, std::fmin(90.0, latitude)), 2, 'N', 'S');
    AppendAngle(body, std::fmax(-180.0, std::fmin(180.0, longitude)), 3, 'E', 'W');
    char rest[64];
    // Heights beyond what a rover can have are clipped to keep the field short.
    std::snprintf(rest, sizeof rest, "1,12,1.0,%.3f,M,0.000,M,,",
                  std::fmax(-9999.0, std::fmin(99999.0, height)));
    body += rest;
    char tail[8];
    // The checksum covers the body only, without the "$", and is printed as two uppercase hex
    // digits.
    std::snprintf(tail, sizeof tail, "*%02X\r\n", NmeaChecksum(body));
    return "$" + body + tail;
}

std::string BuildGgaNow(double latitude, double longitude, double height) {
    using namespace std::chrono;
    const auto sinceEpoch = system_clock::now().time_since_epoch();
    const double seconds =
        static_cast<double>(duration_cast<milliseconds>(sinceEpoch).count() % 86400000) / 1000.0;
    return BuildGga(latitude, longitude, height, seconds);
}

bool IsValidGga(std::string_view s) {
    // The sentence holds no line end, so its last three characters must be the "*XX" checksum; 10
    // is the shortest length accepted.
    if (s.size() < 10 || s.size() > kMaxGgaLength || s[0] != '$') return false;
    for (char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    const std::size_t star = s.size() - 3;
    if (s[star] != '*') return false;
    const int high = HexValue(s[star + 1]);
    const int low = HexValue(s[star + 2]);
    if (high < 0 || low < 0) return false;
    // The body is everything between the "$" and the "*", which is what the checksum covers.
    const std::string_view body = s.substr(1, star - 1);
    if (NmeaChecksum(body) != high * 16 + low) return false;
    // The address: two talker letters, then "GGA".
    if (body.size() < 6 || body[5] != ',' || body.substr(2, 3) != "GGA") return false;
    for (int i = 0; i < 2; ++i)
        if (body[i] < 'A' || body[i] > 'Z') return false;
    // Fields 2 and 4 are the latitude and longitude, and field 6 is the fix quality, where "0"
    // means no fix; the time and hemisphere fields are not checked.
    const std::string_view quality = NmeaField(body, 6);
    return !NmeaField(body, 2).empty() && !NmeaField(body, 4).empty() && !quality.empty() &&
           quality != "0";
}

bool GgaScanner::Feed(std::string_view bytes) {
    bool found = false;
    for (char c : bytes) {
        if (c == '$') {  // a new sentence begins, whatever came before
            inSentence_ = true;
            length_ = 0;
        }
        // Bytes outside a sentence are skipped, so noise between sentences takes no buffer space.
        if (!inSentence_) continue;
        // Either CR or LF ends the line; the other byte of the pair then arrives with inSentence_
        // false and is skipped.
        if (c == '\r' || c == '\n') {
            const std::string_view sentence(line_, length_);
            if (IsValidGga(sentence)) {
                // The stored copy gets CR LF appended, so it can be sent to a caster unchanged.
                latest_.assign(sentence).append("\r\n");
                found = true;
            }
            inSentence_ = false;
            length_ = 0;
            continue;
        }
        // line_ holds kMaxGgaLength bytes. The byte that would overflow it ends the sentence, and
        // everything up to the next "$" is skipped.
        if (length_ == sizeof line_) {  // too long for a sentence: dropped
            inSentence_ = false;
            length_ = 0;
            continue;
        }
        line_[length_++] = c;
    }
    // True even when several sentences ended in these bytes; Latest then holds only the last of
    // them.
    return found;
}

}  // namespace corvane
