// A small plot of a stream's last ten minutes: the latency of each second
// (a line, seconds on the left axis) over the bit rate (a filled area, kbps
// on the right axis), with the latency warning level dashed. Drawn with
// QPainter.
#pragma once

#include <QWidget>
#include <vector>

#include "net/stream_health.h"

namespace corvane {

class HealthPlot : public QWidget {
    Q_OBJECT

public:
    explicit HealthPlot(QWidget* parent = nullptr);

    // The seconds of the history, oldest first (HealthSnapshot::history);
    // empty: nothing to show.
    void SetHistory(std::vector<HealthSecond> history);
    const std::vector<HealthSecond>& History() const { return history_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<HealthSecond> history_;
};

}  // namespace corvane
