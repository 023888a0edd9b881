#include "net/serial_gga_reader.h"

#include <cstdint>
#include <string_view>
#include <system_error>

#include "net/gga_sentence.h"
#include "platform/clock.h"

namespace corvane {

using namespace platform;

namespace {
constexpr int kWaitMs = 100;  // bounds how long Stop waits
}  // namespace

void SerialGgaReader::Start(GgaPositionState& gga) {
    if (thread_.joinable() || !SerialInputSupported()) return;
    stop_ = false;
    try {
        thread_ = std::thread([this, &gga] { Run(gga); });
    } catch (const std::system_error&) {
    }
}

void SerialGgaReader::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void SerialGgaReader::Run(GgaPositionState& gga) {
    GgaScanner scanner;
    char input[512];
    while (!stop_.load()) {
        const SerialHandle h = port_.load();
        if (h == kInvalidSerial) return;  // the port failed and was closed
        // A port closed meanwhile ends this wait early or late, never badly:
        // the read below looks at the port again under the lock.
        if (!WaitSerialReadable(h, kWaitMs)) continue;
        int n;
        {
            std::lock_guard lock(portMutex_);
            if (port_.load() != h) return;
            n = ReadSerialNoWait(h, input, sizeof input);
        }
        if (n < 0) return;  // hung up: nothing more will come
        if (n > 0 && scanner.Feed(std::string_view(input, static_cast<std::size_t>(n))))
            gga.SetRover(scanner.Latest(), static_cast<std::int64_t>(TickMs()));
    }
}

}  // namespace corvane
