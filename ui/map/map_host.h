// The object the map page reaches as window.external: the page's calls into
// the application, passed on as signals.
#pragma once

#include <QObject>
#include <QString>

namespace corvane {

class MapHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    // The map was moved: zoom level, centre northing and easting in the
    // metres of the map's projection (EPSG:5179 on the national map, Web
    // Mercator with the XYZ zoom level on the world map).
    void UpdateMap(int zoom, int lat, int lon) { emit MapMoved(zoom, lat, lon); }
    // The user ticked or unticked a mountpoint; typ is its new marker type.
    void UpdateMark(const QString& name, int typ) { emit MarkToggled(name, typ); }
    // The user picked a position on the map (right click): WGS84 degrees.
    void UpdatePosition(double lat, double lon) { emit PositionPicked(lat, lon); }

signals:
    void MapMoved(int zoom, int lat, int lon);
    void MarkToggled(const QString& name, int typ);
    void PositionPicked(double lat, double lon);
};

}  // namespace corvane
