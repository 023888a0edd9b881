// The map view: a browser showing the map page, with the page's functions
// as methods and the page's calls into the application as signals.
//
// Calls made before the page has loaded are held and made, in order, once it
// has; a function the page does not have is skipped. Arguments reach the
// page as JSON values, never as script text. Between BeginCalls and
// EndCalls the calls are gathered and reach the page as one script (placing
// thousands of markers would otherwise cost one script run each).
#pragma once

#include <QJsonArray>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <QWebEngineView>
#include <optional>
#include <vector>

#include "ui/map/map_page_calls.h"
#include "ui/map/map_page_options.h"

class QWebChannel;

namespace corvane {

class MapHost;
class MapWebPage;

class CBrowser : public QWebEngineView, public MapPageCalls {
    Q_OBJECT
public:
    explicit CBrowser(QWidget* parent = nullptr);

    // Loads the page file, with the base map chosen by `options`.
    void Navigate(const QString& pageFile, const MapPageOptions& options);
    bool IsLoaded() const { return loaded_; }

    // The page's functions.
    void ClearMarks() override;
    void AddMark(float lat, float lon, const QString& key, const QString& msg, int typ) override;
    void UpdateMark(const QString& key, int checked) override;
    void EnableMark(int enabled);
    void MoveMap(int zoom, int lat, int lon);
    // Draws a position set by the user (such as a VRS position) as a small
    // marker named `name`; ClearPositions removes all of them.
    void SetPosition(const QString& name, double lat, double lon);
    void ClearPositions();

    // Gathers the calls made until the matching EndCalls into one script.
    void BeginCalls() { ++gathering_; }
    void EndCalls();

    // The last position the user picked on the map (latitude, longitude in
    // degrees), if any.
    std::optional<QPointF> PickedPosition() const { return picked_; }

signals:
    // The page has loaded (every completed load).
    void DocumentComplete();
    // The page moved the map: zoom level index, centre northing and easting.
    // Held back after a load until the host has restored the view with
    // MoveMap, so that the page's start-up view never replaces the stored one.
    void MapMoved(int zoom, int lat, int lon);
    // The user ticked or unticked a mountpoint on the map.
    void MarkToggled(const QString& name, int typ);
    // The user picked a position on the map with a right click (WGS84 degrees).
    void PositionPicked(double lat, double lon);

private:
    void CallPage(const QString& function, const QJsonArray& arguments);
    struct Call {
        QString function;
        QString script;
    };
    void RunCall(const Call& call);
    void Send(const Call& call);
    void OnLoadStarted();
    void OnLoadFinished(bool ok);

    MapWebPage* page_;
    MapHost* host_;
    QWebChannel* channel_;
    std::vector<Call> held_;  // calls waiting for the page
    QJsonArray gathered_;     // [name, arguments] of the calls between BeginCalls and EndCalls
    int gathering_ = 0;
    bool gatheredMove_ = false;
    std::optional<QPointF> picked_;
    bool loaded_ = false;
    bool viewRestored_ = false;
};

}  // namespace corvane
