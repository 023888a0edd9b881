// The refresh runs off the window thread: against a caster that accepts
// and never answers, and one that trickles its table, the window keeps
// handling events, shows that the list is loading, ends at once on 종료
// (cancelling the fetch) and fills the list when the table has arrived.
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "net/run_flag.h"
#include "tests/ui/ui_test_support.h"
#include "ui/corvane_dlg.h"
#include "ui/mount_list_model.h"

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<CCorvaneDlg> OpenWithoutWaiting(CCorvaneApp& app) {
    CCorvaneDlg::Parts parts;
    parts.map = [](CCorvaneDlg&) { return std::make_unique<test::RecordingMap>(); };
    auto dlg = std::make_unique<CCorvaneDlg>(app, parts);
    dlg->show();
    return dlg;
}

// The median time a posted call waited for the window's event loop, over
// `count` calls posted one after the other. A window blocked by the fetch
// makes every call wait for seconds; the median keeps a moment of load on a
// busy machine from counting as a freeze.
qint64 MedianEventWait(CCorvaneDlg& window, int count) {
    std::vector<qint64> waits;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer posted;
        posted.start();
        qint64 waited = -1;
        QMetaObject::invokeMethod(
            &window, [&] { waited = posted.elapsed(); }, Qt::QueuedConnection);
        test::WaitFor([&] { return waited >= 0; }, 2000);
        waits.push_back(waited < 0 ? qint64{2000} : waited);
        QTest::qWait(30);
    }
    std::sort(waits.begin(), waits.end());
    return waits[waits.size() / 2];
}

bool LoadingShown(CCorvaneDlg& w) {
    bool disabled = true;
    for (int id : {1031, 1033, 1035, 1036}) disabled &= !w.Control(id)->isEnabled();
    return w.Refreshing() && disabled && w.LoadingText() && w.LoadingText()->isVisible() &&
           w.LoadingText()->text() == QStringLiteral("소스테이블을 불러오는 중…") &&
           w.MountList()->viewport()->cursor().shape() == Qt::WaitCursor;
}

}  // namespace

class WindowRefreshTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { runFlag = 0; }

    void silentCasterNeitherFreezesNorHoldsTheExit() {
        std::atomic<bool> asked{false};
        std::atomic<Clock::rep> closedAt{0};
        test::ScriptedCaster silent(
            [&](test::CasterConnection& c) {
                c.ReadRequest();
                asked = true;
                c.WaitForClose(std::chrono::seconds(30));
                closedAt = Clock::now().time_since_epoch().count();
            },
            test::ScriptedCaster::Mode::Concurrent);
        CCorvaneApp app;
        test::PointApp(app, silent.Port(), 0);
        app.registry.timeouts.sourceTableReceiveMs = 30000;
        auto w = OpenWithoutWaiting(app);
        QVERIFY(test::WaitFor([&] { return asked.load(); }));
        QVERIFY(LoadingShown(*w));
        QVERIFY(MedianEventWait(*w, 7) < 100);

        // 종료 while the caster keeps silent: the application's window is gone
        // within a second, the fetch with it.
        const Clock::time_point clicked = Clock::now();
        QTimer::singleShot(0, w.get(), [&] {
            QTest::mouseClick(static_cast<QPushButton*>(w->Control(1037)), Qt::LeftButton);
        });
        w->exec();
        w.reset();
        const auto gone = Clock::now() - clicked;
        QVERIFY2(gone < std::chrono::seconds(1),
                 qPrintable(QString::number(
                     std::chrono::duration_cast<std::chrono::milliseconds>(gone).count())));
        QVERIFY(test::WaitFor([&] { return closedAt.load() != 0; }, 2000));
        QVERIFY(Clock::time_point(Clock::duration(closedAt.load())) - clicked <
                std::chrono::seconds(1));
    }

    void trickledTableFillsTheListWhenItArrives() {
        test::ScriptedCaster trickle(
            [](test::CasterConnection& c) {
                c.ReadRequest();
                c.Send("SOURCETABLE 200 OK\r\n");
                for (int i = 0; i < 6; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(150));
                    c.Send("STR;SLOW" + std::to_string(i) + ";x;RTCM 3.2;1004;2;GPS;NET;KOR;37.0;" +
                           "127.0;0;0;x;none;B;N;0;\r\n");
                }
                c.Send("ENDSOURCETABLE\r\n");
            },
            test::ScriptedCaster::Mode::Concurrent);
        CCorvaneApp app;
        test::PointApp(app, trickle.Port(), 0);
        auto w = OpenWithoutWaiting(app);
        QVERIFY(LoadingShown(*w));
        QCOMPARE(w->MountRows()->rowCount(), 0);
        QVERIFY(MedianEventWait(*w, 8) < 100);
        QVERIFY(test::WaitForRefresh(*w));
        QCOMPARE(w->MountRows()->rowCount(), 6);
        QCOMPARE(w->MountRows()->Cell(5, 0), QStringLiteral("SLOW5"));
        QVERIFY(!w->LoadingText()->isVisible());
        for (int id : {1031, 1033, 1035, 1036}) QVERIFY(w->Control(id)->isEnabled());
        QCOMPARE(w->MountList()->viewport()->cursor().shape(), Qt::ArrowCursor);
        w->done(0);
    }
};

}  // namespace corvane

QTEST_MAIN(corvane::WindowRefreshTest)
#include "window_refresh_test.moc"
