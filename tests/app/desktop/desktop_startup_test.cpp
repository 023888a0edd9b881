/*
 * Tests the desktop start-up path. RunDesktop takes the command-line arguments, a settings store
 * and a main-phase callback, shows the sign-in dialog CNtripLoginDlg, and calls the callback only
 * after sign-in succeeds. WhenModal reaches into the dialog while it is open so the test can click
 * c1031 to sign in or c1032 to cancel. A ScriptedCaster built from SignInCaster(kAccepted) answers
 * the sign-in request, and MemoryStore records the settings written. A temporary data folder shows
 * whether the selected-mountpoint file gets written. DesktopArgumentsError, which checks the HOST
 * PORT arguments, is tested on its own.
 */
#include <QPushButton>
#include <QtTest>

#include "app/corvane_app.h"
#include "app/desktop_startup.h"
#include "app/ntrip_login_dlg.h"
#include "app/selected_file.h"
#include "tests/app/desktop/desktop_test_support.h"
#include "tests/app/memory_store.h"
#include "tests/support/test_data.h"

using namespace corvane;
using namespace corvane::test;

class DesktopStartupTest : public QObject {
    Q_OBJECT
private slots:
    void signInGoesToTheCasterOfTheCommandLine();
    void oneArgumentAndCancel();
    void portOfTheCommandLine_data();
    void portOfTheCommandLine();
    void signInShowsBeforeAnyLookUp();
};

void DesktopStartupTest::signInGoesToTheCasterOfTheCommandLine() {
    // The host and port on the command line point the sign-in request at this scripted caster.
    ScriptedCaster caster(SignInCaster(kAccepted));
    TempDir dir;
    MemoryStore store;
    CCorvaneApp app;
    app.dataFolder = dir.Path();
    bool signInShown = false;
    WhenModal<CNtripLoginDlg>([&](CNtripLoginDlg* login) {
        signInShown = true;
        QTest::mouseClick(login->findChild<QPushButton*>("c1031"), Qt::LeftButton);
    });
    int mainPhases = 0;
    const bool signedIn = RunDesktop(app, {"127.0.0.1", QString::number(caster.Port())}, store,
                                     [&](CCorvaneApp&) { ++mainPhases; });
    QVERIFY(signInShown);
    QVERIFY(signedIn);
    // The main phase runs exactly once after an accepted sign-in.
    QCOMPARE(mainPhases, 1);
    QCOMPARE(caster.Requests().size(), std::size_t{1});
    // The caster received exactly one request, and it began with the authorization check.
    QVERIFY(caster.Requests()[0].rfind("GET /ISAUTHORIZED? HTTP/1.1\r\n", 0) == 0);
    QVERIFY(store.ints.count("tcp"));
    std::string file;
    // After a successful sign-in, the selected-mountpoint file exists in the data folder.
    QVERIFY(ReadFile(dir.File(kSelectedFileName), &file));
}

void DesktopStartupTest::oneArgumentAndCancel() {
    TempDir dir;
    MemoryStore store;
    CCorvaneApp app;
    app.dataFolder = dir.Path();
    std::uint16_t portAtSignIn = 0;
    WhenModal<CNtripLoginDlg>([&](CNtripLoginDlg* login) {
        // This is read while the dialog is open. With only a host given, the built-in slot already
        // holds port 2101.
        portAtSignIn = app.registry.configs[kBuiltinSlot].port;
        QTest::mouseClick(login->findChild<QPushButton*>("c1032"), Qt::LeftButton);
    });
    int mainPhases = 0;
    // Cancelling makes RunDesktop return false.
    QVERIFY(!RunDesktop(app, {"127.0.0.1"}, store, [&](CCorvaneApp&) { ++mainPhases; }));
    QCOMPARE(portAtSignIn, std::uint16_t{2101});
    QCOMPARE(app.registry.configs[kBuiltinSlot].host, std::string("127.0.0.1"));
    QCOMPARE(mainPhases, 0);
    // The settings are written all the same; the mountpoint file is not.
    QCOMPARE(QString::fromStdString(store.order.substr(0, 4)), QStringLiteral("x y "));
    std::string file;
    QVERIFY(!ReadFile(dir.File(kSelectedFileName), &file));
}

// `corvane HOST PORT` refuses a port outside 1-65535 or not a number, as
// corvane-cli does (main prints the text and ends with status 2).
void DesktopStartupTest::portOfTheCommandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("refused");
    QTest::addRow("none") << QStringList{} << false;
    QTest::addRow("host alone") << QStringList{"caster.example"} << false;
    QTest::addRow("1") << QStringList{"h", "1"} << false;
    QTest::addRow("65535") << QStringList{"h", "65535"} << false;
    QTest::addRow("0") << QStringList{"h", "0"} << true;
    // 65536 is one past 65535, so in 16 bits it would become 0. Likewise 67637 - 65536 = 2101.
    QTest::addRow("65536 would wrap to 0") << QStringList{"h", "65536"} << true;
    QTest::addRow("67637 would wrap to 2101") << QStringList{"h", "67637"} << true;
    QTest::addRow("-1") << QStringList{"h", "-1"} << true;
    QTest::addRow("not a number") << QStringList{"h", "21o1"} << true;
    QTest::addRow("empty") << QStringList{"h", ""} << true;
    // --tls is passed over as a flag, so h and 2102 are still read as HOST and PORT. In the last
    // row, port 0 is refused even with --tls after it.
    QTest::addRow("--tls first") << QStringList{"--tls", "h", "2102"} << false;
    QTest::addRow("--tls last") << QStringList{"h", "0", "--tls"} << true;
}

void DesktopStartupTest::portOfTheCommandLine() {
    QFETCH(QStringList, args);
    QFETCH(bool, refused);
    const QString error = DesktopArgumentsError(args);
    QCOMPARE(!error.isEmpty(), refused);
    // In every refused row args[1] is the port text, and the error must quote it and name PORT.
    // For the empty row, contains("") holds trivially.
    if (refused) QVERIFY(error.contains(args[1]) && error.contains("PORT"));
}

// The settings leave the host names to be looked up later: the sign-in
// window shows before any look-up, and its request looks the built-in
// caster up on its worker thread.
void DesktopStartupTest::signInShowsBeforeAnyLookUp() {
    ScriptedCaster caster(SignInCaster(kAccepted));
    TempDir dir;
    MemoryStore store;
    CCorvaneApp app;
    app.dataFolder = dir.Path();
    bool pendingAtSignIn = false;
    WhenModal<CNtripLoginDlg>([&](CNtripLoginDlg* login) {
        // This is captured at sign-in: both look-ups are still pending and the built-in slot is
        // not yet present.
        pendingAtSignIn = app.lookupPending[kBuiltinSlot] && app.lookupPending[kManualSlot] &&
                          !app.registry.casters[kBuiltinSlot].Present();
        QTest::mouseClick(login->findChild<QPushButton*>("c1031"), Qt::LeftButton);
    });
    bool lookedUp = false;
    QVERIFY(RunDesktop(app, {"127.0.0.1", QString::number(caster.Port())}, store,
                       [&](CCorvaneApp& a) {
                           // By the main phase, the built-in caster has been looked up and its
                           // slot is present.
                           lookedUp = !a.lookupPending[kBuiltinSlot] &&
                                      a.registry.casters[kBuiltinSlot].Present();
                       }));
    QVERIFY(pendingAtSignIn);
    QVERIFY(lookedUp);
}

QTEST_MAIN(DesktopStartupTest)
#include "desktop_startup_test.moc"
