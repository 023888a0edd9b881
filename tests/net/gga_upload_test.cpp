// GGA upload to a caster of nearest or virtual stations: where the position
// comes from, its repetition, and a rover's input on the relay and the
// serial port.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/net/channel_test_support.h"
#include "tests/support/near_caster.h"
#ifndef _WIN32
#include "tests/support/pseudo_terminal.h"
#endif

namespace corvane {
namespace {

using namespace std::chrono;
using test::ChannelRig;
using test::NearCaster;
using test::NearCasterOptions;
using test::RelayClient;
using test::WaitUntil;

// Both values are exact in float, so a built sentence that carries the table position can be
// checked against them to 1e-6.
constexpr float kTableLatitude = 37.25f, kTableLongitude = 127.5f;

// A rover's sentence as a receiver sends it (talker GN, its own time).
std::string RoverGga(int minute, const char* latitude = "3554.12345",
                     const char* longitude = "12648.54321") {
    // The value fills the seconds digits of the time field, so RoverGga(7) stamps 092707.00; 128
    // bytes holds the fixed text plus both coordinate strings.
    char body[128];
    std::snprintf(body, sizeof body,
                  "GNGGA,0927%02d.00,%s,N,%s,E,4,18,0.7,41.250,M,23.1,M,1.0,0007", minute, latitude,
                  longitude);
    // The result has no line ending, so callers append "\r\n". Its last two characters are the
    // checksum, which is what the relay test replaces to make a bad sentence.
    return test::WithChecksum(body);
}

// Turns on the entry's NMEA flag and gives it the table position that is used when there is no
// user or rover position.
void PrepareRig(ChannelRig& rig) {
    rig.entry.nmea = 1;
    rig.entry.latitude = kTableLatitude;
    rig.entry.longitude = kTableLongitude;
    rig.context.timing.dataTimeoutMs = 1000;  // a silent caster is not given up on
}

// The serial case needs a pseudo-terminal, so it exists only off Windows.
enum class Source { Table, User, RelayRover, SerialRover };

// The caster holds its reply until Release, so the first sentence it records is the one uploaded
// before any stream. Rover sentences must arrive byte for byte, while built ones are checked field
// by field.
TEST(GgaUpload, FirstSentenceCarriesTheRoversTheUsersOrTheTablePosition) {
    struct Case {
        const char* name;
        Source source;
        double latitude, longitude;  // expected when built (not the rover's)
    };
    const Case cases[] = {
        {"table", Source::Table, kTableLatitude, kTableLongitude},
        {"user", Source::User, -33.8675, 151.20694},
        {"relay rover", Source::RelayRover, 0, 0},
#ifndef _WIN32
        {"serial rover", Source::SerialRover, 0, 0},
#endif
    };
    // Built once so that every rover case sends the same text and the first upload can be compared
    // with it whole.
    const std::string rover = RoverGga(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NearCasterOptions o;
        o.holdReply = true;
        o.payload = "stream";
        NearCaster caster(o);
        ChannelRig rig(caster.Address());
        PrepareRig(rig);
        // The height 55.5 must appear in field 9 as "55.500"; the table case expects "0.000".
        if (c.source == Source::User) rig.entry.gga.SetUser(c.latitude, c.longitude, 55.5);
        std::unique_ptr<RelayClient> client;
#ifndef _WIN32
        test::PseudoTerminal pty;
        if (c.source == Source::SerialRover) {
            // Device 9 is pointed at the pseudo-terminal; the override is cleared at the end of
            // each pass so later cases open no stale device.
            platform::SetSerialDeviceOverride(9, pty.Device());
            rig.entry.comPort = 9;
        }
#endif
        if (c.source == Source::RelayRover) rig.entry.tcpPort = test::UnusedPort();
        rig.Start();
        if (c.source == Source::RelayRover) {
            client = std::make_unique<RelayClient>(rig.entry.tcpPort);
            // The GSV line ahead of the GGA must be skipped; the serial case does the same with
            // "junk".
            ASSERT_TRUE(client->Send("$GPGSV,noise\r\n" + rover + "\r\n"));
        }
#ifndef _WIN32
        if (c.source == Source::SerialRover) {
            ASSERT_TRUE(pty.Send("junk\r\n" + rover + "\r\n"));
        }
#endif
        const bool isRover = c.source == Source::RelayRover || c.source == Source::SerialRover;
        if (isRover) {
            // Releasing the caster before the entry has taken up the rover's position could make
            // the first upload a built sentence, so the test waits for the Rover source first.
            EXPECT_TRUE(WaitUntil([&] {
                return rig.entry.gga.Current(0, 0, static_cast<std::int64_t>(platform::TickMs()))
                           .source == GgaSource::Rover;
            }));
        }
        caster.Release();
        ASSERT_TRUE(WaitUntil([&] { return !caster.Sentences().empty(); }));
        const std::string first = caster.Sentences().front();
        if (isRover) {
            EXPECT_EQ(first, rover);  // forwarded unchanged
        } else {
            const std::vector<std::string> f = test::NmeaFields(first);
            ASSERT_EQ(f.size(), 15u) << first;
            EXPECT_EQ(f[0], "$GPGGA");
            EXPECT_EQ(f[6], "1");  // fix quality
            EXPECT_EQ(f[9], c.source == Source::User ? "55.500" : "0.000");
            // The current UTC time of day.
            const std::time_t now = std::time(nullptr);
            const std::tm utc = *std::gmtime(&now);
            // Seconds since midnight from hhmmss: "092707" gives 9·3600 + 27·60 + 7 = 34027.
            const int sent = std::atoi(f[1].substr(0, 2).c_str()) * 3600 +
                             std::atoi(f[1].substr(2, 2).c_str()) * 60 +
                             std::atoi(f[1].substr(4, 2).c_str());
            const int nowOfDay = utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec;
            const int apart = std::abs(nowOfDay - sent);
            // The wrap distance covers a stamp just before midnight that is checked just after.
            // For example, sent 86399 and now 1 give apart 86398, and 86400 − 86398 = 2, which
            // passes.
            EXPECT_LE(std::min(apart, 86400 - apart), 2) << first;
            double latitude = 0, longitude = 0;
            ASSERT_TRUE(test::GgaDegrees(first, &latitude, &longitude));
            EXPECT_NEAR(latitude, c.latitude, 1e-6);
            EXPECT_NEAR(longitude, c.longitude, 1e-6);
        }
        // Only after the GGA did the caster stream.
        if (client) {
            EXPECT_TRUE(WaitUntil([&] { return client->Received() == "stream"; }));
        }
        rig.Stop();
#ifndef _WIN32
        platform::SetSerialDeviceOverride(9, "");
#endif
    }
}

// Sentences go at the interval while the caster sends nothing at all; with
// interval 0 one goes per connection, and the caster drops the client.
TEST(GgaUpload, RepeatsAtTheIntervalOrOncePerConnection) {
    NearCasterOptions o;
    // The caster drops a client after this long, yet the first block expects no drop over a
    // second, since a sentence arrives every 100 ms.
    o.dropAfter = 600ms;
    {
        NearCaster caster(o);
        ChannelRig rig(caster.Address());
        PrepareRig(rig);
        rig.context.ggaInterval = 2;
        rig.context.timing.ggaIntervalUnitMs = 50;  // every 100 ms
        rig.Start();
        std::this_thread::sleep_for(1000ms);
        const std::vector<test::ClientLine> lines = caster.Lines();
        rig.Stop();
        EXPECT_EQ(caster.Connections(), 1);
        EXPECT_EQ(caster.Drops(), 0);
        // About 10 sentences fit in 1000 ms at 100 ms; the 6 to 11 range and the 50–400 ms gaps
        // leave room for start-up and scheduling.
        ASSERT_GE(lines.size(), 6u);
        EXPECT_LE(lines.size(), 11u);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].validGga) << lines[i].text;
            const auto gap = duration_cast<milliseconds>(lines[i].at - lines[i - 1].at);
            EXPECT_GE(gap.count(), 50);
            EXPECT_LE(gap.count(), 400);
        }
    }
    {
        o.dropAfter = 150ms;
        NearCaster caster(o);
        ChannelRig rig(caster.Address());
        PrepareRig(rig);
        // With interval 0 only one sentence goes per connection. The silent caster drops the
        // client after 150 ms, the attempt ends in a receive failure and the channel reconnects.
        rig.context.ggaInterval = 0;
        rig.Start();
        const auto ended = rig.WaitEvent(1, 3s, kStatusReceiveFailed);
        EXPECT_TRUE(ended);
        // Two drops mean two whole connections were recorded, so each can be counted.
        ASSERT_TRUE(WaitUntil([&] { return caster.Drops() >= 2; }));
        rig.Stop();
        const std::vector<test::ClientLine> lines = caster.Lines();
        for (int connection = 1; connection <= 2; ++connection)
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const test::ClientLine& l) {
                                        return l.connection == connection && l.validGga;
                                    }),
                      1);
    }
}

// A relay client sends 1 MB of noise with its GGA lines among it: the caster
// sees nothing but those lines, unchanged, and the client's stream stays
// byte-exact.
TEST(GgaUpload, RelayClientNoiseChangesNothingUpstreamButItsGga) {
    NearCasterOptions o;
    // 400000 bytes, released in 4000-byte pieces, checked byte for byte at the client.
    o.payload = test::Pseudorandom(400 * 1000, 31);
    o.pieceBytes = 4000;
    o.holdReply = true;  // the stream starts once the client is in
    NearCaster caster(o);
    ChannelRig rig(caster.Address());
    PrepareRig(rig);
    // Built sentences go every 20 ms until the rover's first GGA replaces them.
    rig.context.ggaInterval = 1;
    rig.context.timing.ggaIntervalUnitMs = 20;
    rig.entry.tcpPort = test::UnusedPort();
    rig.Start();
    RelayClient client(rig.entry.tcpPort);
    // The stream is released only once the relay client is registered, so the client receives it
    // from its first byte.
    ASSERT_TRUE(WaitUntil([&] { return rig.entry.relayClients.load() == 1; }));
    caster.Release();

    std::vector<std::string> valid;
    std::string noise;
    const std::string bad[] = {
        RoverGga(1).substr(0, RoverGga(1).size() - 2) + "00",  // checksum wrong
        test::WithChecksum("GNGGA,092701.00,3554.1,N,12648.5,E,0,00,99.9,,M,,M,,"),  // no fix
        test::WithChecksum("GPGSV,3,1,12,01,40,083,46"),
        "$GNGGA," + std::string(200, '9'),  // endless line
    };
    // Each round adds 64000 random bytes, one rejected line and one valid line, so the noise alone
    // totals 16 × 64000 = 1024000 bytes. The valid lines differ in time and alternate longitude,
    // so each one forwarded is distinct.
    for (int i = 0; i < 16; ++i) {
        noise += test::Pseudorandom(64 * 1000, 40 + i);
        noise += bad[i % 4] + "\r\n";
        valid.push_back(RoverGga(10 + i, "3701.00000", i % 2 ? "12701.00000" : "12702.00000"));
        noise += valid.back() + "\r\n";
    }
    ASSERT_GT(noise.size(), 1000000u);
    // Confirms the replaced checksum really is wrong, so that bad line cannot be valid by chance.
    ASSERT_FALSE(test::ChecksummedGga(bad[0]));
    // About 21 sends of 50000 bytes with short pauses, so lines get split across reads.
    for (std::size_t at = 0; at < noise.size(); at += 50000) {
        ASSERT_TRUE(client.Send(std::string_view(noise).substr(at, 50000)));
        std::this_thread::sleep_for(5ms);
    }
    // The last valid line reaching the caster shows the whole input was processed.
    EXPECT_TRUE(WaitUntil([&] {
        const auto s = caster.Sentences();
        return !s.empty() && s.back() == valid.back();
    }));
    EXPECT_TRUE(WaitUntil([&] { return client.Size() >= o.payload.size(); }));
    rig.Stop();
    EXPECT_TRUE(client.Received() == o.payload);
    bool roverSeen = false;
    for (const test::ClientLine& l : caster.Lines()) {
        ASSERT_TRUE(l.validGga) << l.text;
        const bool isRover = std::find(valid.begin(), valid.end(), l.text) != valid.end();
        // Built sentences only until the rover's first arrived.
        EXPECT_TRUE(isRover || (!roverSeen && l.text.rfind("$GPGGA,", 0) == 0)) << l.text;
        roverSeen |= isRover;
    }
    // One connection: neither the noise nor the rejected lines caused a reconnect.
    EXPECT_EQ(caster.Connections(), 1);
}

}  // namespace
}  // namespace corvane
