// Watches the writes of one output of a channel (its raw, text or RINEX
// files) for episodes of failure: the first failed write starts one (what
// file, since when, why), the first write that succeeds again ends it with
// the number of bytes lost in between, so that the user learns of the hole
// and where it is. Files change hourly; an episode spans them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "net/channel_context.h"
#include "platform/file.h"

namespace corvane {

class OutputWriteWatch {
public:
    explicit OutputWriteWatch(ChannelOutput output) : output_(output) {}

    // Takes a file's write status at time `now`. Returns the episode when it
    // began or ended with this status (first the beginning when both).
    struct Change {
        std::optional<OutputWriteEpisode> began;
        std::optional<OutputWriteEpisode> ended;
    };
    Change Note(const platform::WriteStatus& status, std::int64_t now);

    // The episode under way or the last one that ended in this run.
    const std::optional<OutputWriteEpisode>& Last() const { return last_; }
    void Reset() { last_.reset(); }

private:
    ChannelOutput output_;
    std::optional<OutputWriteEpisode> last_;
};

}  // namespace corvane
