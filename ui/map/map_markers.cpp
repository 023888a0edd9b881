/*
 * Turns the caster registry into calls on the map page. PlaceMarkers clears the page, adds a
 * marker for each positioned mountpoint of the shown caster, then ticks the selected ones.
 * MountpointsBeyondNationalMap tells the base-map choice whether any positioned mountpoint of
 * either caster falls outside the national box.
 */
#include "ui/map/map_markers.h"

#include "app/display_name.h"
#include "ui/map/map_page_calls.h"
#include "ui/map/map_page_options.h"

namespace corvane {
namespace {

// Zero in either coordinate means no position, so such an entry gets no marker and never counts as
// beyond the national map.
bool HasPosition(const MountpointEntry& e) { return e.latitude != 0 && e.longitude != 0; }

}  // namespace

QString MarkKey(const MountpointEntry& entry) { return DisplayName(entry); }

bool MountpointsBeyondNationalMap(const CasterRegistry& registry) {
    for (const MountpointMap& map : registry.maps)
        for (const auto& [name, e] : map)
            if (HasPosition(*e) && BeyondNationalMap(e->latitude, e->longitude)) return true;
    return false;
}

void PlaceMarkers(MapPageCalls& page, const CasterRegistry& registry, int mapCaster) {
    page.ClearMarks();
    // Any mapCaster other than 1 shows the built-in caster, slot 0.
    const int slot = mapCaster == 1 ? 1 : 0;
    const MountpointMap& map = registry.maps[slot];
    const auto add = [&page](const MountpointEntry& e, int typ) {
        page.AddMark(e.latitude, e.longitude, MarkKey(e), QString(), typ);
    };
    if (slot == 1) {
        for (const auto& [name, e] : map)
            if (HasPosition(*e)) add(*e, kMarkManual);
    } else {
        for (const bool stations : {false, true})
            for (const auto& [name, e] : map)
                if (HasPosition(*e) &&
                    HasBuiltinStationCode(registry.builtinStationCodes, name) == stations)
                    add(*e, stations ? kMarkBuiltinStation : kMarkBuiltinOther);
    }
    for (const auto& [name, e] : map)
        if (e->selected) page.UpdateMark(MarkKey(*e), 1);
}

}  // namespace corvane
