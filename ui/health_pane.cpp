/*
 * Shows the health of the inspected stream in a pane that lies over its parent widget. The
 * constructor builds a state line, two rich-text labels, the plot and the events table, then hides
 * the pane. It registers as an event filter on the cover so it can follow the cover's resizes.
 * ShowHealth rewrites every part from one snapshot, but it rebuilds the events table only when its
 * tracked count or newest start changes. ShowNotRunning empties everything and resets that
 * tracking so the next snapshot rebuilds the table.
 */
#include "ui/health_pane.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

#include "ui/health_plot.h"
#include "ui/health_texts.h"

namespace corvane {
namespace {

// Descriptors keep their blanks (an antenna's radome follows after spaces).
QString Html(const std::string& text) {
    // The text is read as Latin-1 and HTML-escaped, so a "<" in a descriptor shows as itself, and
    // the pre span keeps runs of spaces.
    return QStringLiteral("<span style=\"white-space:pre\">%1</span>")
        .arg(QString::fromLatin1(text.c_str()).toHtmlEscaped());
}

// Latitude, longitude (degrees) and ellipsoidal height (m) of an ECEF point
// on WGS 84.
void EcefToGeodetic(double x, double y, double z, double* lat, double* lon, double* h) {
    // The WGS 84 semi-major axis and flattening; e2 = f(2 − f) is the first eccentricity squared.
    constexpr double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f);
    constexpr double kPi = 3.14159265358979323846;
    const double p = std::hypot(x, y);
    // The start value divides by (1 − e2), as for a point on the ellipsoid. Six rounds then
    // alternately refine the prime-vertical radius n and the latitude, with a fixed count rather
    // than a tolerance.
    double phi = std::atan2(z, p * (1 - e2)), n = a;
    for (int i = 0; i < 6; ++i) {
        n = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
        phi = std::atan2(z + e2 * n * std::sin(phi), p);
    }
    *lat = phi * 180 / kPi;
    *lon = std::atan2(y, x) * 180 / kPi;
    *h = p / std::cos(phi) - n;
}

// Right-aligned, with two non-breaking spaces in front so the columns don't run together.
QString Cell(const QString& text, bool header = false) {
    return header ? QStringLiteral("<th align=right>&nbsp;&nbsp;%1</th>").arg(text)
                  : QStringLiteral("<td align=right>&nbsp;&nbsp;%1</td>").arg(text);
}

// The count first, then mean, min, max and RMS to two decimals. With a count of 0, each of those
// four shows "-" rather than zeros.
QString StatsRow(const QString& name, const LatencyStats& s) {
    QString row = QStringLiteral("<tr><td>%1</td>").arg(name) + Cell(QString::number(s.count));
    for (double v : {s.mean, s.min, s.max, s.rms})
        row += Cell(s.count > 0 ? QString::number(v, 'f', 2) : QStringLiteral("-"));
    return row + QStringLiteral("</tr>");
}

// Parses the label's rich text and returns it without tags, for callers that read the blocks as
// text.
QString PlainText(const QLabel* label) {
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

// Units switch at 10,000 and 10,000,000 bytes: 9,999 gives "9999 B", 12,345 gives "12.3 kB", and
// 25,000,000 gives "25.0 MB".
QString ByteCount(std::uint64_t bytes) {
    if (bytes >= 10'000'000) return QStringLiteral("%1 MB").arg(bytes / 1e6, 0, 'f', 1);
    if (bytes >= 10'000) return QStringLiteral("%1 kB").arg(bytes / 1e3, 0, 'f', 1);
    return QStringLiteral("%1 B").arg(bytes);
}

}  // namespace

HealthPane::HealthPane(QWidget* cover) : QWidget(cover) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);
    state_ = new QLabel(this);
    QFont bold = state_->font();
    bold.setBold(true);
    state_->setFont(bold);
    station_ = new QLabel(this);
    statistics_ = new QLabel(this);
    for (QLabel* l : {station_, statistics_}) {
        l->setTextFormat(Qt::RichText);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    station_->setWordWrap(true);
    plot_ = new HealthPlot(this);
    events_ = new QTableWidget(0, 3, this);
    events_->setHorizontalHeaderLabels(
        {QStringLiteral("종류"), QStringLiteral("시작"), QStringLiteral("길이")});
    events_->verticalHeader()->hide();
    events_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    events_->setSelectionBehavior(QAbstractItemView::SelectRows);
    events_->setWordWrap(false);
    // Each column is as wide as a sample of its longest text plus 24 px. Stretching is off, so the
    // widths stay put as rows change.
    const QFontMetrics fm = events_->fontMetrics();
    events_->horizontalHeader()->setStretchLastSection(false);
    events_->setColumnWidth(0, fm.horizontalAdvance(QStringLiteral("중단")) + 24);
    events_->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 24);
    events_->setColumnWidth(2, fm.horizontalAdvance(QStringLiteral("00000.0 s")) + 24);
    events_->verticalHeader()->setDefaultSectionSize(events_->fontMetrics().height() + 4);
    auto* eventsTitle = new QLabel(QStringLiteral("끊김과 중단"), this);
    eventsTitle->setFont(bold);
    layout->addWidget(state_);
    layout->addWidget(station_);
    layout->addWidget(statistics_);
    layout->addWidget(plot_, 1);
    layout->addWidget(eventsTitle);
    layout->addWidget(events_, 1);
    // Watching the cover lets eventFilter resize the pane whenever the cover changes size.
    // setGeometry covers the size the cover has now.
    cover->installEventFilter(this);
    setGeometry(cover->rect());
    hide();
}

bool HealthPane::eventFilter(QObject* watched, QEvent* event) {
    // Only the cover's resize is acted on, and the event is still passed on rather than consumed.
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

QString HealthPane::StateText() const { return state_->text(); }
QString HealthPane::StationText() const { return PlainText(station_); }
QString HealthPane::StatisticsText() const { return PlainText(statistics_); }

void HealthPane::ShowNotRunning() {
    state_->setText(QStringLiteral("수신하고 있지 않습니다"));
    station_->clear();
    statistics_->clear();
    plot_->SetHistory({});
    events_->setRowCount(0);
    // The sentinel never equals a real event count, so the next ShowHealth rebuilds the table even
    // when it has no events.
    eventsShown_ = static_cast<std::size_t>(-1);
}

void HealthPane::ShowHealth(const HealthSnapshot& h, bool latencyMeasured) {
    // The cases are tested in priority order: outage, gap, late, normal, waiting for observations,
    // then RTCM 2. For example, a last latency of 6.2 with observations gives "상태: 지연 6.2 s (5초
    // 초과)".
    state_->setText(h.inOutage ? QStringLiteral("상태: 중단 (20초 넘게 받은 데이터 없음)")
                    : h.inGap ? QStringLiteral("상태: 끊김 (관측 메시지 없음)")
                    : h.total.count > 0 && h.lastLatency > kLatencyWarningSeconds
                        ? QStringLiteral("상태: 지연 %1 (%2초 초과)")
                              .arg(SecondsText(h.lastLatency, 1))
                              .arg(kLatencyWarningSeconds)
                    : h.total.count > 0
                        ? QStringLiteral("상태: 정상, 지연 %1").arg(SecondsText(h.lastLatency, 1))
                    : latencyMeasured
                        ? QStringLiteral("상태: 관측 메시지를 기다립니다")
                        : QStringLiteral("상태: 수신 중 (RTCM 2: 지연은 재지 않습니다)"));

    const StationDescription& s = h.station;
    QString station = QStringLiteral("<table cellspacing=0>");
    // The two-argument arg fills both places in one pass, so a "%" in a value is not substituted
    // again. Values are inserted as given, which is why descriptors go through Html first.
    auto row = [&station](const QString& name, const QString& value) {
        station +=
            QStringLiteral("<tr><td><b>%1</b>&nbsp;&nbsp;</td><td>%2</td></tr>").arg(name, value);
    };
    // A negative id means no station id is known.
    row(QStringLiteral("기준국"), s.id >= 0 ? QString::number(s.id) : QStringLiteral("-"));
    if (s.hasPosition) {
        double lat = 0, lon = 0, height = 0;
        EcefToGeodetic(s.x, s.y, s.z, &lat, &lon, &height);
        row(QStringLiteral("ARP"), QStringLiteral("X %1 &nbsp;Y %2 &nbsp;Z %3 m")
                                       .arg(s.x, 0, 'f', 3)
                                       .arg(s.y, 0, 'f', 3)
                                       .arg(s.z, 0, 'f', 3));
        // The empty name puts the geodetic line under the ARP line, as its second form.
        row(QString(), QStringLiteral("위도 %1° &nbsp;경도 %2° &nbsp;높이 %3 m")
                           .arg(lat, 0, 'f', 7)
                           .arg(lon, 0, 'f', 7)
                           .arg(height, 0, 'f', 3));
    } else {
        row(QStringLiteral("ARP"), QStringLiteral("-"));
    }
    QString antenna = s.antenna.empty() ? QStringLiteral("-") : Html(s.antenna);
    if (!s.antennaSerial.empty()) antenna += QStringLiteral(", 일련번호 ") + Html(s.antennaSerial);
    // The antenna height is shown only with a position and only when it is non-zero.
    if (s.hasPosition && s.height != 0)
        antenna += QStringLiteral(", 높이 %1 m").arg(s.height, 0, 'f', 4);
    row(QStringLiteral("안테나"), antenna);
    QString receiver = s.receiver.empty() ? QStringLiteral("-") : Html(s.receiver);
    if (!s.firmware.empty()) receiver += QStringLiteral(", 펌웨어 ") + Html(s.firmware);
    if (!s.receiverSerial.empty())
        receiver += QStringLiteral(", 일련번호 ") + Html(s.receiverSerial);
    row(QStringLiteral("수신기"), receiver);
    station_->setText(station + QStringLiteral("</table>"));

    QString stats = QStringLiteral("<table cellspacing=0><tr><th align=left>지연 [s]</th>") +
                    Cell(QStringLiteral("수"), true) + Cell(QStringLiteral("평균"), true) +
                    Cell(QStringLiteral("최소"), true) + Cell(QStringLiteral("최대"), true) +
                    Cell(QStringLiteral("RMS"), true) + QStringLiteral("</tr>");
    stats += StatsRow(QStringLiteral("최근 60초"), h.window);
    stats += StatsRow(QStringLiteral("시작부터"), h.total);
    stats += QStringLiteral("</table>");
    stats +=
        QStringLiteral(
            "에포크 %1 &nbsp;·&nbsp; 끊김 %2 &nbsp;·&nbsp; 중단 %3 &nbsp;·&nbsp; 받은 데이터 %4")
            .arg(h.epochs)
            .arg(h.gaps)
            .arg(h.outages)
            .arg(ByteCount(h.bytes));
    statistics_->setText(stats);

    plot_->SetHistory(h.history);

    // Newest first; rebuilt only when an event was added.
    const std::int64_t lastStart = h.events.empty() ? 0 : h.events.back().startMs;
    if (h.events.size() != eventsShown_ || lastStart != lastEventStart_) {
        eventsShown_ = h.events.size();
        lastEventStart_ = lastStart;
        events_->setRowCount(static_cast<int>(h.events.size()));
        for (std::size_t i = 0; i < h.events.size(); ++i) {
            // Reading from the back puts the newest event in row 0.
            const HealthEvent& e = h.events[h.events.size() - 1 - i];
            const QString texts[3] = {
                e.kind == HealthEvent::Gap ? QStringLiteral("끊김") : QStringLiteral("중단"),
                LocalTimeText(e.startMs), SecondsText(e.durationMs / 1000.0, 1)};
            for (int c = 0; c < 3; ++c) {
                auto* item = new QTableWidgetItem(texts[c]);
                item->setTextAlignment((c == 2 ? Qt::AlignRight : Qt::AlignLeft) |
                                       Qt::AlignVCenter);
                events_->setItem(static_cast<int>(i), c, item);
            }
        }
    }
}

}  // namespace corvane
