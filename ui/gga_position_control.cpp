/*
 * Opens context menus on the map and the mountpoint list that set or clear a mountpoint's user GGA
 * position, then saves the positions and redraws the list row and the map. Menu items and the
 * dialog keep only a slot and a listed name, never a record pointer, and look the record up again
 * through Find or TickedNeedingGga when acted on, because a refresh may replace the records
 * meanwhile. At most one menu is tracked in menu_; opening another closes the previous one.
 */
#include "ui/gga_position_control.h"

#include <QCursor>
#include <QMenu>
#include <QTableView>

#include "app/user_position_file.h"
#include "ui/corvane_dlg.h"
#include "ui/gga_position_dlg.h"
#include "ui/map/map_markers.h"
#include "ui/map_view_bridge.h"
#include "ui/mount_list_controller.h"
#include "ui/mount_list_model.h"

namespace corvane {
namespace {

// At most this many names are spelled out in the map's menu item.
constexpr std::size_t kNamesInMenu = 3;

// Spells out at most kNamesInMenu names and counts the rest: with five entries, three names are
// joined by commas and the suffix counts the other two.
QString Names(const std::vector<MountpointEntry*>& entries) {
    QStringList names;
    for (std::size_t i = 0; i < entries.size() && i < kNamesInMenu; ++i)
        names << MarkKey(*entries[i]);
    QString text = names.join(QStringLiteral(", "));
    if (entries.size() > kNamesInMenu)
        text += QStringLiteral(" 외 %1개").arg(entries.size() - kNamesInMenu);
    return text;
}

}  // namespace

GgaPositionControl::GgaPositionControl(CCorvaneDlg& window) : QObject(&window), window_(window) {}

// The old menu deletes itself on closing (WA_DeleteOnClose), and the QPointer then reads null.
QMenu* GgaPositionControl::NewMenu() {
    if (menu_) menu_->close();
    auto* menu = new QMenu(&window_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu_ = menu;
    return menu;
}

// Walks every entry of the registry, keeping those that are ticked and need a GGA position.
std::vector<MountpointEntry*> GgaPositionControl::TickedNeedingGga() const {
    std::vector<MountpointEntry*> out;
    window_.App().registry.ForEachEntry([&](int, MountpointEntry& e) {
        if (e.selected && e.NeedsGga()) out.push_back(&e);
    });
    return out;
}

void GgaPositionControl::PositionPicked(double lat, double lon) {
    QMenu* menu = NewMenu();
    const std::vector<MountpointEntry*> ticked = TickedNeedingGga();
    QAction* header =
        menu->addAction(QStringLiteral("%1, %2").arg(lat, 0, 'f', 5).arg(lon, 0, 'f', 5));
    header->setEnabled(false);
    menu->addSeparator();
    QAction* set = menu->addAction(
        ticked.empty() ? QStringLiteral("여기를 VRS 위치로 지정 (선택한 VRS 마운트포인트 없음)")
                       : QStringLiteral("여기를 VRS 위치로 지정 (%1)").arg(Names(ticked)));
    // Nothing ticked leaves the item shown but disabled.
    set->setEnabled(!ticked.empty());
    // The records are looked up again when the item is chosen: a refresh
    // may have replaced them meanwhile.
    connect(set, &QAction::triggered, this, [this, lat, lon] {
        for (MountpointEntry* e : TickedNeedingGga())
            SetPosition(*e, GgaPosition{lat, lon, 0, GgaSource::User});
    });
    menu->popup(QCursor::pos());
}

// Linear search of the slot's map by listed name; null once a refresh has dropped the mountpoint.
MountpointEntry* GgaPositionControl::Find(int slot, const QString& name) const {
    for (auto& [key, e] : window_.App().registry.maps[static_cast<std::size_t>(slot)])
        if (MarkKey(*e) == name) return e.get();
    return nullptr;
}

void GgaPositionControl::ListMenuRequested(const QPoint& pos) {
    QTableView* list = window_.MountList();
    MountpointEntry* entry = window_.MountRows()->Entry(list->indexAt(pos).row());
    // No record under the click means no menu.
    if (!entry) return;
    QMenu* menu = NewMenu();
    // The record is looked up again when an item is chosen.
    const QString name = MarkKey(*entry);
    // Caster index 1 maps to slot 1; any other index maps to slot 0.
    const int slot = entry->casterIndex == 1 ? 1 : 0;
    QAction* edit = menu->addAction(QStringLiteral("VRS 위치 지정…"));
    connect(edit, &QAction::triggered, this, [this, slot, name] { Edit(slot, name); });
    QAction* clear = menu->addAction(QStringLiteral("VRS 위치 지우기"));
    // Clearing is offered only when a user position is set.
    clear->setEnabled(entry->gga.HasUser());
    connect(clear, &QAction::triggered, this, [this, slot, name] {
        if (MountpointEntry* e = Find(slot, name)) SetPosition(*e, std::nullopt);
    });
    menu->popup(list->viewport()->mapToGlobal(pos));
}

void GgaPositionControl::SetPosition(MountpointEntry& entry,
                                     const std::optional<GgaPosition>& position) {
    CCorvaneApp& app = window_.App();
    app.registry.SetUserPosition(entry.casterIndex == 1 ? 1 : 0, entry, position);
    SaveUserPositions(app.registry, app.dataFolder);
    // A row is redrawn only if the mountpoint is listed now (RowOf is not negative).
    const int row = window_.ListControl().RowOf(&entry);
    if (row >= 0) window_.MountRows()->RedrawRow(row);
    window_.Map().ShowUserPositions();
}

void GgaPositionControl::Edit(int slot, const QString& name) {
    MountpointEntry* entry = Find(slot, name);
    if (!entry) return;
    // The manual caster's mountpoints are told apart from the built-in's.
    CGgaPositionDlg dlg(
        *entry, slot == kManualSlot ? name + QStringLiteral(" (수동입력 캐스터)") : name, &window_);
    const int result = dlg.exec();
    // A refresh that ended while the dialog was open replaced the records.
    entry = Find(slot, name);
    if (!entry) return;
    // Any other dialog result leaves the position as it was.
    if (result == CGgaPositionDlg::kSet) SetPosition(*entry, dlg.Position());
    if (result == CGgaPositionDlg::kCleared) SetPosition(*entry, std::nullopt);
}

}  // namespace corvane
