// The stream health in the decoding view, from a health fed on a set clock:
// the tree's counts and greyed types, and the status pane ("상태").
#include <QtTest>

#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

#include "net/ntrip_channel.h"
#include "rtcm/message_codes.h"
#include "tests/ui/test_window.h"
#include "ui/health_pane.h"
#include "ui/health_plot.h"
#include "ui/message_inspector_view.h"

namespace corvane {
namespace {

constexpr std::int64_t kStart = 1'800'000'000'000;  // ms since 1970

QTreeWidgetItem* FindItem(QTreeWidget& tree, std::uint32_t code) {
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).value<std::uint32_t>() == code) return *it;
    return nullptr;
}

bool Greyed(const QTreeWidgetItem* item) {
    return item->data(0, Qt::ForegroundRole).value<QColor>() == QColor(150, 150, 150);
}

}  // namespace

class HealthViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        std::snprintf(entry_.name, sizeof entry_.name, "SUWN");
        entry_.formatVersion = 3.2f;
        entry_.selected = 1;
        entry_.channel = &channel_;
        inspector_ = std::make_unique<MessageInspectorView>(
            MessageInspectorView::Controls{&name_, &tree_, &table_}, window_);
        table_.resize(640, 480);
        Feed();
        inspector_->FillMessageTree(&entry_);
        inspector_->RefreshHealth(Now());
    }
    void cleanup() {
        inspector_.reset();
        entry_.channel = nullptr;
    }

    // GPS and GLONASS MSM7, 1006 and 1033 arrive; the other types of the
    // tree do not and are greyed, with no count.
    void treeCountsAndGreysAbsentTypes() {
        struct Case {
            std::uint32_t code;
            QString count;
            bool greyed;
        };
        const Case cases[] = {
            {MessageCode(kKindMsm7, 1), "20", false},  // 1077
            {MessageCode(kKindMsm7, 2), "20", false},  // 1087
            {MessageCode(kKindMsm7, 6), "", true},     // 1127
            {MessageCode(kKind1006, 0), "2", false},  {MessageCode(kKind1033, 0), "2", false},
            {MessageCode(kKind1004, 0), "", true},    {MessageCode(kKindMsm4, 1), "", true},
        };
        for (const Case& c : cases) {
            const QTreeWidgetItem* item = FindItem(tree_, c.code);
            QVERIFY(item);
            QCOMPARE(item->text(1), c.count);
            QCOMPARE(Greyed(item), c.greyed);
            QVERIFY(item->toolTip(0).startsWith(c.greyed ? "이 스트림에는 없습니다" : "분당 "));
        }
        // Groups add their children up.
        const int groups[][2] = {{7, 0}, {8, 40}};  // type-MSM4, type-MSM7
        for (const auto& [index, count] : groups) {
            const QTreeWidgetItem* group = tree_.topLevelItem(index);
            QCOMPARE(group->text(1), count ? QString::number(count) : QString());
            QCOMPARE(Greyed(group), count == 0);
        }
        // No running channel: no counts and nothing greyed.
        entry_.channel = nullptr;
        inspector_->RefreshHealth(Now());
        QCOMPARE(FindItem(tree_, MessageCode(kKindMsm7, 1))->text(1), QString());
        QVERIFY(!Greyed(FindItem(tree_, MessageCode(kKind1004, 0))));
    }

    // "상태" covers the table with the station, the statistics, the plot and
    // the gaps; another type brings the table back.
    void statusPaneShowsStationAndStatistics() {
        QTreeWidgetItem* status = tree_.topLevelItem(tree_.topLevelItemCount() - 1);
        QCOMPARE(status->text(0), QString("상태"));
        tree_.setCurrentItem(status);
        HealthPane* pane = inspector_->StatusPane();
        QVERIFY(!pane->isHidden());
        QCOMPARE(pane->geometry(), table_.rect());
        inspector_->RefreshHealth(Now());

        const QString station = pane->StationText();
        for (const char* part : {"기준국", "123", "X -3026789.123", "위도 37.", "안테나",
                                 "TRM59800.00     NONE", "수신기", "TRIMBLE NETR9", "4.85"})
            QVERIFY2(station.contains(QString::fromUtf8(part)), qPrintable(station));

        // 40 observation messages at 1.25 s and 1.75 s: mean 1.50, min 1.25,
        // max 1.75, RMS 1.52; all in the last minute, one gap of 12 s.
        const QString stats = pane->StatisticsText();
        for (const char* part : {"평균", "최소", "최대", "RMS", "최근 60초", "시작부터", "1.50",
                                 "1.25", "1.75", "1.52", "끊김 1", "중단 0"})
            QVERIFY2(stats.contains(QString::fromUtf8(part)), qPrintable(stats));
        QCOMPARE(pane->Events()->rowCount(), 1);
        QCOMPARE(pane->Events()->item(0, 0)->text(), QString("끊김"));
        QCOMPARE(pane->Events()->item(0, 2)->text(), QString("12.0 s"));
        QCOMPARE(pane->Plot()->History().size(), std::size_t{StreamHealth::kHistorySeconds});

        // Silent for 25 s: the pane says 중단.
        inspector_->RefreshHealth(Now() + 25000);
        QVERIFY2(pane->StateText().contains("중단"), qPrintable(pane->StateText()));

        tree_.setCurrentItem(FindItem(tree_, MessageCode(kKindMsm7, 1)));
        QVERIFY(pane->isHidden());
        QCOMPARE(table_.columnCount(), 7);
    }

private:
    // Epochs a second apart of GPS and GLONASS MSM7, 1.25 s and 1.75 s old
    // in turn, with a pause of 12 s after the fifth; station messages twice.
    void Feed() {
        StreamHealth& h = channel_.health;
        h.Reset(StreamHealth::Limits{}, false, kStart);
        StationDescription station;
        station.id = 123;
        station.hasPosition = true;
        station.x = -3026789.123;
        station.y = 4067255.456;
        station.z = 3857098.789;
        station.antenna = "TRM59800.00     NONE";
        station.receiver = "TRIMBLE NETR9";
        station.firmware = "4.85";
        std::int64_t now = kStart;
        for (int i = 0; i < 20; ++i) {
            now += i == 5 ? 12000 : 1000;
            h.OnBytes(400, now);
            const auto hold = h.Hold();
            const int latencyMs = i % 2 ? 1750 : 1250;
            h.OnMessage(1077, now - latencyMs);
            h.OnMessage(1087, now - latencyMs);
            if (i % 10 == 0) {
                h.OnMessage(1006, StreamHealth::kNoEpoch);
                h.OnMessage(1033, StreamHealth::kNoEpoch);
                h.OnStation(station);
            }
        }
        last_ = now;
    }
    std::int64_t Now() const { return last_ + 300; }

    test::TestWindow window_;
    QLabel name_;
    QTreeWidget tree_;
    QTableWidget table_;
    NtripChannel channel_{nullptr, ChannelContext{}};
    MountpointEntry entry_;
    std::unique_ptr<MessageInspectorView> inspector_;
    std::int64_t last_ = 0;
};

}  // namespace corvane

QTEST_MAIN(corvane::HealthViewTest)
#include "health_view_test.moc"
