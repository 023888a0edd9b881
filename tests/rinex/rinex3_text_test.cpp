// Byte-exact RINEX 3.04 text: the SYS / # / OBS TYPES lines, the epoch line
// and the satellite lines, with blanks for values a satellite lacks.
#include <gtest/gtest.h>

#include <string>

#include "net/rinex_header_source.h"
#include "rinex/rinex3_navigation.h"
#include "rinex/rinex3_observations.h"

namespace corvane {
namespace {

// Builds a cell whose code, phase and strength are all marked present and offered, one bit per
// observable index, with the loss-of-lock indicator stored as a byte.
SignalCell Cell(int signal, double code, double phase, double strength, int lli) {
    SignalCell c;
    c.signal = signal;
    c.value[kObsCode] = code;
    c.value[kObsPhase] = phase;
    c.value[kObsStrength] = strength;
    c.present = (1 << kObsCode) | (1 << kObsPhase) | (1 << kObsStrength);
    c.offered = c.present;
    c.lli = static_cast<std::uint8_t>(lli);
    return c;
}

// GPS 05 has signals 2 and 10, so Fix gives GPS six types: three observables for each signal.
// Galileo 11 has one signal, so it gets three.
TEST(Rinex3Text, TypesEpochAndSatelliteLines) {
    SignalEpoch epoch;
    SignalSatellite* g = epoch.Satellite(kMsmGps, 5);
    *g->Cell(2) = Cell(2, 21005472.06, 110384505.964, 45.25, 1);
    *g->Cell(10) = Cell(10, 21005480.1, 86016012.5, 40, 0);
    // Only present is narrowed; offered still holds all three bits. The type list therefore keeps
    // L2W and S2W, and the satellite line leaves two 16-column blanks where they go.
    g->Cell(10)->present = 1 << kObsCode;  // L2 W code only
    SignalSatellite* e = epoch.Satellite(kMsmGalileo, 11);
    *e->Cell(5) = Cell(5, 25000000.123, 131376000.5, 38.5, 2);
    epoch.Satellite(kMsmBeidou, 70);  // no RINEX number: left out

    Rinex3Observations obs;
    obs.Fix(epoch);
    ASSERT_EQ(obs.TypeCount(kMsmGps), 6);
    StationInfo station;
    int channels[kGlonassSlots];
    // No GLONASS slot has a known frequency channel.
    for (int& k : channels) k = Rinex3Observations::kUnknown;
    char header[kRinexHeaderBufferSize];
    // ComposeHeader returns the number of bytes it wrote into header, and only that many are
    // compared.
    const std::string h(header, static_cast<std::size_t>(obs.ComposeHeader(
                                    "SEOUL", station, 18, 1767225600, channels, header)));
    EXPECT_NE(h.find("G    6 C1C L1C S1C C2W L2W S2W                              "
                     "SYS / # / OBS TYPES\n"),
              std::string::npos)
        << h;
    EXPECT_NE(h.find("E    3 C1X L1X S1X"), std::string::npos) << h;
    EXPECT_EQ(h.find("GLONASS"), std::string::npos);  // no GLONASS types, no GLONASS lines

    platform::CalendarTime t{2026, 1, 5, 3, 46, 40};
    // The 250 passed here lands in the epoch's seconds: 40 becomes 40.2500000.
    const int n = obs.ComposeEpoch(epoch, t, 250);
    const std::string blank(16, ' ');
    // Each value is followed by its loss-of-lock digit and a strength digit: 45.25/6 gives 7 and
    // 38.5/6 gives 6. The epoch count is 2 because BeiDou 70 has no RINEX number.
    EXPECT_EQ(std::string(obs.Text(), static_cast<std::size_t>(n)),
              "> 2026 01 05 03 46 40.2500000  0  2\n"
              "G05  21005472.060   110384505.96417        45.250    21005480.100  " +
                  blank + blank + "\n" +
                  "E11  25000000.123   131376000.50026        38.500  \n");
}

// The version 2 layout becomes RINEX 3: "07" becomes "G07", the two-digit year 06 becomes 2006,
// "00.0" seconds become "00", and each continuation line gains one leading space (4 becomes 5).
TEST(Rinex3Text, NavigationRecordFromTheVersion2Layout) {
    const std::string v2 =
        "07 06 05 21 04 00 00.0 1.000000000000D-04-1.234567890000D-11 0.000000000000D+00\n"
        "    1.000000000000D+00 2.000000000000D+00 3.000000000000D+00 4.000000000000D+00\n";
    char out[kNavigationRecord3Size];
    const int n = ToRinex3Record('G', v2.c_str(), static_cast<int>(v2.size() - 0), out);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)),
              "G07 2006 05 21 04 00 00 1.000000000000D-04-1.234567890000D-11 0.000000000000D+00\n"
              "     1.000000000000D+00 2.000000000000D+00 3.000000000000D+00 4.000000000000D+00\n");
}

}  // namespace
}  // namespace corvane
