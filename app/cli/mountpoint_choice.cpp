/*
 * Parses the mountpoint arguments of the run command. ParseMountpointChoice splits NAME[@CASTER]
 * off before the first colon, then reads each colon-separated option in turn. It uses ParseInt,
 * ParseGgaChoice, OutputsFromLetters and ParseRtcmVersion for the values. A later option of the
 * same kind overwrites an earlier one. Numbers are checked against fixed ranges, and decimals are
 * read in C notation whatever the locale.
 */
#include "app/cli/mountpoint_choice.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "net/mountpoint_entry.h"
#include "net/named_mountpoints.h"
#include "net/text_compare.h"

namespace corvane {
namespace {

bool ParseInt(const std::string& text, int lo, int hi, int* out) {
    // Only digits are accepted, with no sign or spaces, and at most six of them so atoi stays
    // within int. For example, "07" gives 7 and "-1" is rejected.
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const int v = std::atoi(text.c_str());
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool EqualsNoCase(const std::string& a, const char* b) {
    // The length check turns StartsWithNoCase into a whole-text comparison, so "tcpx" does not
    // match "tcp".
    return a.size() == std::char_traits<char>::length(b) && StartsWithNoCase(a, b);
}

// A decimal number, whole text, in the C notation whatever the locale.
bool ParseDecimal(const std::string& text, double lo, double hi, double* out) {
    if (text.empty()) return false;
    const bool plus = text[0] == '+';
    const char* begin = text.data() + (plus ? 1 : 0);
    const char* end = text.data() + text.size();
    // from_chars takes no leading '+', so the plus is skipped. "+-5" is rejected here, because
    // otherwise from_chars would read it as -5.
    if (plus && begin != end && *begin == '-') return false;
    double v = 0;
    const auto [at, error] = std::from_chars(begin, end, v, std::chars_format::fixed);
    // The fixed format reads no exponent, so "1e3" stops at 'e' and fails the end check.
    // Infinities and NaN fail isfinite.
    if (error != std::errc() || at != end || !std::isfinite(v) || v < lo || v > hi) return false;
    *out = v;
    return true;
}

}  // namespace

std::optional<GgaChoice> ParseGgaChoice(const std::string& text) {
    std::vector<std::string> parts;
    // Each comma starts a new part. "1,2," gives three parts with an empty last one, which
    // ParseDecimal rejects, and text with no comma gives one part, which is too few.
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    GgaChoice g;
    // The height is optional and stays 0 when only two parts are given.
    if (parts.size() < 2 || parts.size() > 3 || !ParseDecimal(parts[0], -90, 90, &g.latitude) ||
        !ParseDecimal(parts[1], -180, 180, &g.longitude) ||
        (parts.size() == 3 && !ParseDecimal(parts[2], -9999, 99999, &g.height)))
        return std::nullopt;
    return g;
}

std::optional<std::uint8_t> OutputsFromLetters(const std::string& letters) {
    // Each letter ORs in its flag, in any case and with repeats allowed, so "rd" gives text plus
    // RINEX. An empty string gives 0.
    std::uint8_t outputs = 0;
    for (char c : letters) {
        switch (UpperAscii(c)) {
            case 'B':
                outputs |= kOutputRaw;
                break;
            case 'D':
                outputs |= kOutputText;
                break;
            case 'R':
                outputs |= kOutputRinex;
                break;
            case 'H':
                outputs |= kOutputHealth;
                break;
            default:
                return std::nullopt;
        }
    }
    return outputs;
}

std::optional<MountpointChoice> ParseMountpointChoice(const std::string& text, std::string* error) {
    MountpointChoice choice;
    std::size_t colon = text.find(':');
    std::string head = text.substr(0, colon);
    // The last '@' separates the caster, so "A@B@1" is the name "A@B" on caster 1, while "NAME@"
    // fails because the caster number is empty.
    const std::size_t at = head.rfind('@');
    if (at != std::string::npos) {
        int caster = 0;
        if (!ParseInt(head.substr(at + 1), 0, 1, &caster)) {
            *error = "caster must be @0 or @1 in '" + text + "'";
            return std::nullopt;
        }
        choice.caster = caster;
        head.resize(at);
    }
    // The length is checked after the caster suffix is removed.
    if (head.empty() || head.size() > 31) {
        *error = "mountpoint name must have 1 to 31 characters in '" + text + "'";
        return std::nullopt;
    }
    choice.name = head;

    while (colon != std::string::npos) {
        const std::size_t next = text.find(':', colon + 1);
        // The option runs from just after this colon to the next colon or the end, so an empty
        // option such as "NAME::tcp" is reported as unknown.
        const std::string option = text.substr(colon + 1, next - colon - 1);
        const std::size_t eq = option.find('=');
        const std::string key = option.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : option.substr(eq + 1);
        int number = 0;
        // "tcp" must be the whole option. "tcp=off" turns the relay off, while "tcp=on" is
        // rejected as unknown.
        if (EqualsNoCase(option, "tcp")) {
            choice.relay = true;
        } else if (EqualsNoCase(key, "tcp") && EqualsNoCase(value, "off")) {
            choice.relay = false;
        } else if (EqualsNoCase(key, "com") && eq != std::string::npos &&
                   ParseInt(value, 0, 31, &number)) {
            choice.comPort = static_cast<std::int8_t>(number);
        } else if (EqualsNoCase(key, "out") && eq != std::string::npos &&
                   OutputsFromLetters(value)) {
            // ":out=" with nothing after it still counts, because the result is an optional
            // holding 0, and it turns every output off.
            choice.outputs = *OutputsFromLetters(value);
        } else if (EqualsNoCase(key, "gga") && eq != std::string::npos) {
            // A bad position gets its own message listing the accepted ranges.
            choice.gga = ParseGgaChoice(value);
            if (!choice.gga) {
                *error = "bad position ':" + option + "' in '" + text +
                         "' (expected :gga=LAT,LON[,HEIGHT] in degrees and metres, latitude "
                         "-90 to 90, longitude -180 to 180, height -9999 to 99999)";
                return std::nullopt;
            }
        } else if (float version = 0; EqualsNoCase(key, "rtcm") && eq != std::string::npos &&
                                      ParseRtcmVersion(value, &version)) {
            // The version is set only when ParseRtcmVersion accepts the value; anything else falls
            // to the unknown-option error.
            choice.rtcmVersion = version;
        } else {
            *error = "unknown option ':" + option + "' in '" + text +
                     "' (expected :tcp, :tcp=OFF, :com=N with N 0-31, :out=LETTERS of B, D, R, "
                     ":gga=LAT,LON[,HEIGHT], :rtcm=2 or 3)";
            return std::nullopt;
        }
        colon = next;
    }
    return choice;
}

}  // namespace corvane
