// The note a mountpoint row carries while writes of its files fail, and
// after they resumed: per output, which file, since when, why and, once
// writes succeed again, how many bytes were lost.
#pragma once

#include <QString>
#include <vector>

#include "net/channel_context.h"

namespace corvane {

// One line per episode, e.g. "BIN 저장 실패 2026-12-13 06:40:12부터: <file>
// (No space left on device)"; empty when there is none.
QString OutputWriteNote(const std::vector<OutputWriteEpisode>& episodes);

// Whether any of the episodes is still under way.
bool AnyWriteFailing(const std::vector<OutputWriteEpisode>& episodes);

}  // namespace corvane
