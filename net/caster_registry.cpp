/*
 * Holds each caster slot's configuration, its resolved connection entry, its mountpoint map and
 * the settings remembered by mountpoint name. A refresh first records the current selections, then
 * fetches both source tables, removes manual-caster entries that carry a built-in station code,
 * adds the user-named mountpoints, and finally reapplies remembered settings and user positions.
 * That order matters: named mountpoints are added after the drop, so they survive it, and before
 * ApplyRemembered, so they get their settings back. NumberEntries then walks both maps in slot
 * order to give each entry its system-wide sequence and to claim relay and serial ports.
 */
#include "net/caster_registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/connection_helpers.h"
#include "net/ntrip_request.h"
#include "net/source_table.h"
#include "platform/serial.h"
#include "platform/text_encoding.h"

namespace corvane {

// Slot 0 starts with the built-in port and with the credential word as both user and password; its
// host stays empty until SetBuiltinCaster.
CasterRegistry::CasterRegistry() : builtinStationCodes(BuiltinStationCodes()) {
    configs[kBuiltinSlot].port = kBuiltinCasterPort;
    configs[kBuiltinSlot].user = kBuiltinCredentialWord;
    configs[kBuiltinSlot].password = kBuiltinCredentialWord;
}

void CasterRegistry::SetBuiltinCaster(const std::string& host, std::uint16_t port) {
    CasterConfig& c = configs[kBuiltinSlot];
    // The host is cut to 31 bytes on a character boundary, the limit CasterConfig keeps, so a
    // multibyte character is never split.
    c.host = std::string(platform::CutAtCharBoundary(host, 31));
    c.port = port;
    c.user = kBuiltinCredentialWord;
    c.password = kBuiltinCredentialWord;
    SetHostLine(kBuiltinSlot);
}

void CasterRegistry::ResolveCaster(int slot) {
    const CasterConfig& c = configs[slot];
    // The built-in slot is resolved even with an empty host or port 0, because ResolveAddress only
    // skips the manual slot in that case.
    ResolveAddress(casters[slot], c.host, c.port, slot == kBuiltinSlot);
    SetHostLine(slot);
}

void CasterRegistry::SetHostLine(int slot) {
    const CasterConfig& c = configs[slot];
    CasterEntry& e = casters[slot];
    e.tls = c.tls;
    const std::string_view name = HostWithoutBrackets(c.host);
    // Zero-filling first and copying at most size - 1 bytes keeps hostName NUL-terminated; a
    // longer name is cut.
    std::memset(e.hostName, 0, sizeof e.hostName);
    std::memcpy(e.hostName, name.data(), std::min(name.size(), sizeof e.hostName - 1));
    std::memset(e.hostLine, 0, sizeof e.hostLine);
    // Only the manual slot with a host, not held to version 1, gets a host line; otherwise the
    // line stays all zeros, which selects the version 1 request form.
    if (slot == kManualSlot && !c.ntripVersion1 && !c.host.empty()) {
        const std::string value = HostLineValue(c.host, c.port);
        std::memcpy(e.hostLine, value.data(), std::min(value.size(), sizeof e.hostLine - 1));
    }
}

void CasterRegistry::BuildCredentials(int slot) {
    const CasterConfig& c = configs[slot];
    CasterEntry& e = casters[slot];
    EncodeCredentials(e, c.user, c.password);
    if (slot == kBuiltinSlot) {
        // The suffix is " #" plus the purpose index, so purpose 3 gives " #3". snprintf cuts
        // anything longer to 7 characters and a NUL.
        std::snprintf(e.agentSuffix, sizeof e.agentSuffix, " #%d", int{purpose});
    } else {
        e.agentSuffix[0] = '\0';
    }
}

void CasterRegistry::RememberSelected() {
    for (int slot = 0; slot < kCasterSlots; ++slot) {
        // Without a table the list holds the named mountpoints only: they
        // are remembered, every other name is kept.
        if (listFetched[slot] && listComplete[slot]) remembered[slot].clear();
        for (const auto& [name, entry] : maps[slot]) {
            // A selected entry's settings overwrite any earlier record under its name.
            if (entry->selected)
                remembered[slot][name] = entry->Settings();
            else
                remembered[slot].erase(name);
        }
    }
}

void CasterRegistry::DropBuiltinStations() {
    MountpointMap& map = maps[kManualSlot];
    for (auto it = map.begin(); it != map.end();) {
        if (HasBuiltinStationCode(builtinStationCodes, it->first)) {
            // erase returns the following iterator, so the loop advances itself only when nothing
            // was erased.
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}

void CasterRegistry::ApplyRemembered() {
    for (int slot = 0; slot < kCasterSlots; ++slot) {
        // A slot whose table could not be fetched keeps what it remembers, so
        // that an offline start does not forget the user's selection.
        RememberedMap& names = remembered[slot];
        for (auto it = names.begin(); it != names.end();) {
            auto found = maps[slot].find(it->first);
            if (found != maps[slot].end()) {
                // A matched name gets its settings and its selection back, and the remembered
                // record stays for the next refresh.
                found->second->ApplySettings(it->second);
                found->second->selected = 1;
                ++it;
            } else if (listFetched[slot] && listComplete[slot]) {
                it = names.erase(it);
            } else {
                ++it;  // perhaps in the part of the table that did not arrive
            }
        }
    }
}

void CasterRegistry::RefreshMountpoints(bool firstRefresh) {
    // On the first refresh the maps hold no user choices yet, so `remembered` is left as it is for
    // ApplyRemembered to use.
    if (!firstRefresh) RememberSelected();
    for (int slot = 0; slot < kCasterSlots; ++slot)
        listFetched[slot] = FetchSourceTable(casters[slot], maps[slot], timeouts,
                                             &listComplete[slot], &tlsFailures[slot]);
    // This step must come before AddNamedMountpoints, so that a named mountpoint carrying a
    // built-in code is kept.
    DropBuiltinStations();
    AddNamedMountpoints();
    ApplyRemembered();
    ApplyUserPositions();
}

void CasterRegistry::AddNamedMountpoints() {
    for (int slot = 0; slot < kCasterSlots; ++slot) {
        // A slot with no host or port 0 gets no named mountpoints. This includes slot 0 until
        // SetBuiltinCaster gives it a host.
        if (configs[slot].host.empty() || configs[slot].port == 0) continue;
        for (const NamedMountpoint& m : namedMountpoints[slot])
            AddNamedMountpoint(maps[slot], m.name, m.formatVersion);
    }
}

void CasterRegistry::ApplyUserPositions() {
    for (int slot = 0; slot < kCasterSlots; ++slot) {
        for (auto& [name, entry] : maps[slot]) {
            auto found = userPositions[slot].find(name);
            if (found != userPositions[slot].end()) {
                entry->gga.SetUser(found->second.latitude, found->second.longitude,
                                   found->second.height);
                // A user position forces GGA to be sent. Without one, only the stored position is
                // cleared, and ggaRequested keeps whatever the table set.
                entry->ggaRequested = 1;
            } else {
                entry->gga.ClearUser();
            }
        }
    }
}

void CasterRegistry::SetUserPosition(int slot, MountpointEntry& entry,
                                     const std::optional<GgaPosition>& p) {
    if (p) {
        GgaPosition kept = *p;
        // The stored copy is always tagged as the user's position, whatever source the caller
        // passed.
        kept.source = GgaSource::User;
        userPositions[slot][entry.name] = kept;
        entry.gga.SetUser(p->latitude, p->longitude, p->height);
        entry.ggaRequested = 1;
    } else {
        userPositions[slot].erase(entry.name);
        entry.gga.ClearUser();
        entry.ggaRequested = 0;
    }
}

}  // namespace corvane

namespace corvane {

void CasterRegistry::NumberEntries(std::uint16_t tcpStartPort, std::uint32_t serialMask) {
    std::uint32_t freePorts = serialMask;
    std::int32_t sequence = 0;
    refusedRelayPorts.clear();
    // Sequence counts every entry, selected or not, across slot 0 then slot 1.
    ForEachEntry([&](int slot, MountpointEntry& e) {
        e.sequence = sequence++;
        e.casterIndex = static_cast<std::int8_t>(slot);
        // A manual-caster entry is marked when the built-in map holds the same name.
        e.sharesBuiltinName = slot == kManualSlot && maps[kBuiltinSlot].count(e.name) != 0;
        e.listRow = -1;
        if (!e.selected) return;
        // A nonzero tcpPort means the relay is on, and its old value is replaced. For example, if
        // RelayPortFor refuses a start of 65530 with sequence 7, tcpPort becomes 0 and the entry
        // is listed with the port RelayPortNumber gives.
        if (e.tcpPort != 0) {
            e.tcpPort = RelayPortFor(tcpStartPort, e.sequence);
            if (e.tcpPort == 0)
                refusedRelayPorts.push_back({&e, RelayPortNumber(tcpStartPort, e.sequence)});
        }
        if (e.comPort != 0) {
            // A number past the last port (from an edited file) names no
            // port; masking it would alias a real one.
            const bool inRange = e.comPort > 0 && e.comPort <= platform::kMaxSerialPortNumber;
            // Example: comPort 3 tests bit 8. If serialMask has that bit, the first entry claims
            // it and clears it, so a later entry asking for port 3 gets comPort 0.
            const std::uint32_t bit = inRange ? std::uint32_t{1} << e.comPort : 0;
            if (inRange && (freePorts & bit)) {
                freePorts &= ~bit;
            } else {
                e.comPort = 0;
            }
        }
    });
}

}  // namespace corvane
