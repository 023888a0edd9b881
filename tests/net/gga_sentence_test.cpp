/*
 * Tests the GGA helpers: building sentences from a position and a time of day, validating received
 * sentences, and finding valid sentences in a byte stream fed in arbitrary pieces with GgaScanner.
 * It also tests how GgaPositionState chooses between a fresh rover sentence, a user position and
 * the table position. Built sentences end in CR LF, which is stripped before IsValidGga.
 */
#include "net/gga_position.h"
#include "net/gga_sentence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::string_literals;

// A valid GNGGA sentence without a line end, used as the rover's input in several tests.
constexpr char kRover[] =
    "$GNGGA,092725.00,4717.11399,N,00833.91590,E,1,08,1.01,499.6,M,48.0,M,,*45";

TEST(GgaSentence, BuiltSentences) {
    struct Case {
        double lat, lon, height, seconds;
        const char* expected;
    };
    // BuildGga takes seconds of the day: 3723.5 s is 01:02:03.50, and 37.5° becomes 37° and 30
    // minutes, written "3730.00000".
    for (const Case& c : std::vector<Case>{
             {37.5, 127.25, 50, 3723.5,
              "$GPGGA,010203.50,3730.00000,N,12715.00000,E,1,12,1.0,50.000,M,0.000,M,,*69\r\n"},
             {-33.5, -70.25, -12.5, 86399.99,
              "$GPGGA,235959.99,3330.00000,S,07015.00000,W,1,12,1.0,-12.500,M,0.000,M,,*4B\r\n"},
             // Minutes that round to 60 carry into the degrees; the day wraps.
             {37.999999999, 0, 0, 86400,
              "$GPGGA,000000.00,3800.00000,N,00000.00000,E,1,12,1.0,0.000,M,0.000,M,,*55\r\n"},
         }) {
        const std::string gga = BuildGga(c.lat, c.lon, c.height, c.seconds);
        EXPECT_EQ(gga, c.expected);
        EXPECT_TRUE(IsValidGga(gga.substr(0, gga.size() - 2)));
    }
    const std::string now = BuildGgaNow(90, 180, 1e9);
    EXPECT_TRUE(IsValidGga(now.substr(0, now.size() - 2))) << now;
    // At the extreme latitude, longitude and height the sentence stays within the 82 characters an
    // NMEA sentence may have, CR LF included.
    EXPECT_LE(now.size(), 82u);
}

TEST(GgaSentence, Validation) {
    const std::string rover = kRover;
    struct Case {
        std::string sentence;
        bool valid;
    };
    for (const Case& c : std::vector<Case>{
             {rover, true},
             {"$GPGGA,092725.00,4717.11399,N,00833.91590,E,1,08,1.01,499.6,M,48.0,M,,*45", false},
             {rover.substr(0, rover.size() - 2) + "46", false},   // checksum off by one
             {rover.substr(0, rover.size() - 3), false},          // no checksum
             {rover.substr(0, rover.size() - 3) + "*4", false},   // short checksum
             {"$GPGGA,092725.00,4717.11399,N,00833.91590,E,0,08,1.01,499.6,M,48.0,M,,*5A", false},
             {"$GPGGA,092725.00,,,,,1,08,1.01,499.6,M,48.0,M,,*6A", false},  // no position
             {"$GPGSA,A,3,01,02,,,,,,,,,,,1.0,1.0,1.0*30", false},           // not GGA
             {"$gpgga,092725.00,4717.11399,N,00833.91590,E,1,08,1.01,499.6,M,48.0,M,,*7B", false},
             {"GNGGA,092725.00,4717.11399,N,00833.91590,E,1,08,1.01,499.6,M,48.0,M,,*45", false},
             {"$GNGGA,092725.00,4717.11399,N,00833.91590,E,1,08,1.01,499.6,M,48.0,M,,\x01*45",
              false},
             {"$GNGGA,092725.00,4717.11399,N,00833.91590,E,1,08,1.01,499.6,M,48.0,M,,*45" +
                  std::string(60, ' '),
              false},
         }) {
        EXPECT_EQ(IsValidGga(c.sentence), c.valid) << c.sentence;
    }
}

TEST(GgaSentence, ScannerFindsSentencesInAnyStream) {
    const std::string rover = std::string(kRover) + "\r\n";
    const std::string built = BuildGga(37.5, 127.25, 50, 3723.5);
    // Garbage, a sentence cut by a new "$", binary bytes, a bad checksum,
    // LF-only line ends and an overlong line around the two valid sentences.
    std::string stream = "garbage\x00\xD3\x01$GPGGA,1,2,3$$\x00"s;
    // This sentence has the checksum 00 and must not be found.
    stream += rover + "$GPGGA,092725.00,4717.11399,N,00833.91590,E,1,08,1.01,499.6,M,48.0,M,,*00\n";
    stream += "$" + std::string(500, 'A') + built.substr(1);  // swallowed by the long line
    // The built sentence arrives with an LF-only end, yet found[1] must equal built with its CR
    // LF.
    stream += built.substr(0, built.size() - 2) + "\n" + "\xFF\xFE tail";
    // The same stream cut into 1-, 7- and 61-byte pieces must give the same two sentences, so
    // sentences split across Feed calls are joined.
    for (const std::size_t piece : {1, 7, 61}) {
        GgaScanner scanner;
        std::vector<std::string> found;
        for (std::size_t at = 0; at < stream.size(); at += piece)
            if (scanner.Feed(std::string_view(stream).substr(at, piece)))
                found.push_back(scanner.Latest());
        ASSERT_EQ(found.size(), 2u) << piece;
        EXPECT_EQ(found[0], rover);
        EXPECT_EQ(found[1], built);
    }
}

TEST(GgaSentence, EndlessBytesLeaveTheLastSentence) {
    GgaScanner scanner;
    // Feed returns true for the completed rover sentence; the trailing "$GPGGA" starts a line that
    // the megabyte of "x" then makes endless.
    EXPECT_TRUE(scanner.Feed(std::string(kRover) + "\r\n$GPGGA"));
    const std::string megabyte(1 << 20, 'x');
    EXPECT_FALSE(scanner.Feed(megabyte));
    EXPECT_EQ(scanner.Latest(), std::string(kRover) + "\r\n");
    // The newline ends the junk line, so the next sentence is found again.
    EXPECT_TRUE(scanner.Feed(std::string("\n") + kRover + "\n"));
}

// The position read back from a built sentence, and the order of sources.
TEST(GgaPositionState, PrefersFreshRoverThenUserThenTable) {
    GgaPositionState state;
    // With no user or rover position, Current falls back to the table coordinates passed in.
    GgaPosition p = state.Current(37.5f, 127.0f, 0);
    EXPECT_EQ(p.source, GgaSource::Table);
    EXPECT_NEAR(p.latitude, 37.5, 1e-6);

    state.SetUser(-33.8612, 151.2099, 42.0);
    p = state.Current(37.5f, 127.0f, 0);
    EXPECT_EQ(p.source, GgaSource::User);

    const std::string rover = BuildGga(48.1173, -11.5167, 545.4, 45296.0);
    state.SetRover(rover, 1000);
    // At exactly kRoverGgaMaxAgeMs of age the rover sentence is still fresh and returned as it was
    // received; one millisecond later it is stale.
    EXPECT_EQ(state.SentenceNow(37.5f, 127.0f, 1000 + kRoverGgaMaxAgeMs), rover);
    p = state.Current(37.5f, 127.0f, 1000);
    EXPECT_EQ(p.source, GgaSource::Rover);
    EXPECT_NEAR(p.latitude, 48.1173, 1e-6);
    EXPECT_NEAR(p.longitude, -11.5167, 1e-6);
    EXPECT_NEAR(p.height, 545.4, 0.05);

    // Stale rover: the user's position again, in a fresh sentence.
    const std::string built = state.SentenceNow(37.5f, 127.0f, 1001 + kRoverGgaMaxAgeMs);
    double lat = 0, lon = 0, h = 0;
    // GgaLatLon reads the position back from the rebuilt sentence, which must carry the user's
    // coordinates.
    ASSERT_TRUE(GgaLatLon(built, lat, lon, h));
    EXPECT_NEAR(lat, -33.8612, 1e-6);
    EXPECT_NEAR(lon, 151.2099, 1e-6);
    EXPECT_TRUE(IsValidGga(built.substr(0, built.size() - 2)));
}

}  // namespace
}  // namespace corvane
