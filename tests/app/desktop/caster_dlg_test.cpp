/*
 * Drives the manual caster dialog CNtripCasterDlg through Qt Test, finding its controls by numeric
 * id with ControlOf and working them with simulated keys and clicks. Each test builds a
 * CCorvaneApp, most of them through Configure, and opens the dialog with a MessageRecorder as its
 * main window, which collects the messages the dialog posts. After OK (1031) is clicked, the tests
 * check the dialog's result as bit flags, the settings, the registry's manual slot, and whether
 * one WM_REFRESH_REQUEST was posted. The _data functions supply rows that the matching tests read
 * with QFETCH.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <cstring>

#include "app/corvane_app.h"
#include "app/ntrip_caster_dlg.h"
#include "net/connection_helpers.h"
#include "platform/text_encoding.h"
#include "platform/window_messages.h"
#include "tests/app/desktop/desktop_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// An application whose manual caster is configured and resolved.
void Configure(CCorvaneApp& app) {
    app.settings.host = u"127.0.0.1";
    app.settings.port = 2102;
    app.settings.user2 = u"user";
    app.settings.pass = u"old";
    // ApplyCasterSettings copies these settings into the registry's manual slot, and afterwards
    // that slot is present, which okStoresWhatChanged checks before opening the dialog.
    app.ApplyCasterSettings();
}

// Focus comes first so the keystrokes reach this field, and select-all plus Delete empties it, so
// the field then holds only the new text.
void Retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Types any text, a character at a time, as a keyboard or input method would.
void TypeText(QWidget* field, const QString& text) {
    // Each character is sent as a key press with key code 0 and the character as its text, so any
    // script, Korean included, reaches the field one character at a time. No release events are
    // sent.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

}  // namespace

class CasterDlgTest : public QObject {
    Q_OBJECT
private slots:
    void okStoresWhatChanged_data();
    void okStoresWhatChanged();
    void textsAreHeldTo31Bytes_data();
    void textsAreHeldTo31Bytes();
    void keys();
    void tlsVersionAndUnlistedMountpoints();
};

void CasterDlgTest::okStoresWhatChanged_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("flags");
    // The flags column is the expected dialog result: 0x40 when the host changes, 0x80 for the
    // port, 0x100 for the user and 0x200 for the password. Retyping the stored value gives 0, and
    // the user comparison is case sensitive.
    QTest::addRow("host cleared") << 1011 << "" << 0x40;
    QTest::addRow("port cleared") << 1012 << "" << 0x80;
    // The field does not take 70000, so the stored port stays 2102 and the result is 0.
    QTest::addRow("port 70000 is not taken") << 1012 << "70000" << 0;
    QTest::addRow("user") << 1013 << "other" << 0x100;
    QTest::addRow("only the password") << 1014 << "new" << 0x200;
    QTest::addRow("same host retyped") << 1011 << "127.0.0.1" << 0;
    QTest::addRow("same port retyped") << 1012 << "2102" << 0;
    QTest::addRow("user differs in case only") << 1013 << "USER" << 0x100;
    QTest::addRow("same password retyped") << 1014 << "old" << 0;
}

void CasterDlgTest::okStoresWhatChanged() {
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(int, flags);
    CCorvaneApp app;
    Configure(app);
    const CasterEntry before = app.registry.casters[kManualSlot];
    QVERIFY(before.Present());
    // Marks in the slot show whether it was resolved or encoded again.
    app.registry.casters[kManualSlot].address.ipv4 = 0x01020304;
    std::strcpy(app.registry.casters[kManualSlot].credentials, "UNTOUCHED");

    MessageRecorder mainWindow;
    CNtripCasterDlg dlg(app, &mainWindow);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // The password field is masked before anything is typed.
    QCOMPARE(ControlOf<QLineEdit>(&dlg, 1014)->echoMode(), QLineEdit::Password);
    Retype(ControlOf<QLineEdit>(&dlg, field), typed);
    QTest::mouseClick(ControlOf<QPushButton>(&dlg, 1031), Qt::LeftButton);

    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), flags);
    const CasterEntry& after = app.registry.casters[kManualSlot];
    // 0xC0 covers only the host (0x40) and port (0x80) bits. For example, a user change gives
    // 0x100 & 0xC0 = 0, so no refresh message is expected.
    const bool refresh = flags & 0xC0;
    QCOMPARE(mainWindow.messages.size(), std::size_t{refresh ? 1u : 0u});
    if (refresh) {
        QCOMPARE(mainWindow.messages[0].message, WM_REFRESH_REQUEST);
        QCOMPARE(mainWindow.messages[0].wParam, std::uintptr_t{0});
        // An empty host or port 0 leaves the slot unconfigured.
        QVERIFY(!after.Present());
    } else {
        // The slot was not resolved again, so the planted address survives.
        QCOMPARE(after.address.ipv4, 0x01020304u);
    }
    // 0x300 covers the user and password bits. Either one means the credentials were encoded again
    // from settings user2 and pass, which is compared with EncodeCredentials on a fresh entry.
    if (flags & 0x300) {
        CasterEntry expected;
        EncodeCredentials(expected, platform::WideToNarrow(app.settings.user2),
                          platform::WideToNarrow(app.settings.pass));
        QCOMPARE(QByteArray(after.credentials), QByteArray(expected.credentials));
        // The password setting changes only when the password field was the one typed into. A user
        // change keeps "old".
        QVERIFY(app.settings.pass == (field == 1014 ? typed.toStdU16String() : u"old"));
    } else {
        QCOMPARE(QByteArray(after.credentials), QByteArray("UNTOUCHED"));
    }
    if (field == 1011) QVERIFY(app.settings.host == typed.toStdU16String());
    // Only the "port cleared" row has nonzero flags for this field, so it stores 0. The 70000 row
    // and the retyped row keep 2102.
    if (field == 1012) QCOMPARE(int{app.settings.port}, flags ? 0 : 2102);
}

void CasterDlgTest::textsAreHeldTo31Bytes_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("held");
    const QString host40 = QStringLiteral("abcdefghij").repeated(4);
    // The 40-character host is cut to its first 31 characters, which are 31 bytes in ASCII.
    QTest::addRow("40-character host") << 1011 << host40 << host40.left(31);
    QTest::addRow("31-character user") << 1013 << host40.left(31) << host40.left(31);
    // Three bytes each in UTF-8: ten of them fit, never half of one.
    QTest::addRow("Korean password")
        << 1014 << QStringLiteral("가").repeated(12) << QStringLiteral("가").repeated(10);
}

void CasterDlgTest::textsAreHeldTo31Bytes() {
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, held);
    CCorvaneApp app;
    MessageRecorder mainWindow;
    CNtripCasterDlg dlg(app, &mainWindow);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto* edit = ControlOf<QLineEdit>(&dlg, field);
    edit->setFocus();
    // Typing one character at a time makes the limit apply at each keystroke rather than to a
    // pasted whole.
    TypeText(edit, typed);
    QCOMPARE(edit->text(), held);
    // The limit is on the UTF-8 byte length, not on the number of characters.
    QVERIFY(platform::WideToNarrow(edit->text().toStdU16String()).size() <= 31);
    QTest::mouseClick(ControlOf<QPushButton>(&dlg, 1031), Qt::LeftButton);
    // The setting read back is the one that matches the field id.
    const std::u16string stored = field == 1011   ? app.settings.host
                                  : field == 1013 ? app.settings.user2
                                                  : app.settings.pass;
    QCOMPARE(QString::fromStdU16String(stored), held);
}

void CasterDlgTest::keys() {
    CCorvaneApp app;
    Configure(app);
    MessageRecorder mainWindow;
    CNtripCasterDlg dlg(app, &mainWindow);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto* host = ControlOf<QLineEdit>(&dlg, 1011);
    auto* port = ControlOf<QLineEdit>(&dlg, 1012);
    QCOMPARE(port->text(), QStringLiteral("2102"));
    host->setFocus();
    // Escape does not close the dialog.
    QTest::keyClick(host, Qt::Key_Escape);
    QVERIFY(dlg.isVisible());
    // Enter moves on when released, not when pressed.
    QTest::keyPress(host, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), host);
    QTest::keyRelease(host, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), port);
    // Enter on the OK button does not press it either.
    auto* ok = ControlOf<QPushButton>(&dlg, 1031);
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    // Because OK was never pressed, nothing was posted to the main window.
    QVERIFY(mainWindow.messages.empty());
    // A port of 0 leaves the field empty.
    app.settings.port = 0;
    // A second dialog, never shown, reads the port setting of 0 when it is built.
    CNtripCasterDlg empty(app, &mainWindow);
    QVERIFY(ControlOf<QLineEdit>(&empty, 1012)->text().isEmpty());
}

// TLS follows the port typed for a new caster until the user clicks it;
// TLS, the version and the unlisted mountpoints are stored and refresh the
// list; a list that cannot be read keeps the dialog open.
void CasterDlgTest::tlsVersionAndUnlistedMountpoints() {
    CCorvaneApp app;
    Configure(app);
    app.settings.port = 2101;
    MessageRecorder mainWindow;
    CNtripCasterDlg dlg(app, &mainWindow);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto* port = ControlOf<QLineEdit>(&dlg, 1012);
    auto* tls = ControlOf<QCheckBox>(&dlg, 1016);
    auto* version = ControlOf<QComboBox>(&dlg, 1015);
    auto* mounts = ControlOf<QLineEdit>(&dlg, 1017);
    QVERIFY(!tls->isChecked());
    QCOMPARE(version->currentText(), QStringLiteral("자동"));
    // As long as the user has not clicked the box, 443 and 2102 tick TLS while 2101 and 8080
    // untick it.
    for (const auto& [typed, ticked] :
         {std::pair{"443", true}, {"2101", false}, {"2102", true}, {"8080", false}}) {
        Retype(port, QString::fromLatin1(typed));
        QCOMPARE(tls->isChecked(), ticked);
    }
    QTest::mouseClick(tls, Qt::LeftButton);  // the user's choice stands
    Retype(port, QStringLiteral("2101"));
    QVERIFY(tls->isChecked());
    version->setCurrentIndex(1);

    // The second entry has no colon and number, so the list cannot be read. The dialog stays open,
    // selects the offending entry and posts nothing.
    Retype(mounts, QStringLiteral("PRIV01:3, PRIV02"));
    QTest::mouseClick(ControlOf<QPushButton>(&dlg, 1031), Qt::LeftButton);
    QVERIFY(dlg.isVisible());
    QCOMPARE(mounts->selectedText(), QStringLiteral("PRIV02"));
    QVERIFY(mainWindow.messages.empty());

    Retype(mounts, QStringLiteral("PRIV01:3, PRIV02:2"));
    QTest::mouseClick(ControlOf<QPushButton>(&dlg, 1031), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    // The result has three bits and no host, port or credential bit, because the port was typed
    // back to the stored 2101.
    QCOMPARE(dlg.result(), 0x400 | 0x800 | 0x1000);
    QCOMPARE(app.settings.tls2, 1);
    // Choosing version index 1 stores ntrip1 as 1.
    QCOMPARE(app.settings.ntrip1, 1);
    QVERIFY(app.settings.mounts2 == u"PRIV01:3, PRIV02:2");
    QCOMPARE(int{app.settings.port}, 2101);  // typed back to the stored port
    QVERIFY(app.registry.configs[kManualSlot].tls);
    QVERIFY(app.registry.casters[kManualSlot].tls);
    QCOMPARE(app.registry.casters[kManualSlot].hostLine[0], '\0');  // version 1: no Host line
    // Both entries of the list are parsed into named mountpoints.
    QCOMPARE(app.registry.namedMountpoints[kManualSlot].size(), std::size_t{2});
    // A single refresh is posted even though the host and port did not change.
    QCOMPARE(mainWindow.messages.size(), std::size_t{1});
    QCOMPARE(mainWindow.messages[0].message, WM_REFRESH_REQUEST);

    // Opened again: the stored choices.
    CNtripCasterDlg again(app, &mainWindow);
    QVERIFY(ControlOf<QCheckBox>(&again, 1016)->isChecked());
    QCOMPARE(ControlOf<QComboBox>(&again, 1015)->currentIndex(), 1);
    QCOMPARE(ControlOf<QLineEdit>(&again, 1017)->text(), QStringLiteral("PRIV01:3, PRIV02:2"));
}

QTEST_MAIN(CasterDlgTest)
#include "caster_dlg_test.moc"
