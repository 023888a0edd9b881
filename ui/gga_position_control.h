// Where the user sets the position a mountpoint sends its caster in GGA: a
// right click on the map offers "여기를 VRS 위치로 지정" for the ticked
// mountpoints that need a position; the list's context menu opens the
// position dialog or clears the position. A position set is kept for the
// mountpoint's name (saved at once next to the selected-mountpoint file),
// drawn on the map and shown in the row's tooltip. Channels read the
// position whenever they send GGA, so it may change while they run.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <optional>
#include <vector>

#include "net/gga_position.h"
#include "net/mountpoint_entry.h"

class QPoint;
class QString;

namespace corvane {

class CCorvaneDlg;

class GgaPositionControl : public QObject {
    Q_OBJECT

public:
    explicit GgaPositionControl(CCorvaneDlg& window);

    // The map's right click at `lat`, `lon` (degrees): opens the menu at the
    // mouse (OpenMenu() while it is open).
    void PositionPicked(double lat, double lon);
    // The list's context menu for the row under `pos` (viewport pixels).
    void ListMenuRequested(const QPoint& pos);
    QMenu* OpenMenu() const { return menu_; }

    // The ticked mountpoints of both casters that need a position.
    std::vector<MountpointEntry*> TickedNeedingGga() const;
    // Sets (or, with nothing, clears) the position of `entry`, saves the
    // positions and shows the change in the list and on the map.
    void SetPosition(MountpointEntry& entry, const std::optional<GgaPosition>& position);
    // The position dialog for the mountpoint `name` (as listed) of `slot`
    // (modal).
    void Edit(int slot, const QString& name);
    MountpointEntry* Find(int slot, const QString& name) const;

private:
    QMenu* NewMenu();

    CCorvaneDlg& window_;
    QPointer<QMenu> menu_;
};

}  // namespace corvane
