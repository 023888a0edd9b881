/*
 * Drives the options dialog with real key and mouse events and checks three outcomes of each edit:
 * the change flags and Apply button while editing, the application settings after Apply, Cancel or
 * Escape, and the messages a MessageRecorder receives as the main window. Edits stay in the dialog
 * until Apply, and only a new TCP port notifies the main window on Apply. The manual caster dialog
 * instead stores its host and notifies at once. The folder browser is swapped out through
 * SetFolderChooser, so folder tests open no file dialog.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/corvane_app.h"
#include "app/ntrip_caster_dlg.h"
#include "app/ntrip_option_dlg.h"
#include "platform/window_messages.h"
#include "tests/app/desktop/desktop_test_support.h"

using namespace corvane;
using namespace corvane::test;

class OptionDlgTest : public QObject {
    Q_OBJECT
private slots:
    void startPort_data();
    void startPort();
    void folderChoice_data();
    void folderChoice();
    void serialRowBackToStoredClearsItsFlag();
    void applyFollowsEveryField();
    void cancelAndEscapeStoreNothing_data();
    void cancelAndEscapeStoreNothing();
    void manualCasterTalksToTheMainWindow();
};

void OptionDlgTest::startPort_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");  // Apply by Enter in the field, else by a click
    QTest::addColumn<int>("sent");    // WM_TCP_START_PORT's port, 0 for none
    QTest::addColumn<int>("stored");
    QTest::addRow("6000 by click") << "6000" << false << 6000 << 6000;
    QTest::addRow("6000 by Enter") << "6000" << true << 6000 << 6000;
    // Retyping the stored 5000 is no change, so Apply stays disabled and the click does nothing.
    QTest::addRow("same port") << "5000" << false << 0 << 5000;
    QTest::addRow("65535") << "65535" << false << 65535 << 65535;
    // Empty, 0 and 70000 all keep the stored port; Enter on 70000 shows Return also refuses a port
    // past 65535.
    QTest::addRow("empty keeps 5000") << "" << false << 0 << 5000;
    QTest::addRow("0 keeps 5000") << "0" << false << 0 << 5000;
    QTest::addRow("70000 keeps 5000") << "70000" << true << 0 << 5000;
}

void OptionDlgTest::startPort() {
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(int, sent);
    QFETCH(int, stored);
    CCorvaneApp app;
    MessageRecorder mainWindow;
    CNtripOptionDlg dlg(app, &mainWindow);
    dlg.show();
    // Waiting for the window to be active lets focus changes, and the field's restore on leaving,
    // take effect.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto* port = ControlOf<QLineEdit>(&dlg, 1011);
    QCOMPARE(port->text(), QStringLiteral("5000"));
    port->setFocus();
    port->selectAll();
    // Delete after selectAll empties the field, so the typed text replaces 5000 whole, the empty
    // case included.
    QTest::keyClick(port, Qt::Key_Delete);
    QTest::keyClicks(port, typed);
    auto* apply = ControlOf<QPushButton>(&dlg, 1033);
    // Apply is offered exactly when the port typed is a new one.
    QCOMPARE(apply->isEnabled(), sent != 0);
    if (enter) {
        QTest::keyClick(port, Qt::Key_Return);
    } else {
        QTest::mouseClick(apply, Qt::LeftButton);
    }
    // A sent port closes the dialog with kOptionTcpPortChanged as its result; every other case
    // leaves it open.
    QCOMPARE(dlg.isVisible(), sent == 0);
    QCOMPARE(int{app.settings.tcp}, stored);
    if (sent) {
        QCOMPARE(mainWindow.messages.size(), std::size_t{1});
        QCOMPARE(mainWindow.messages[0].message, WM_TCP_START_PORT);
        QCOMPARE(int(mainWindow.messages[0].wParam), sent);
        // The new port rides in wParam, and lParam stays zero.
        QCOMPARE(mainWindow.messages[0].lParam, 0);
        QCOMPARE(dlg.result(), int(kOptionTcpPortChanged));
    } else {
        QVERIFY(mainWindow.messages.empty());
        QCOMPARE(dlg.result(), 0);
        // Leaving the field puts the stored port back.
        ControlOf<QComboBox>(&dlg, 1021)->setFocus();
        QCOMPARE(port->text(), QStringLiteral("5000"));
    }
}

void OptionDlgTest::folderChoice_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("applyEnabled");
    QTest::addRow("same folder") << "/data/gnss" << false << false;
    // Folder comparison ignores case, so /DATA/Gnss counts as the stored /data/gnss.
    QTest::addRow("same folder, other case") << "/DATA/Gnss" << false << false;
    QTest::addRow("another folder") << "/data/other" << true << true;
    QTest::addRow("browser cancelled") << "" << false << false;
    // A path over 259 characters is refused like a cancelled browse.
    QTest::addRow("longer than 259 characters") << "/" + QString(300, 'a') << false << false;
}

void OptionDlgTest::folderChoice() {
    QFETCH(QString, chosen);
    QFETCH(bool, flag);
    QFETCH(bool, applyEnabled);
    CCorvaneApp app;
    app.settings.path = u"/data/gnss";
    MessageRecorder mainWindow;
    CNtripOptionDlg dlg(app, &mainWindow);
    QString title;
    QString start;
    dlg.SetFolderChooser([&](QWidget* owner, const QString& t, const QString& s) {
        // Returning empty to any other owner makes the title and start checks fail, which proves
        // the browser is owned by the dialog.
        if (owner != &dlg) return QString();
        title = t;
        start = s;
        return chosen;
    });
    dlg.show();
    QTest::mouseClick(ControlOf<QPushButton>(&dlg, 1031), Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("저장 디렉토리"));
    // The browser opens at the stored folder.
    QCOMPARE(start, QStringLiteral("/data/gnss"));
    QCOMPARE(bool(dlg.ChangeFlags() & kOptionFolderChanged), flag);
    auto* apply = ControlOf<QPushButton>(&dlg, 1033);
    QCOMPARE(apply->isEnabled(), applyEnabled);
    if (!applyEnabled) return;
    // Only "another folder" gets this far, and Apply then writes the chosen path.
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(QString::fromStdU16String(app.settings.path),
             flag ? chosen : QStringLiteral("/data/gnss"));
}

void OptionDlgTest::serialRowBackToStoredClearsItsFlag() {
    CCorvaneApp app;
    CNtripOptionDlg dlg(app);
    auto* baud = ControlOf<QComboBox>(&dlg, 1021);
    auto* parity = ControlOf<QComboBox>(&dlg, 1023);
    // Baud index 1 is 9600, the first-run default.
    QCOMPARE(baud->currentText(), QStringLiteral("9600"));
    QCOMPARE(parity->count(), 3);
    baud->setCurrentIndex(4);
    parity->setCurrentIndex(2);
    QCOMPARE(dlg.ChangeFlags(), kOptionBaudChanged | kOptionParityChanged);
    // Putting baud back to its stored index 1 clears its flag, while parity's stays set.
    baud->setCurrentIndex(1);
    QCOMPARE(dlg.ChangeFlags(), int(kOptionParityChanged));
    dlg.show();
    QTest::mouseClick(ControlOf<QPushButton>(&dlg, 1033), Qt::LeftButton);
    QCOMPARE(int{app.settings.baud}, 1);
    // Apply stores list indices, not texts: baud 1 and parity 2.
    QCOMPARE(int{app.settings.parity}, 2);
}

// Apply is enabled exactly while some change flag is set, whichever field
// changed last (re-choosing the same folder once left it disabled for good).
void OptionDlgTest::applyFollowsEveryField() {
    CCorvaneApp app;
    app.settings.path = u"/data/gnss";
    MessageRecorder mainWindow;
    CNtripOptionDlg dlg(app, &mainWindow);
    dlg.SetFolderChooser(
        [](QWidget*, const QString&, const QString&) { return QStringLiteral("/data/gnss"); });
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto* apply = ControlOf<QPushButton>(&dlg, 1033);
    auto* port = ControlOf<QLineEdit>(&dlg, 1011);
    auto* stop = ControlOf<QComboBox>(&dlg, 1024);
    auto* rinex = ControlOf<QComboBox>(&dlg, 1025);
    QCOMPARE(rinex->count(), 2);
    QCOMPARE(rinex->currentText(), QStringLiteral("2.11"));
    QVERIFY(!apply->isEnabled());
    // Button 1031 browses, and this chooser returns the stored folder, so nothing changes.
    QTest::mouseClick(ControlOf<QPushButton>(&dlg, 1031), Qt::LeftButton);  // the same folder
    QVERIFY(!apply->isEnabled());
    port->setFocus();
    port->selectAll();
    QTest::keyClicks(port, "6000");
    QVERIFY(apply->isEnabled());
    port->selectAll();
    // Typing 5000 again clears the port flag, so Apply follows the current value rather than any
    // earlier edit.
    QTest::keyClicks(port, "5000");
    QVERIFY(!apply->isEnabled());
    stop->setCurrentIndex(1);
    QVERIFY(apply->isEnabled());
    stop->setCurrentIndex(0);
    QVERIFY(!apply->isEnabled());
    rinex->setCurrentIndex(1);
    QVERIFY(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    // The result holds only the flags still set, here RINEX alone.
    QCOMPARE(dlg.result(), int(kOptionRinexVersionChanged));
    // List index 1 is stored as version 3.
    QCOMPARE(app.settings.rinexVersion, 3);
    QCOMPARE(int{app.settings.tcp}, 5000);
}

void OptionDlgTest::cancelAndEscapeStoreNothing_data() {
    QTest::addColumn<bool>("escape");
    QTest::addRow("Cancel") << false;
    QTest::addRow("Escape") << true;
}

void OptionDlgTest::cancelAndEscapeStoreNothing() {
    QFETCH(bool, escape);
    CCorvaneApp app;
    app.settings.path = u"/data/gnss";
    const AppSettings before = app.settings;
    MessageRecorder mainWindow;
    CNtripOptionDlg dlg(app, &mainWindow);
    dlg.SetFolderChooser(
        [](QWidget*, const QString&, const QString&) { return QStringLiteral("/x"); });
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto* port = ControlOf<QLineEdit>(&dlg, 1011);
    port->setFocus();
    port->selectAll();
    QTest::keyClicks(port, "6000");
    ControlOf<QComboBox>(&dlg, 1022)->setFocus();  // leaves the port field
    for (int id : {1021, 1022, 1023, 1024, 1025})
        ControlOf<QComboBox>(&dlg, id)->setCurrentIndex(1 - (id == 1021));
    QTest::mouseClick(ControlOf<QPushButton>(&dlg, 1031), Qt::LeftButton);
    // 0x7f, the seven low bits, after seven fields were changed: port, folder and five lists.
    QCOMPARE(dlg.ChangeFlags(), 0x7f);
    if (escape) {
        QTest::keyClick(&dlg, Qt::Key_Escape);
    } else {
        QTest::mouseClick(ControlOf<QPushButton>(&dlg, 1034), Qt::LeftButton);
    }
    QVERIFY(!dlg.isVisible());
    // Escape and Cancel end alike: Rejected, nothing sent and no setting written, the folder
    // included.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(mainWindow.messages.empty());
    QCOMPARE(app.settings.tcp, before.tcp);
    QCOMPARE(app.settings.baud, before.baud);
    QCOMPARE(app.settings.data, before.data);
    QCOMPARE(app.settings.parity, before.parity);
    QCOMPARE(app.settings.stop, before.stop);
    QCOMPARE(app.settings.rinexVersion, before.rinexVersion);
    QVERIFY(app.settings.path == before.path);
}

void OptionDlgTest::manualCasterTalksToTheMainWindow() {
    CCorvaneApp app;
    MessageRecorder mainWindow;
    CNtripOptionDlg dlg(app, &mainWindow);
    dlg.show();
    // The caster dialog is modal, so its host is typed and confirmed from the handler; its parent
    // must be the options dialog, named "options".
    WhenModal<CNtripCasterDlg>([](CNtripCasterDlg* caster) {
        QCOMPARE(caster->parentWidget()->objectName(), QStringLiteral("options"));
        auto* host = ControlOf<QLineEdit>(caster, 1011);
        host->setFocus();
        QTest::keyClicks(host, "127.0.0.1");
        QTest::mouseClick(ControlOf<QPushButton>(caster, 1031), Qt::LeftButton);
    });
    // Button 1032 opens the manual caster dialog.
    QTest::mouseClick(ControlOf<QPushButton>(&dlg, 1032), Qt::LeftButton);
    QCOMPARE(mainWindow.messages.size(), std::size_t{1});
    // The caster dialog's OK stores the host straight into the settings and asks the main window
    // to refresh, before the options are applied.
    QCOMPARE(mainWindow.messages[0].message, WM_REFRESH_REQUEST);
    QVERIFY(app.settings.host == u"127.0.0.1");
    // Cancelling the options afterwards keeps the manual caster.
    QTest::mouseClick(ControlOf<QPushButton>(&dlg, 1034), Qt::LeftButton);
    // Cancel on the options discards only the options' own edits.
    QVERIFY(app.settings.host == u"127.0.0.1");
}

QTEST_MAIN(OptionDlgTest)
#include "option_dlg_test.moc"
