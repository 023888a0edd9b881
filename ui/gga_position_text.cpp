#include "ui/gga_position_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "platform/clock.h"

namespace corvane {
namespace {

// A map pin: a magenta head with a white eye over a point, outlined in dark
// red, so that it reads as a position on every row colour and on the
// highlighted row (and never as a radio button).
QPixmap MarkerPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size * 0.72;
    const qreal left = (size - w) / 2, top = 0.5;
    const qreal r = w / 2;
    const QPointF centre(left + r, top + r);
    QPainterPath pin;
    pin.moveTo(size / 2.0, size - 0.5);
    pin.arcTo(QRectF(left, top, w, w), -60, 300);
    pin.closeSubpath();
    p.setPen(QPen(QColor(90, 11, 42), 1.0));
    p.setBrush(QColor(0xd8, 0x1b, 0x60));
    p.drawPath(pin);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, r * 0.42, r * 0.42);
    return pixmap;
}

}  // namespace

QIcon GgaMarkerIcon() {
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {12, 14, 16, 20, 24, 32}) i.addPixmap(MarkerPixmap(size));
        return i;
    }();
    return icon;
}

QString GgaPositionValue(const MountpointEntry& entry, std::int64_t nowMs) {
    const GgaPosition p = entry.gga.Current(entry.latitude, entry.longitude, nowMs);
    if (p.source == GgaSource::Table && p.latitude == 0 && p.longitude == 0)
        return QStringLiteral("없음 (지도를 오른쪽 클릭하여 지정하십시오)");
    const char* source = p.source == GgaSource::Rover  ? "로버"
                         : p.source == GgaSource::User ? "사용자 지정"
                                                       : "소스테이블";
    QString text = QStringLiteral("%1, %2").arg(p.latitude, 0, 'f', 5).arg(p.longitude, 0, 'f', 5);
    if (p.source != GgaSource::Table && p.height != 0)
        text += QStringLiteral(", 높이 %1 m").arg(p.height, 0, 'f', 1);
    return text + QStringLiteral(" (%1)").arg(QString::fromUtf8(source));
}

QString GgaPositionText(const MountpointEntry& entry, std::int64_t nowMs) {
    return QStringLiteral("VRS 위치: ") + GgaPositionValue(entry, nowMs);
}

QString GgaPositionText(const MountpointEntry& entry) {
    return GgaPositionText(entry, static_cast<std::int64_t>(platform::TickMs()));
}

}  // namespace corvane
