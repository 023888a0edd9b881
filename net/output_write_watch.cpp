/*
 * Keeps the failure episode of one output's writes: a failed status opens an episode, later
 * statuses add their lost bytes, and a successful last write closes it.
 */
#include "net/output_write_watch.h"

namespace corvane {

OutputWriteWatch::Change OutputWriteWatch::Note(const platform::WriteStatus& status,
                                                std::int64_t now) {
    Change change;
    // Only a status that fails while no episode is under way begins a new one.
    const bool failing = last_ && !last_->resumed;
    if (status.failed && !failing) {
        last_ = OutputWriteEpisode{output_, status.failedPath, status.reason, now, 0, false};
        change.began = last_;
    }
    if (!last_ || last_->resumed) return change;
    last_->lostBytes += status.lostBytes;
    if (status.wrote && status.lastOk) {
        last_->resumed = true;
        change.ended = last_;
    }
    return change;
}

}  // namespace corvane
