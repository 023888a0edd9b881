// The health log of a mountpoint: one CSV line per minute of the stream
// (time, bytes, bit rate, epochs, latency, gaps, outage seconds, message
// types), in hourly files named as the other outputs are.
#pragma once

#include <string>

#include "net/hourly_file.h"
#include "net/stream_health.h"

namespace corvane {

class HealthLog {
public:
    // The column names, the first line of every file.
    static const char* Header();
    // The CSV line of one minute, without the line end.
    static std::string Line(const HealthMinute& minute);

    // Appends the line of `minute` to the file of its hour (opened first,
    // named after the minute's time, when the hour changes).
    void Write(const HealthMinute& minute, const std::string& folder, const char* name);
    void Close() { file.Close(); }

    HourlyFile file;
};

}  // namespace corvane
