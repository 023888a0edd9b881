/*
 * Moves AppSettings between memory and a SettingsStore. DefaultAppSettings gives the first-run
 * values, ReadAppSettings reads each key with that default as its fallback and then clamps,
 * narrows or cuts it, and WriteAppSettings writes the same keys back as they are. Reading and
 * writing name the keys separately, so a key renamed in one must be renamed in the other. CutText
 * is the shared limiter for texts.
 */
#include "app/app_settings.h"

#include <algorithm>

#include "platform/paths.h"
#include "platform/text_encoding.h"

namespace corvane {

// Every field keeps its member initialiser except the output folder, which the platform gives in
// narrow form and is widened here.
AppSettings DefaultAppSettings() {
    AppSettings s;
    s.path = platform::NarrowToWide(platform::DefaultOutputFolder());
    return s;
}

// Returns the text whole when it fits. Otherwise it returns the first limit units, or one fewer
// when the last kept unit is a high surrogate: limit 31 with a high surrogate at index 30 returns
// 30 units. A limit of 0 returns an empty text.
std::u16string CutText(const std::u16string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
    return text.substr(0, end);
}

AppSettings ReadAppSettings(SettingsStore& store) {
    // The defaults are the fallbacks for missing keys and, for ggaInterval, the replacement for a
    // stored value out of range.
    const AppSettings d = DefaultAppSettings();
    AppSettings s;
    // Only the position is raised to kMinWindowEdge, so a stored -1200 reads as 5; width and
    // height are taken as stored.
    s.x = std::max(store.ReadInt("x", d.x), kMinWindowEdge);
    s.y = std::max(store.ReadInt("y", d.y), kMinWindowEdge);
    s.w = store.ReadInt("w", d.w);
    s.h = store.ReadInt("h", d.h);
    // The stored int is narrowed to the field's type with no range check, so only values within
    // that type's range come back unchanged.
    s.purpose = static_cast<std::int8_t>(store.ReadInt("purpose", d.purpose));
    // Stored texts are cut to the limits the header gives for each field, so a longer value is
    // shortened rather than refused.
    s.host = CutText(store.ReadText("host", d.host), kMaxCasterText);
    s.port = static_cast<std::uint16_t>(store.ReadInt("port", d.port));
    s.user2 = CutText(store.ReadText("user2", d.user2), kMaxCasterText);
    s.pass = CutText(store.ReadText("pass", d.pass), kMaxCasterText);
    // Any nonzero stored flag reads as 1, so the field holds only 0 or 1.
    s.ntrip1 = store.ReadInt("ntrip1", d.ntrip1) != 0 ? 1 : 0;
    s.tls2 = store.ReadInt("tls2", d.tls2) != 0 ? 1 : 0;
    s.mounts2 = CutText(store.ReadText("mounts2", d.mounts2), kMaxNamedMountsText);
    s.path = CutText(store.ReadText("path", d.path), kMaxPathText);
    s.baud = static_cast<std::int8_t>(store.ReadInt("baud", d.baud));
    s.data = static_cast<std::int8_t>(store.ReadInt("data", d.data));
    s.parity = static_cast<std::int8_t>(store.ReadInt("parity", d.parity));
    s.stop = static_cast<std::int8_t>(store.ReadInt("stop", d.stop));
    s.tcp = static_cast<std::uint16_t>(store.ReadInt("tcp", d.tcp));
    s.scale = store.ReadInt("scale", d.scale);
    s.centerX = store.ReadInt("centerX", d.centerX);
    s.centerY = store.ReadInt("centerY", d.centerY);
    s.baseMap = store.ReadInt("baseMap", d.baseMap);
    s.tileServer = CutText(store.ReadText("tileServer", d.tileServer), kMaxUrlText);
    s.tileUrl = CutText(store.ReadText("tileUrl", d.tileUrl), kMaxUrlText);
    // Anything but 3 keeps the 2.11 files.
    s.rinexVersion = store.ReadInt("rinexVersion", d.rinexVersion) == 3 ? 3 : 2;
    // Anything but the loopback value keeps every interface.
    s.relayAddress = store.ReadInt("relayAddress", d.relayAddress) == kRelayLoopback
                         ? kRelayLoopback
                         : kRelayAnyAddress;
    s.worldScale = store.ReadInt("worldScale", d.worldScale);
    s.worldCenterX = store.ReadInt("worldCenterX", d.worldCenterX);
    s.worldCenterY = store.ReadInt("worldCenterY", d.worldCenterY);
    // A value out of range keeps the default.
    s.ggaInterval = store.ReadInt("ggaInterval", d.ggaInterval);
    // Both bounds are inclusive: 0 and 3600 are kept, while -1 or 3601 fall back to the default.
    if (s.ggaInterval < kMinGgaInterval || s.ggaInterval > kMaxGgaInterval)
        s.ggaInterval = d.ggaInterval;
    return s;
}

// Writes each field under the key ReadAppSettings reads it from, in the same order, with no
// cutting or clamping; the limits apply only on the next read.
void WriteAppSettings(SettingsStore& store, const AppSettings& s) {
    store.WriteInt("x", s.x);
    store.WriteInt("y", s.y);
    store.WriteInt("w", s.w);
    store.WriteInt("h", s.h);
    store.WriteInt("purpose", s.purpose);
    store.WriteText("host", s.host);
    store.WriteInt("port", s.port);
    store.WriteText("user2", s.user2);
    store.WriteText("pass", s.pass);
    store.WriteInt("ntrip1", s.ntrip1);
    store.WriteInt("tls2", s.tls2);
    store.WriteText("mounts2", s.mounts2);
    store.WriteText("path", s.path);
    store.WriteInt("baud", s.baud);
    store.WriteInt("data", s.data);
    store.WriteInt("parity", s.parity);
    store.WriteInt("stop", s.stop);
    store.WriteInt("tcp", s.tcp);
    store.WriteInt("scale", s.scale);
    store.WriteInt("centerX", s.centerX);
    store.WriteInt("centerY", s.centerY);
    store.WriteInt("baseMap", s.baseMap);
    store.WriteText("tileServer", s.tileServer);
    store.WriteText("tileUrl", s.tileUrl);
    store.WriteInt("rinexVersion", s.rinexVersion);
    store.WriteInt("relayAddress", s.relayAddress);
    store.WriteInt("worldScale", s.worldScale);
    store.WriteInt("worldCenterX", s.worldCenterX);
    store.WriteInt("worldCenterY", s.worldCenterY);
    store.WriteInt("ggaInterval", s.ggaInterval);
}

}  // namespace corvane
