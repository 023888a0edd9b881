/*
 * Formats one minute of stream health as a CSV line and appends it to an hourly file. The column
 * header is written whenever Advance reports a newly opened file.
 */
#include "net/health_log.h"

#include <cstdio>

#include "platform/clock.h"

namespace corvane {

const char* HealthLog::Header() {
    return "time,bytes,bit_rate,epochs,latency_mean,latency_min,latency_max,gaps,"
           "outage_seconds,message_types";
}

std::string HealthLog::Line(const HealthMinute& m) {
    char time[32];
    platform::FormatTimeInto(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ",
                             platform::UtcTime(m.startMs / 1000));
    // The two commas leave three empty cells for the mean, min and max when the minute had no
    // latency sample.
    char latency[64] = ",,";  // no observation: empty cells
    if (m.latency.count > 0)
        std::snprintf(latency, sizeof latency, "%.3f,%.3f,%.3f", m.latency.mean, m.latency.min,
                      m.latency.max);
    std::string types;
    // Message types are joined with blanks rather than commas, so they stay in one CSV cell, the
    // last column.
    for (int type : m.types) {
        if (!types.empty()) types += ' ';
        types += std::to_string(type);
    }
    char line[256];
    // The bit rate is the minute's bytes times 8 over 60 seconds: 7500 bytes give 1000.
    std::snprintf(line, sizeof line, "%s,%llu,%.0f,%ld,%s,%d,%.1f,", time,
                  static_cast<unsigned long long>(m.bytes), static_cast<double>(m.bytes) * 8 / 60,
                  m.epochs, latency, m.gaps, m.outageSeconds);
    return line + types;
}

void HealthLog::Write(const HealthMinute& minute, const std::string& folder, const char* name) {
    // The header goes out only when Advance returns true and the file is open; a failed open also
    // skips the line below.
    if (file.Advance(minute.startMs / 1000, folder, name, "csv", platform::FileMode::WriteText) &&
        file.IsOpen()) {
        const std::string header = std::string(Header()) + "\n";
        file.Write(header.data(), header.size());
    }
    if (!file.IsOpen()) return;
    const std::string line = Line(minute) + "\n";
    file.Write(line.data(), line.size());
}

}  // namespace corvane
