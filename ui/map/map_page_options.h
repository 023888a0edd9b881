// Which base map the page draws: the settings "baseMap", "tileServer" and
// "tileUrl", with the build's defaults for empty addresses, and the choice
// between the national and the world map when the user has made none.
#pragma once

#include <QString>

#include "app/app_settings.h"

namespace corvane {

inline constexpr int kBaseMapNational = 0;     // the national WMTS tiles, EPSG:5179
inline constexpr int kBaseMapNationalXyz = 1;  // XYZ tiles reprojected onto EPSG:5179
inline constexpr int kBaseMapWorld = 2;        // XYZ tiles on the world map, EPSG:3857

struct MapPageOptions {
    int baseMap = kBaseMapNational;
    QString tileServer;  // WMTS base URL
    QString tileUrl;     // XYZ URL template with {z}, {x} and {y}
};

// The base map to draw: the one the setting names when it names one (0, 1
// or 2), otherwise the world map when some mountpoint lies beyond the
// national map and the national map when none does.
int ChosenBaseMap(int setting, bool mountpointsBeyondNationalMap);
inline bool IsWorldMap(int baseMap) { return baseMap == kBaseMapWorld; }

MapPageOptions MapPageOptionsFrom(const AppSettings& settings, int baseMap);

// Whether a position may lie beyond the national map: outside the
// longitude/latitude box 116 to 145 degrees east, 29 to 52 degrees north,
// which lies wholly inside the national grid.
bool BeyondNationalMap(double lat, double lon);

}  // namespace corvane
