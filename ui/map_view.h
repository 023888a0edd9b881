// The map in the main window's right half: the browser with the map page,
// the page's files in the data folder, and the page's calls passed to the
// window (ticks to MapTick, moves of the national map to MapMoved, right
// clicks to MapPositionPicked; the world map's view is kept in its own
// settings).
#pragma once

#include <QString>
#include <memory>

#include "ui/map_view_bridge.h"

namespace corvane {

class CBrowser;
class MapPageFiles;

class MapView : public MapViewBridge {
public:
    explicit MapView(CCorvaneDlg& window);
    ~MapView() override;

    void LoadPage() override;
    void RemovePageFiles() override;
    void UpdateMarkers(int mapCaster) override;
    void RestoreMapView() override;
    void EnableMark(bool enabled) override;
    void UpdateMark(const QString& name, bool selected) override;
    void ShowUserPositions() override;

    CBrowser& Browser() const { return *browser_; }
    // The data folder, below which this window's page folder is made.
    const QString& PageFolder() const { return folder_; }
    // The base map of the page loaded last (0, 1 or 2).
    int BaseMap() const { return baseMap_; }

private:
    int WantedBaseMap() const;
    void Navigate(int baseMap);
    bool HasPage() const;

    CCorvaneDlg& window_;
    CBrowser* browser_;
    QString folder_;
    std::unique_ptr<MapPageFiles> pageFiles_;
    int baseMap_ = 0;
};

}  // namespace corvane
