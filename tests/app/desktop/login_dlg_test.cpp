/*
 * Drives the NTRIP login dialog through real key, mouse and modal-box events against a scripted
 * local caster. Each test checks what an input does to the dialog's state, the stored settings and
 * the traffic the caster sees. Networked tests start the caster first, then an application whose
 * built-in slot points at it, then the dialog, so the dialog's request can only reach the script.
 * WhenModal handlers are registered before the action that opens a modal loop, because that loop
 * blocks the test until a handler ends it. Placement is checked through the position function
 * alone.
 */
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "app/corvane_app.h"
#include "app/ntrip_login_dlg.h"
#include "net/ntrip_channel.h"
#include "net/run_flag.h"
#include "tests/app/desktop/desktop_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// An application whose built-in caster is the scripted one.
void PointAt(CCorvaneApp& app, std::uint16_t port) {
    // Resolving right after setting the address fills the slot the dialog connects through; the
    // short waits (two tries of 200 ms) keep an unreachable caster from stalling the failure test.
    app.registry.SetBuiltinCaster("127.0.0.1", port);
    app.registry.ResolveCaster(kBuiltinSlot);
    app.registry.timeouts.connectWaits = 2;
    app.registry.timeouts.connectWaitMs = 200;
    app.registry.timeouts.authorizationReceiveMs = 2000;
}

}  // namespace

class LoginDlgTest : public QObject {
    Q_OBJECT
private slots:
    void enterAndEscapeDoNothing_data();
    void enterAndEscapeDoNothing();
    void storedPurposeSelectsItsTextAndReachesTheUserAgent();
    void choosingAPurposeStoresItAtOnce();
    void failedRequestShowsTheMessageAndTheDialogStays_data();
    void failedRequestShowsTheMessageAndTheDialogStays();
    void acceptedRequestEndsWithOk();
    void placement_data();
    void placement();
    void versionAndWhiteLabels();
    void dragAnywhereMovesTheWindow();
};

void LoginDlgTest::enterAndEscapeDoNothing_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("focus");  // 0 dialog, else the control
    // Zero stands for the dialog itself; the other values are control ids, the OK and Cancel
    // buttons and the purpose list, so every key is tried on each likely focus holder.
    for (int focus : {0, 1031, 1032, 1021}) {
        QTest::addRow("Return on %d", focus) << int(Qt::Key_Return) << focus;
        QTest::addRow("Enter on %d", focus) << int(Qt::Key_Enter) << focus;
        QTest::addRow("Escape on %d", focus) << int(Qt::Key_Escape) << focus;
    }
}

void LoginDlgTest::enterAndEscapeDoNothing() {
    QFETCH(int, key);
    QFETCH(int, focus);
    ScriptedCaster caster(SignInCaster(kAccepted));
    CCorvaneApp app;
    PointAt(app, caster.Port());
    CNtripLoginDlg dlg(app);
    dlg.show();
    QWidget* target = focus == 0 ? static_cast<QWidget*>(&dlg) : ControlOf<QWidget>(&dlg, focus);
    target->setFocus();
    QTest::keyClick(target, static_cast<Qt::Key>(key));
    QApplication::processEvents();
    QTest::qWait(50);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.result(), 0);
    QVERIFY(!dlg.Busy());
    // No connection at all proves a key never started the sign-in request, not merely that the
    // request was later refused.
    QCOMPARE(caster.Connections(), 0);
}

void LoginDlgTest::storedPurposeSelectsItsTextAndReachesTheUserAgent() {
    ScriptedCaster caster(SignInCaster(kAccepted));
    CCorvaneApp app;
    PointAt(app, caster.Port());
    app.settings.purpose = 12;
    {
        CNtripLoginDlg dlg(app);
        // The stored purpose 12 must already choose its list item when the dialog is built, before
        // it is shown.
        QCOMPARE(ControlOf<QComboBox>(&dlg, 1021)->currentText(), QStringLiteral("항공"));
        QCOMPARE(ControlOf<QComboBox>(&dlg, 1021)->count(), kPurposeCount);
        dlg.show();
        QTest::mouseClick(ControlOf<QPushButton>(&dlg, 1031), Qt::LeftButton);
        // The dialog is scoped so it is gone after accepting, leaving only the application's state
        // to carry the purpose into the later request.
        QVERIFY(SpinUntil([&] { return dlg.result() == QDialog::Accepted; }));
    }

    // The next mountpoint request to the built-in caster.
    MountpointEntry entry;
    std::snprintf(entry.name, sizeof entry.name, "MP");
    entry.casterIndex = kBuiltinSlot;
    entry.formatVersion = 3.2f;
    NtripChannel channel(nullptr, app.MakeChannelContext(nullptr));
    runFlag = 1;
    channel.Start(&entry);
    // The caster's first request was the dialog's sign-in, so the mountpoint request is the second
    // one.
    const bool asked = SpinUntil([&] { return caster.Requests().size() >= 2; });
    // The flag is lowered and the channel stopped before QVERIFY, because a failing QVERIFY
    // returns at once and would leave the channel running.
    runFlag = 0;
    channel.Stop();
    QVERIFY(asked);
    const std::string request = caster.Requests()[1];
    // The purpose code follows '#' in the User-Agent, here the stored 12.
    QVERIFY2(request.find("GET /MP HTTP/1.1\r\nUser-Agent: NTRIP Caster/1.0 #12\r\n") == 0,
             request.c_str());
}

void LoginDlgTest::choosingAPurposeStoresItAtOnce() {
    CCorvaneApp app;
    app.settings.purpose = 3;
    CNtripLoginDlg dlg(app);
    dlg.show();
    auto* list = ControlOf<QComboBox>(&dlg, 1021);
    list->setFocus();
    // Down moves from item 3 to item 4 and the setting changes at once, without OK or any request,
    // so no caster is set up here.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentText(), QStringLiteral("환경조사"));
    QCOMPARE(int{app.settings.purpose}, 4);
}

void LoginDlgTest::failedRequestShowsTheMessageAndTheDialogStays_data() {
    QTest::addColumn<bool>("refused");  // else nobody listens
    QTest::addRow("refused") << true;
    QTest::addRow("unreachable") << false;
}

void LoginDlgTest::failedRequestShowsTheMessageAndTheDialogStays() {
    QFETCH(bool, refused);
    ScriptedCaster caster(SignInCaster(kRefused, 300));
    CCorvaneApp app;
    // Refused reaches the scripted caster, which declines the sign-in; unreachable points at a
    // port nobody listens on.
    PointAt(app, refused ? caster.Port() : UnusedPort());
    CNtripLoginDlg dlg(app);
    dlg.show();
    auto* ok = ControlOf<QPushButton>(&dlg, 1031);
    auto* cancel = ControlOf<QPushButton>(&dlg, 1032);

    QString shown;
    QList<QAbstractButton*> buttons;
    // Registered before the click because the message box runs its own modal loop; the handler
    // records the text and buttons and accepts the box so the test can go on.
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        shown = box->text();
        buttons = box->buttons();
        box->accept();
    });
    // The window keeps working while the request runs.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // Counting 20 ms ticks shows whether the event loop keeps running while the request is out.
    ticker.start(20);

    QTest::mouseClick(ok, Qt::LeftButton);
    // These checks run right after the click, so the dialog must already be busy, with buttons,
    // purpose list and cursor locked, before the request ends.
    QVERIFY(dlg.Busy());
    QVERIFY(!ok->isEnabled());
    QVERIFY(!cancel->isEnabled());
    // The purpose sent cannot change under the request.
    auto* purposes = ControlOf<QComboBox>(&dlg, 1021);
    QVERIFY(!purposes->isEnabled());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Escape and Alt+F4 do not end it meanwhile.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    // close() returning false means the busy dialog refused to close.
    QVERIFY(!dlg.close());

    QVERIFY(SpinUntil([&] { return !shown.isEmpty(); }));
    QCOMPARE(shown, QStringLiteral("네트워크 또는 방화벽 상태를 확인하여 주십시요!"));
    QCOMPARE(buttons.size(), 1);
    // Only the refused case takes long enough to count on five ticks, 100 ms of a running loop; an
    // unused port fails too quickly.
    if (refused) QVERIFY(ticks >= 5);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.result(), 0);
    QVERIFY(ok->isEnabled());
    QVERIFY(cancel->isEnabled());
    QVERIFY(purposes->isEnabled());
    // After the message every lock is lifted and the override cursor is removed, not merely set
    // back to an arrow.
    QVERIFY(!QApplication::overrideCursor());
}

void LoginDlgTest::acceptedRequestEndsWithOk() {
    ScriptedCaster caster(SignInCaster(kAccepted));
    CCorvaneApp app;
    PointAt(app, caster.Port());
    CNtripLoginDlg dlg(app);
    // exec() blocks in the dialog's own loop, so the OK click comes from the handler once the
    // dialog is modal.
    WhenModal<CNtripLoginDlg>([](CNtripLoginDlg* d) {
        QTest::mouseClick(ControlOf<QPushButton>(d, 1031), Qt::LeftButton);
    });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QCOMPARE(caster.Requests().size(), std::size_t{1});
    // A single request, the authorization probe, shows that acceptance needs no further traffic.
    QVERIFY(caster.Requests()[0].rfind("GET /ISAUTHORIZED? HTTP/1.1\r\n", 0) == 0);
}

void LoginDlgTest::placement_data() {
    QTest::addColumn<QRect>("stored");  // x, y, w, h of the main window
    QTest::addColumn<QPoint>("expected");
    // Dialog 400 x 200 on a 1280 x 1000 screen.
    QTest::addRow("first run: centred") << QRect(5, 5, 0, 0) << QPoint(440, 400);
    // Centred over the window: 100+(800-400)/2 = 300 and 50+(600-200)/2 = 250.
    QTest::addRow("over the main window") << QRect(100, 50, 800, 600) << QPoint(300, 250);
    // 1000+200 = 1200 is cut to 1280-400 = 880, and 900+200 = 1100 to 1000-200 = 800.
    QTest::addRow("clamped at the right and bottom")
        << QRect(1000, 900, 800, 600) << QPoint(880, 800);
    QTest::addRow("never negative") << QRect(-900, -900, 800, 600) << QPoint(0, 0);
    // Each axis is judged alone: where the window is no larger than the dialog, that axis centres
    // on the screen, as in the next row, where x follows the window and y the screen.
    QTest::addRow("narrower than the dialog: centred")
        << QRect(100, 50, 400, 200) << QPoint(440, 400);
    QTest::addRow("wider only") << QRect(100, 50, 800, 100) << QPoint(300, 400);
}

void LoginDlgTest::placement() {
    QFETCH(QRect, stored);
    QFETCH(QPoint, expected);
    AppSettings s;
    s.x = stored.x();
    s.y = stored.y();
    s.w = stored.width();
    s.h = stored.height();
    // The position function is tested with plain sizes, without any window or screen.
    QCOMPARE(LoginDialogPosition(QSize(400, 200), QSize(1280, 1000), s), expected);
}

void LoginDlgTest::versionAndWhiteLabels() {
    CCorvaneApp app;
    CNtripLoginDlg dlg(app);
    auto* version = ControlOf<QLabel>(&dlg, 1004);
    QCOMPARE(version->text(), QStringLiteral("버전:20.04.17"));
    QCOMPARE(version->palette().color(QPalette::WindowText), QColor(Qt::white));
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!ControlOf<QLabel>(&dlg, 1008)->pixmap().isNull());
    // The background label covers the whole frameless dialog, which is what a drag on it grabs.
    QCOMPARE(ControlOf<QLabel>(&dlg, 1008)->pixmap().size(), dlg.size());
    // First run: centred on the screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // With default settings the dialog centres in the primary screen's available area, not the
    // full screen.
    QCOMPARE(dlg.pos(), area.topLeft() + QPoint((area.width() - dlg.width()) / 2,
                                                (area.height() - dlg.height()) / 2));
}

void LoginDlgTest::dragAnywhereMovesTheWindow() {
    CCorvaneApp app;
    CNtripLoginDlg dlg(app);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QPoint start = dlg.pos();
    QWidget* background = ControlOf<QWidget>(&dlg, 1008);
    QTest::mousePress(background, Qt::LeftButton, {}, QPoint(40, 30));
    QTest::mouseMove(background, QPoint(90, 50));
    QTest::mouseRelease(background, Qt::LeftButton, {}, QPoint(90, 50));
    // Pressing at (40, 30) and moving to (90, 50) shifts the window by the same (50, 20).
    QCOMPARE(dlg.pos(), start + QPoint(50, 20));
    // Without a pressed button nothing moves.
    QTest::mouseMove(background, QPoint(10, 10));
    QCOMPARE(dlg.pos(), start + QPoint(50, 20));
}

QTEST_MAIN(LoginDlgTest)
#include "login_dlg_test.moc"
