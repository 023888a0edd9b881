// The status pane of the decoding view ("상태" in the message-type tree):
// the inspected stream's station, its latency statistics (the last minute
// and since the start), a plot of its last ten minutes and its gaps (끊김)
// and outages (중단). It lies over the widget it is made for and follows
// that widget's size.
#pragma once

#include <QWidget>
#include <cstdint>

#include "net/stream_health.h"

class QLabel;
class QTableWidget;

namespace corvane {

class HealthPlot;

class HealthPane : public QWidget {
    Q_OBJECT

public:
    // Made hidden, over `cover` (its parent).
    explicit HealthPane(QWidget* cover);

    // Shows the health of the inspected channel; `latencyMeasured` is false
    // for RTCM 2 streams, whose messages are not dated.
    void ShowHealth(const HealthSnapshot& health, bool latencyMeasured = true);
    // No running channel: says so and empties the rest.
    void ShowNotRunning();

    QString StateText() const;
    QString StationText() const;     // plain text of the station block
    QString StatisticsText() const;  // plain text of the statistics block
    QTableWidget* Events() const { return events_; }
    HealthPlot* Plot() const { return plot_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* state_;
    QLabel* station_;
    QLabel* statistics_;
    HealthPlot* plot_;
    QTableWidget* events_;
    std::size_t eventsShown_ = static_cast<std::size_t>(-1);
    std::int64_t lastEventStart_ = 0;
};

}  // namespace corvane
