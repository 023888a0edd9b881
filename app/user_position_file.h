// The GGA positions the user set per mountpoint, in "CorvaneGga.txt" next to
// the selected-mountpoint file: one line per position,
//   SLOT<TAB>NAME<TAB>LATITUDE<TAB>LONGITUDE<TAB>HEIGHT
// with the name's blanks, controls, bytes above 126 and "%" written as %XX.
// The file is separate so that the selected-mountpoint file keeps its
// fixed records.
#pragma once

#include <array>
#include <string>

#include "net/caster_registry.h"

namespace corvane {

inline constexpr char kUserPositionFileName[] = "CorvaneGga.txt";

using UserPositionMaps = std::array<UserPositionMap, kCasterSlots>;

// Reads the lines that are whole and sound; others are skipped.
UserPositionMaps ParseUserPositionFile(const std::string& text);
std::string FormatUserPositionFile(const UserPositionMaps& maps);

// Reads the file of `folder` (the data folder by default) into the
// registry's user positions; nothing happens when there is none.
void LoadUserPositions(CasterRegistry& registry, const std::string& folder = {});
// Writes the registry's user positions atomically; false when it could not.
bool SaveUserPositions(const CasterRegistry& registry, const std::string& folder = {});

}  // namespace corvane
