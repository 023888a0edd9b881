#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/caster_registry.h"
#include "tests/support/scripted_caster.h"

namespace corvane {
namespace {

std::string Table(const std::vector<std::string>& names) {
    std::string t = "SOURCETABLE 200 OK\r\n";
    for (const auto& n : names)
        t += "STR;" + n + ";" + n + ";RTCM 3.2;1004;2;GPS;NET;KOR;37.0;127.0;0;0;x;none;B;N;0;\r\n";
    return t + "ENDSOURCETABLE\r\n";
}

// A caster whose table can be changed between refreshes.
class TableCaster {
public:
    explicit TableCaster(std::vector<std::string> names)
        : names_(std::move(names)), caster_([this](test::CasterConnection& c) {
              c.ReadRequest();
              std::lock_guard lock(mutex_);
              c.Send(Table(names_));
          }) {}
    void SetNames(std::vector<std::string> names) {
        std::lock_guard lock(mutex_);
        names_ = std::move(names);
    }
    std::uint16_t Port() const { return caster_.Port(); }

private:
    std::mutex mutex_;
    std::vector<std::string> names_;
    test::ScriptedCaster caster_;
};

class Refresh : public ::testing::Test {
protected:
    void SetUp() override {
        registry.timeouts.connectWaits = 1;
        registry.timeouts.connectWaitMs = 200;
        registry.timeouts.sourceTableReceiveMs = 1000;
    }
    void Point(int slot, std::uint16_t port) {
        registry.configs[slot].host = "127.0.0.1";
        registry.configs[slot].port = port;
        registry.ResolveCaster(slot);
    }
    std::vector<std::string> Names(int slot) {
        std::vector<std::string> out;
        for (const auto& [name, e] : registry.maps[slot]) out.push_back(name);
        return out;
    }
    CasterRegistry registry;
};

TEST_F(Refresh, ManualCasterLosesBuiltinStationsOnly) {
    TableCaster builtin({"SEJU00", "ZZZ1"});
    TableCaster manual({"SEJU00", "seju00", "SEJ", "MOJO7", "OTHER"});
    Point(0, builtin.Port());
    Point(1, manual.Port());
    registry.RefreshMountpoints(true);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"SEJU00", "ZZZ1"}));
    EXPECT_EQ(Names(1), (std::vector<std::string>{"OTHER", "SEJ", "seju00"}));
}

TEST_F(Refresh, NoManualCasterMeansNoManualList) {
    TableCaster builtin({"A"});
    Point(0, builtin.Port());
    registry.configs[1] = {"", 2101, "u", "p"};
    registry.ResolveCaster(1);
    registry.RefreshMountpoints(true);
    EXPECT_EQ(Names(0).size(), 1u);
    EXPECT_TRUE(registry.maps[1].empty());
}

TEST_F(Refresh, RememberedSettingsArePerSlotAndFollowTheTable) {
    TableCaster builtin({"SAME", "GONE"});
    TableCaster manual({"SAME"});
    Point(0, builtin.Port());
    Point(1, manual.Port());
    // As loaded from the selected-mountpoint file before the first refresh.
    registry.remembered[0]["SAME"] = {5000, 3, 7};
    registry.remembered[0]["GONE"] = {5001, 0, 1};
    registry.remembered[1]["SAME"] = {0, 4, 2};
    registry.RefreshMountpoints(true);

    const MountpointEntry& s0 = *registry.maps[0].at("SAME");
    const MountpointEntry& s1 = *registry.maps[1].at("SAME");
    EXPECT_EQ(s0.selected, 1);
    EXPECT_EQ(s0.Settings(), (MountpointSettings{5000, 3, 7}));
    EXPECT_EQ(s1.selected, 1);
    EXPECT_EQ(s1.Settings(), (MountpointSettings{0, 4, 2}));
    EXPECT_EQ(registry.maps[0].at("GONE")->selected, 1);

    // The user unticks GONE; it then vanishes from the table: on the next
    // refreshes SAME keeps its settings and nothing of GONE is remembered.
    registry.maps[0].at("GONE")->selected = 0;
    builtin.SetNames({"SAME"});
    registry.RefreshMountpoints(false);
    EXPECT_EQ(registry.remembered[0].size(), 1u);
    EXPECT_EQ(registry.maps[0].at("SAME")->Settings(), (MountpointSettings{5000, 3, 7}));

    // A selected mountpoint that vanishes loses its remembered settings.
    builtin.SetNames({"GONE"});
    registry.RefreshMountpoints(false);
    EXPECT_TRUE(registry.remembered[0].count("SAME") == 0);
    EXPECT_EQ(registry.maps[0].at("GONE")->selected, 0);
}

TEST_F(Refresh, FailedFetchKeepsTheSlotsRememberedSettings) {
    // Slot 0 answers with something other than a source table; slot 1 is
    // unreachable. Neither forgets what it remembers.
    test::ScriptedCaster wrong([](test::CasterConnection& c) {
        c.ReadRequest();
        c.Send("HTTP/1.1 404 Not Found\r\n\r\n");
    });
    Point(0, wrong.Port());
    Point(1, test::UnusedPort());
    registry.remembered[0]["KEEP0"] = {5000, 0, 1};
    registry.remembered[1]["KEEP1"] = {0, 2, 4};
    registry.RefreshMountpoints(true);
    EXPECT_TRUE(registry.maps[0].empty());
    EXPECT_TRUE(registry.maps[1].empty());
    EXPECT_EQ(registry.remembered[0].count("KEEP0"), 1u);
    EXPECT_EQ(registry.remembered[1].at("KEEP1"), (MountpointSettings{0, 2, 4}));

    // Nor does remembering the (empty) selection before the file is written
    // at exit, or a later refresh that fails again.
    registry.RememberSelected();
    registry.RefreshMountpoints(false);
    EXPECT_EQ(registry.remembered[0].count("KEEP0"), 1u);
    EXPECT_EQ(registry.remembered[1].count("KEEP1"), 1u);
}

TEST_F(Refresh, TableCutShortKeepsTheRememberedNamesItDidNotList) {
    // The caster closes after the first record, before ENDSOURCETABLE.
    test::ScriptedCaster cut([](test::CasterConnection& c) {
        c.ReadRequest();
        const std::string table = Table({"FIRST", "LATER"});
        c.Send(table.substr(0, table.find("STR;LATER")));
    });
    Point(0, cut.Port());
    registry.remembered[0]["FIRST"] = {5000, 0, 1};
    registry.remembered[0]["LATER"] = {5001, 2, 4};
    registry.RefreshMountpoints(true);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"FIRST"}));
    EXPECT_EQ(registry.maps[0].at("FIRST")->Settings(), (MountpointSettings{5000, 0, 1}));
    EXPECT_EQ(registry.remembered[0].at("LATER"), (MountpointSettings{5001, 2, 4}));

    // Unticking a listed name still forgets it; the unlisted one stays.
    registry.maps[0].at("FIRST")->selected = 0;
    registry.RememberSelected();
    EXPECT_EQ(registry.remembered[0].count("FIRST"), 0u);
    EXPECT_EQ(registry.remembered[0].at("LATER"), (MountpointSettings{5001, 2, 4}));
}

TEST(NamedMountpoints, ParsedFromBlanksOrCommas) {
    struct Case {
        const char* text;
        std::vector<NamedMountpoint> list;  // empty with bad: refused
        const char* bad = "";
    };
    const Case cases[] = {
        {"", {}},
        {"PRIV01:3 PRIV02:2", {{"PRIV01", 3.0f}, {"PRIV02", 2.0f}}},
        {" A:3.2,,B:2.3 ,\tC:3 ", {{"A", 3.2f}, {"B", 2.3f}, {"C", 3.0f}}},
        {"A:3 A:2", {{"A", 2.0f}}},  // the last one counts
        {"PRIV01", {}, "PRIV01"},
        {"A:3 B:4", {}, "B:4"},
        {"A:3 :3", {}, ":3"},
        {"A:3.", {}, "A:3."},
        {"A:B:3", {}, "A:B:3"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345:3", {}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345:3"},
    };
    for (const Case& c : cases) {
        std::string bad;
        const auto list = ParseNamedMountpoints(c.text, &bad);
        if (*c.bad) {
            EXPECT_FALSE(list) << c.text;
            EXPECT_EQ(bad, c.bad) << c.text;
            continue;
        }
        ASSERT_TRUE(list) << c.text << ": " << bad;
        EXPECT_EQ(*list, c.list) << c.text;
        EXPECT_EQ(ParseNamedMountpoints(FormatNamedMountpoints(*list)), list) << c.text;
    }
}

TEST_F(Refresh, NamedMountpointsAreListedWithAndWithoutATable) {
    // The built-in caster lists SAME; the manual caster sends no table.
    TableCaster builtin({"SAME"});
    test::ScriptedCaster noTable([](test::CasterConnection& c) {
        c.ReadRequest();
        c.Send("HTTP/1.1 404 Not Found\r\n\r\n");
    });
    Point(0, builtin.Port());
    Point(1, noTable.Port());
    registry.namedMountpoints[0] = {{"SAME", 2.0f}, {"PRIV0", 2.0f}};
    registry.namedMountpoints[1] = {{"PRIV1", 3.2f}};
    registry.remembered[1]["PRIV1"] = {5000, 0, 1};
    registry.RefreshMountpoints(true);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"PRIV0", "SAME"}));
    EXPECT_FLOAT_EQ(registry.maps[0].at("SAME")->formatVersion, 3.2f);  // the table's record
    EXPECT_FLOAT_EQ(registry.maps[0].at("SAME")->latitude, 37.0f);
    EXPECT_FLOAT_EQ(registry.maps[0].at("PRIV0")->formatVersion, 2.0f);
    EXPECT_EQ(registry.maps[0].at("PRIV0")->latitude, 0.0f);  // no position: no marker
    EXPECT_EQ(Names(1), (std::vector<std::string>{"PRIV1"}));
    EXPECT_FALSE(registry.listFetched[1]);
    // The remembered tick of a named mountpoint comes back without a table,
    // and an untick is remembered as well.
    EXPECT_EQ(registry.maps[1].at("PRIV1")->selected, 1);
    EXPECT_EQ(registry.maps[1].at("PRIV1")->Settings(), (MountpointSettings{5000, 0, 1}));
    registry.maps[1].at("PRIV1")->selected = 0;
    registry.maps[0].at("PRIV0")->selected = 1;
    registry.RefreshMountpoints(false);
    EXPECT_EQ(registry.remembered[1].count("PRIV1"), 0u);
    EXPECT_EQ(registry.maps[0].at("PRIV0")->selected, 1);

    // A slot without a caster lists none of its names.
    registry.configs[1].host.clear();
    registry.RefreshMountpoints(false);
    EXPECT_TRUE(registry.maps[1].empty());
}

TEST_F(Refresh, UserPositionsOutliveARefresh) {
    TableCaster builtin({"VRS", "OTHER"});
    Point(0, builtin.Port());
    registry.RefreshMountpoints(true);
    registry.SetUserPosition(0, *registry.maps[0].at("VRS"), GgaPosition{37.5, 127.25, 40.0});
    registry.RefreshMountpoints(false);
    const GgaPosition p = registry.maps[0].at("VRS")->gga.Current(37.0f, 127.0f, 0);
    EXPECT_EQ(p.source, GgaSource::User);
    EXPECT_DOUBLE_EQ(p.latitude, 37.5);
    EXPECT_DOUBLE_EQ(p.longitude, 127.25);
    EXPECT_DOUBLE_EQ(p.height, 40.0);
    EXPECT_EQ(registry.maps[0].at("VRS")->ggaRequested.load(), 1);  // the table's NMEA flag is 0
    EXPECT_FALSE(registry.maps[0].at("OTHER")->gga.HasUser());
    EXPECT_FALSE(registry.maps[0].at("OTHER")->NeedsGga());
    registry.SetUserPosition(0, *registry.maps[0].at("VRS"), std::nullopt);
    registry.RefreshMountpoints(false);
    EXPECT_FALSE(registry.maps[0].at("VRS")->gga.HasUser());
    EXPECT_FALSE(registry.maps[0].at("VRS")->NeedsGga());
    EXPECT_TRUE(registry.userPositions[0].empty());
}

TEST(NumberEntries, SequenceRunsOverBothListsAndFixesPorts) {
    CasterRegistry r;
    auto add = [&](int slot, const char* name, MountpointSettings s, bool selected) {
        auto e = std::make_unique<MountpointEntry>();
        std::snprintf(e->name, sizeof e->name, "%s", name);
        e->ApplySettings(s);
        e->selected = selected;
        r.maps[slot][name] = std::move(e);
    };
    add(0, "B", {1, 3, 1}, true);
    add(0, "A", {0, 0, 0}, false);
    add(1, "A", {9, 3, 0}, true);  // COM3 already taken by slot 0's B
    add(1, "C", {7, 9, 0}, true);  // COM9 not present
    add(1, "D", {0, 5, 0}, true);
    add(1, "B", {0, 37, 0}, true);  // no COM37, and not COM5 (37 & 31) either
    r.NumberEntries(5000, (1u << 3) | (1u << 5));
    EXPECT_EQ(r.maps[0].at("A")->sequence, 0);
    EXPECT_EQ(r.maps[0].at("B")->sequence, 1);
    EXPECT_EQ(r.maps[0].at("B")->tcpPort, 5001);
    EXPECT_EQ(r.maps[0].at("B")->comPort, 3);
    EXPECT_EQ(r.maps[1].at("A")->sequence, 2);
    EXPECT_EQ(r.maps[1].at("A")->casterIndex, 1);
    EXPECT_EQ(r.maps[1].at("A")->tcpPort, 5002);
    EXPECT_EQ(r.maps[1].at("A")->comPort, 0);
    EXPECT_EQ(r.maps[1].at("C")->tcpPort, 5004);
    EXPECT_EQ(r.maps[1].at("C")->comPort, 0);
    EXPECT_EQ(r.maps[1].at("D")->tcpPort, 0);
    EXPECT_EQ(r.maps[1].at("D")->comPort, 5);
    EXPECT_EQ(r.maps[1].at("B")->comPort, 0);
    // The manual caster's A shares its name with the built-in caster's A.
    EXPECT_EQ(r.maps[1].at("A")->sharesBuiltinName, 1);
    EXPECT_EQ(r.maps[1].at("C")->sharesBuiltinName, 0);
    EXPECT_EQ(r.maps[0].at("A")->sharesBuiltinName, 0);
    EXPECT_TRUE(r.refusedRelayPorts.empty());

    // Ports past 65535 are refused, never wrapped to low ports.
    r.maps[1].at("A")->tcpPort = 1;
    r.NumberEntries(65533, 0);
    EXPECT_EQ(r.maps[0].at("B")->tcpPort, 65534);
    EXPECT_EQ(r.maps[1].at("A")->tcpPort, 65535);
    EXPECT_EQ(r.maps[1].at("C")->tcpPort, 0);
    ASSERT_EQ(r.refusedRelayPorts.size(), 1u);
    EXPECT_EQ(r.refusedRelayPorts[0].entry, r.maps[1].at("C").get());
    EXPECT_EQ(r.refusedRelayPorts[0].port, 65537);
}

// A table longer than a 16-bit count: numbers keep rising, so a relay port
// is start + row or refused, never a wrapped low port.
TEST(NumberEntries, FortyThousandRowsNeverWrapRelayPorts) {
    CasterRegistry r;
    constexpr int kRows = 40000;
    for (int i = 0; i < kRows; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "M%05d", i);  // name order is row order
        auto e = std::make_unique<MountpointEntry>();
        std::snprintf(e->name, sizeof e->name, "%s", name);
        e->selected = 1;
        e->tcpPort = 1;
        r.maps[0][name] = std::move(e);
    }
    struct Case {
        std::uint16_t start;
        int row;
        int port;  // 0: refused
    };
    for (const Case c : {Case{20000, 39000, 59000}, Case{30000, 35535, 65535},
                         Case{30000, 35536, 0}, Case{30000, 39000, 0}}) {
        r.ForEachEntry([](int, MountpointEntry& e) { e.tcpPort = 1; });
        r.NumberEntries(c.start, 0);
        char name[16];
        std::snprintf(name, sizeof name, "M%05d", c.row);
        const MountpointEntry& e = *r.maps[0].at(name);
        EXPECT_EQ(e.sequence, c.row);
        EXPECT_EQ(e.tcpPort, c.port) << c.start << " + " << c.row;
        int refused = 0, lowest = 65536;
        r.ForEachEntry([&](int, MountpointEntry& x) {
            if (x.tcpPort == 0)
                ++refused;
            else
                lowest = std::min(lowest, int{x.tcpPort});
        });
        EXPECT_EQ(refused, std::max(0, c.start + kRows - 1 - 65535)) << c.start;
        EXPECT_EQ(lowest, c.start);  // no relay below the start port, none below 1024
        EXPECT_EQ(static_cast<int>(r.refusedRelayPorts.size()), refused);
    }
}

}  // namespace
}  // namespace corvane
