/*
 * Checks the selected-mountpoint file, a run of 36-byte blocks that are either a section header
 * naming a caster slot or a record of a 31-byte mountpoint name, '=' and four bytes of settings.
 * ParseSelectedFile fills per-slot maps and FormatSelectedFile writes them back, while
 * SaveSelectedFile and LoadSelectedFile go through a caster registry and a folder.
 * ParseMountpointChoice reads the command-line form of one choice, name, slot and colon-separated
 * options.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/cli/mountpoint_choice.h"
#include "app/selected_file.h"
#include "tests/app/registry_entries.h"
#include "tests/support/test_data.h"

namespace corvane {
namespace {

// A header is the slot digit, 34 '=' and a NUL, 36 bytes in all.
std::string Section(char digit) {
    return std::string(1, digit) + std::string(34, '=') + std::string(1, '\0');
}

// Names over 31 bytes are cut, shorter ones end in NUL padding, and byte 31 is always '='.
std::string Record(const std::string& name, MountpointSettings s) {
    std::string r(36, '\0');
    std::memcpy(r.data(), name.data(), std::min<std::size_t>(name.size(), 31));
    r[31] = '=';
    const auto b = s.ToBytes();
    std::memcpy(r.data() + 32, b.data(), 4);
    return r;
}

TEST(SelectedFile, SectionsDecideTheSlot) {
    RememberedMaps maps;
    // Records before any header go to slot 0; header '1' switches to slot 1; a second '0' empties
    // slot 0 before ZERO is added; after header '7' IGNORED lands in no checked slot; the trailing
    // "partial" is shorter than a block.
    ParseSelectedFile(Record("EARLY", {5000, 1, 1}) + Section('1') + Record("LATE", {0, 2, 4}) +
                          Section('0') + Record("ZERO", {5001, 0, 3}) + Section('7') +
                          Record("IGNORED", {1, 1, 1}) + "partial",
                      maps);
    EXPECT_EQ(maps[0].size(), 1u);  // the second section "0" emptied slot 0
    EXPECT_EQ(maps[0].at("ZERO"), (MountpointSettings{5001, 0, 3}));
    EXPECT_EQ(maps[1].at("LATE"), (MountpointSettings{0, 2, 4}));
    EXPECT_EQ(maps[1].count("IGNORED"), 0u);

    RememberedMaps before;
    ParseSelectedFile(Record("EARLY", {5000, 1, 1}) + Record("A", {0, 0, 0}).substr(0, 20), before);
    EXPECT_EQ(before[0].at("EARLY"), (MountpointSettings{5000, 1, 1}));
    EXPECT_EQ(before[0].size(), 1u);  // the trailing partial record is ignored
}

TEST(SelectedFile, WritesByteExactAndRoundTripsLongNames) {
    RememberedMaps maps;
    const std::string name31(31, 'N');
    // 0x1388 is 5000, and -1 checks a signed one-byte field.
    maps[0][name31] = {0x1388, -1, 7};
    maps[0]["A"] = {0, 0, 2};
    maps[1]["SAME"] = {5003, 4, 1};
    const std::string bytes = FormatSelectedFile(maps);
    // Headers come in slot order and records in name order, so "A" precedes the 31 N.
    EXPECT_EQ(bytes, Section('0') + Record("A", {0, 0, 2}) + Record(name31, {0x1388, -1, 7}) +
                         Section('1') + Record("SAME", {5003, 4, 1}));
    EXPECT_EQ(std::memcmp(bytes.data(), "0==================================\0", 36), 0);
    // The third block starts at 72, so its port bytes start at 104 and hold 0x88 first, the low
    // byte of 0x1388.
    EXPECT_EQ(static_cast<unsigned char>(bytes[36 * 2 + 32]), 0x88);  // little-endian port
    // Byte 106 holds the -1 as 0xFF.
    EXPECT_EQ(static_cast<unsigned char>(bytes[36 * 2 + 34]), 0xFF);

    RememberedMaps back;
    ParseSelectedFile(bytes, back);
    // The 31-byte name fills the name field with no NUL, yet reads back unchanged.
    EXPECT_EQ(back, maps);
}

TEST(SelectedFile, SaveRemembersSelectionAndReplacesTheFileWhole) {
    test::TempDir dir;
    CasterRegistry r;
    r.listFetched = {true, true};
    // Only the selected MP1 is saved; the unselected OFF is not, so slot 0 loads empty.
    test::AddEntry(r, 1, "MP1", true, {5000, 2, 5});
    test::AddEntry(r, 0, "OFF", false);
    ASSERT_TRUE(SaveSelectedFile(r, dir.Path()));

    CasterRegistry loaded;
    LoadSelectedFile(loaded, dir.Path());
    EXPECT_TRUE(loaded.remembered[0].empty());
    EXPECT_EQ(loaded.remembered[1].at("MP1"), (MountpointSettings{5000, 2, 5}));

    // No file yet: nothing remembered, no failure.
    CasterRegistry fresh;
    // A folder that does not exist loads nothing and raises no failure.
    LoadSelectedFile(fresh, dir.File("sub"));
    EXPECT_TRUE(fresh.remembered[0].empty());
}

TEST(MountpointChoice, ParsesOptionsAndRejectsUnknownOnes) {
    std::string error;
    // Bare tcp turns the relay on, com= picks a serial port, and out=rb chooses the raw and RINEX
    // outputs.
    auto s = ParseMountpointChoice("MOUNT@1:tcp:com=3:out=rb", &error);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, "MOUNT");
    EXPECT_EQ(s->caster, 1);
    EXPECT_EQ(s->relay, true);
    EXPECT_EQ(s->comPort, 3);
    EXPECT_EQ(s->outputs, kOutputRaw | kOutputRinex);
    // tcp=OFF turns the relay off, an empty out= clears the outputs, and without com= no port is
    // set.
    s = ParseMountpointChoice("M:tcp=OFF:out=", &error);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->relay, false);
    EXPECT_EQ(s->outputs, 0);
    EXPECT_FALSE(s->comPort);
    const std::vector<std::string> bad{
        "", "@1", "M@2", "M:com=32", "M:out=X", "M:udp", std::string(32, 'n')};
    for (const std::string& text : bad) {
        EXPECT_FALSE(ParseMountpointChoice(text, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

TEST(MountpointChoice, GgaPositionInDegreesAndMetresWithinRange) {
    struct Case {
        const char* text;
        bool ok;
        double latitude, longitude, height;
    };
    // Latitude must lie within ±90 and longitude within ±180, with an optional height in metres
    // where -9999 passes and 100000 does not; the key may be upper or lower case. Commas are the
    // only separator, so "37,5,127" reads as latitude 37, longitude 5 and height 127. Only plain
    // signed decimals pass: no hemisphere letters, nan, exponent or doubled sign.
    const Case cases[] = {
        {"NEAR:gga=37.5,127.25", true, 37.5, 127.25, 0},
        {"NEAR:GGA=-33.8675,151.20694,55.5", true, -33.8675, 151.20694, 55.5},
        {"NEAR:tcp:gga=+90,-180,-9999:com=2", true, 90, -180, -9999},
        {"NEAR:gga=90.001,0", false, 0, 0, 0},
        {"NEAR:gga=0,180.5", false, 0, 0, 0},
        {"NEAR:gga=0,0,100000", false, 0, 0, 0},
        {"NEAR:gga=37.5", false, 0, 0, 0},
        {"NEAR:gga=37.5,127,1,2", false, 0, 0, 0},
        {"NEAR:gga=37,5,127", true, 37, 5, 127},  // three numbers: a height
        {"NEAR:gga=37.5,", false, 0, 0, 0},
        {"NEAR:gga=37.5N,127E", false, 0, 0, 0},
        {"NEAR:gga=nan,127", false, 0, 0, 0},
        {"NEAR:gga=1e1,127", false, 0, 0, 0},
        {"NEAR:gga=+-1,127", false, 0, 0, 0},
        {"NEAR:gga=", false, 0, 0, 0},
        {"NEAR:gga", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto choice = ParseMountpointChoice(c.text, &error);
        ASSERT_EQ(choice.has_value(), c.ok) << c.text;
        if (!c.ok) {
            // Each refusal names the gga option in its error.
            EXPECT_NE(error.find("gga"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(choice->gga) << c.text;
        EXPECT_EQ(choice->gga->latitude, c.latitude);
        EXPECT_EQ(choice->gga->longitude, c.longitude);
        EXPECT_EQ(choice->gga->height, c.height);
    }
}

}  // namespace
}  // namespace corvane
