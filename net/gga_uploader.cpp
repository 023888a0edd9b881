#include "net/gga_uploader.h"

#include <algorithm>
#include <string>

#include "net/mountpoint_entry.h"

namespace corvane {

GgaUploader::GgaUploader(const MountpointEntry& entry, std::uint64_t intervalMs)
    : entry_(entry), intervalMs_(intervalMs), active_(entry.NeedsGga()) {}

void GgaUploader::Begin(std::uint64_t nowMs) {
    pending_ = active_;
    next_ = nowMs;
}

int GgaUploader::WaitMs(std::uint64_t nowMs, int longestMs) const {
    if (!pending_) return longestMs;
    if (nowMs >= next_) return 1;
    const std::uint64_t left = next_ - nowMs;
    return static_cast<int>(
        std::clamp<std::uint64_t>(left, 1, static_cast<std::uint64_t>(std::max(longestMs, 1))));
}

bool GgaUploader::SendDue(std::uint64_t nowMs, const std::function<bool(std::string_view)>& send) {
    if (!pending_ || nowMs < next_) return true;
    // The rover's sentence while it is fresh, else one built from the
    // user's or the table's position; both clocks are the tick count.
    const std::string sentence =
        entry_.gga.SentenceNow(entry_.latitude, entry_.longitude, static_cast<std::int64_t>(nowMs));
    if (intervalMs_ == 0) {
        pending_ = false;
    } else {
        // A late send does not make the following ones crowd in.
        next_ += intervalMs_;
        if (next_ <= nowMs) next_ = nowMs + intervalMs_;
    }
    return send(sentence);
}

}  // namespace corvane
