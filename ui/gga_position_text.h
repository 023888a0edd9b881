// How the list shows a mountpoint that needs a position (NMEA GGA) for its
// caster: the marker in its name cell and the tooltip line that gives the
// position that will be sent and where it comes from.
#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>

#include "net/mountpoint_entry.h"

namespace corvane {

// A small magenta map pin (the colour of the user's positions on the map).
QIcon GgaMarkerIcon();

// "VRS 위치: 37.51234, 127.01234 (사용자 지정)": the position sent at
// `nowMs` (the platform's tick) and its source (로버, 사용자 지정,
// 소스테이블), or that none is known yet.
QString GgaPositionText(const MountpointEntry& entry, std::int64_t nowMs);
// The same at the current tick.
QString GgaPositionText(const MountpointEntry& entry);
// The part after "VRS 위치: ".
QString GgaPositionValue(const MountpointEntry& entry, std::int64_t nowMs);

}  // namespace corvane
