/*
 * Resolves the base map and tile addresses the page is loaded with. An empty tile setting falls
 * back to the build's default address, and an out-of-range base-map number to the national map.
 */
#include "ui/map/map_page_options.h"

namespace corvane {
namespace {

QString OrDefault(const std::u16string& text, const char* fallback) {
    return text.empty() ? QString::fromUtf8(fallback)
                        : QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

int ChosenBaseMap(int setting, bool mountpointsBeyondNationalMap) {
    if (setting >= kBaseMapNational && setting <= kBaseMapWorld) return setting;
    return mountpointsBeyondNationalMap ? kBaseMapWorld : kBaseMapNational;
}

MapPageOptions MapPageOptionsFrom(const AppSettings& settings, int baseMap) {
    MapPageOptions o;
    o.baseMap =
        baseMap >= kBaseMapNational && baseMap <= kBaseMapWorld ? baseMap : kBaseMapNational;
    o.tileServer = OrDefault(settings.tileServer, CORVANE_TILE_SERVER);
    o.tileUrl = OrDefault(settings.tileUrl, CORVANE_TILE_URL);
    return o;
}

bool BeyondNationalMap(double lat, double lon) {
    // The box's edges count as inside: latitude 29.0, longitude 116.0 is not beyond.
    return !(lon >= 116.0 && lon <= 145.0 && lat >= 29.0 && lat <= 52.0);
}

}  // namespace corvane
