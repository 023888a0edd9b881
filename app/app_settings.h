// The settings of the application, as held in memory: window placement,
// purpose of use, manual caster, output folder, serial line, relay start port
// and map view with its base map. The store they live in is behind SettingsStore.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

inline constexpr std::int32_t kBaseMapAutomatic = -1;

struct AppSettings {
    std::int32_t x = 5;
    std::int32_t y = 5;
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::int8_t purpose = 3;
    std::u16string host;  // manual caster, at most 31 characters
    std::uint16_t port = 0;
    std::u16string user2;  // at most 31 characters
    std::u16string pass;   // at most 31 characters, plain text
    // 1: the manual caster is asked in NTRIP 1.0 form only (no "Host:" and
    // "Ntrip-Version:" lines), for a caster that refuses version 2 requests.
    std::int8_t ntrip1 = 0;
    // 1: the manual caster is secure: everything said to it goes through
    // TLS, its certificate checked against the system's trust store.
    std::int8_t tls2 = 0;
    // Mountpoints of the manual caster that its table does not list, with
    // their RTCM versions: "PRIV01:3 PRIV02:2" (blanks or commas between).
    std::u16string mounts2;  // at most 1024 characters
    std::u16string path;   // output folder, at most 259 characters
    std::int8_t baud = 1;
    std::int8_t data = 0;
    std::int8_t parity = 0;
    std::int8_t stop = 0;
    std::uint16_t tcp = 5000;
    std::int32_t scale = 0;
    std::int32_t centerX = 1827768;
    std::int32_t centerY = 989862;
    // The map's base map: 0 the national WMTS tiles from `tileServer`, 1 XYZ
    // tiles from the `tileUrl` template on the national map, 2 the same tiles
    // on the world map. Any other value (-1 by default) leaves the choice to
    // the application: the national map unless the casters list mountpoints
    // beyond it. An empty address stands for the build's default.
    std::int32_t baseMap = kBaseMapAutomatic;
    std::u16string tileServer;  // at most 2048 characters
    std::u16string tileUrl;     // at most 2048 characters
    std::int32_t rinexVersion = 2;  // RINEX files written: 2 (2.11) or 3 (3.04)
    // Where the relays listen: kRelayAnyAddress (every interface, so rovers
    // on the local network can connect) or kRelayLoopback (127.0.0.1, this
    // computer only).
    std::int32_t relayAddress = 0;
    // The world map's view: XYZ zoom level and centre northing and easting
    // in Web Mercator metres (scale, centerX and centerY hold the national
    // map's).
    std::int32_t worldScale = 2;
    std::int32_t worldCenterX = 4000000;
    std::int32_t worldCenterY = 7000000;
    // Seconds between the GGA sentences sent to casters that want the
    // rover's position (virtual and nearest-station mountpoints); 0 sends
    // one per connection. kMinGgaInterval to kMaxGgaInterval.
    std::int32_t ggaInterval = 10;
};

inline constexpr std::int32_t kMinGgaInterval = 0;
inline constexpr std::int32_t kMaxGgaInterval = 3600;

inline constexpr std::int32_t kRelayAnyAddress = 0;
inline constexpr std::int32_t kRelayLoopback = 1;

inline constexpr std::size_t kMaxCasterText = 31;
inline constexpr std::size_t kMaxPathText = 259;
inline constexpr std::size_t kMaxUrlText = 2048;
inline constexpr std::size_t kMaxNamedMountsText = 1024;
inline constexpr std::int32_t kMinWindowEdge = 5;

// The defaults of a first run (the output folder is the platform's default).
AppSettings DefaultAppSettings();

// A per-user key/value store with one section of integers and texts.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::int32_t ReadInt(const char* key, std::int32_t fallback) = 0;
    virtual std::u16string ReadText(const char* key, const std::u16string& fallback) = 0;
    virtual void WriteInt(const char* key, std::int32_t value) = 0;
    virtual void WriteText(const char* key, const std::u16string& value) = 0;
};

// Reads every key in table order: a missing key reads as its default, "x"
// and "y" are raised to 5, texts are cut to their limits.
AppSettings ReadAppSettings(SettingsStore& store);
// Writes every key in table order (8-bit values sign-extended, 16-bit
// values zero-extended).
void WriteAppSettings(SettingsStore& store, const AppSettings& settings);

// The first `limit` characters of a text (never half a surrogate pair).
std::u16string CutText(const std::u16string& text, std::size_t limit);

}  // namespace corvane
