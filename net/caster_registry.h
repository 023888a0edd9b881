// The caster slots with their mountpoint lists and remembered settings: the
// data part of the application object, and the refresh of the source tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <optional>
#include <vector>

#include "net/builtin_station_codes.h"
#include "net/caster_entry.h"
#include "net/gga_position.h"
#include "net/mountpoint_maps.h"
#include "net/named_mountpoints.h"
#include "net/net_timeouts.h"

namespace corvane {

// The GGA positions the user set, per mountpoint name.
using UserPositionMap = std::map<std::string, GgaPosition>;

class CasterRegistry {
public:
    CasterRegistry();

    std::array<CasterEntry, kCasterSlots> casters;
    std::array<CasterConfig, kCasterSlots> configs;
    std::array<MountpointMap, kCasterSlots> maps;
    std::array<RememberedMap, kCasterSlots> remembered;
    StationCodeSet builtinStationCodes;
    std::int8_t purpose = 0;  // purpose-of-use index sent in slot 0's agent suffix
    NetTimeouts timeouts;     // time-outs of the source-table fetch
    // Whether the last fetch of each slot's source table succeeded; false
    // until a refresh has fetched it.
    std::array<bool, kCasterSlots> listFetched{};
    // Whether that table arrived whole (up to ENDSOURCETABLE). A table cut
    // short lists what arrived; the names it lacks keep what they remember.
    std::array<bool, kCasterSlots> listComplete{};
    // Why the last fetch of a secure slot's table failed in its TLS
    // handshake (empty when it did not).
    std::array<std::string, kCasterSlots> tlsFailures;
    // Mountpoints the user named for each slot (listed whether or not the
    // caster's table has them; a name the table lists keeps its record).
    std::array<std::vector<NamedMountpoint>, kCasterSlots> namedMountpoints;
    // The GGA positions the user set, kept over refreshes.
    std::array<UserPositionMap, kCasterSlots> userPositions;

    // Sets slot 0's host and port (the built-in caster) and its fixed
    // credentials; the manual caster's inputs are `configs[1]`.
    void SetBuiltinCaster(const std::string& host, std::uint16_t port);

    // What the slot's configuration says of its connection, without a
    // look-up: the host name, whether it is secure (TLS) and the NTRIP 2
    // host line (the manual caster only, unless it is held to version 1).
    // Call it after changing configs[slot].
    void SetHostLine(int slot);
    // Resolves a slot's host into its address (Part of start-up and of a
    // change of the manual caster).
    void ResolveCaster(int slot);
    // Encodes a slot's credentials and, for slot 0, its agent suffix.
    void BuildCredentials(int slot);

    // For each slot: records the settings of the selected entries. A slot
    // whose list could not be fetched keeps what it remembers, so that an
    // offline start does not forget the user's selection at exit; a slot
    // whose table was cut short keeps the names it did not list.
    void RememberSelected();
    // Removes the manual caster's mountpoints that carry a built-in code.
    void DropBuiltinStations();
    // For each slot: applies remembered settings to the entries of the same
    // name and forgets names that are gone. A slot whose list could not be
    // fetched, or was cut short, keeps its remembered names.
    void ApplyRemembered();

    // Adds the named mountpoints of every configured slot to its list.
    void AddNamedMountpoints();
    // Gives every entry the position the user set for it, if any. A
    // position set is the user's wish for GGA: the entry sends it even when
    // the table does not ask for it (ggaRequested).
    void ApplyUserPositions();
    // Sets (or, with nothing, clears) the user's position of an entry of
    // `slot` and remembers it for that name.
    void SetUserPosition(int slot, MountpointEntry& entry, const std::optional<GgaPosition>& p);

    // The refresh steps 1 to 4: remember (unless this is the first refresh),
    // fetch both tables, drop built-in stations, add the named mountpoints,
    // apply remembered settings and user positions.
    void RefreshMountpoints(bool firstRefresh);

    // Numbers every entry over both lists in the system-wide order (sequence,
    // casterIndex), marks manual-caster entries whose name the built-in
    // caster also lists (sharesBuiltinName) and fixes the selected entries' ports: a relay port that
    // is on becomes `tcpStartPort` + sequence; a serial port that is not
    // present in `serialMask`, or already taken by an earlier entry, is
    // cleared.
    // A relay port beyond 65535 is refused: the entry runs without relay
    // and is listed in refusedRelayPorts with the port it would have had.
    void NumberEntries(std::uint16_t tcpStartPort, std::uint32_t serialMask);
    struct RefusedRelayPort {
        const MountpointEntry* entry;
        int port;
    };
    std::vector<RefusedRelayPort> refusedRelayPorts;

    // Both maps' entries in the system-wide order (slot 0 by name, then slot 1).
    template <typename F>
    void ForEachEntry(F&& f) {
        for (int slot = 0; slot < kCasterSlots; ++slot)
            for (auto& [name, entry] : maps[slot]) f(slot, *entry);
    }
};

}  // namespace corvane
