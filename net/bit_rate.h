// The smoothed receive rate shown for a running mountpoint.
#pragma once

#include <cstdint>

namespace corvane {

// The new rate after `bytes` arrived in `elapsedMs`: the period's rate in
// bit/s averaged 1:3 with the previous rate, in integer arithmetic (a 5 Hz
// multi-constellation MSM7 stream exceeds 65 kbit/s; rates beyond 32 bits are
// kept at the top).
inline std::uint32_t SmoothedBitRate(std::uint64_t bytes, std::uint64_t elapsedMs,
                                     std::uint32_t previous) {
    if (elapsedMs == 0) return previous;
    const std::uint64_t rate = (bytes * 8000 / elapsedMs + 3 * std::uint64_t{previous}) / 4;
    return rate > 0xFFFFFFFFu ? std::uint32_t{0xFFFFFFFFu} : static_cast<std::uint32_t>(rate);
}

}  // namespace corvane
