// The list's side of GGA: the marker and tooltip of the mountpoints whose
// caster wants a position, the position set from the map's right click or
// the dialog, and the manual caster's named mountpoints, listed although
// the caster sends no table.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/user_position_file.h"
#include "platform/file.h"
#include "tests/ui/ui_test_support.h"
#include "ui/gga_position_control.h"
#include "ui/gga_position_dlg.h"
#include "ui/mount_list_controller.h"
#include "ui/mount_list_model.h"

namespace corvane::test {

class GgaPositionTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<TestCaster> builtin_;
    std::unique_ptr<ScriptedCaster> noTable_;
    std::unique_ptr<CCorvaneApp> app_;
    std::unique_ptr<CCorvaneDlg> dlg_;
    RecordingMap* map_ = nullptr;

    int RowOf(const char* name) const {
        for (int row = 0; row < dlg_->MountRows()->rowCount(); ++row)
            if (dlg_->MountRows()->Cell(row, MountListModel::kName) == QLatin1String(name))
                return row;
        return -1;
    }
    QVariant Data(const char* name, int role) const {
        return dlg_->MountRows()->index(RowOf(name), MountListModel::kName).data(role);
    }
    MountpointEntry& Entry(int slot, const char* name) {
        return *app_->registry.maps[slot].at(name);
    }
    static QAction* Action(QMenu* menu, const QString& start) {
        for (QAction* a : menu->actions())
            if (a->text().startsWith(start)) return a;
        return nullptr;
    }

private slots:
    void init() {
        builtin_ = std::make_unique<TestCaster>(
            std::vector<TestMount>{{"VRS-MSM7", "RTCM 3.3", TestMount::Stream, 1},
                                   {"PLAIN", "RTCM 3.2"},
                                   {"NEAR", "RTCM 3.2", TestMount::Stream, 1}});
        // The manual caster keeps its mountpoints to itself.
        noTable_ = std::make_unique<ScriptedCaster>([](CasterConnection& c) {
            c.ReadRequest();
            c.Send("HTTP/1.1 404 Not Found\r\n\r\n");
        });
        app_ = std::make_unique<CCorvaneApp>();
        PointApp(*app_, builtin_->Port(), noTable_->Port());
        app_->dataFolder = dir_.path().toStdString();
        app_->registry.namedMountpoints[kManualSlot] = {{"PRIV01", 3.0f}, {"PRIV02", 2.3f}};
        RememberTicked(*app_, {{"VRS-MSM7", {}}, {"PLAIN", {}}});
        dlg_ = OpenMainWindow(*app_, &map_);
        QVERIFY(dlg_);
    }
    void cleanup() {
        dlg_.reset();
        app_.reset();
        QFile::remove(QDir(dir_.path()).filePath(QString::fromLatin1(kUserPositionFileName)));
    }

    void theMarkerAndTooltipShowWhoNeedsAPosition() {
        QVERIFY(!Data("VRS-MSM7", Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!Data("NEAR", Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(Data("PLAIN", Qt::DecorationRole).isNull());
        QCOMPARE(Data("VRS-MSM7", Qt::ToolTipRole).toString(),
                 QStringLiteral("VRS 위치: 37.00000, 127.00000 (소스테이블)"));
        QVERIFY(Data("PLAIN", Qt::ToolTipRole).toString().isEmpty());

        // Readable when the row is the highlighted one: the marker's magenta
        // is drawn in its name cell.
        QTableView* list = dlg_->MountList();
        const int row = RowOf("VRS-MSM7");
        list->selectRow(row);
        QTest::qWait(50);
        const QRect cell = list->visualRect(dlg_->MountRows()->index(row, 0));
        const QImage shot = list->viewport()->grab(cell).toImage();
        bool magenta = false;
        for (int y = 0; y < shot.height() && !magenta; ++y)
            for (int x = 0; x < shot.width() && !magenta; ++x) {
                const QColor c = shot.pixelColor(x, y);
                magenta = c.red() > 180 && c.green() < 80 && c.blue() > 60 && c.blue() < 140;
            }
        QVERIFY(magenta);
    }

    void namedMountpointsAreListedWithoutATable() {
        QVERIFY(!app_->registry.listFetched[kManualSlot]);
        QVERIFY(RowOf("PRIV01") > RowOf("VRS-MSM7"));  // at the bottom, with the manual caster
        QCOMPARE(dlg_->MountRows()->Cell(RowOf("PRIV01"), MountListModel::kVersion),
                 QStringLiteral("3.0"));
        QCOMPARE(dlg_->MountRows()->Cell(RowOf("PRIV02"), MountListModel::kVersion),
                 QStringLiteral("2.3"));
        QCOMPARE(Entry(kManualSlot, "PRIV01").latitude, 0.0f);
    }

    // A right click on the map: the ticked mountpoints that need a position
    // (VRS-MSM7, not the unticked NEAR nor PLAIN) take it.
    void theMapsRightClickSetsTheTickedPositions() {
        dlg_->MapPositionPicked(37.51234, 127.01234);
        QMenu* menu = dlg_->GgaPositions().OpenMenu();
        QVERIFY(menu);
        QAction* set = Action(menu, QStringLiteral("여기를 VRS 위치로 지정"));
        QVERIFY(set && set->isEnabled());
        QCOMPARE(set->text(), QStringLiteral("여기를 VRS 위치로 지정 (VRS-MSM7)"));
        const int drawn = map_->userPositionsShown;
        set->trigger();
        menu->close();
        QVERIFY(Entry(0, "VRS-MSM7").gga.HasUser());
        QVERIFY(!Entry(0, "NEAR").gga.HasUser());
        QVERIFY(!Entry(0, "PLAIN").gga.HasUser());
        QCOMPARE(Data("VRS-MSM7", Qt::ToolTipRole).toString(),
                 QStringLiteral("VRS 위치: 37.51234, 127.01234 (사용자 지정)"));
        QCOMPARE(map_->userPositionsShown, drawn + 1);  // the map draws it
        // Saved at once; the file a start reads gives it back.
        CasterRegistry again;
        LoadUserPositions(again, app_->dataFolder);
        QCOMPARE(again.userPositions[0].at("VRS-MSM7").latitude, 37.51234);

        // Nothing ticked that needs a position: the item is there, disabled.
        dlg_->ListControl().SetRowTick(RowOf("VRS-MSM7"), false);
        dlg_->MapPositionPicked(36.0, 128.0);
        QVERIFY(!Action(dlg_->GgaPositions().OpenMenu(), QStringLiteral("여기를 VRS 위치로 지정"))
                     ->isEnabled());
        dlg_->GgaPositions().OpenMenu()->close();
    }

    // The dialog of the list's context menu sets latitude, longitude and
    // height, refuses what is no position, and clears.
    void theDialogSetsAndClears() {
        auto fill = [this](const QString& lat, const QString& lon, const QString& h, int button) {
            QTimer::singleShot(0, this, [=] {
                auto* dlg = qobject_cast<CGgaPositionDlg*>(QApplication::activeModalWidget());
                QVERIFY(dlg);
                dlg->Field(1011)->setText(lat);
                dlg->Field(1012)->setText(lon);
                dlg->Field(1013)->setText(h);
                dlg->findChild<QPushButton*>(QStringLiteral("c%1").arg(button))->click();
                // A value out of range keeps the dialog open.
                if (dlg->isVisible()) dlg->reject();
            });
        };
        fill(QStringLiteral("91"), QStringLiteral("127"), QStringLiteral("0"), 1031);
        dlg_->GgaPositions().Edit(0, QStringLiteral("NEAR"));
        QVERIFY(!Entry(0, "NEAR").gga.HasUser());
        fill(QStringLiteral("35.5"), QStringLiteral("129.25"), QStringLiteral("42.5"), 1031);
        dlg_->GgaPositions().Edit(0, QStringLiteral("NEAR"));
        const GgaPosition p = Entry(0, "NEAR").gga.User();
        QCOMPARE(p.latitude, 35.5);
        QCOMPARE(p.longitude, 129.25);
        QCOMPARE(p.height, 42.5);
        QCOMPARE(Data("NEAR", Qt::ToolTipRole).toString(),
                 QStringLiteral("VRS 위치: 35.50000, 129.25000, 높이 42.5 m (사용자 지정)"));
        // A position given to a mountpoint whose table does not ask for one
        // makes it send GGA.
        fill(QStringLiteral("33.25"), QStringLiteral("126.5"), QStringLiteral("0"), 1031);
        dlg_->GgaPositions().Edit(kManualSlot, QStringLiteral("PRIV01"));
        QVERIFY(Entry(kManualSlot, "PRIV01").NeedsGga());
        QVERIFY(!Data("PRIV01", Qt::DecorationRole).isNull());
        // 지우기: back to the table's position, also after a refresh.
        fill(QString(), QString(), QString(), 1033);
        dlg_->GgaPositions().Edit(0, QStringLiteral("NEAR"));
        QVERIFY(!Entry(0, "NEAR").gga.HasUser());
        dlg_->RefreshMountList(1);
        QVERIFY(WaitForRefresh(*dlg_));
        QVERIFY(!Entry(0, "NEAR").gga.HasUser());
        QVERIFY(Entry(kManualSlot, "PRIV01").gga.HasUser());
    }
};

}  // namespace corvane::test

QTEST_MAIN(corvane::test::GgaPositionTest)

#include "gga_position_test.moc"
