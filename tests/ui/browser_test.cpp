// The map view's browser: calls held until the page has loaded, arguments
// passed as data, the page's calls reaching the application, dialogs and
// navigation away suppressed.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "tests/ui/qt_test_registry.h"
#include "tests/ui/web_test_helpers.h"
#include "ui/map/browser.h"
#include "ui/map/map_page_options.h"

namespace corvane::test {
namespace {

// A copy of the recording page in `dir`.
QString WritePage(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    QFile::copy(QStringLiteral(CORVANE_RECORDING_PAGE), path);
    return path;
}

QString Calls(CBrowser& b) {
    return Evaluate(b, QStringLiteral("JSON.stringify(window.calls)")).toString();
}

}  // namespace

class BrowserTest : public QObject {
    Q_OBJECT

private slots:
    void callsBeforeTheLoadAreHeldAndMadeInOrder() {
        QTemporaryDir dir;
        CBrowser b;
        b.resize(400, 300);
        QSignalSpy loaded(&b, &CBrowser::DocumentComplete);
        b.UpdateMark(QStringLiteral("A"), 1);
        b.EnableMark(0);  // the page has no EnableMark: skipped
        b.ClearMarks();   // alerts first: the dialog is suppressed, not waited for
        b.AddMark(37.1f, 127.3f, QStringLiteral("A"), QString(), 2);
        b.Navigate(WritePage(dir), {});
        QVERIFY(loaded.wait(20000));
        b.UpdateMark(QStringLiteral("A"), 0);
        // 32-bit floats reach the page as what they are.
        QCOMPARE(Calls(b),
                 QStringLiteral(R"([["UpdateMark","A",1],["ClearMarks"],)"
                                R"(["AddMark",37.099998474121094,127.30000305175781,"A","",2],)"
                                R"(["UpdateMark","A",0]])"));
    }

    void namesReachThePageAsData_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("quote and script") << QStringLiteral("x');window.injected=1;//");
        QTest::newRow("double quote") << QStringLiteral("x\"+(window.injected=1)+\"");
        QTest::newRow("markup") << QStringLiteral("<img src=x onerror=\"window.injected=1\">");
        QTest::newRow("script end")
            << QStringLiteral("</script><script>window.injected=1</script>");
        QTest::newRow("line separators") << QStringLiteral("a\u2028b\u2029c\nd\\");
        QTest::newRow("korean") << QStringLiteral("서울_1");
    }
    void namesReachThePageAsData() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        CBrowser b;
        QSignalSpy loaded(&b, &CBrowser::DocumentComplete);
        b.Navigate(WritePage(dir), {});
        QVERIFY(loaded.wait(20000));
        b.UpdateMark(name, 1);
        QCOMPARE(Evaluate(b, QStringLiteral("calls[0][1]")).toString(), name);
        QCOMPARE(Evaluate(b, QStringLiteral("String(window.injected)")).toString(),
                 QStringLiteral("undefined"));
    }

    void thePageReachesTheApplicationAfterTheViewIsRestored() {
        QTemporaryDir dir;
        CBrowser b;
        QSignalSpy loaded(&b, &CBrowser::DocumentComplete);
        QSignalSpy moved(&b, &CBrowser::MapMoved);
        QSignalSpy toggled(&b, &CBrowser::MarkToggled);
        b.Navigate(WritePage(dir), {});
        QVERIFY(loaded.wait(20000));
        QVERIFY(
            WaitUntil([&] { return Evaluate(b, QStringLiteral("!!window.connected")).toBool(); }));
        // The page's start-up view (9, 1, 2) is not taken for the stored one.
        QCOMPARE(moved.count(), 0);
        b.MoveMap(3, 1900000, 950000);
        QVERIFY(WaitUntil([&] { return !moved.isEmpty(); }));
        QCOMPARE(moved.last(), (QList<QVariant>{3, 1900000, 950000}));
        Evaluate(b, QStringLiteral("window.external.UpdateMark('서울_1', 5), 0"));
        QVERIFY(WaitUntil([&] { return !toggled.isEmpty(); }));
        QCOMPARE(toggled.last(), (QList<QVariant>{QStringLiteral("서울_1"), 5}));
    }

    // The map page itself: 10 000 markers placed in one go (as the window
    // places a caster's markers) are on the map in under a second, and a
    // right click reaches the application as a picked position.
    void tenThousandMarkersAndAPickedPosition() {
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("Corvane.htm"));
        QVERIFY(QFile::copy(QStringLiteral(":/map/Corvane.htm"), page));
        CBrowser b;
        b.resize(800, 600);
        b.show();
        QSignalSpy loaded(&b, &CBrowser::DocumentComplete);
        QSignalSpy moved(&b, &CBrowser::MapMoved);
        MapPageOptions options;
        options.tileServer = QStringLiteral("http://127.0.0.1:9/wmts");
        b.Navigate(page, options);
        QVERIFY(loaded.wait(20000));
        b.MoveMap(0, 1827768, 989862);
        QVERIFY(WaitUntil([&] { return !moved.isEmpty(); }));

        // The best of five rounds, so that other work on the machine counts
        // less.
        qint64 best = -1;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer timer;
            timer.start();
            b.BeginCalls();
            b.ClearMarks();
            for (int i = 0; i < 10000; ++i)
                b.AddMark(34.0f + static_cast<float>(i % 100) * 0.04f,
                          126.0f + static_cast<float>(i / 100) * 0.03f,
                          QStringLiteral("G%1_RTCM").arg(i), QString(), 2);
            b.EndCalls();
            // "전체 보기" puts pending markers on the map before it fits the view.
            Evaluate(b, QStringLiteral("document.querySelector('.fit-all button').click(), 0"));
            const qint64 ms = timer.elapsed();
            if (best < 0 || ms < best) best = ms;
        }
        qInfo("Qt WebEngine: 10 000 AddMark calls on the map in %lld ms", best);
        QVERIFY2(best < 1000, qPrintable(QStringLiteral("%1 ms").arg(best)));
        // The view fits the grid of markers: centred near 36.0 N, 127.5 E.
        QVERIFY(WaitUntil([&] { return moved.last().at(0).toInt() > 0; }));
        QVERIFY(qAbs(moved.last().at(1).toInt() - 1833000) < 60000);
        QVERIFY(qAbs(moved.last().at(2).toInt() - 1000000) < 60000);

        QSignalSpy picked(&b, &CBrowser::PositionPicked);
        QWidget* target = b.focusProxy() ? b.focusProxy() : &b;
        QTest::mouseClick(target, Qt::RightButton, {}, QPoint(400, 300));
        QVERIFY(WaitUntil([&] { return !picked.isEmpty(); }));
        QVERIFY(b.PickedPosition());
        QVERIFY(qAbs(b.PickedPosition()->x() - picked.last().at(0).toDouble()) < 1e-9);
        QVERIFY(qAbs(picked.last().at(0).toDouble() - 36.0) < 0.5);
        QVERIFY(qAbs(picked.last().at(1).toDouble() - 127.5) < 0.5);
    }

    void thePageCannotNavigateAway() {
        QTemporaryDir dir;
        CBrowser b;
        QSignalSpy loaded(&b, &CBrowser::DocumentComplete);
        b.Navigate(WritePage(dir), {});
        QVERIFY(loaded.wait(20000));
        const QUrl page = b.url();
        Evaluate(b, QStringLiteral("window.location.href = 'file:///etc/hostname', 0"));
        QTest::qWait(500);
        QCOMPARE(b.url(), page);
        QCOMPARE(Evaluate(b, QStringLiteral("typeof AddMark")).toString(),
                 QStringLiteral("function"));
    }
};

static RegisterQtTest<BrowserTest> registerBrowserTest;

}  // namespace corvane::test

#include "browser_test.moc"
