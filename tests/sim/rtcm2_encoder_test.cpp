// The simulator's RTCM 2.3 encoder through our decoder (every field at its
// resolution) and through gpsd's gpsdecode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "net/ntrip_channel.h"
#include "platform/queue_window_receiver.h"
#include "platform/window_messages.h"
#include "rtcm/message_codes.h"
#include "rtcm/rtcm2_dec.h"
#include "sim/rtcm2_encoder.h"
#include "tests/support/test_data.h"

namespace corvane {
namespace {

using sim::Rtcm2Bytes;
using sim::Rtcm2Correction;
using sim::Rtcm2Encoder;
using sim::Rtcm2Frequency;
using sim::Rtcm2Observation;
using sim::Rtcm2ObservationSet;

// One decoded message: its code and the records right after it.
struct Decoded {
    std::uint32_t code;
    Rtcm2Records records;
};

// Our decoder, fed a byte at a time, so that each message's records are read
// before the next message replaces them.
class Decoder {
public:
    // Members are built in declaration order, so window_ and entry_ exist before channel_ is built
    // on the queue window, and channel_ exists before decoder_ is built on it. The entry is
    // attached to the channel afterwards.
    Decoder() : channel_(&window_, ChannelContext{}), decoder_(&channel_) {
        channel_.entry = &entry_;
    }
    // Input gets one byte per call, and the window is drained after each one. That pairs every
    // WM_RTCM_DECODED message with the records as they stood right after it; other window messages
    // are dropped. The decoder keeps its state between calls, so one Decoder can take consecutive
    // epochs across several Feed calls.
    std::vector<Decoded> Feed(const Rtcm2Bytes& bytes) {
        std::vector<Decoded> out;
        for (std::uint8_t b : bytes) {
            decoder_.Input(&b, 1);
            for (const auto& m : window_.Drain())
                if (m.message == WM_RTCM_DECODED)
                    out.push_back({static_cast<std::uint32_t>(m.lParam), decoder_.Records()});
        }
        return out;
    }

private:
    // Holds the messages the channel posts in memory until Feed drains them.
    platform::QueueWindowReceiver window_;
    MountpointEntry entry_;
    NtripChannel channel_;
    // The decoder under test; Records() returns the fields of the last message it finished.
    RTCM2Dec decoder_;
};

// A fresh decoder per call, so nothing from an earlier stream carries over, such as word sync or
// the last Z-count.
std::vector<Decoded> Decode(const Rtcm2Bytes& bytes) { return Decoder().Feed(bytes); }

// Every encoder below uses this station, and the gpsdecode test expects station_id 1023 and
// station_health 5 back.
sim::Rtcm2StationConfig Station() {
    sim::Rtcm2StationConfig s;
    s.stationId = 1023;
    s.health = 5;
    s.x = -3051234.567;  // rounds up to .57
    s.y = 4041234.5;
    // .125 lies exactly between two centimetres; Type3Positions expects it back as .13.
    s.z = 3852345.125;
    return s;
}

TEST(SimRtcm2Encoder, Type1ScaleSwitchAndLimits) {
    struct Case {
        Rtcm2Correction in;
        int sat, scale, prcCounts, rrcCounts;
    };
    // Each case gives the correction sent, then the satellite ID, scale flag and prc/rrc counts
    // expected. Case 3: 655.36 m exceeds 32767 x 0.02 = 655.34, so the coarse scale is used and
    // 655.36 / 0.32 = 2048 counts. Case 4 switches because 0.3 m/s exceeds 127 x 0.002 = 0.254,
    // although the prc would fit; 1.0 / 0.32 = 3.125 gives 3. Out-of-range and NaN inputs come
    // back as -32768 and -128 counts.
    const Case cases[] = {
        {{5, 1, 77, -12.345, 0.0505}, 5, 0, -617, 25},           // rounded to 0.02 m, 0.002 m/s
        {{32, 3, 255, 655.34, -0.254}, 32, 0, 32767, -127},      // largest fine values; PRN 32
        {{7, 0, 0, 655.36, 0.0}, 7, 1, 2048, 0},                 // prc just beyond the fine scale
        {{8, 2, 1, 1.0, 0.3}, 8, 1, 3, 9},                       // rrc beyond the fine scale
        {{9, 2, 3, -10485.44, 4.064}, 9, 1, -32767, 127},        // largest coarse values
        {{10, 0, 0, 20000.0, 0.0}, 10, 1, -32768, -128},         // too large: not to be used
        {{11, 9, 300, std::nan(""), 0.0}, 11, 1, -32768, -128},  // clamped UDRE/IOD, no number
    };
    std::vector<Rtcm2Correction> in;
    for (const Case& c : cases) in.push_back(c.in);
    Rtcm2Encoder encoder(Station());
    Decoder decoder;
    const auto decoded = decoder.Feed(encoder.Type1(345678.4, in));
    ASSERT_EQ(decoded.size(), 1u);
    const Rec01& r = decoded[0].records.rec01;
    // 345678.4 s is 78.4 s into the hour, and the Z-count keeps only whole 0.6 s steps: 130 x 0.6
    // = 78.0.
    EXPECT_NEAR(r.zCount, 78.0, 1e-9);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.sats[i].sat, c.sat);
        EXPECT_EQ(r.sats[i].scale, c.scale);
        // UDRE is expected clamped to 3 and IOD to 255, so case 7's 9 and 300 come back as 3 and
        // 255.
        EXPECT_EQ(r.sats[i].udre, std::min(c.in.udre, 3));
        EXPECT_EQ(r.sats[i].iod, std::min(c.in.iode, 255));
        // These are exact comparisons, so the decoder's value must equal the counts times the
        // resolution as computed here.
        EXPECT_EQ(r.sats[i].prc, c.prcCounts * (c.scale ? 0.32 : 0.02));
        EXPECT_EQ(r.sats[i].rrc, c.rrcCounts * (c.scale ? 0.032 : 0.002));
    }
    // The slot after the seven satellites sent must read 0.
    EXPECT_EQ(r.sats[std::size(cases)].sat, 0);

    // More than 18 satellites go into a second message.
    std::vector<Rtcm2Correction> many(20);
    // Only the PRNs are set; every other field keeps its default.
    for (int i = 0; i < 20; ++i) many[static_cast<std::size_t>(i)].prn = i + 1;
    const auto split = decoder.Feed(encoder.Type1(0.0, many));
    ASSERT_EQ(split.size(), 2u);
    // The first message fills slots 0 to 17 with PRNs 1 to 18 and leaves slot 18 empty; the second
    // holds PRNs 19 and 20 in slots 0 and 1.
    EXPECT_EQ(split[0].records.rec01.sats[17].sat, 18);
    EXPECT_EQ(split[0].records.rec01.sats[18].sat, 0);
    EXPECT_EQ(split[1].records.rec01.sats[1].sat, 20);
}

TEST(SimRtcm2Encoder, Type3Positions) {
    struct Case {
        double x, y, z;
        double ex, ey, ez;
    };
    // These are input and expected ECEF coordinates. The field holds signed centimetres, so its
    // ends are 2147483647 x 0.01 = 21474836.47 and -2147483648 x 0.01 = -21474836.48, and 3e7 m is
    // clamped to them. 0.004 rounds to 0, and -0.005 rounds away from zero to -0.01.
    const Case cases[] = {
        {-3051234.567, 4041234.5, 3852345.125, -3051234.57, 4041234.50, 3852345.13},
        {21474836.47, -21474836.48, 0.004, 21474836.47, -21474836.48, 0.0},  // the field's ends
        {3e7, -3e7, -0.005, 21474836.47, -21474836.48, -0.01},               // clamped
    };
    for (const Case& c : cases) {
        sim::Rtcm2StationConfig s = Station();
        s.x = c.x, s.y = c.y, s.z = c.z;
        Rtcm2Encoder encoder(s);
        const auto decoded = Decode(encoder.Type3(1.0));
        ASSERT_EQ(decoded.size(), 1u);
        const Rec03& r = decoded[0].records.rec03;
        // The expected value is snapped to the same centimetre grid, so the exact comparison
        // matches the decoder's counts times 0.01.
        EXPECT_EQ(r.x, std::round(c.ex / 0.01) * 0.01);
        EXPECT_EQ(r.y, std::round(c.ey / 0.01) * 0.01);
        EXPECT_EQ(r.z, std::round(c.ez / 0.01) * 0.01);
    }
}

// Every row is sent on L1 and then on L2. In the first GPS row, a phase of -1234.5678 cycles x 256
// = -316049.36 goes out as +316049, and 21000000.123 m / 0.02 = 1050000006.15 goes out as
// 1050000006. The third row hits the fields' ends, 2^31 - 1 and 2^32 - 1. In the fourth, -2^31
// negated wraps to -2^31, while 9e7 m stops at 2^32 - 1. The fifth has a negative range, sent as
// 0, and qualities and a loss count above their limits.
TEST(SimRtcm2Encoder, Types18And19EveryField) {
    // Satellite rows, each with the phase and pseudorange counts it is sent
    // with (the phase with the opposite sign).
    struct Case {
        Rtcm2Observation in;
        int sat;
        std::int64_t phaseCounts;  // 1/256 cycle
        std::int64_t rangeCounts;  // 0.02 m
    };
    // clang-format off
    const Case cases[] = {
        {{3, false, false, -1234.5678, 21000000.123, 3, 2, 5, 7}, 3, 316049, 1050000006},
        {{32, false, true, 1234.5, 0.0, 31, 7, 15, 15}, 32, -316032, 0},
        {{1, false, false, -8388607.99609375, 85899345.90, 0, 0, 0, 0}, 1, 2147483647, 4294967295},
        {{2, false, false, -8388608.0, 9e7, 0, 0, 0, 0}, 2, -2147483648, 4294967295},  // rolls over
        {{4, false, false, 8388608.0, -5.0, 40, 9, 20, 20}, 4, -2147483648, 0},  // clamped
    };
    // GLONASS rows come back with satellite ID 200 plus their number, so 24 becomes 224. A phase
    // of 0.00390625 cycles is exactly one count and is sent as -1.
    const Case glonass[] = {
        {{24, true, false, -12.25, 19100000.5, 1, 1, 1, 1}, 224, 3136, 955000025},
        {{32, true, true, 0.00390625, 25000000.0, 2, 3, 4, 5}, 232, -1, 1250000000},
    };
    // clang-format on
    for (Rtcm2Frequency f : {Rtcm2Frequency::L1, Rtcm2Frequency::L2}) {
        const int fi = static_cast<int>(f);
        // The smoothing code 3 travels in the set and is checked only on the type 19 records.
        Rtcm2ObservationSet set{f, 3, {}};
        for (const Case& c : cases) set.sats.push_back(c.in);
        for (const Case& c : glonass) set.sats.push_back(c.in);
        Rtcm2Encoder encoder(Station());
        // At microsecond resolution, 3599.4000004 s rounds to 3599.4. The GLONASS messages are
        // tagged 18 s earlier, at 3581.4.
        Rtcm2Bytes bytes = encoder.Type18(3599.4000004, set);
        const Rtcm2Bytes b19 = encoder.Type19(3599.4000004, set);
        // Both types go into one stream, so a single decoder sees all four messages in order.
        bytes.insert(bytes.end(), b19.begin(), b19.end());
        const auto decoded = Decode(bytes);
        // One message per system and type.
        ASSERT_EQ(decoded.size(), 4u);
        for (std::size_t m = 0; m < 4; ++m) {
            SCOPED_TRACE(m);
            // The messages arrive as type 18 GPS, type 18 GLONASS, type 19 GPS, type 19 GLONASS.
            const bool is18 = m < 2;
            const bool gps = m % 2 == 0;
            EXPECT_EQ(decoded[m].code, MessageCode(is18 ? kKindRtcm2Type18 : kKindRtcm2Type19,
                                                   static_cast<std::uint32_t>(fi + 1)));
            // The matching rows are copied into a vector so that one loop serves both systems.
            const auto& rows = gps ? std::vector<Case>(std::begin(cases), std::end(cases))
                                   : std::vector<Case>(std::begin(glonass), std::end(glonass));
            const Rtcm2Records& r = decoded[m].records;
            EXPECT_NEAR(is18 ? r.rec18[fi].time : r.rec19[fi].time, gps ? 3599.4 : 3581.4, 1e-9);
            if (!is18) {
                EXPECT_EQ(r.rec19[fi].smoothing, 3);
            }
            for (std::size_t i = 0; i < rows.size(); ++i) {
                SCOPED_TRACE(i);
                const Rtcm2Observation& in = rows[i].in;
                if (is18) {
                    const Rec18Sat& s = r.rec18[fi].sats[i];
                    EXPECT_EQ(s.sat, rows[i].sat);
                    EXPECT_EQ(s.multipleMessage, gps ? 1 : 0);  // GLONASS follows GPS
                    EXPECT_EQ(s.pCode, in.pCode ? 1 : 0);
                    EXPECT_EQ(s.quality, std::min(in.phaseQuality, 7));
                    EXPECT_EQ(s.lossCount, std::min(in.lossCount, 31));
                    // The decoded phase is counts / 256, and the counts keep the sign as sent,
                    // which is opposite to the input.
                    EXPECT_EQ(s.phase, static_cast<double>(rows[i].phaseCounts) / 256.0);
                } else {
                    const Rec19Sat& s = r.rec19[fi].sats[i];
                    EXPECT_EQ(s.sat, rows[i].sat);
                    EXPECT_EQ(s.multipleMessage, gps ? 1 : 0);
                    EXPECT_EQ(s.pCode, in.pCode ? 1 : 0);
                    EXPECT_EQ(s.quality, std::min(in.rangeQuality, 15));
                    EXPECT_EQ(s.multipath, std::min(in.multipath, 15));
                    EXPECT_EQ(s.pseudorange, static_cast<double>(rows[i].rangeCounts) * 0.02);
                }
            }
        }
    }
}

TEST(SimRtcm2Encoder, TimesOfTheHour) {
    // GPS seconds -> the message's time (Z-count x 0.6 + time of measurement);
    // GLONASS in GLONASS time, 18 leap seconds behind.
    struct Case {
        double in;
        bool glonass;
        double expected;
    };
    // 0.0000004 rounds to 0.0. 7199.9999996 rounds up to 7200, the start of the next hour, giving
    // 0.0. -0.5 wraps into the previous hour as 3599.5. For GLONASS, 345678.4 is 78.4 into its
    // hour, and minus 18 s gives 60.4; 3617.5 is 17.5, and minus 18 s gives -0.5, which wraps to
    // 3599.5.
    const Case cases[] = {{345678.4, false, 78.4},      {0.0000004, false, 0.0},
                          {7199.9999996, false, 0.0},   {-0.5, false, 3599.5},
                          {1.999999, false, 1.999999},  {345678.4, true, 60.4},
                          {3600.0 + 17.5, true, 3599.5}};
    for (const Case& c : cases) {
        Rtcm2Encoder encoder(Station());
        // Only the PRN is set; the other fields keep their defaults.
        Rtcm2Observation sat{1};
        sat.glonass = c.glonass;
        const auto decoded = Decode(encoder.Type18(c.in, {Rtcm2Frequency::L1, 0, {sat}}));
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_NEAR(decoded[0].records.rec18[0].time, c.expected, 1e-9) << c.in;
        // The Z-count is the message time floored to whole 0.6 s steps, so 3599.5 gives 5999 x 0.6
        // = 3599.4. The 1e-9 keeps exact multiples such as 78.0 from dropping a step through
        // rounding.
        EXPECT_NEAR(decoded[0].records.lastZCount, std::floor(c.expected / 0.6 + 1e-9) * 0.6, 1e-9);
    }
}

TEST(SimRtcm2Encoder, EpochOrderAndStationInterval) {
    sim::Rtcm2StationConfig station = Station();
    station.stationInterval = 10.0;
    Rtcm2Encoder encoder(station);
    sim::Rtcm2Epoch epoch;
    epoch.gpsSeconds = 100.0;
    // Sixteen GPS satellites with phases 1 to 16 cycles go on L1; one satellite with its P-code
    // flag set goes on L2, and one correction is added.
    for (int prn = 1; prn <= 16; ++prn) epoch.l1.sats.push_back({prn, false, false, 1.0 * prn});
    epoch.l2.sats = {{7, true}};
    epoch.corrections = {{3}};
    auto kinds = [](const std::vector<Decoded>& d) {
        std::vector<std::uint32_t> codes;
        for (const Decoded& m : d) codes.push_back(m.code);
        return codes;
    };
    const std::uint32_t t3 = MessageCode(kKindRtcm2Type3, 0), t1 = MessageCode(kKindRtcm2Type1, 0);
    const std::uint32_t l1 = 1, l2 = 2;
    // Codes written as the kind shifted 16 bits, with the frequency index in the low bits, so they
    // can be compared directly with the decoded codes.
    const std::uint32_t t18 = kKindRtcm2Type18 << 16, t19 = kKindRtcm2Type19 << 16;
    const std::vector<std::uint32_t> observations = {t18 | l1, t18 | l1, t18 | l2,
                                                     t19 | l1, t19 | l1, t19 | l2};
    // The first epoch sends type 3 first, then the observation messages, then type 1.
    std::vector<std::uint32_t> first = {t3};
    first.insert(first.end(), observations.begin(), observations.end());
    first.push_back(t1);
    Decoder decoder;
    const auto d = decoder.Feed(encoder.Epoch(epoch));
    EXPECT_EQ(kinds(d), first);
    // 16 GPS satellites: 15 in a message, then one; the multiple-message bit
    // is clear only in the epoch's last observation message.
    EXPECT_EQ(d[1].records.rec18[0].sats[14].sat, 15);
    EXPECT_EQ(d[2].records.rec18[0].sats[0].sat, 16);
    // Messages 1 to 3 are type 18: 1 and 2 on L1, 3 on L2, so rec18[m == 3] picks the L2 slot.
    // Messages 4 to 6 are type 19 in the same layout. Only message 6, the epoch's last observation
    // message, has the bit clear.
    for (std::size_t m = 1; m <= 6; ++m) {
        const Rtcm2Records& r = d[m].records;
        const int multiple = m <= 3 ? r.rec18[m == 3].sats[0].multipleMessage
                                    : r.rec19[m == 6].sats[0].multipleMessage;
        EXPECT_EQ(multiple, m < 6 ? 1 : 0) << m;
    }

    std::vector<std::uint32_t> without = observations;
    without.push_back(t1);
    // 109 s is 9 s after the type 3 at 100 s, short of the 10 s station interval, so this epoch
    // has no type 3. At 110 s the interval has passed and type 3 returns.
    epoch.gpsSeconds = 109.0;
    EXPECT_EQ(kinds(decoder.Feed(encoder.Epoch(epoch))), without);
    // A client joining here: the last word sent first lets it take the
    // whole next epoch.
    Rtcm2Bytes joining = encoder.LastWord();
    // This is one 30-bit word, carried as 6 data bits in each of five bytes.
    ASSERT_EQ(joining.size(), 5u);
    epoch.gpsSeconds = 110.0;
    const Rtcm2Bytes next = encoder.Epoch(epoch);
    joining.insert(joining.end(), next.begin(), next.end());
    // The decoder that is already in sync reads the next epoch directly. The fresh decoder in
    // Decode(joining) must yield the same sequence from the stream that starts with the last word.
    EXPECT_EQ(kinds(decoder.Feed(next)), first);
    EXPECT_EQ(kinds(Decode(joining)), first);
}

// Only the low six bits of each byte carry data, so each of those is flipped in turn. The parity
// must catch every such flip, leaving no decoded message at all.
TEST(SimRtcm2Encoder, EverySingleBitErrorIsRejected) {
    Rtcm2Encoder encoder(Station());
    const Rtcm2Bytes good = encoder.Type3(0.0);
    ASSERT_EQ(Decode(good).size(), 1u);
    for (std::size_t byte = 0; byte < good.size(); ++byte)
        for (int bit = 0; bit < 6; ++bit) {
            Rtcm2Bytes bad = good;
            bad[byte] ^= static_cast<std::uint8_t>(1u << bit);
            EXPECT_TRUE(Decode(bad).empty()) << "byte " << byte << " bit " << bit;
        }
}

// ---- gpsdecode as a peer ----

#if !defined(_WIN32)
double Number(const std::string& text, const std::string& key, std::size_t from = 0) {
    // This looks for "key": starting at from. The 3 skips the two quotes and the colon, and stod
    // reads the number that follows.
    const std::size_t at = text.find("\"" + key + "\":", from);
    // An absent key gives NaN, so any equality check made with it fails.
    return at == std::string::npos ? std::nan("") : std::stod(text.substr(at + key.size() + 3));
}

// Returns the offset of each satellite object, so that Number can read that satellite's fields by
// starting its search there.
std::vector<std::size_t> Satellites(const std::string& line) {
    std::vector<std::size_t> at;
    for (std::size_t p = line.find("{\"ident\":"); p != std::string::npos;
         p = line.find("{\"ident\":", p + 1))
        at.push_back(p);
    return at;
}
#endif

TEST(SimRtcm2Encoder, GpsdecodeReadsTheSameValues) {
#if defined(_WIN32)
    GTEST_SKIP() << "gpsdecode runs on POSIX systems only";
#else
    if (std::system("command -v gpsdecode >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gpsdecode not installed (Debian package gpsd-clients)";
    Rtcm2Encoder encoder(Station());
    sim::Rtcm2Epoch epoch;
    epoch.l1.sats = {{5, false, false, -1234.5678, 21000000.12, 3, 2, 5, 7},
                     {32, false, true, 8388607.5, 85899345.90, 31, 7, 15, 15},
                     {24, true, false, 12.25, 19100000.5, 1, 1, 1, 1}};
    // L2 repeats the L1 satellites with smoothing code 2.
    epoch.l2 = {Rtcm2Frequency::L2, 2, epoch.l1.sats};
    epoch.corrections = {{5, 1, 77, -12.34, 0.05},
                         {32, 3, 255, 655.34, -0.254},
                         {7, 0, 1, 700.0, 0.1},
                         {9, 2, 3, -10485.44, -4.064},
                         {10, 0, 0, 20000.0, 0.0}};
    Rtcm2Bytes stream;
    for (int i = 0; i < 12; ++i) {
        epoch.gpsSeconds = 345678.4 + i;
        const Rtcm2Bytes b = encoder.Epoch(epoch);
        stream.insert(stream.end(), b.begin(), b.end());
    }
    const auto ours = Decode(stream);

    test::TempDir dir;
    std::ofstream(dir.File("s.rtcm2"), std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()),
               static_cast<std::streamsize>(stream.size()));
    const std::string cmd = "gpsdecode < '" + dir.File("s.rtcm2") + "' 2>'" + dir.File("err") + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> lines;
    std::string line;
    char chunk[4096];
    // A line longer than the buffer arrives in pieces, and the pieces are joined until a newline
    // ends the line.
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
        line += chunk;
        if (line.back() != '\n') continue;
        lines.push_back(line);
        line.clear();
    }
    EXPECT_EQ(pclose(pipe), 0);
    std::string err;
    test::ReadFile(dir.File("err"), &err);
    // Anything gpsdecode writes to stderr fails the test.
    EXPECT_EQ(err, "");

    // 2 type 3, 12 x (8 observation messages (18, 19 x L1, L2 x GPS, GLONASS) + type 1).
    ASSERT_EQ(ours.size(), 110u);
    ASSERT_EQ(lines.size(), ours.size());
    for (std::size_t m = 0; m < lines.size(); ++m) {
        SCOPED_TRACE(lines[m]);
        const std::string& l = lines[m];
        const Rtcm2Records& r = ours[m].records;
        EXPECT_EQ(Number(l, "station_id"), 1023);
        EXPECT_EQ(Number(l, "station_health"), 5);
        // The sequence number counts messages modulo 8 from 0 across the whole stream, so message
        // m carries m % 8.
        EXPECT_EQ(Number(l, "seqnum"), static_cast<double>(m % 8));
        EXPECT_NEAR(Number(l, "zcount"), r.lastZCount, 1e-9);
        const auto sats = Satellites(l);
        const std::uint32_t kind = KindOf(ours[m].code);
        // The frequency index minus one picks the rec18/rec19 slot: 0 for L1, 1 for L2.
        // gpsdecode's "f" is expected as 0 for L1 and 2 for L2.
        const int f = static_cast<int>(IndexOf(ours[m].code)) - 1;
        if (kind == kKindRtcm2Type3) {
            EXPECT_EQ(Number(l, "type"), 3);
            EXPECT_NEAR(Number(l, "x"), r.rec03.x, 1e-9);
            EXPECT_NEAR(Number(l, "y"), r.rec03.y, 1e-9);
            EXPECT_NEAR(Number(l, "z"), r.rec03.z, 1e-9);
        } else if (kind == kKindRtcm2Type1) {
            EXPECT_EQ(Number(l, "type"), 1);
            ASSERT_EQ(sats.size(), 5u);
            for (std::size_t i = 0; i < sats.size(); ++i) {
                const Rec01Sat& s = r.rec01.sats[i];
                EXPECT_EQ(Number(l, "ident", sats[i]), s.sat % 32);  // gpsd prints 32 as 0
                EXPECT_EQ(Number(l, "udre", sats[i]), s.udre);
                EXPECT_EQ(Number(l, "iod", sats[i]), s.iod);
                EXPECT_NEAR(Number(l, "prc", sats[i]), s.prc, 1e-9);
                EXPECT_NEAR(Number(l, "rrc", sats[i]), s.rrc, 1e-9);
            }
        } else {
            const bool is18 = kind == kKindRtcm2Type18;
            EXPECT_EQ(Number(l, "type"), is18 ? 18 : 19);
            EXPECT_EQ(Number(l, "f"), f == 0 ? 0 : 2);
            const double time = is18 ? r.rec18[f].time : r.rec19[f].time;
            // gpsdecode splits the time into the Z-count and the time of measurement in
            // microseconds; their sum must equal our decoded time.
            EXPECT_NEAR(Number(l, "zcount") + Number(l, "tom") * 1e-6, time, 1e-9);
            if (!is18) {
                EXPECT_EQ(Number(l, "sm"), r.rec19[f].smoothing);
            }
            // gpsdecode lists the satellites in an order of its own: match
            // them by ID (its 0 for 32) and GLONASS bit.
            auto find = [&](int sat) {
                for (std::size_t at : sats)
                    if (Number(l, "ident", at) == (sat > 200 ? sat - 200 : sat) % 32 &&
                        Number(l, "g", at) == (sat > 200 ? 1 : 0))
                        return at;
                ADD_FAILURE() << "satellite " << sat << " missing";
                return std::string::npos;
            };
            for (std::size_t i = 0; i < sats.size(); ++i) {
                if (is18) {
                    const Rec18Sat& s = r.rec18[f].sats[i];
                    const std::size_t at = find(s.sat);
                    EXPECT_EQ(Number(l, "m", at), s.multipleMessage);
                    EXPECT_EQ(Number(l, "pc", at), s.pCode);
                    EXPECT_EQ(Number(l, "dq", at), s.quality);
                    EXPECT_EQ(Number(l, "clc", at), s.lossCount);
                    // printed as an unsigned 32-bit number
                    EXPECT_EQ(
                        Number(l, "carrierphase", at),
                        static_cast<std::uint32_t>(static_cast<std::int32_t>(s.phase * 256.0)));
                } else {
                    const Rec19Sat& s = r.rec19[f].sats[i];
                    const std::size_t at = find(s.sat);
                    EXPECT_EQ(Number(l, "m", at), s.multipleMessage);
                    EXPECT_EQ(Number(l, "pc", at), s.pCode);
                    EXPECT_EQ(Number(l, "dq", at), s.quality);
                    // (gpsdecode 3.22 prints 0 for every multipath error.)
                    EXPECT_EQ(Number(l, "pseudorange", at), std::round(s.pseudorange / 0.02));
                }
            }
            // The slot after the listed satellites must be empty, so both decoders report the same
            // number of satellites.
            const int count = static_cast<int>(sats.size());
            EXPECT_EQ(is18 ? r.rec18[f].sats[count].sat : r.rec19[f].sats[count].sat, 0);
        }
    }
#endif
}

// RTKLIB's convbin as a peer for what gpsdecode leaves raw: the sign of the
// phase and the GLONASS time tags (GPS and GLONASS in the same epochs).
TEST(SimRtcm2Encoder, ConvbinWritesTheSameObservations) {
#if defined(_WIN32)
    GTEST_SKIP() << "convbin runs on POSIX systems only";
#else
    if (std::system("command -v convbin >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "convbin not installed (Debian package rtklib)";
    Rtcm2Encoder encoder(Station());
    sim::Rtcm2Epoch epoch;
    // Sunday 2026-12-13 06:00:00 GPS time, as seconds of the week.
    const double start = 6 * 3600.0;
    std::map<std::string, std::pair<double, double> > sent;  // "G05" -> pseudorange, phase
    Rtcm2Bytes stream;
    for (int i = 0; i < 3; ++i) {
        epoch.gpsSeconds = start + i;
        // G05's phase is above 2^23 cycles; G12's is negative, which checks the sign round trip.
        // R03 is GLONASS, so its time tag must land in the same epochs as GPS.
        epoch.l1.sats = {{5, false, false, 110355140.25 + i * 3.5, 21000000.12 + i, 0, 7},
                         {12, false, false, -1234.5, 22000000.5 - i, 0, 7},
                         {3, true, false, 77.75 + i, 19500000.04, 0, 7}};
        // L2 repeats the L1 satellites, each with its P-code flag set.
        epoch.l2 = {Rtcm2Frequency::L2, 0, epoch.l1.sats};
        for (auto& s : epoch.l2.sats) s.pCode = true;
        const Rtcm2Bytes b = encoder.Epoch(epoch);
        stream.insert(stream.end(), b.begin(), b.end());
    }
    test::TempDir dir;
    std::ofstream(dir.File("s.rtcm2"), std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()),
               static_cast<std::streamsize>(stream.size()));
    // -tr gives convbin the date and hour, because the messages carry only the time within the
    // hour.
    const std::string cmd = "convbin -r rtcm2 -tr 2026/12/13 06:00:00 -o '" + dir.File("s.obs") +
                            "' '" + dir.File("s.rtcm2") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir.File("s.obs"));
    std::string line;
    std::map<char, std::vector<std::string> > types;  // system -> observation codes
    // In each header line the first character is the system, and columns 7 to 59 list its
    // observation codes.
    while (std::getline(in, line) && line.find("END OF HEADER") == std::string::npos) {
        if (line.find("SYS / # / OBS TYPES") == std::string::npos) continue;
        std::istringstream fields(line.substr(7, 53));
        for (std::string code; fields >> code;) types[line[0]].push_back(code);
    }
    int epochs = 0;
    double second = -1.0;
    std::vector<std::string> seen;
    // Checks the satellites seen since the last epoch line. It is skipped before the first epoch
    // line, because second starts at -1.
    auto endEpoch = [&] {
        if (second >= 0.0) {
            EXPECT_EQ(seen, (std::vector<std::string>{"G05", "G12", "R03"}));
        }
        seen.clear();
    };
    while (std::getline(in, line)) {
        // An epoch line holds its seconds in columns 19 to 29. With the start at 06:00:00 they are
        // 0, 1 and 2.
        if (line[0] == '>') {
            endEpoch();
            second = std::stod(line.substr(19, 11));
            EXPECT_EQ(second, epochs);
            ++epochs;
            continue;
        }
        const std::string sat = line.substr(0, 3);
        seen.push_back(sat);
        const auto& codes = types[sat[0]];
        for (std::size_t k = 0; k < codes.size(); ++k) {
            // Each observation takes 16 columns starting at column 3, with the value in the first
            // 14. A short or blank field fails the check below.
            const std::string text = line.size() > 3 + 16 * k ? line.substr(3 + 16 * k, 14) : "";
            ASSERT_FALSE(text.find_first_not_of(' ') == std::string::npos) << sat << codes[k];
            const double value = std::stod(text);
            const int i = epochs - 1;
            // The values sent to this satellite at epoch i.
            const double pseudorange = sat == "G05"   ? 21000000.12 + i
                                       : sat == "G12" ? 22000000.5 - i
                                                      : 19500000.04;
            const double phase = sat == "G05"   ? 110355140.25 + i * 3.5
                                 : sat == "G12" ? -1234.5
                                                : 77.75 + i;
            SCOPED_TRACE(sat + " " + codes[k] + " epoch " + std::to_string(i));
            // The first two codes are L1 and the next two L2, and each pair starts with a
            // pseudorange. Pseudoranges are C1C on L1 and P-code C2P on L2.
            EXPECT_EQ(codes[k][1], k < 2 ? '1' : '2');
            if (codes[k][0] == 'C') {
                EXPECT_EQ(codes[k][2], k < 2 ? 'C' : 'P');
                EXPECT_NEAR(value, pseudorange, 1e-6);
            } else {
                // G05's phase is beyond the field: it arrives modulo 2^24 cycles.
                EXPECT_NEAR(std::remainder(value - phase, 16777216.0), 0.0, 6e-4);
            }
        }
    }
    endEpoch();
    // Three epochs were sent, one per second.
    EXPECT_EQ(epochs, 3);
#endif
}

}  // namespace
}  // namespace corvane
