// The map in the main window: page files while the window is open, the
// stored view restored, markers of both casters, ticks on the map and in the
// list in step, clicks refused while running, and the view kept over a
// restart.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/corvane_app.h"
#include "app/user_position_file.h"
#include "tests/support/scripted_caster.h"
#include "tests/ui/qt_test_registry.h"
#include "tests/ui/tile_server.h"
#include "tests/ui/web_test_helpers.h"
#include "ui/channel_control.h"
#include "ui/corvane_dlg.h"
#include "ui/gga_position_control.h"
#include "ui/map/browser.h"
#include "ui/map/map_page_files.h"
#include "ui/map/map_page_options.h"
#include "ui/map_view.h"
#include "ui/mount_list_controller.h"

namespace corvane::test {
namespace {

// Latitude 37.5, longitude 127.0 in EPSG:5179: every test mountpoint stands
// there, and the stored view is centred on it.
constexpr int kNorthing = 1944643;
constexpr int kEasting = 955804;

// A caster answering every request with a source table.
std::unique_ptr<ScriptedCaster> TableCaster(const std::vector<std::string>& lines) {
    std::string table = "SOURCETABLE 200 OK\r\n";
    for (const auto& l : lines) table += l + "\r\n";
    table += "ENDSOURCETABLE\r\n";
    return std::make_unique<ScriptedCaster>([table](CasterConnection& c) {
        c.ReadRequest();
        c.Send(table);
    });
}

std::string Str(const std::string& name, const char* lat, const char* lon, int nmea = 0) {
    return "STR;" + name + ";" + name + ";RTCM 3.2;1004;2;GPS;NET;KOR;" + lat + ";" + lon + ";" +
           std::to_string(nmea) + ";0;x;none;B;N;0;";
}

QString PopupLines(CBrowser& b) {
    return Evaluate(b, QStringLiteral(
                           "Array.from(document.querySelectorAll('.mark-line'))"
                           ".map(l => l.textContent + '/' + l.getAttribute('typ')).join(' ')"))
        .toString();
}

}  // namespace

class MapWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    TileServer tiles_;
    std::unique_ptr<ScriptedCaster> builtin_, manual_;
    std::unique_ptr<CCorvaneApp> app_;

    QString DataFolder() const { return dir_.filePath(QStringLiteral("Halvex")); }

    // Opens the window and waits until the page has loaded, restored the
    // stored view and reported it back.
    std::unique_ptr<CCorvaneDlg> OpenWindow(QSize size = {1059, 582}) {
        auto w = std::make_unique<CCorvaneDlg>(*app_);
        w->resize(size);
        w->show();
        CBrowser& b = Browser(*w);
        QSignalSpy moved(&b, &CBrowser::MapMoved);
        if (!WaitUntil([&] { return !moved.isEmpty(); }, 20000)) return nullptr;
        if (!WaitUntil([&] { return !w->Refreshing(); }, 20000)) return nullptr;
        QTest::qWait(500);  // drawing
        return w;
    }
    static CBrowser& Browser(CCorvaneDlg& w) { return static_cast<MapView&>(w.Map()).Browser(); }

    // Opens the pop-up of the marker in the middle of the map (clicking
    // again while the marker is not drawn yet).
    static bool OpenPopup(CCorvaneDlg& w) {
        CBrowser& b = Browser(w);
        QWidget* target = b.focusProxy() ? b.focusProxy() : &b;
        return WaitUntil(
            [&] {
                QTest::mouseClick(target, Qt::LeftButton, {},
                                  QPoint(b.width() / 2, b.height() / 2 - 12));
                return WaitUntil(
                    [&] {
                        return Evaluate(b, QStringLiteral(
                                               "document.querySelectorAll('.mark-line').length"))
                                   .toInt() > 0;
                    },
                    1000);
            },
            20000);
    }
    static void ClickLine(CCorvaneDlg& w, const QString& name) {
        Evaluate(Browser(w), QStringLiteral("document.getElementById(%1).click(), 0")
                                 .arg(QStringLiteral("'") + name + QStringLiteral("_select'")));
    }
    static bool LinesBecome(CCorvaneDlg& w, const QString& lines) {
        return WaitUntil([&] { return PopupLines(Browser(w)) == lines; });
    }
    MountpointEntry& Entry(int slot, const char* name) {
        return *app_->registry.maps[slot].at(name);
    }

    // An application on the two casters, as it starts.
    std::unique_ptr<CCorvaneApp> MakeApp() {
        auto app = std::make_unique<CCorvaneApp>();
        app->dataFolder = DataFolder().toStdString();
        app->registry.timeouts.connectWaits = 1;
        app->registry.timeouts.connectWaitMs = 500;
        app->registry.timeouts.sourceTableReceiveMs = 2000;
        app->registry.SetBuiltinCaster("127.0.0.1", builtin_->Port());
        app->registry.ResolveCaster(0);
        app->registry.configs[1].host = "127.0.0.1";
        app->registry.configs[1].port = manual_->Port();
        app->registry.ResolveCaster(1);
        app->registry.remembered[0]["SEOI_RTCM31"] = {};
        app->registry.remembered[1]["FOREIGN"] = {};
        app->settings.baseMap = kBaseMapNational;
        app->settings.scale = 3;
        app->settings.centerX = kNorthing;
        app->settings.centerY = kEasting;
        app->settings.tileServer =
            QStringLiteral("http://127.0.0.1:%1/wmts").arg(tiles_.serverPort()).toStdU16String();
        app->settings.tileUrl = QStringLiteral("http://127.0.0.1:%1/xyz/{z}/{x}/{y}.png")
                                    .arg(tiles_.serverPort())
                                    .toStdU16String();
        return app;
    }

private slots:
    void init() {
        builtin_ =
            TableCaster({Str("SEOI_RTCM31", "37.5", "127.0"), Str("SEOI-RTCM32", "37.5", "127.0"),
                         Str("ZERO", "0.0", "127.0"), Str("ABCD_1", "36.0", "128.0")});
        manual_ = TableCaster({Str("FOREIGN", "37.5", "127.0"), Str("FAR", "48.1", "11.5")});
        app_ = MakeApp();
        tiles_.requests.clear();
    }
    void cleanup() {
        app_.reset();
        builtin_.reset();
        manual_.reset();
    }

    // Each instance has its own page folder: the window's closing leaves
    // another instance's files alone.
    void pageFilesLiveAsLongAsTheWindow() {
        auto w = OpenWindow();
        QVERIFY(w);
        const QDir data(DataFolder());
        const QStringList folders = data.entryList({"map-*"}, QDir::Dirs);
        QCOMPARE(folders.size(), 1);
        QStringList files = QDir(data.filePath(folders[0])).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files, (QStringList{"Corvane.htm", "instance.lock", "mark0.png", "mark1.png",
                                     "mark2.png", "mark3.png", "mark4.png", "mark5.png"}));
        MapPageFiles other(DataFolder());
        QVERIFY(!other.Folder().isEmpty());
        QVERIFY(other.Folder() != data.filePath(folders[0]));
        w->done(0);
        w.reset();
        QCOMPARE(data.entryList({"map-*"}, QDir::Dirs).size(), 1);
        QVERIFY(QFile::exists(other.PagePath()));
        QVERIFY(QFile::exists(QDir(other.Folder()).filePath(MarkImageFileName(5))));
        other.Remove();
        QVERIFY(data.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    void theStoredViewIsRestoredAndKeptOverARestart() {
        auto w = OpenWindow();
        QVERIFY(w);
        // Tiles of the stored zoom (matrix 3 + 6) around the stored centre.
        QVERIFY(WaitUntil(
            [&] { return tiles_.requests.filter(QStringLiteral("TileMatrix=9&")).size() > 0; }));
        QCOMPARE(app_->settings.scale, 3);
        QCOMPARE(app_->settings.centerX, kNorthing);
        QCOMPARE(app_->settings.centerY, kEasting);
        // The user moves the map.
        Evaluate(Browser(*w), QStringLiteral("MoveMap(6, 1900000, 1000000), 0"));
        QVERIFY(WaitUntil([&] { return app_->settings.scale == 6; }));
        QCOMPARE(app_->settings.centerX, 1900000);
        QCOMPARE(app_->settings.centerY, 1000000);
        w->done(0);
        w.reset();

        tiles_.requests.clear();
        w = OpenWindow();
        QVERIFY(w);
        QVERIFY(WaitUntil(
            [&] { return tiles_.requests.filter(QStringLiteral("TileMatrix=12&")).size() > 0; }));
        QCOMPARE(app_->settings.scale, 6);
        QCOMPARE(app_->settings.centerX, 1900000);
        QCOMPARE(app_->settings.centerY, 1000000);
    }

    // Each map keeps its own view: moving the world map leaves the national
    // map's view alone and the other way round, over restarts.
    void eachMapKeepsItsViewOverARestart() {
        AppSettings& s = app_->settings;
        s.baseMap = kBaseMapWorld;
        s.worldScale = 3;
        s.worldCenterX = 4509031;  // 37.5 N, 127.0 E in Web Mercator
        s.worldCenterY = 14137575;
        auto w = OpenWindow();
        QVERIFY(w);
        QVERIFY(WaitUntil(
            [&] { return tiles_.requests.filter(QStringLiteral("/xyz/3/")).size() > 0; }));
        Evaluate(Browser(*w), QStringLiteral("MoveMap(5, 6124000, 1291000), 0"));  // Munich
        QVERIFY(WaitUntil([&] { return s.worldScale == 5; }));
        QCOMPARE(s.worldCenterX, 6124000);
        QCOMPARE(s.worldCenterY, 1291000);
        QCOMPARE(s.scale, 3);
        QCOMPARE(s.centerX, kNorthing);
        w->done(0);
        w.reset();

        s.baseMap = kBaseMapNational;
        tiles_.requests.clear();
        w = OpenWindow();
        QVERIFY(w);
        QVERIFY(WaitUntil(
            [&] { return tiles_.requests.filter(QStringLiteral("TileMatrix=9&")).size() > 0; }));
        Evaluate(Browser(*w), QStringLiteral("MoveMap(6, 1900000, 1000000), 0"));
        QVERIFY(WaitUntil([&] { return s.scale == 6; }));
        QCOMPARE(s.worldScale, 5);
        QCOMPARE(s.worldCenterX, 6124000);
        QCOMPARE(s.worldCenterY, 1291000);
        w->done(0);
        w.reset();

        s.baseMap = kBaseMapWorld;
        tiles_.requests.clear();
        w = OpenWindow();
        QVERIFY(w);
        QVERIFY(WaitUntil(
            [&] { return tiles_.requests.filter(QStringLiteral("/xyz/5/")).size() > 0; }));
        QCOMPARE(s.worldScale, 5);
        QCOMPARE(s.worldCenterX, 6124000);
        QCOMPARE(s.worldCenterY, 1291000);
        QCOMPARE(s.scale, 6);
        QCOMPARE(s.centerX, 1900000);
        QCOMPARE(s.centerY, 1000000);
    }

    // Without a choice the national map is shown until a caster lists a
    // mountpoint beyond it (FAR, at 48.1 N 11.5 E, in the manual caster).
    void theWorldMapComesWithMountpointsBeyondKorea() {
        app_->settings.baseMap = kBaseMapAutomatic;
        manual_ = TableCaster({Str("FOREIGN", "37.5", "127.0")});
        app_->registry.configs[1].port = manual_->Port();
        app_->registry.ResolveCaster(1);
        auto w = OpenWindow();
        QVERIFY(w);
        auto& view = static_cast<MapView&>(w->Map());
        QCOMPARE(view.BaseMap(), kBaseMapNational);
        w->done(0);
        w.reset();

        manual_ = TableCaster({Str("FOREIGN", "37.5", "127.0"), Str("FAR", "48.1", "11.5")});
        app_->registry.configs[1].port = manual_->Port();
        app_->registry.ResolveCaster(1);
        w = OpenWindow();
        QVERIFY(w);
        QVERIFY(
            WaitUntil([&] { return static_cast<MapView&>(w->Map()).BaseMap() == kBaseMapWorld; }));
        QVERIFY(
            WaitUntil([&] { return tiles_.requests.filter(QStringLiteral("/xyz/")).size() > 0; }));
    }

    void markersOfBothCastersAndTicksInStep() {
        auto w = OpenWindow();
        QVERIFY(w);
        // Built-in stations (type 0), the remembered one ticked (type 1);
        // ZERO has no marker but is listed.
        QVERIFY(OpenPopup(*w));
        QVERIFY(LinesBecome(*w, QStringLiteral("SEOI-RTCM32/0 SEOI_RTCM31/1")));
        QVERIFY(w->ListControl().RowOf(&Entry(0, "ZERO")) >= 0);

        // A click on a line ticks the row in the list.
        ClickLine(*w, QStringLiteral("SEOI-RTCM32"));
        QVERIFY(WaitUntil([&] { return Entry(0, "SEOI-RTCM32").selected == 1; }));
        QVERIFY(w->ListControl().RowOf(&Entry(0, "SEOI-RTCM32")) >= 0);
        QVERIFY(LinesBecome(*w, QStringLiteral("SEOI-RTCM32/1 SEOI_RTCM31/1")));
        // Unticking in the list unticks on the map.
        w->ListControl().SetRowTick(w->ListControl().RowOf(&Entry(0, "SEOI_RTCM31")), false);
        QVERIFY(LinesBecome(*w, QStringLiteral("SEOI-RTCM32/1 SEOI_RTCM31/0")));

        // The manual caster's markers are pink, the ticked one darker.
        QTest::mouseClick(w->Control(1039), Qt::LeftButton);
        QCOMPARE(w->MapCaster(), 1);
        QVERIFY(WaitUntil([&] { return PopupLines(Browser(*w)).isEmpty(); }));  // cleared
        QVERIFY(OpenPopup(*w));
        QVERIFY(LinesBecome(*w, QStringLiteral("FOREIGN/5")));
    }

    void inTheSelectedOnlyViewAMapTickAddsTheRow() {
        auto w = OpenWindow();
        QVERIFY(w);
        w->OnShowSelected();
        QVERIFY(w->ListControl().RowOf(&Entry(0, "SEOI-RTCM32")) < 0);
        QVERIFY(OpenPopup(*w));
        ClickLine(*w, QStringLiteral("SEOI-RTCM32"));
        QVERIFY(WaitUntil([&] { return w->ListControl().RowOf(&Entry(0, "SEOI-RTCM32")) >= 0; }));
    }

    void whileRunningClicksChangeNothing() {
        auto w = OpenWindow();
        QVERIFY(w);
        QVERIFY(OpenPopup(*w));
        w->OnStartStop();
        QVERIFY(w->Channels().Running());
        ClickLine(*w, QStringLiteral("SEOI-RTCM32"));
        QTest::qWait(500);
        QCOMPARE(Entry(0, "SEOI-RTCM32").selected, 0);
        QCOMPARE(PopupLines(Browser(*w)), QStringLiteral("SEOI-RTCM32/0 SEOI_RTCM31/1"));
        w->OnStartStop();
        QVERIFY(!w->Channels().Running());
        ClickLine(*w, QStringLiteral("SEOI-RTCM32"));
        QVERIFY(WaitUntil([&] { return Entry(0, "SEOI-RTCM32").selected == 1; }));
    }

    // A right click on the map sets the position of the ticked mountpoints
    // that need one; it is drawn there and comes back after a restart.
    void aRightClickSetsTheVrsPositionAndARestartKeepsIt() {
        builtin_ =
            TableCaster({Str("VRS-MSM7", "37.5", "127.0", 1), Str("NEAR", "37.5", "127.0", 1),
                         Str("SEOI_RTCM31", "37.5", "127.0")});
        app_ = MakeApp();
        app_->registry.remembered[0]["VRS-MSM7"] = {};
        auto w = OpenWindow();
        QVERIFY(w);
        CBrowser& b = Browser(*w);
        QSignalSpy picked(&b, &CBrowser::PositionPicked);
        QWidget* target = b.focusProxy() ? b.focusProxy() : &b;
        QTest::mouseClick(target, Qt::RightButton, {}, QPoint(b.width() / 2 + 60, b.height() / 2));
        QVERIFY(WaitUntil([&] { return w->GgaPositions().OpenMenu() != nullptr; }));
        QMenu* menu = w->GgaPositions().OpenMenu();
        QAction* set = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().startsWith(QStringLiteral("여기를 VRS 위치로 지정"))) set = a;
        QVERIFY(set && set->isEnabled());
        set->trigger();
        menu->close();
        const double lat = picked.last().at(0).toDouble(), lon = picked.last().at(1).toDouble();
        QVERIFY(qAbs(lat - 37.5) < 0.5 && lon > 127.0 && lon < 128.5);
        const GgaPosition p = Entry(0, "VRS-MSM7").gga.User();
        QCOMPARE(p.latitude, lat);
        QCOMPARE(p.longitude, lon);
        QVERIFY(!Entry(0, "NEAR").gga.HasUser());         // not ticked
        QVERIFY(!Entry(0, "SEOI_RTCM31").gga.HasUser());  // ticked, needs none
        w->done(0);
        w.reset();

        // A new application object reads what the first one saved, as the
        // start of the application does.
        app_ = MakeApp();
        LoadUserPositions(app_->registry, app_->dataFolder);
        w = OpenWindow();
        QVERIFY(w);
        QVERIFY(Entry(0, "VRS-MSM7").gga.HasUser());
        // Kept to 1e-9 degrees (a tenth of a millimetre).
        QVERIFY(qAbs(Entry(0, "VRS-MSM7").gga.User().latitude - lat) < 1e-8);
        QVERIFY(qAbs(Entry(0, "VRS-MSM7").gga.User().longitude - lon) < 1e-8);
    }

    // The window with the map and its markers on the offline base map (no
    // tile server), stations over Korea, neighbours drawn as clusters. With
    // CORVANE_SCREENSHOT_DIR set, the picture is saved there as
    // main_window_map.png.
    void screenshotShowsTheMarkers() {
        builtin_ = TableCaster(
            {Str("SEOI_RTCM31", "37.5", "127.0"),   Str("SEOI-RTCM32", "37.5", "127.0"),
             Str("INCH_RTCM32", "37.46", "126.7"),  Str("SUWN_RTCM32", "37.27", "127.03"),
             Str("CHUN_RTCM32", "37.88", "127.73"), Str("SOKC_RTCM32", "38.21", "128.59"),
             Str("GANG_RTCM32", "37.75", "128.9"),  Str("ULLE_RTCM32", "37.48", "130.9"),
             Str("DAEJ_RTCM32", "36.35", "127.38"), Str("CHJU_RTCM32", "36.64", "127.49"),
             Str("ANDG_RTCM32", "36.57", "128.73"), Str("POHA_RTCM32", "36.02", "129.34"),
             Str("JEON_RTCM32", "35.82", "127.15"), Str("GWANGJU", "35.16", "126.85"),
             Str("MOKPO_VRS", "34.81", "126.39"),   Str("YEOS_RTCM32", "34.76", "127.66"),
             Str("TONG_RTCM32", "34.85", "128.43"), Str("BUSAN-VRS", "35.18", "129.08"),
             Str("JEOJ-RTCM31", "33.51", "126.53"), Str("FUKU_RTCM32", "33.59", "130.40"),
             Str("DALI_RTCM32", "38.91", "121.6"),  Str("ZERO", "0.0", "127.0")});
        app_->registry.SetBuiltinCaster("127.0.0.1", builtin_->Port());
        app_->registry.ResolveCaster(0);
        app_->registry.remembered[0]["BUSAN-VRS"] = {};
        app_->settings.tileServer = u"http://127.0.0.1:9/wmts";
        app_->settings.scale = 1;
        app_->settings.centerX = 1778360;  // 36.0 N, 128.2 E
        app_->settings.centerY = 1063090;
        auto w = OpenWindow({1280, 800});
        QVERIFY(w);
        // The ticked green marker of BUSAN-VRS is drawn somewhere on the map.
        QImage shot;
        const auto darkGreen = [&shot] {
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixelColor(x, y) == QColor(0x1e, 0x8e, 0x3e)) return true;
            return false;
        };
        QVERIFY(WaitUntil([&] {
            QTest::qWait(500);  // base map and markers drawn
            shot = w->grab().toImage();
            return darkGreen();
        }));
        const QByteArray folder = qgetenv("CORVANE_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(shot.save(QDir(QString::fromLocal8Bit(folder))
                                  .filePath(QStringLiteral("main_window_map.png"))));
    }
};

static RegisterQtTest<MapWindowTest> registerMapWindowTest;

}  // namespace corvane::test

#include "map_window_test.moc"
