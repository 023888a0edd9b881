// MSM4, MSM7, 1004 and 1012.
#include <algorithm>

#include "sim/rtcm3_messages.h"

namespace corvane::sim {

// Writes the header, the masks, the satellite data and the cell data in that order. seven is true
// for a number ending in 7 (1077 gives 7, 1074 gives 4); it selects the wider MSM7 fields and the
// extended-info, rough-rate and fine-rate blocks, and any other number gets the MSM4 layout.
Bytes EncodeMsm(const MsmMessage& m) {
    const bool seven = m.number % 10 == 7;
    BitPacker b;
    b.U(static_cast<std::uint64_t>(m.number), 12).U(static_cast<std::uint64_t>(m.station), 12);
    b.U(m.epoch, 30).U(m.multiple ? 1 : 0, 1).U(static_cast<std::uint64_t>(m.iods), 3);
    b.U(0, 7).U(0, 2).U(0, 2).U(0, 1).U(0, 3);  // reserved, clock steering, external clock, smoothing
    std::uint64_t satMask = 0;
    // Satellite id 1 sets the top bit of the 64-bit mask and id 5 sets bit 59; the per-satellite
    // blocks below follow m.satellites order, so that order must be ascending by id.
    for (const MsmSatellite& s : m.satellites) satMask |= (std::uint64_t{1} << 63) >> (s.id - 1);
    std::uint32_t sigMask = 0;
    // Signal 1 is likewise the top bit; the mask holds every signal used by any cell.
    for (const MsmCell& c : m.cells) sigMask |= (std::uint32_t{1} << 31) >> (c.signal - 1);
    b.U(satMask, 64).U(sigMask, 32);
    std::vector<int> signals;
    // The mask's signals in ascending order, which is the order the cell mask bits follow.
    for (int s = 1; s <= 32; ++s)
        if (sigMask & ((std::uint32_t{1} << 31) >> (s - 1))) signals.push_back(s);
    // Cell mask: for every satellite, one bit per signal of the mask.
    for (std::size_t j = 0; j < m.satellites.size(); ++j) {
        for (int s : signals) {
            // c.satellite is a position in m.satellites, not a satellite id.
            const bool present = std::any_of(m.cells.begin(), m.cells.end(), [&](const MsmCell& c) {
                return c.satellite == static_cast<int>(j) && c.signal == s;
            });
            b.U(present ? 1 : 0, 1);
        }
    }
    for (const MsmSatellite& s : m.satellites) b.U(static_cast<std::uint64_t>(s.roughMs), 8);
    if (seven)
        for (const MsmSatellite& s : m.satellites) b.U(static_cast<std::uint64_t>(s.extended), 4);
    for (const MsmSatellite& s : m.satellites) b.U(static_cast<std::uint64_t>(s.roughModulo), 10);
    if (seven)
        for (const MsmSatellite& s : m.satellites) b.S(s.roughRate, 14);
    // Cell fields go out in m.cells order, so the cells must be sorted by satellite and then by
    // signal to line up with the set bits of the cell mask.
    for (const MsmCell& c : m.cells) b.S(c.pseudorange, seven ? 20 : 15);
    for (const MsmCell& c : m.cells) b.S(c.phase, seven ? 24 : 22);
    for (const MsmCell& c : m.cells) b.U(static_cast<std::uint64_t>(c.lock), seven ? 10 : 4);
    for (const MsmCell& c : m.cells) b.U(static_cast<std::uint64_t>(c.halfCycle), 1);
    for (const MsmCell& c : m.cells) b.U(static_cast<std::uint64_t>(c.cnr), seven ? 10 : 6);
    if (seven)
        for (const MsmCell& c : m.cells) b.S(c.rate, 15);
    return Rtcm3Frame(b);
}

Bytes EncodeLegacy(const LegacyMessage& m) {
    const bool gps = m.number == 1004;
    BitPacker b;
    b.U(static_cast<std::uint64_t>(m.number), 12).U(static_cast<std::uint64_t>(m.station), 12);
    b.U(m.epoch, gps ? 30 : 27).U(m.synchronous ? 1 : 0, 1);
    b.U(m.satellites.size(), 5).U(0, 1).U(0, 3);  // smoothing indicator and interval
    for (const LegacySatellite& s : m.satellites) {
        b.U(static_cast<std::uint64_t>(s.id), 6).U(static_cast<std::uint64_t>(s.l1Code), 1);
        if (!gps) b.U(static_cast<std::uint64_t>(s.channel), 5);
        b.U(static_cast<std::uint64_t>(s.l1Pseudorange), gps ? 24 : 25);
        b.S(s.l1PhaseDiff, 20).U(static_cast<std::uint64_t>(s.l1Lock), 7);
        b.U(static_cast<std::uint64_t>(s.ambiguity), gps ? 8 : 7);
        b.U(static_cast<std::uint64_t>(s.l1Cnr), 8);
        b.U(static_cast<std::uint64_t>(s.l2Code), 2).S(s.l2RangeDiff, 14).S(s.l2PhaseDiff, 20);
        b.U(static_cast<std::uint64_t>(s.l2Lock), 7).U(static_cast<std::uint64_t>(s.l2Cnr), 8);
    }
    return Rtcm3Frame(b);
}

}  // namespace corvane::sim
