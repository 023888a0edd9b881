// Reads what a channel's serial port receives, on a small thread of its
// own so that the stream written to the port never waits for it, and hands
// every new valid GGA sentence of the rover on the port to the mountpoint.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "net/gga_position.h"
#include "platform/serial.h"

namespace corvane {

class SerialGgaReader {
public:
    // `port` is the channel's open port, or kInvalidSerial once it failed;
    // whoever closes it does so with `portMutex` held.
    SerialGgaReader(const std::atomic<platform::SerialHandle>& port, std::mutex& portMutex)
        : port_(port), portMutex_(portMutex) {}
    ~SerialGgaReader() { Stop(); }
    SerialGgaReader(const SerialGgaReader&) = delete;
    SerialGgaReader& operator=(const SerialGgaReader&) = delete;

    // Starts reading into `gga`; does nothing where ports are not read or
    // when no thread can be had (the stream goes on without).
    void Start(GgaPositionState& gga);
    // Ends the thread and waits for it.
    void Stop();

private:
    void Run(GgaPositionState& gga);

    const std::atomic<platform::SerialHandle>& port_;
    std::mutex& portMutex_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace corvane
