// Sends a mountpoint's GGA position to its caster: once as soon as the
// caster has accepted the request, then at a fixed interval for as long as
// the connection lives. Casters of virtual and nearest stations send nothing
// before the first sentence and drop a client whose sentences stop.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace corvane {

struct MountpointEntry;

class GgaUploader {
public:
    // `intervalMs` 0 sends once per connection. Does nothing at all for an
    // entry that needs no GGA.
    GgaUploader(const MountpointEntry& entry, std::uint64_t intervalMs);

    bool Active() const { return active_; }
    // The caster has accepted the request at `nowMs` (tick count): the first
    // sentence is due at once.
    void Begin(std::uint64_t nowMs);
    // How long a receive may wait at `nowMs` so that the next sentence goes
    // on time: `longestMs` when none is due before, at least 1.
    int WaitMs(std::uint64_t nowMs, int longestMs) const;
    // When a sentence is due at `nowMs`, hands it to `send` and plans the
    // next one. False when `send` failed.
    bool SendDue(std::uint64_t nowMs, const std::function<bool(std::string_view)>& send);

private:
    const MountpointEntry& entry_;
    const std::uint64_t intervalMs_;
    const bool active_;
    bool pending_ = false;  // a sentence is planned at next_
    std::uint64_t next_ = 0;
};

}  // namespace corvane
