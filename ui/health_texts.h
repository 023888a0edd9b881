// Texts of a stream's health for the window: the latency cell of the
// mountpoint list with its warning mark, and the numbers of the status pane.
#pragma once

#include <QString>
#include <cstdint>

#include "net/stream_health.h"

namespace corvane {

// Latency above this many seconds is marked in the list.
inline constexpr double kLatencyWarningSeconds = 5.0;

struct LatencyCell {
    QString text;         // "1.5 s", "끊김", "중단", or empty without observations
    QString toolTip;      // what the mark means, with the recent statistics
    bool marked = false;  // late, in a gap or in an outage
};

// The list's latency cell of a running channel's snapshot.
LatencyCell LatencyCellOf(const HealthSnapshot& health);

// Seconds with `decimals` decimals and the unit: "1.50 s".
QString SecondsText(double seconds, int decimals);
// Seconds as the narrow 지연 cell shows them: "1.5 s", "120 s", "17분".
QString CompactSecondsText(double seconds);
// A time in milliseconds since 1970 as local "yyyy-MM-dd HH:mm:ss".
QString LocalTimeText(std::int64_t ms);

}  // namespace corvane
