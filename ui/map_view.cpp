#include "ui/map_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLayout>

#include "app/window_message_event.h"
#include "platform/paths.h"
#include "platform/window_messages.h"
#include "ui/corvane_dlg.h"
#include "ui/map/browser.h"
#include "ui/map/map_markers.h"
#include "ui/map/map_page_files.h"
#include "ui/map/map_page_options.h"

namespace corvane {

std::unique_ptr<MapViewBridge> CreateMapView(CCorvaneDlg& window) {
    return std::make_unique<MapView>(window);
}

MapView::MapView(CCorvaneDlg& window)
    : window_(window),
      browser_(new CBrowser(window.MapArea() ? window.MapArea() : static_cast<QWidget*>(&window))) {
    if (QWidget* area = window.MapArea(); area && area->layout())
        area->layout()->addWidget(browser_);
    const std::string& folder = window.App().dataFolder;
    folder_ = QFile::decodeName(
        QByteArray::fromStdString(folder.empty() ? platform::DataFolder() : folder));

    // When the page has loaded: restore the view, then place the markers.
    QObject::connect(browser_, &CBrowser::DocumentComplete, &window, [&window] {
        QCoreApplication::postEvent(&window, new WindowMessageEvent(WM_RESTORE_MAP_VIEW, 0, 0));
        QCoreApplication::postEvent(&window, new WindowMessageEvent(WM_UPDATE_MARKERS, 0, 0));
    });
    // The view is kept per map: the national map's in "scale", "centerX" and
    // "centerY" (through the window), the world map's in its own settings.
    QObject::connect(browser_, &CBrowser::MapMoved, &window, [this](int zoom, int lat, int lon) {
        if (!IsWorldMap(baseMap_)) {
            window_.MapMoved(zoom, lat, lon);
            return;
        }
        AppSettings& s = window_.App().settings;
        s.worldScale = zoom;
        s.worldCenterX = lat;
        s.worldCenterY = lon;
    });
    QObject::connect(browser_, &CBrowser::MarkToggled, &window, &CCorvaneDlg::MapTick);
    QObject::connect(browser_, &CBrowser::PositionPicked, &window, &CCorvaneDlg::MapPositionPicked);
}

MapView::~MapView() = default;

int MapView::WantedBaseMap() const {
    return ChosenBaseMap(window_.App().settings.baseMap,
                         MountpointsBeyondNationalMap(window_.App().registry));
}

void MapView::LoadPage() {
    // A folder of this window's own: another instance's page stays whole.
    pageFiles_ = std::make_unique<MapPageFiles>(folder_);
    Navigate(WantedBaseMap());
}

bool MapView::HasPage() const { return pageFiles_ && !pageFiles_->Folder().isEmpty(); }

void MapView::Navigate(int baseMap) {
    baseMap_ = baseMap;
    if (!HasPage()) return;
    browser_->Navigate(pageFiles_->PagePath(),
                       MapPageOptionsFrom(window_.App().settings, baseMap));
}

void MapView::RemovePageFiles() {
    if (pageFiles_) pageFiles_->Remove();
}

void MapView::UpdateMarkers(int mapCaster) {
    // The casters' mountpoints decide between the national and the world map
    // when the user has not chosen: a page of the other map is loaded, and
    // its load restores that map's view and places the markers.
    if (const int wanted = WantedBaseMap(); wanted != baseMap_ && HasPage()) {
        Navigate(wanted);
        return;
    }
    browser_->BeginCalls();
    PlaceMarkers(*browser_, window_.App().registry, mapCaster);
    ShowUserPositions();
    browser_->EndCalls();
}

void MapView::ShowUserPositions() {
    // Whichever caster the markers are of: a position just set is seen.
    browser_->ClearPositions();
    window_.App().registry.ForEachEntry([this](int slot, const MountpointEntry& e) {
        if (!e.gga.HasUser()) return;
        const GgaPosition p = e.gga.User();
        const QString key = MarkKey(e);
        browser_->SetPosition(
            slot == kManualSlot && e.sharesBuiltinName ? key + QStringLiteral("@2") : key,
            p.latitude, p.longitude);
    });
}

void MapView::RestoreMapView() {
    const AppSettings& s = window_.App().settings;
    if (IsWorldMap(baseMap_))
        browser_->MoveMap(s.worldScale, s.worldCenterX, s.worldCenterY);
    else
        browser_->MoveMap(s.scale, s.centerX, s.centerY);
}

void MapView::EnableMark(bool enabled) { browser_->EnableMark(enabled ? 1 : 0); }

void MapView::UpdateMark(const QString& name, bool selected) {
    browser_->UpdateMark(name, selected ? 1 : 0);
}

}  // namespace corvane
