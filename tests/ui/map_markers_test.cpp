// Marker placement: which mountpoints get which marker, in which order.
#include <QTest>
#include <cstring>

#include "tests/ui/qt_test_registry.h"
#include "ui/map/map_markers.h"
#include "ui/map/map_page_calls.h"
#include "ui/map/map_page_options.h"

namespace corvane::test {
namespace {

// Each call the placement code makes on the page becomes one line of text, in order, so a test can
// check the whole sequence with a single QCOMPARE.
class RecordedCalls : public MapPageCalls {
public:
    void ClearMarks() override { calls << QStringLiteral("clear"); }
    // The line is "add key type lat lon [msg]". The expected strings show the coordinates in short
    // form: 128.0f prints as 128, and 48.1f as 48.1.
    void AddMark(float lat, float lon, const QString& key, const QString& msg, int typ) override {
        calls
            << QStringLiteral("add %1 %2 %3 %4 [%5]").arg(key).arg(typ).arg(lat).arg(lon).arg(msg);
    }
    // Ticks come only through this call; an add never carries the tick state.
    void UpdateMark(const QString& key, int checked) override {
        calls << QStringLiteral("update %1 %2").arg(key).arg(checked);
    }
    QStringList calls;
};

// At most sizeof name - 1 bytes are copied, so a long name is cut short instead of overrunning the
// buffer. The entry is filed under the full name in the map of caster `slot`, and it replaces any
// entry of the same name.
void AddEntry(CasterRegistry& r, int slot, const char* name, float lat, float lon, bool selected) {
    auto e = std::make_unique<MountpointEntry>();
    std::strncpy(e->name, name, sizeof e->name - 1);
    e->latitude = lat;
    e->longitude = lon;
    e->selected = selected ? 1 : 0;
    r.maps[slot][name] = std::move(e);
}

CasterRegistry Casters() {
    CasterRegistry r;
    // The built-in caster's station codes let PlaceMarkers tell stations from other mountpoints.
    // In the expected calls, the SEOI entries take type 0 while ABCD_1 and SEO take type 2.
    r.builtinStationCodes = BuiltinStationCodes();
    AddEntry(r, 0, "SEOI-RTCM32", 37.5f, 127.0f, false);
    AddEntry(r, 0, "ABCD_1", 36.0f, 128.0f, true);
    AddEntry(r, 0, "SEOI_RTCM31", 37.5f, 127.0f, true);
    AddEntry(r, 0, "ZERO", 0.0f, 127.0f, true);    // no position: no marker, still ticked
    AddEntry(r, 0, "EQUATOR", 1.0f, 0.0f, false);  // no position
    AddEntry(r, 0, "SEO", 35.0f, 129.0f, false);   // shorter than a code
    AddEntry(r, 1, "FOREIGN", 48.1f, 11.5f, true);
    AddEntry(r, 1, "OTHER", 40.0f, -3.5f, false);
    return r;
}

}  // namespace

class MapMarkersTest : public QObject {
    Q_OBJECT

private slots:
    // Adds come first, in two groups: non-station markers (type 2), then stations (type 0). Each
    // group is in name order, so "SEOI-RTCM32" comes before "SEOI_RTCM31" because '-' sorts below
    // '_'. An entry with a zero latitude or longitude gets no add. Then there is one update per
    // ticked entry, ZERO included even though it has no marker. SEOI_RTCM31 is ticked but is still
    // added as type 0; its tick arrives only in the later update.
    void builtinCasterOtherMountpointsFirstThenStationsThenTicks() {
        RecordedCalls page;
        PlaceMarkers(page, Casters(), 0);
        QCOMPARE(page.calls, (QStringList{
                                 QStringLiteral("clear"),
                                 QStringLiteral("add ABCD_1 2 36 128 []"),
                                 QStringLiteral("add SEO 2 35 129 []"),
                                 QStringLiteral("add SEOI-RTCM32 0 37.5 127 []"),
                                 QStringLiteral("add SEOI_RTCM31 0 37.5 127 []"),
                                 QStringLiteral("update ABCD_1 1"),
                                 QStringLiteral("update SEOI_RTCM31 1"),
                                 QStringLiteral("update ZERO 1"),
                             }));
    }

    // On the manual caster every positioned mountpoint is added as type 4 and no station grouping
    // applies. Only the ticked FOREIGN gets an update.
    void manualCasterAllPink() {
        RecordedCalls page;
        PlaceMarkers(page, Casters(), 1);
        QCOMPARE(page.calls, (QStringList{
                                 QStringLiteral("clear"),
                                 QStringLiteral("add FOREIGN 4 48.1 11.5 []"),
                                 QStringLiteral("add OTHER 4 40 -3.5 []"),
                                 QStringLiteral("update FOREIGN 1"),
                             }));
    }

    // The map drawn: the setting's choice, or, without one, the world map
    // only when a mountpoint with a position lies beyond the national grid.
    void theBaseMapChosen() {
        // Slot 1 (JEJU) is checked as well, so the "beyond" test looks at both casters. NOPOS is
        // skipped because it has no position.
        CasterRegistry korea;
        AddEntry(korea, 0, "SEOI", 37.5f, 127.0f, false);
        AddEntry(korea, 1, "JEJU", 33.5f, 126.5f, false);
        AddEntry(korea, 1, "NOPOS", 0.0f, 0.0f, false);  // no position: not beyond
        const CasterRegistry mixed = Casters();          // FOREIGN, OTHER in Europe
        const struct {
            int setting;
            const CasterRegistry* casters;
            int chosen;
        } cases[] = {
            {kBaseMapAutomatic, &korea, kBaseMapNational},
            {kBaseMapAutomatic, &mixed, kBaseMapWorld},
            {7, &mixed, kBaseMapWorld},  // not a base map: no choice made
            {kBaseMapNational, &mixed, kBaseMapNational},
            {kBaseMapNationalXyz, &mixed, kBaseMapNationalXyz},
            {kBaseMapWorld, &korea, kBaseMapWorld},
        };
        // Only the automatic setting depends on the mountpoints. Every other setting listed maps
        // to a fixed map, whatever the casters hold.
        for (const auto& c : cases)
            QCOMPARE(ChosenBaseMap(c.setting, MountpointsBeyondNationalMap(*c.casters)), c.chosen);
        // The box's edges: inside is national.
        QVERIFY(!BeyondNationalMap(29.0, 116.0));
        QVERIFY(!BeyondNationalMap(52.0, 145.0));
        QVERIFY(BeyondNationalMap(28.9, 127.0));
        QVERIFY(BeyondNationalMap(37.5, 145.1));
        QVERIFY(BeyondNationalMap(37.0, -122.0));
    }
};

// This file defines no main; instead the class is handed to RegisterQtTest through this static
// object, which is built before main runs.
static RegisterQtTest<MapMarkersTest> registerMapMarkersTest;

}  // namespace corvane::test

#include "map_markers_test.moc"
