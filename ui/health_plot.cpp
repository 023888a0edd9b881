/*
 * Plots a stream's recent history, one HealthSecond per second, oldest first. SetHistory replaces
 * the data and schedules a repaint. paintEvent then lays out a plot rectangle that leaves room for
 * the legend above, the minute labels below and the two axes. It draws back to front: grid,
 * bit-rate area, warning line, latency line, axis labels and legend. Both vertical scales come
 * from NiceCeiling of the largest value, so the tops are round numbers.
 */
#include "ui/health_plot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/health_texts.h"

namespace corvane {
namespace {

const QColor kLatencyColour(0, 70, 200);
const QColor kRateColour(120, 190, 120);
const QColor kRateFill(200, 235, 200);
const QColor kWarningColour(220, 40, 40);
const QColor kGridColour(215, 215, 215);

// The smallest of 1, 2, 5 times a power of ten not below `v`.
double NiceCeiling(double v) {
    if (v <= 0) return 1;
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= v) return m * p;
    return 10 * p;
}

QString AxisNumber(double v) {
    // Values of 10 or more, and whole values, show no decimals; others show two significant
    // digits. So 1.0 gives "1" and 0.25 gives "0.25".
    return v >= 10 || v == std::floor(v) ? QString::number(v, 'f', 0) : QString::number(v, 'g', 2);
}

}  // namespace

// paintEvent fills its whole rect with the Base colour first, so Qt need not clear the background.
HealthPlot::HealthPlot(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void HealthPlot::SetHistory(std::vector<HealthSecond> history) {
    history_ = std::move(history);
    update();
}

QSize HealthPlot::sizeHint() const { return {360, 150}; }

QSize HealthPlot::minimumSizeHint() const { return {200, 110}; }

void HealthPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const QFontMetrics fm(font());
    const int line = fm.height();
    const int leftAxis = fm.horizontalAdvance(QStringLiteral("000.0")) + 6;
    const int rightAxis = fm.horizontalAdvance(QStringLiteral("00000")) + 6;
    // Legend on top, minutes below.
    const QRect plot(leftAxis, line + 6, width() - leftAxis - rightAxis, height() - 2 * line - 12);
    // A rectangle under 20 px either way gets only the background.
    if (plot.width() < 20 || plot.height() < 20) return;

    const int n = static_cast<int>(history_.size());
    double maxLatency = 0, maxRate = 0;
    for (const HealthSecond& s : history_) {
        if (s.count > 0) maxLatency = std::max(maxLatency, static_cast<double>(s.max));
        // Bytes per second to kbps: 1,500 bytes gives 12 kbps.
        maxRate = std::max(maxRate, s.bytes * 8 / 1000.0);
    }
    // With no data, or only small values, the scales still run to at least 1 s and 1 kbps.
    const double latencyTop = NiceCeiling(std::max(maxLatency, 1.0));
    const double rateTop = NiceCeiling(std::max(maxRate, 1.0));
    // The time axis spans at least kHistorySeconds slots, even when the history is shorter.
    const int seconds = std::max(n, StreamHealth::kHistorySeconds);
    // xOf puts slot i at the centre of its width. yOf clamps, so values above the scale's top stay
    // on the top edge.
    auto xOf = [&](int i) { return plot.left() + (plot.width() - 1) * (i + 0.5) / seconds; };
    auto yOf = [&](double v, double top) {
        return plot.bottom() - (plot.height() - 1) * std::clamp(v / top, 0.0, 1.0);
    };

    // Grid: a line every two minutes, labelled in minutes before now.
    p.setPen(kGridColour);
    p.drawRect(plot.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Text));
    for (int minute = 0; minute <= seconds / 60; minute += 2) {
        // Minute 0 falls on the right edge, and each step of two minutes moves 120 slots to the
        // left.
        const int x = plot.left() + (plot.width() - 1) * (seconds - minute * 60) / seconds;
        p.setPen(kGridColour);
        p.drawLine(x, plot.top(), x, plot.bottom());
        p.setPen(palette().color(QPalette::Text));
        const QString label =
            minute == 0 ? QStringLiteral("지금") : QStringLiteral("-%1분").arg(minute);
        const int w = fm.horizontalAdvance(label);
        // Labels are clamped to stay within the plot's width.
        p.drawText(std::clamp(x - w / 2, plot.left(), plot.right() - w),
                   plot.bottom() + 2 + fm.ascent(), label);
    }
    for (int k = 1; k < 4; ++k) {
        // Three dotted lines split the height into quarters.
        const int y = plot.top() + plot.height() * k / 4;
        p.setPen(QPen(kGridColour, 1, Qt::DotLine));
        p.drawLine(plot.left(), y, plot.right(), y);
    }

    // Bit rate: a filled area.
    if (n > 0) {
        QPainterPath area;
        area.moveTo(xOf(0), plot.bottom());
        for (int i = 0; i < n; ++i)
            area.lineTo(xOf(i), yOf(history_[i].bytes * 8 / 1000.0, rateTop));
        area.lineTo(xOf(n - 1), plot.bottom());
        area.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kRateFill);
        p.drawPath(area);
        p.setBrush(Qt::NoBrush);
    }
    // The warning level of the latency, where the scale reaches it.
    if (latencyTop >= kLatencyWarningSeconds) {
        const double y = yOf(kLatencyWarningSeconds, latencyTop);
        p.setPen(QPen(kWarningColour, 1, Qt::DashLine));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    // Latency: the mean of each second, a line broken where no observation came.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kLatencyColour, 1.5));
    QPainterPath path;
    bool drawing = false;
    for (int i = 0; i < n; ++i) {
        const HealthSecond& s = history_[i];
        if (s.count == 0) {
            // A second or two without observations is the epoch rate, not a break.
            const bool shortPause =
                i + 2 < n && (history_[i + 1].count > 0 || history_[i + 2].count > 0);
            if (!shortPause) drawing = false;
            continue;
        }
        // Each point is the mean of that second, sum over count.
        const QPointF point(xOf(i), yOf(s.sum / s.count, latencyTop));
        if (drawing) {
            path.lineTo(point);
        } else {
            path.moveTo(point);
            // The 0.5 px stub makes a second with no neighbours visible as a dot.
            path.lineTo(point + QPointF(0.5, 0));
        }
        drawing = true;
    }
    p.drawPath(path);
    p.setRenderHint(QPainter::Antialiasing, false);

    // Axes: latency left, bit rate right.
    p.setPen(kLatencyColour);
    // Labels go at 0, half and the top of the scale.
    for (int k = 0; k <= 4; k += 2) {
        const double v = latencyTop * k / 4;
        const QString t = AxisNumber(v);
        const int y = plot.bottom() - (plot.height() - 1) * k / 4;
        p.drawText(plot.left() - 4 - fm.horizontalAdvance(t), y + fm.ascent() / 2, t);
    }
    p.setPen(kRateColour.darker(150));
    for (int k = 0; k <= 4; k += 2) {
        const QString t = AxisNumber(rateTop * k / 4);
        const int y = plot.bottom() - (plot.height() - 1) * k / 4;
        p.drawText(plot.right() + 4, y + fm.ascent() / 2, t);
    }
    // Legend.
    int x = plot.left();
    const int y = 3 + fm.ascent();
    p.setPen(QPen(kLatencyColour, 2));
    p.drawLine(x, y - fm.ascent() / 3, x + 16, y - fm.ascent() / 3);
    x += 20;
    p.setPen(palette().color(QPalette::Text));
    const QString latencyLabel = QStringLiteral("지연 [s]");
    p.drawText(x, y, latencyLabel);
    x += fm.horizontalAdvance(latencyLabel) + 16;
    p.fillRect(QRect(x, y - fm.ascent() / 2 - 4, 16, 8), kRateFill);
    p.setPen(kRateColour);
    p.drawRect(QRect(x, y - fm.ascent() / 2 - 4, 16, 8));
    x += 20;
    p.setPen(palette().color(QPalette::Text));
    const QString rateLabel = QStringLiteral("비트율 [kbps]");
    p.drawText(x, y, rateLabel);
    x += fm.horizontalAdvance(rateLabel) + 16;
    // The warning entry is shown only when the dashed line is in the plot.
    if (latencyTop >= kLatencyWarningSeconds) {
        p.setPen(QPen(kWarningColour, 1, Qt::DashLine));
        p.drawLine(x, y - fm.ascent() / 3, x + 16, y - fm.ascent() / 3);
        p.setPen(palette().color(QPalette::Text));
        p.drawText(x + 20, y, QStringLiteral("%1 s").arg(kLatencyWarningSeconds));
    }
}

}  // namespace corvane
