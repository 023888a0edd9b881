// Mountpoints the user names with their RTCM version, for casters that keep
// private mountpoints out of their source table or send no table at all:
// "PRIV01:3 PRIV02:2.3" (separated by blanks or commas).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/mountpoint_maps.h"

namespace corvane {

struct NamedMountpoint {
    std::string name;  // 1 to 31 bytes of the system code page
    float formatVersion = 3;
    bool operator==(const NamedMountpoint&) const = default;
};

// An RTCM version as the user writes it: 2 or 3, with or without decimals
// ("3", "3.2", "2.3"). False for anything else.
bool ParseRtcmVersion(std::string_view text, float* version);

// Parses a list of NAME:VERSION items. A name given twice keeps its last
// version. On failure returns nothing and puts the offending item into
// `badItem`.
std::optional<std::vector<NamedMountpoint>> ParseNamedMountpoints(std::string_view text,
                                                                  std::string* badItem = nullptr);
// The list as ParseNamedMountpoints reads it, items separated by one blank.
std::string FormatNamedMountpoints(const std::vector<NamedMountpoint>& list);

// Adds a record for `name` with the RTCM version and no position (so no map
// marker) unless the map lists the name already: the table's record stands.
// Returns the record of that name.
MountpointEntry& AddNamedMountpoint(MountpointMap& map, const std::string& name,
                                    float formatVersion);

}  // namespace corvane
