/*
 * Formats health numbers for the list and the status pane. LatencyCellOf picks one state in
 * priority order: outage, then gap, then latency. A snapshot with none of these gives an empty,
 * unmarked cell. The recent-minute statistics are appended to the tooltip when the window had
 * observations.
 */
#include "ui/health_texts.h"

#include <QDateTime>
#include <cmath>


namespace corvane {

QString SecondsText(double seconds, int decimals) {
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', decimals);
}

QString LocalTimeText(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// For example, 42.37 gives "42.4 s", 250 gives "250 s" and 1020 gives "17분".
QString CompactSecondsText(double seconds) {
    const double a = std::fabs(seconds);
    if (a < 100) return SecondsText(seconds, 1);
    if (a < 1000) return SecondsText(seconds, 0);
    return QStringLiteral("%1분").arg(seconds / 60, 0, 'f', 0);
}

LatencyCell LatencyCellOf(const HealthSnapshot& health) {
    LatencyCell cell;
    QString recent;
    if (health.window.count > 0)
        recent = QStringLiteral("최근 60초: 평균 %1, 최대 %2")
                     .arg(SecondsText(health.window.mean, 2), SecondsText(health.window.max, 2));
    // The recent line is added only when the last 60 seconds had observations.
    auto withRecent = [&recent](const QString& text) {
        return recent.isEmpty() ? text : text + QLatin1Char('\n') + recent;
    };
    if (health.inOutage) {
        cell.text = QStringLiteral("중단");
        cell.toolTip = withRecent(QStringLiteral("중단: 20초 넘게 받은 데이터가 없습니다"));
        cell.marked = true;
    } else if (health.inGap) {
        cell.text = QStringLiteral("끊김");
        cell.toolTip = withRecent(QStringLiteral("끊김: 관측 메시지가 오지 않습니다"));
        cell.marked = true;
    } else if (health.total.count > 0) {
        cell.text = CompactSecondsText(health.lastLatency);
        // Latency exactly at the warning level is not marked.
        cell.marked = health.lastLatency > kLatencyWarningSeconds;
        cell.toolTip = withRecent(
            cell.marked ? QStringLiteral("지연: %1초를 넘습니다").arg(kLatencyWarningSeconds)
                        : QStringLiteral("지연: 관측 시각부터 받은 시각까지"));
    }
    return cell;
}

}  // namespace corvane
