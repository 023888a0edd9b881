// Start/Stop from the main window with streams from two loopback casters:
// channels in the system-wide order, rows coloured as streams arrive, the
// BPS and relay cells, what running refuses, and closing while running.
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <cerrno>
#include <cstring>

#include <filesystem>

#include "net/ntrip_channel.h"
#include "net/run_flag.h"
#include "platform/serial.h"
#include "tests/net/channel_test_support.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/small_file_system.h"
#include "tests/support/test_data.h"
#include "tests/ui/ui_test_support.h"
#include "ui/channel_control.h"
#include "ui/corvane_dlg.h"
#include "ui/mount_list_controller.h"
#include "ui/mount_list_model.h"
#include "ui/my_check_box.h"

namespace corvane {

using test::TestCaster;
using test::TestMount;
using test::WaitFor;

class ChannelControlTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nothingTickedStartsNothing();
    void startsTickedMountpointsInOrderAndShowsTheirState();
    void runningRefusesEdits();
    void stopThenStartMakesNewChannels();
    void aFullDiskMarksTheRowUntilWritesResume();
    void closingWhileRunningStopsEveryChannel_data();
    void closingWhileRunningStopsEveryChannel();
    void rinexVersionOfTheSettingsIsWritten();

private:
    void Open(std::vector<std::pair<std::string, MountpointSettings>> ticked);
    int RowOf(const QString& name) const;
    QString Cell(const QString& name, int column) const {
        return dlg->MountRows()->Cell(RowOf(name), column);
    }
    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(dlg->Control(id)); }
    std::vector<std::string> ChannelNames() const;

    // Two loopback casters: builtin serves three mountpoints, manual two, of which DENY is
    // refused.
    std::unique_ptr<TestCaster> builtin, manual;
    std::unique_ptr<CCorvaneApp> app;
    std::unique_ptr<CCorvaneDlg> dlg;
    test::RecordingMap* map = nullptr;
    // First relay port of the run, as chosen in init.
    std::uint16_t tcpStart = 0;
};

// Each test gets fresh casters and a fresh application whose two caster entries point at them.
void ChannelControlTest::init() {
    builtin = std::make_unique<TestCaster>(
        std::vector<TestMount>{{"BETA", "RTCM 3.2"}, {"ALPHA", "RTCM 2.3"}, {"IDLE", "RTCM 3.0"}});
    manual = std::make_unique<TestCaster>(
        std::vector<TestMount>{{"MANU", "RTCM 3.1"}, {"DENY", "RTCM 3.1", TestMount::Refuse}});
    app = std::make_unique<CCorvaneApp>();
    test::PointApp(*app, builtin->Port(), manual->Port());
    // Relay ports are start + sequence; BETA (sequence 1) relays.
    tcpStart = test::UnusedPortRun(2);
    // Two ports are reserved, start and start + 1, so BETA's relay port start + 1 is free when the
    // test opens it.
    app->settings.tcp = tcpStart;
}

// The window goes first, before the application it was opened with; the global runFlag and serial
// overrides are reset so the next test starts with nothing running.
void ChannelControlTest::cleanup() {
    dlg.reset();
    app.reset();
    builtin.reset();
    manual.reset();
    runFlag = 0;
    platform::ClearSerialDeviceOverrides();
}

// Each ticked entry's three numbers are, as the tests below use them, the relay flag, the serial
// port number and the output flags; a bit rate period of 100 ms fills the BPS cell quickly.
void ChannelControlTest::Open(std::vector<std::pair<std::string, MountpointSettings>> ticked) {
    test::RememberTicked(*app, ticked);
    ChannelTiming timing = test::FastTiming();
    timing.bitRatePeriodMs = 100;
    dlg = test::OpenMainWindow(*app, &map, &timing);
    QVERIFY(dlg);
}

// Linear search on the name column; -1 when no row has that name.
int ChannelControlTest::RowOf(const QString& name) const {
    for (int row = 0; row < dlg->MountRows()->rowCount(); ++row)
        if (dlg->MountRows()->Cell(row, 0) == name) return row;
    return -1;
}

std::vector<std::string> ChannelControlTest::ChannelNames() const {
    std::vector<std::string> names;
    for (const auto& c : dlg->Channels().Channels()) names.push_back(c->entry->name);
    return names;
}

// With nothing ticked, Start leaves runFlag at 0, makes no channel, keeps the label and edit
// buttons, and sends the builtin caster no stream request.
void ChannelControlTest::nothingTickedStartsNothing() {
    Open({});
    QTest::mouseClick(Button(1035), Qt::LeftButton);
    QCOMPARE(runFlag.load(), 0);
    QVERIFY(dlg->Channels().Channels().empty());
    QCOMPARE(Button(1035)->text(), QString("시작"));
    for (int id : {1031, 1033, 1036}) QVERIFY(Button(id)->isEnabled());
    QCOMPARE(map->enableMark, std::vector<bool>{true});
    QVERIFY(builtin->StreamRequests().empty());
}

void ChannelControlTest::startsTickedMountpointsInOrderAndShowsTheirState() {
    // MANU writes to COM2, a pseudo-terminal.
    test::PseudoTerminal pty;
    QVERIFY(!pty.Device().empty());
    platform::SetSerialDeviceOverride(2, pty.Device());
    // Bit 2 of the mask makes COM2 available to the window.
    app->serialPorts = 1u << 2;
    // Sequences: ALPHA 0, BETA 1, IDLE 2, DENY 3, MANU 4.
    Open({{"MANU@1", {0, 2, 0}}, {"BETA", {1, 0, 0}}, {"ALPHA", {0, 0, 0}}, {"DENY@1", {0, 0, 0}}});
    // Column 4 is the COM cell, filled before Start from the ticked settings.
    QCOMPARE(Cell("MANU", 4), QString("COM2"));
    QTest::mouseClick(Button(1035), Qt::LeftButton);
    QVERIFY(runFlag.load() != 0);
    // Channels follow the sequences, not the ticking order; IDLE is not ticked and gets none.
    QCOMPARE(ChannelNames(), (std::vector<std::string>{"ALPHA", "BETA", "DENY", "MANU"}));
    QCOMPARE(Button(1035)->text(), QString("정지"));
    // Starting records one disabling of the map's marks.
    QCOMPARE(map->enableMark, std::vector<bool>{false});

    // Streams arrive: blue rows with a bit rate; the refusing caster's row red.
    MountListModel* rows = dlg->MountRows();
    auto textColour = [&](const char* name) {
        return rows->data(rows->index(RowOf(name), 0), Qt::ForegroundRole).value<QColor>();
    };
    // Blue text marks a stream arriving, red a refusal; BETA's column 2 is its bit rate.
    QVERIFY(WaitFor([&] {
        return textColour("ALPHA") == QColor(0, 0, 255) &&
               textColour("MANU") == QColor(0, 0, 255) && !Cell("BETA", 2).isEmpty() &&
               textColour("DENY") == QColor(255, 0, 0);
    }));
    QVERIFY(Cell("BETA", 2).toInt() > 0);
    // The unticked IDLE row keeps black text.
    QCOMPARE(textColour("IDLE"), QColor(0, 0, 0));

    // A relay client: "port/1" while it is there, "port" once it has left.
    const QString port = QString::number(tcpStart + 1);
    QCOMPARE(Cell("BETA", 3), port);
    {
        // BETA has sequence 1, so its relay listens on tcpStart + 1.
        test::RelayClient client(static_cast<std::uint16_t>(tcpStart + 1));
        QVERIFY(client.Connected());
        QVERIFY(WaitFor([&] { return Cell("BETA", 3) == port + "/1"; }));
        QVERIFY(WaitFor([&] { return client.Size() >= 3000; }));
        const std::string got = client.Received();
        // Byte-exact: what arrived is a piece of the caster's stream.
        QVERIFY(TestCaster::StreamBytes("BETA", 1 << 16).find(got.substr(0, 600)) !=
                std::string::npos);
    }
    // The client left with its scope; the cell drops the "/1".
    QVERIFY(WaitFor([&] { return Cell("BETA", 3) == port; }));
    // MANU's stream reaches COM2 through the pseudo-terminal, checked the same way.
    QVERIFY(WaitFor([&] { return pty.Received().size() >= 600; }));
    QVERIFY(TestCaster::StreamBytes("MANU", 1 << 16).find(pty.Received().substr(0, 600)) !=
            std::string::npos);
    QTest::mouseClick(Button(1035), Qt::LeftButton);
    QCOMPARE(runFlag.load(), 0);
    QVERIFY(dlg->Channels().Channels().empty());
    // Stop leaves no registry entry pointing at a channel.
    app->registry.ForEachEntry([](int, MountpointEntry& e) { QVERIFY(e.channel == nullptr); });
}

void ChannelControlTest::aFullDiskMarksTheRowUntilWritesResume() {
    test::TempDir out;
    // A 64 KiB tmpfs, filled before Start, makes the first raw write fail at once.
    test::SmallFileSystem disk(out.Path(), "64k");
    if (!disk.Mounted()) QSKIP("mounting a tmpfs is not permitted here");
    disk.Fill();
    app->settings.path = QString::fromStdString(out.Path()).toStdU16String();
    Open({{"BETA", {0, 0, kOutputRaw}}});
    QTest::mouseClick(Button(1035), Qt::LeftButton);
    MountListModel* rows = dlg->MountRows();
    auto note = [&] {
        return rows->data(rows->index(RowOf("BETA"), 1), Qt::ToolTipRole).toString();
    };
    // The note is column 1's tooltip; the wait allows 10 s.
    QVERIFY(WaitFor([&] { return !note().isEmpty(); }, 10000));
    // Which output, since when, which file and why.
    const QString failing = note();
    QVERIFY2(failing.startsWith("BIN 저장 실패 20"), qPrintable(failing));
    QVERIFY2(failing.contains(QString::fromStdString(out.Path() + "/BETA_")), qPrintable(failing));
    QVERIFY2(failing.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(failing));
    // Besides the note, the row keeps a failing flag and an icon in the save column.
    QVERIFY(rows->WriteFailing(RowOf("BETA")));
    QVERIFY(!rows->data(rows->index(RowOf("BETA"), 5), Qt::DecorationRole).isNull());
    // Removing the filler lets writes go on; the note then reports resumption and the bytes lost
    // meanwhile.
    disk.Free();
    QVERIFY(WaitFor([&] { return note().startsWith("BIN 저장 재개"); }, 10000));
    QVERIFY2(note().contains(" 바이트 손실: "), qPrintable(note()));
    QVERIFY(!rows->WriteFailing(RowOf("BETA")));
    QTest::mouseClick(Button(1035), Qt::LeftButton);
    QVERIFY(!note().isEmpty());  // the run's note stays after Stop
}

void ChannelControlTest::runningRefusesEdits() {
    Open({{"BETA", {0, 0, 1}}});
    QTest::mouseClick(Button(1035), Qt::LeftButton);
    for (int id : {1031, 1033, 1036}) QVERIFY(!Button(id)->isEnabled());
    MountListModel* rows = dlg->MountRows();
    const int beta = RowOf("BETA");
    // A tick clicked is put back; an untick too.
    rows->setData(rows->index(RowOf("ALPHA"), 0), Qt::Checked, Qt::CheckStateRole);
    rows->setData(rows->index(beta, 0), Qt::Unchecked, Qt::CheckStateRole);
    QVERIFY(!rows->Checked(RowOf("ALPHA")));
    QVERIFY(rows->Checked(beta));
    // The click on ALPHA changed neither the row nor its registry entry.
    QCOMPARE(int{app->registry.maps[0].at("ALPHA")->selected}, 0);
    // TCP, COM and save cells do not react.
    app->serialPorts = 1u << 1;
    for (int column : {3, 4, 5}) dlg->ListControl().CellClicked(rows->index(beta, column));
    // Only the save cell shows anything, "B" from output flags 1; relay and COM cells stay empty.
    QCOMPARE(Cell("BETA", 3) + Cell("BETA", 4) + Cell("BETA", 5), QString("B"));
    QVERIFY(dlg->OutputsEditor()->isHidden());
    // Clear selection and Refresh are refused even when called.
    dlg->OnClearSelection();
    dlg->OnRefresh();
    QVERIFY(rows->Checked(beta));
    QCOMPARE(ChannelNames(), std::vector<std::string>{"BETA"});
    // The view buttons still work.
    QTest::mouseClick(Button(1034), Qt::LeftButton);
    QVERIFY(dlg->DecodingView());
}

void ChannelControlTest::stopThenStartMakesNewChannels() {
    Open({{"ALPHA", {0, 0, 0}}, {"MANU@1", {0, 0, 0}}});
    QTest::mouseClick(Button(1035), Qt::LeftButton);
    // Only ALPHA is asked of the builtin caster; MANU goes to the manual one.
    QVERIFY(WaitFor([&] { return builtin->StreamRequests().size() == 1; }));
    QTest::mouseClick(Button(1035), Qt::LeftButton);
    QCOMPARE(runFlag.load(), 0);
    for (int id : {1031, 1033, 1036}) QVERIFY(Button(id)->isEnabled());
    QTest::mouseClick(Button(1035), Qt::LeftButton);
    QCOMPARE(ChannelNames(), (std::vector<std::string>{"ALPHA", "MANU"}));
    // The registry entry points at the new channel, not the stopped one.
    QVERIFY(app->registry.maps[0].at("ALPHA")->channel == dlg->Channels().Channels()[0].get());
    QVERIFY(WaitFor([&] { return builtin->StreamRequests().size() == 2; }));
    // Disabled at the first Start, enabled at Stop, disabled again at the second Start.
    QCOMPARE(map->enableMark, (std::vector<bool>{false, true, false}));
}

void ChannelControlTest::closingWhileRunningStopsEveryChannel_data() {
    QTest::addColumn<int>("how");
    // 0 clicks the exit button (1037); 1 closes the window by its close box.
    QTest::newRow("exit button") << 0;
    QTest::newRow("close box") << 1;
}

void ChannelControlTest::closingWhileRunningStopsEveryChannel() {
    QFETCH(int, how);
    Open({{"ALPHA", {0, 0, 0}}, {"BETA", {1, 0, 0}}});
    QTest::mouseClick(Button(1035), Qt::LeftButton);
    QVERIFY(WaitFor([&] { return builtin->StreamRequests().size() == 2; }));
    // Entries are taken before closing, as the channel list is empty afterwards and each entry
    // must be checked to have lost its channel.
    std::vector<MountpointEntry*> entries;
    for (const auto& c : dlg->Channels().Channels()) entries.push_back(c->entry);
    if (how == 0) {
        QTest::mouseClick(Button(1037), Qt::LeftButton);
    } else {
        dlg->close();
    }
    QVERIFY(dlg->isHidden());
    QCOMPARE(runFlag.load(), 0);
    QVERIFY(dlg->Channels().Channels().empty());
    for (MountpointEntry* e : entries) QVERIFY(e->channel == nullptr);
}

// The setting "rinexVersion" 3 makes the desktop's channels write RINEX
// 3.04 files (mixed observations "_MO.rnx"), as the command line does.
void ChannelControlTest::rinexVersionOfTheSettingsIsWritten() {
    if (!test::SharedDataPresent()) QSKIP("shared data folder not found (set CORVANE_DATA)");
    std::string recording;
    QVERIFY(test::ReadFile(
        test::SharedDataFile("rtcm3/swift_dropped-packets-STR24.rtcm3"), &recording));
    // Concurrent, so the sourcetable request and the stream are served at the same time.
    test::ScriptedCaster caster(
        [&](test::CasterConnection& c) {
            const std::string request = c.ReadRequest();
            // A request for "/" gets a sourcetable with one STR line for SWIFT; any other gets the
            // recording after an ICY reply, the connection held up to 20 s.
            if (request.rfind("GET / ", 0) == 0) {
                c.Send("SOURCETABLE 200 OK\r\nSTR;SWIFT;x;RTCM 3.2;1004;2;GPS;NET;KOR;37.0;"
                       "127.0;0;0;x;none;B;N;0;\r\nENDSOURCETABLE\r\n");
                return;
            }
            c.Send("ICY 200 OK\r\n\r\n" + recording);
            c.WaitForClose(std::chrono::seconds(20));
        },
        test::ScriptedCaster::Mode::Concurrent);
    test::TempDir out;
    // Replaces init's application with one pointing only at this caster.
    app = std::make_unique<CCorvaneApp>();
    test::PointApp(*app, caster.Port(), 0);
    app->settings.path = QString::fromStdString(out.Path()).toStdU16String();
    app->settings.rinexVersion = 3;
    Open({{"SWIFT", {0, 0, kOutputRinex}}});
    QTest::mouseClick(Button(1035), Qt::LeftButton);
    QVERIFY(dlg->Channels().Running());
    // Searched recursively, as the channel may write into subfolders of the output path.
    auto written = [&] {
        QStringList names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(out.Path()))
            names << QString::fromStdString(e.path().filename().string());
        return names;
    };
    // The result is checked only after Stop, so the channel stops even when the wait fails, and
    // the failure message lists the files written.
    const bool observations = WaitFor(
        [&] { return !written().filter(QRegularExpression("^SWIFT.*_MO\\.rnx$")).isEmpty(); },
        15000);
    QTest::mouseClick(Button(1035), Qt::LeftButton);
    QVERIFY2(observations, qPrintable(written().join(' ')));
    // No file ends in ".o", the RINEX 2 observation suffix.
    QVERIFY(written().filter(QRegularExpression("\\.o$")).isEmpty());
}

}  // namespace corvane

// A program of its own that runs these slots, init and cleanup around each.
QTEST_MAIN(corvane::ChannelControlTest)
#include "channel_control_test.moc"
