// The converter as a channel runs it: the frame search over blocks, the
// station messages, and the hourly observation and navigation files.
#include "rinex/rtcm3_rinex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "net/ntrip_channel.h"
#include "net/run_flag.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/queue_window_receiver.h"
#include "tests/net/channel_test_support.h"
#include "tests/rinex/legacy_observation_messages.h"
#include "tests/rinex/recorded_frames.h"
#include "tests/rtcm/rtcm3_test_messages.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_data.h"

namespace corvane {
namespace {

using test::BitWriter;
using test::Frame;
using test::LegacyObservation;
using test::LegacySat;

// Unix seconds at 1980-01-06 00:00:00, the start of GPS time. Subtracting it and dividing by
// 604800 gives the GPS week and the second of the week.
constexpr std::int64_t kGpsEpochUnix = 315964800;

// A text file's lines ended by LF alone, as on Linux (Windows writes CR LF).
std::string LfLines(std::string text) {
    // Drops every CR so that text written in Windows text mode compares with LF-only expectations.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Seconds since 1970 of a calendar time read on the GPS scale.
std::int64_t GpsTime(int year, int month, int day, int hour, int minute, int second) {
    // The fields go through the UTC conversion with no leap seconds, so differences between these
    // values are GPS seconds.
    return platform::FromUtc({year, month, day, hour, minute, second});
}

// The system's line end in text files ("\n" or "\r\n").
std::string TextLineEnd(const std::string& folder) {
    // Writes one "\n" in text mode and reads the file back raw, so the bytes read are the
    // platform's translation of a line end.
    platform::OutputFile f;
    const std::string path = folder + "/line-end.txt";
    f.Open(path, platform::FileMode::WriteText);
    f.Write("\n");
    f.Close();
    std::string text;
    test::ReadFile(path, &text);
    // Removing the probe file keeps it out of the directory counts that the tests make.
    std::filesystem::remove(path);
    return text;
}

// Replaces each LF with end. With "\r\n", "a\nb" becomes "a\r\nb", so expected header lines match
// files written in text mode.
std::string WithLineEnds(const std::string& text, const std::string& end) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += end;
        } else {
            out += c;
        }
    }
    return out;
}

// A converter on a channel named SEOUL-RTCM32 in Seoul's time zone, its
// clock started at 2026-01-01 00:00:00 GPS time.
class Converter : public ::testing::Test {
protected:
    // runFlag must be 1 while the converter runs; StoppedChannelStopsTheConverter shows that with
    // 0 nothing is written. Output file names begin with the entry's name.
    Converter() {
        runFlag = 1;
        std::snprintf(entry_.name, sizeof entry_.name, "SEOUL-RTCM32");
        channel_.OpenOutputs(&entry_);
    }
    // The channel is stopped before runFlag is cleared, so its files are closed while the
    // converter is still allowed to write.
    ~Converter() override {
        channel_.Stop();
        runFlag = 0;
    }

    // Returns Input's result. FrameSearchOverBlocks shows this is the number of bytes still held
    // after the call: size-1 for a frame missing its last byte, then 0.
    int Feed(const std::vector<std::uint8_t>& bytes) {
        return rinex_.Input(bytes.data(), static_cast<int>(bytes.size()));
    }
    // A 1004 epoch with satellites G05 and G12 at GPS time t, completed by
    // its own message.
    void Epoch(std::int64_t t) {
        // A default LegacySat is G05, as the "G05G12" epoch lines show.
        LegacySat a, b;
        b.id = 12;
        // Millisecond of the GPS week. start_ (Thursday 2026-01-01) is 4 × 86400 = 345600 s into
        // its week, giving 345600000.
        const auto ms = static_cast<std::uint32_t>((t - kGpsEpochUnix) % 604800 * 1000);
        // With the synchronous flag false, this message completes its own epoch at once.
        Feed(LegacyObservation(1004, ms, false, {a, b}));
    }
    // Writes three epochs that are never written, so that the next is.
    void PassFirstEpochs(std::int64_t t) {
        // Feeds t-3, t-2 and t-1, so the epoch at t is the first one to reach a file.
        for (int i = 3; i > 0; --i) Epoch(t - i);
    }
    std::string File(std::int64_t gpsTime, const char* extension) {
        // Flushes every open RINEX file, so that text still buffered is on disk before it is read.
        for (auto& f : channel_.rinexFiles) f.Flush();
        std::string text;
        // A missing file yields "<absent>", so a find on it fails with readable output.
        if (!test::ReadFile(HourlyFileName(dir_.Path(), entry_.name, gpsTime, extension), &text))
            return "<absent>";
        return text;
    }
    int FileCount() const {
        int n = 0;
        // Counts every entry of the temporary folder, whatever its type.
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.Path())) ++n;
        return n;
    }

    // POSIX TZ for UTC+9. File names use local time, so the first data at 00:00 GPS names a file
    // ..._090000.
    test::ScopedEnv tz_{"TZ", "KST-9"};
    test::TempDir dir_;
    platform::QueueWindowReceiver window_;
    // The lambda runs while channel_ is built. Members are initialised in declaration order, so
    // dir_ already exists when its path is taken.
    NtripChannel channel_{&window_, [this] {
                              ChannelContext c;
                              c.outputDir = dir_.Path();
                              return c;
                          }()};
    MountpointEntry entry_;
    // Declared before rinex_, which reads it at construction.
    const std::int64_t start_ = GpsTime(2026, 1, 1, 0, 0, 0);
    // The converter's clock starts 10 s before start_, at 2025-12-31 23:59:50.
    RTCM3Rinex rinex_{&channel_, start_ - 10};
};

TEST_F(Converter, ClockStartsFromTheGivenTimeOrTheComputer) {
    // Week and second come straight from the given start time, counted from the GPS epoch.
    EXPECT_EQ(rinex_.clock.gpsWeek, (start_ - 10 - kGpsEpochUnix) / 604800);
    EXPECT_EQ(rinex_.clock.gpsSecond, (start_ - 10 - kGpsEpochUnix) % 604800);
    platform::ManualClock computer(GpsTime(2026, 12, 9, 12, 0, 0));
    platform::SetClock(&computer);
    // The clock is read only at construction, so it is cleared right after.
    const RTCM3Rinex live(&channel_);
    platform::SetClock(nullptr);
    // 2026-12-09 12:00:18 GPS time: Wednesday of week 2448.
    EXPECT_EQ(live.clock.gpsWeek, 2448);
    // 3 × 86400 + 12 × 3600 + 18 = 302418, with 18 leap seconds added to the computer's time.
    EXPECT_EQ(live.clock.gpsSecond, 3 * 86400 + 12 * 3600 + 18);
}

TEST_F(Converter, FrameSearchOverBlocks) {
    // Arguments give x, y, z and antenna height: x 11, height 44.
    const auto station = Frame(test::Message1006(11, 22, 33, 44));
    // A frame split over blocks is decoded when its last CRC byte arrives.
    EXPECT_EQ(Feed({station.begin(), station.end() - 1}), static_cast<int>(station.size() - 1));
    EXPECT_EQ(rinex_.station.x, 0);
    EXPECT_EQ(Feed({station.back()}), 0);
    EXPECT_EQ(rinex_.station.antennaHeight, 44u);

    // A false preamble announcing 1023 bytes holds the search until they
    // are buffered; the frame inside is then found.
    std::vector<std::uint8_t> stream = {0xD3, 0x03, 0xFF};
    // The bytes D3 03 FF form a preamble with the length field at 0x3FF = 1023. That false frame
    // spans 3 + 1023 + 3 bytes, so the real 1006 inside waits.
    const auto moved = Frame(test::Message1006(-5, 6, 7, 8));
    stream.insert(stream.end(), moved.begin(), moved.end());
    Feed(stream);
    EXPECT_EQ(rinex_.station.x, 11);
    // Fills the stream up to 1029 bytes. The false frame's CRC then fails, the search goes on past
    // its preamble, and it finds the 1006 with x -5.
    Feed(std::vector<std::uint8_t>(1023 + 6 - stream.size(), 0));
    EXPECT_EQ(rinex_.station.x, -5);

    // Two frames back to back in one block, behind a corrupted one.
    auto corrupted = Frame(test::Message1006(1, 1, 1, 1));
    // One flipped payload bit fails the CRC, so this 1006 is dropped and x stays -5.
    corrupted[8] ^= 0x40;
    stream = corrupted;
    // MJD 60000 is 15756 days after the GPS epoch (MJD 44244): 2250 weeks and 6 days. 6 × 86400 +
    // 3600 = 522000, with no leap seconds added.
    test::Append(stream, Frame(test::Message1013(60000, 3600, 17)));
    // Field order: antenna descriptor, antenna serial, receiver type, firmware, receiver serial.
    test::Append(stream, Frame(test::Message1033({"ANT", "SN1", "RX", "FW", "RXSN"})));
    Feed(stream);
    EXPECT_EQ(rinex_.station.x, -5);
    EXPECT_EQ(rinex_.clock.gpsWeek, 2250);
    EXPECT_EQ(rinex_.clock.gpsSecond, 522000);
    EXPECT_EQ(rinex_.clock.leapSeconds, 17);
    EXPECT_STREQ(rinex_.station.receiverSerial, "RXSN");
}

TEST_F(Converter, StationMessages) {
    Feed(Frame(test::Message1006(-30000000000, 40000000000, 37000000000, 15000)));
    BitWriter m1005;
    // A 12-bit number and 22 zero bits, then x, y and z as 38-bit signed fields separated by 2
    // zero bits.
    m1005.U(1005, 12).U(0, 22).S(1, 38).U(0, 2).S(2, 38).U(0, 2).S(3, 38);
    Feed(Frame(m1005));
    EXPECT_EQ(rinex_.station.x, 1);
    EXPECT_EQ(rinex_.station.z, 3);
    // A 1005 carries no height, so only the coordinates change.
    EXPECT_EQ(rinex_.station.antennaHeight, 15000u);  // the 1006's stays

    const std::string long40(40, 'A');
    Feed(Frame(test::Message1033({long40, "SERIAL", "RECEIVER", "1.0", "R1"})));
    // The 40-character descriptor is kept only to 31 characters. The fields after it are still
    // read from their right offsets.
    EXPECT_EQ(std::string(rinex_.station.antennaDescriptor), std::string(31, 'A'));
    EXPECT_STREQ(rinex_.station.antennaSerial, "SERIAL");  // read after the long text
    EXPECT_STREQ(rinex_.station.receiverType, "RECEIVER");

    // 1007 changes the descriptor only; a text running past the frame
    // reads zeros.
    BitWriter m1007;
    // The length field says 20 characters but only 5 follow. The rest reads as zeros, so the
    // stored text ends after "SHORT".
    m1007.U(1007, 12).U(0, 12).U(20, 8).Text("SHORT", 5);
    Feed(Frame(m1007));
    EXPECT_STREQ(rinex_.station.antennaDescriptor, "SHORT");
    EXPECT_STREQ(rinex_.station.antennaSerial, "SERIAL");
}

TEST_F(Converter, FirstTextOfTheHourOpensThreeFilesNamedInLocalTime) {
    // This clock time shows only in the creation date, written in UTC (063005, not 153005).
    platform::ManualClock computer(GpsTime(2026, 12, 10, 6, 30, 5));
    platform::SetClock(&computer);
    // An ephemeris before any epoch opens the files at the clock's time
    // (2025-12-31 23:59:50, 08:59:50 in Seoul) and is written at once.
    Feed(Frame(test::Message1019({})));
    Feed(Frame(test::Message1019({})));  // its repeat: not again in the files it opened
    EXPECT_EQ(FileCount(), 3);
    // The converter clock's time at construction, which names the first hour's files.
    const std::int64_t before = start_ - 10;
    const std::string nav = File(before, "n");
    EXPECT_NE(nav.find("\n05 "), std::string::npos);
    // Searching past the first record finds no second one.
    EXPECT_EQ(nav.find("\n05 ", nav.find("\n05 ") + 1), std::string::npos);
    PassFirstEpochs(start_);
    Epoch(start_);  // the next hour: the next three files
    EXPECT_EQ(FileCount(), 6);
    platform::SetClock(nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir_.File("SEOUL-RTCM32_20260101_090000.o")));
    const std::string le = TextLineEnd(dir_.Path());
    // Builds an expected header line: content padded to 60 columns, label, padding to 80, with the
    // system's line ends.
    const auto line = [&](const std::string& text, const std::string& label) {
        std::string padded = text;
        padded.resize(60, ' ');
        padded += label;
        padded.resize(80, ' ');
        return WithLineEnds(padded + "\n", le);
    };
    // The observation file of the hour without epochs holds its header only.
    const std::string empty = File(before, "o");
    // An hour with no epochs takes its first-observation time from the clock at the moment its
    // files opened.
    EXPECT_NE(empty.find(
                  line("  2025    12    31    23    59   50.0000000     GPS", "TIME OF FIRST OBS")),
              std::string::npos);
    // END OF HEADER is the file's last line, so nothing follows it.
    EXPECT_EQ(empty.substr(empty.size() - line("", "END OF HEADER").size()),
              line("", "END OF HEADER"));
    // The created date is the computer's, in UTC.
    const std::string obs = File(start_, "o");
    // After this line, the MARKER NAME line begins with the channel name's first four characters.
    EXPECT_NE(obs.find(line("rtcm2rinex                              20261210 063005 UTC",
                            "PGM / RUN BY / DATE") +
                       WithLineEnds("SEOU        ", le)),
              std::string::npos);
    EXPECT_NE(
        obs.find(line("  2026    01    01    00    00   00.0000000     GPS", "TIME OF FIRST OBS")),
        std::string::npos);
    // The observation file carries RINEX 2 style type codes and labels.
    EXPECT_NE(obs.find(line("     6    C1    L1    S1    C2    L2    S2", "# / TYPES OF OBSERV")),
              std::string::npos);
    // The first epoch line directly follows the header: two-digit year, flag 00, two satellites.
    EXPECT_NE(obs.find(line("", "END OF HEADER") +
                       WithLineEnds(" 26 01 01 00 00 00.0000000 00 02G05G12\n", le)),
              std::string::npos);
    EXPECT_NE(File(start_, "n").find("N: GPS NAV DATA"), std::string::npos);
    EXPECT_NE(File(start_, "g").find("G: GLONASS NAV DATA"), std::string::npos);
}

TEST_F(Converter, FilesChangeWithTheHourOfDataTime) {
    // 10:59:59, 11:00:00 and 14:23:10 fall in three hours; three files each make nine.
    const std::int64_t t1 = GpsTime(2026, 1, 1, 10, 59, 59);
    PassFirstEpochs(t1);
    Epoch(t1);
    Epoch(t1 + 1);
    const std::int64_t t3 = GpsTime(2026, 1, 1, 14, 23, 10);
    Epoch(t3);
    Epoch(t3 + 1);
    EXPECT_EQ(FileCount(), 9);
    const auto records = [](const std::string& text) {
        int n = 0;
        // Counts epoch lines only. Header times print "  2026", so they never match.
        for (std::size_t at = 0; (at = text.find(" 26 01 01 ", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    // The three passed epochs are not written, so t1's hour holds t1 alone.
    EXPECT_EQ(records(File(t1, "o")), 1);
    EXPECT_EQ(records(File(t1 + 1, "o")), 1);
    EXPECT_EQ(records(File(t3, "o")), 2);
    EXPECT_NE(File(t1 + 1, "o").find("  2026    01    01    11    00   00.0000000"),
              std::string::npos);
    // The third hour's files are named after its first data: 14:23:10 plus 9 hours is 23:23:10.
    EXPECT_TRUE(std::filesystem::exists(dir_.File("SEOUL-RTCM32_20260101_232310.g")));
}

TEST_F(Converter, NavigationRecordsOncePerFileAndTocZero) {
    PassFirstEpochs(start_);
    Epoch(start_);
    test::Eph1019 eph;
    eph.prn = 5;
    // toc 0 prints as Sunday 2025-12-28 00:00:00, the start of week 2399.
    eph.toc = 0;  // start of the GPS week
    // The message carries the week modulo 1024. The converter restores 2399, the full week nearest
    // its clock.
    eph.week = 2399 % 1024;
    Feed(Frame(test::Message1019(eph)));
    Feed(Frame(test::Message1019(eph)));  // a repeat
    test::Eph1020 glo;
    // The default GLONASS ephemeris shows in the file as slot "03".
    glo.tb = 0;
    Feed(Frame(test::Message1020(glo)));
    Feed(Frame(test::Message1020(glo)));
    const auto count = [](const std::string& text, const char* start) {
        int n = 0;
        for (std::size_t at = 0; (at = text.find(start, at)) != std::string::npos; ++at) ++n;
        return n;
    };
    EXPECT_EQ(count(File(start_, "n"), "\n05 25 12 28 00 00 00.0"), 1);
    EXPECT_EQ(count(File(start_, "g"), "\n03 "), 1);
    // The array is indexed from PRN 1 at 0, so PRN 5 is entry 4.
    EXPECT_EQ(rinex_.gps[4].week, 2399);  // the full week nearest the clock

    // The next hour's files receive the same ephemerides again.
    const std::int64_t next = start_ + 3600;
    // The new hour opens new files, and each ephemeris is written in them once more.
    Epoch(next);
    Feed(Frame(test::Message1019(eph)));
    Feed(Frame(test::Message1020(glo)));
    EXPECT_EQ(count(File(next, "n"), "\n05 25 12 28 00 00 00.0"), 1);
    EXPECT_EQ(count(File(next, "g"), "\n03 "), 1);
}

TEST_F(Converter, StoppedChannelStopsTheConverter) {
    PassFirstEpochs(start_);
    // Cleared before the epoch that would open the first files, so none appear.
    runFlag = 0;
    Epoch(start_);
    EXPECT_EQ(FileCount(), 0);
    // Set back before the fixture's destructor stops the channel.
    runFlag = 1;
}

// Labels of the observation header's lines.
const std::set<std::string> kObservationLabels = {"RINEX VERSION / TYPE",
                                                  "PGM / RUN BY / DATE",
                                                  "MARKER NAME",
                                                  "OBSERVER / AGENCY",
                                                  "REC # / TYPE / VERS",
                                                  "ANT # / TYPE",
                                                  "APPROX POSITION XYZ",
                                                  "ANTENNA: DELTA H/E/N",
                                                  "WAVELENGTH FACT L1/2",
                                                  "# / TYPES OF OBSERV",
                                                  "INTERVAL",
                                                  "TIME OF FIRST OBS",
                                                  "LEAP SECONDS",
                                                  "END OF HEADER"};

TEST_F(Converter, DescriptorTextsCannotBreakTheHeader) {
    // A 1008 whose descriptor holds a line feed and 0xFF, and a 1033 whose
    // receiver type holds a carriage return and a NUL.
    BitWriter m1008;
    const char descriptor[] = "ANT\nMARKER NAME\xFF";
    // Layout: number, 12-bit station, descriptor length and text, an 8-bit field of 0, then serial
    // length and text.
    m1008.U(1008, 12).U(0, 12).U(sizeof descriptor - 1, 8).Text(descriptor, sizeof descriptor - 1);
    m1008.U(0, 8).U(3, 8).Text("S\rN", 3);
    // The 1033 comes first, so the later 1008 replaces the antenna descriptor and serial while the
    // receiver fields stay.
    Feed(Frame(test::Message1033({"A", "B", std::string("RX\r\0X", 5), "FW", "SN"})));
    Feed(Frame(m1008));
    PassFirstEpochs(start_);
    Epoch(start_);
    std::string obs = File(start_, "o");
    obs.erase(std::remove(obs.begin(), obs.end(), '\r'), obs.end());  // the system's line ends
    std::istringstream in(obs);
    int lines = 0;
    // The loop ends through the break on the END OF HEADER label. That line starts with blanks, so
    // the find condition never ends it.
    for (std::string line; std::getline(in, line) && line.find("END OF HEADER") != 0;) {
        ++lines;
        ASSERT_EQ(line.size(), 80u) << line;
        std::string label = line.substr(60);
        label.erase(label.find_last_not_of(' ') + 1);
        EXPECT_EQ(kObservationLabels.count(label), 1u) << line;
        // Only printable ASCII: CR, LF, NUL and 0xFF are all replaced.
        for (char c : line) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << line;
        if (label == "END OF HEADER") break;
    }
    // Fourteen lines, the END OF HEADER line included.
    EXPECT_EQ(lines, 14);
    // CR and NUL in "RX\r\0X" each became a space.
    EXPECT_NE(obs.find("\nSN                  RX  X               FW "), std::string::npos);
    EXPECT_NE(obs.find("\nS N                 ANT MARKER NAME     "), std::string::npos);
}

TEST_F(Converter, FiveHertzEpochsWithTheirFractions) {
    PassFirstEpochs(start_);
    LegacySat sat;
    const auto ms = static_cast<std::uint32_t>((start_ - kGpsEpochUnix) % 604800 * 1000);
    // Six epochs 200 ms apart, i.e. 5 Hz, starting at start_.
    for (std::uint32_t fifth = 0; fifth < 6; ++fifth)
        Feed(LegacyObservation(1004, ms + 200 * fifth, false, {sat}));
    const std::string obs = File(start_, "o");
    std::size_t at = 0;
    for (const char* second : {"00.0", "00.2", "00.4", "00.6", "00.8", "01.0"}) {
        // Each search starts at the previous match, so the order is checked too.
        at = obs.find(std::string(" 26 01 01 00 00 ") + second + "000000 00 01G05", at);
        EXPECT_NE(at, std::string::npos) << second;
    }
    EXPECT_NE(obs.find("   00.0000000     GPS         TIME OF FIRST OBS"), std::string::npos);
}

TEST_F(Converter, StoppingWritesThePendingEpoch) {
    // The channel's own converter, fed by ProcessBlock, is separate from the fixture's rinex_.
    channel_.rinex = std::make_unique<RTCM3Rinex>(&channel_, start_ - 10);
    PassFirstEpochs(start_);  // through the other converter: no file
    std::vector<std::uint8_t> stream;
    for (int i = -3; i <= 0; ++i) {
        const auto ms = static_cast<std::uint32_t>((start_ + i - kGpsEpochUnix) % 604800 * 1000);
        // Synchronous flag set: each epoch waits for the next one's first message.
        test::Append(stream, LegacyObservation(1004, ms, true, {LegacySat{}}));
    }
    channel_.ProcessBlock(stream.data(), static_cast<int>(stream.size()));
    EXPECT_EQ(FileCount(), 0);
    // Stopping the channel writes the pending epoch at start_.
    channel_.Stop();
    EXPECT_NE(File(start_, "o").find(" 26 01 01 00 00 00.0000000 00 01G05"), std::string::npos);
}

TEST_F(Converter, ClockMovedAWeekBackOpensFilesOfTheEarlierHour) {
    PassFirstEpochs(start_);
    Epoch(start_);
    // 2025-12-25: MJD 61034.
    Feed(Frame(test::Message1013(61034, 0, 18)));
    // The 1013 moved the clock a week back, so this epoch's week second belongs to 2025-12-25
    // 00:00:05.
    const std::int64_t earlier = start_ - 604800 + 5;
    Epoch(earlier);
    EXPECT_EQ(FileCount(), 6);
    EXPECT_NE(File(earlier, "o").find(" 25 12 25 00 00 05.0000000 00 02G05G12"), std::string::npos);
    EXPECT_EQ(File(start_, "o").find(" 25 12 25 "), std::string::npos);
    // Named in Seoul time: 00:00:05 plus 9 hours.
    EXPECT_TRUE(std::filesystem::exists(dir_.File("SEOUL-RTCM32_20251225_090005.o")));
}

TEST_F(Converter, EpochsInterleavingAcrossTheHourKeepOneSetOfFiles) {
    PassFirstEpochs(start_);
    Epoch(start_);
    Epoch(start_ + 3600);
    // An older epoch arriving after the hour changed stays in the open 01:00 files; no earlier
    // files reopen, and the count stays 6.
    Epoch(start_ + 3600 - 14);  // another time scale's epoch, just before the hour
    Epoch(start_ + 3601);
    EXPECT_EQ(FileCount(), 6);
    EXPECT_NE(File(start_ + 3600, "o").find(" 26 01 01 00 59 46.0000000"), std::string::npos);
    EXPECT_NE(File(start_ + 3600, "o").find(" 26 01 01 01 00 01.0000000"), std::string::npos);
}

TEST_F(Converter, ChangeOfStationIsAnEventWithTheNewPosition) {
    PassFirstEpochs(start_);
    Epoch(start_);
    LegacySat a, b;
    b.id = 12;
    // Millisecond of the week at start_ + s.
    const auto ms = [&](int s) {
        return static_cast<std::uint32_t>((start_ + s - kGpsEpochUnix) % 604800 * 1000);
    };
    // The last argument carries station 1234, which differs from the earlier epochs, so this epoch
    // is an event.
    Feed(LegacyObservation(1004, ms(1), false, {a, b}, -1, 1234));
    Feed(LegacyObservation(1004, ms(2), false, {a, b}, -1, 1234));
    Feed(Frame(test::Message1006(11, 22, 33, 44)));  // station 1234
    Feed(LegacyObservation(1004, ms(3), false, {a, b}, -1, 1234));
    const std::string obs = LfLines(File(start_, "o"));
    const std::string marker = "1234" + std::string(56, ' ') + "MARKER NAME";
    // Event flag 3 with one header line after it: the new station's MARKER NAME.
    EXPECT_NE(obs.find(" 26 01 01 00 00 01.0000000  3  1\n" + marker), std::string::npos);
    // Both satellites lost lock at the change, and only then.
    EXPECT_NE(obs.find("G05G12\n  21005472.060   110384505.96419"), std::string::npos);
    // Once the 1006 arrives, the next epoch is an event with two lines: the marker, and the
    // position from x, y, z of 11, 22 and 33.
    EXPECT_NE(obs.find(" 26 01 01 00 00 03.0000000  3  2\n" + marker), std::string::npos);
    EXPECT_NE(obs.find("        0.0011        0.0022        0.0033"), std::string::npos);
    // Epoch 2 carries no event, as its position was still unknown.
    EXPECT_EQ(obs.find(" 26 01 01 00 00 02.0000000  3"), std::string::npos);
    EXPECT_EQ(rinex_.station.x, 11);
}

// A running channel with the RINEX output creates its converter and writes
// the three files from the stream a caster sends.
class RinexOutputs : public ChannelOutputFactory {
public:
    // The start time goes to each converter it creates. The decoder for other outputs is null.
    explicit RinexOutputs(std::int64_t start) : start_(start) {}
    std::unique_ptr<StreamDecoder> CreateDecoder(int, NtripChannel&) const override {
        return nullptr;
    }
    std::unique_ptr<StreamDecoder> CreateRinex(NtripChannel& owner) const override {
        return std::make_unique<RTCM3Rinex>(&owner, start_);
    }

private:
    std::int64_t start_;
};

TEST(ConverterChannel, RunningChannelWritesTheThreeFiles) {
    // With UTC, file names show GPS time: the first written epoch is t+3, after three are passed.
    test::ScopedEnv tz{"TZ", "UTC0"};
    test::TempDir dir;
    const std::int64_t t = GpsTime(2026, 1, 1, 0, 0, 0);
    std::string stream;
    for (int i = 0; i < 6; ++i) {
        const auto ms = static_cast<std::uint32_t>((t + i - kGpsEpochUnix) % 604800 * 1000);
        const auto frame = LegacyObservation(1004, ms, false, {LegacySat{}});
        stream.append(frame.begin(), frame.end());
    }
    test::Eph1019 eph;
    eph.week = 2399 % 1024;
    const auto nav = Frame(test::Message1019(eph));
    stream.append(nav.begin(), nav.end());
    // The stream goes out once; the channel reconnects when it falls silent.
    std::atomic<bool> sent{false};
    test::ScriptedCaster caster([&](test::CasterConnection& c) {
        c.ReadRequest();
        c.Send("ICY 200 OK\r\n\r\n");
        // Only the first connection sends data, in pieces of 7, 100 and 33 bytes, so frames cross
        // block ends.
        if (!sent.exchange(true)) c.SendInPieces(stream, {7, 100, 33});
        c.WaitForClose(std::chrono::seconds(5));
    });
    test::ChannelRig rig(caster.Address());
    const RinexOutputs outputs(t);
    rig.context.outputs = &outputs;
    rig.context.outputDir = dir.Path();
    rig.entry.outputs = kOutputRinex;
    NtripChannel& channel = rig.Start();
    // The first connection's stream has been handled when the second begins.
    EXPECT_TRUE(test::WaitUntil([&] { return caster.Connections() >= 2; }));
    EXPECT_NE(channel.rinex, nullptr);
    rig.Stop();
    const std::string base = dir.File("MOUNT_20260101_000003.");
    std::string obs, gps, glonass;
    ASSERT_TRUE(test::ReadFile(base + "o", &obs));
    ASSERT_TRUE(test::ReadFile(base + "n", &gps));
    ASSERT_TRUE(test::ReadFile(base + "g", &glonass));
    EXPECT_NE(obs.find(" 26 01 01 00 00 05.0000000 00 01G05"), std::string::npos);
    // The default ephemeris gives 04:00:00 on 2026-01-01.
    EXPECT_NE(gps.find("\n05 26 01 01 04 00 00.0"), std::string::npos) << gps;
    EXPECT_NE(glonass.find("END OF HEADER"), std::string::npos);
}

// Text mode: CR LF on Windows (so the files match those of other Windows
// tools byte for byte), LF elsewhere.
TEST_F(Converter, RinexFilesUseTheSystemsLineEnds) {
    PassFirstEpochs(start_);
    Epoch(start_);
    Feed(Frame(test::Message1019({})));
    // A backslash path separator marks Windows.
    const bool windows = platform::kPathSeparator == '\\';
    for (const char* extension : {"o", "n"}) {
        const std::string text = File(start_, extension);
        ASSERT_NE(text.find("END OF HEADER"), std::string::npos) << extension;
        std::size_t lines = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\n') continue;
            ++lines;
            // Each LF has a CR before it on Windows and nowhere else.
            ASSERT_EQ(i > 0 && text[i - 1] == '\r', windows) << extension << " byte " << i;
        }
        EXPECT_GT(lines, 5u);
    }
}

// Every file a recording converts to, by extension, in name order.
struct ConvertedFiles {
    // Keyed by extension. The files of each extension are appended in path order.
    std::map<std::string, std::string> text;  // "o", "n", "g": the files one after another
    int files = 0;
};

// Feeds a shared recording in 1000-byte blocks. Finish writes what is pending, then Stop closes
// the files. A null start takes the clock from the computer.
ConvertedFiles ConvertRecording(const std::string& name, std::optional<std::int64_t> start) {
    ConvertedFiles out;
    std::string data;
    EXPECT_TRUE(test::ReadFile(test::SharedDataFile("rtcm3/" + name), &data)) << name;
    test::TempDir dir;
    runFlag = 1;
    MountpointEntry entry;
    std::snprintf(entry.name, sizeof entry.name, "REC");
    ChannelContext context;
    context.outputDir = dir.Path();
    platform::QueueWindowReceiver window;
    NtripChannel channel(&window, context);
    channel.OpenOutputs(&entry);
    {
        RTCM3Rinex rinex(&channel, start);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
        for (std::size_t at = 0; at < data.size(); at += 1000)
            rinex.Input(bytes + at,
                        static_cast<int>(std::min<std::size_t>(1000, data.size() - at)));
        rinex.Finish();
    }
    channel.Stop();
    runFlag = 0;
    std::set<std::string> paths;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        paths.insert(e.path().string());
    for (const std::string& path : paths) {
        std::string text;
        test::ReadFile(path, &text);
        // The key is the text after the path's last dot.
        out.text[path.substr(path.rfind('.') + 1)] += text;
        ++out.files;
    }
    return out;
}

// Navigation records of a file's text: "05 18 07 12 22 00 00.0" of each.
std::set<std::string> NavigationRecords(const std::string& text) {
    std::set<std::string> records;
    std::istringstream in(text);
    bool body = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("END OF HEADER") != std::string::npos)
            body = true;
        else if (line.find("RINEX VERSION / TYPE") != std::string::npos)
            body = false;
        else if (body && line.size() > 22 && line[0] != ' ')
            records.insert(line.substr(0, 22));
    }
    return records;
}

TEST(ConverterRealData, EveryRecordingWithEphemeridesGivesNavigationRecords) {
    CORVANE_REQUIRE_SHARED_DATA();
    test::ScopedEnv tz{"TZ", "UTC0"};
    int recordings = 0;
    for (const auto& e : std::filesystem::directory_iterator(test::SharedDataFile("rtcm3"))) {
        if (!e.is_regular_file()) continue;
        const std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        std::string data;
        ASSERT_TRUE(test::ReadFile(e.path().string(), &data));
        // The distinct ephemerides: GPS by PRN and toc, GLONASS by slot and tb.
        std::set<std::pair<int, int>> gps, glonass;
        test::ForEachFrame(data, [&](const std::uint8_t* frame, std::size_t length, int number) {
            BitCursor in = test::PayloadAfterNumber(frame, length);
            if (number == 1019) {
                // RTCM 1019: PRN, then week, accuracy, L2 code, IDOT and IODE are skipped to reach
                // toc.
                const int prn = static_cast<int>(in.U(6));
                in.Skip(10 + 4 + 2 + 14 + 8);
                if (prn >= 1 && prn <= 32) gps.insert({prn, static_cast<int>(in.U(16))});
            } else if (number == 1020) {
                const int slot = static_cast<int>(in.U(6));
                // RTCM 1020: slot, then frequency channel, health bits, P1, tk, Bn and P2 are
                // skipped to reach tb.
                in.Skip(5 + 4 + 12 + 2);
                if (slot >= 1 && slot <= kGlonassSlots)
                    glonass.insert({slot, static_cast<int>(in.U(7))});
            }
        });
        // Recordings with no ephemerides are skipped and not counted.
        if (gps.empty() && glonass.empty()) continue;
        ++recordings;
        const ConvertedFiles files = ConvertRecording(name, std::nullopt);
        const auto n = NavigationRecords(files.text.count("n") ? files.text.at("n") : "");
        const auto g = NavigationRecords(files.text.count("g") ? files.text.at("g") : "");
        // A navigation file has records exactly when the recording had ephemerides of that system.
        EXPECT_EQ(!gps.empty(), !n.empty());
        EXPECT_EQ(!glonass.empty(), !g.empty());
        if (name == "swift_eph.rtcm") {
            // Ephemerides only, and each of them written.
            EXPECT_EQ(n.size(), gps.size());
            EXPECT_EQ(g.size(), glonass.size());
            EXPECT_GT(gps.size(), 30u);
        }
    }
    EXPECT_GE(recordings, 7);
}

// The ephemerides that come before the first observation epoch.
TEST(ConverterRealData, EphemeridesBeforeTheFirstEpoch) {
    CORVANE_REQUIRE_SHARED_DATA();
    test::ScopedEnv tz{"TZ", "UTC0"};
    const ConvertedFiles files = ConvertRecording(
        "rtklib_gen_javad_20110115_legacy_msm4_msm7.rtcm3", GpsTime(2011, 1, 15, 2, 0, 0));
    const auto n = NavigationRecords(files.text.at("n"));
    const auto g = NavigationRecords(files.text.at("g"));
    for (const char* prn :
         {"01 11 01 14 22 00 00.0", "02 11 01 15 04 00 00.0", "03 11 01 15 00 00 00.0"})
        EXPECT_EQ(n.count(prn), 1u) << prn;
    for (const char* slot : {"06 11 01 15 02 15 00.0", "18 11 01 15 02 15 00.0"})
        EXPECT_EQ(g.count(slot), 1u) << slot;
}

// Legacy observations from station 175, then MSM from another station, then
// legacy observations from station 59, whose 1006 follows its first epochs.
TEST(ConverterRealData, ChangeOfReferenceStation) {
    CORVANE_REQUIRE_SHARED_DATA();
    test::ScopedEnv tz{"TZ", "UTC0"};
    const ConvertedFiles files =
        ConvertRecording("swift_switch-legacy-msm-legacy-msm.rtcm", GpsTime(2018, 5, 23, 13, 0, 0));
    const std::string obs = LfLines(files.text.at("o"));
    EXPECT_NE(
        obs.find("  3169984.8538   579957.1034  5485941.2195                  APPROX POSITION "
                 "XYZ"),
        std::string::npos);
    // Event flag 3 with one line: station 59's marker.
    const std::size_t change = obs.find("  3  1\n0059 ");
    ASSERT_NE(change, std::string::npos);
    // The first epoch of station 59: every satellite has lost lock.
    const std::size_t epoch = obs.find("\n", obs.find("\n", change) + 1) + 1;
    // The first satellite's observations: C1 fills columns 0-15 and L1 phase 16-29, so column 30
    // is L1's loss-of-lock.
    const std::size_t first = obs.find("\n", epoch) + 1;  // its first satellite's L1 phase
    EXPECT_EQ(obs.substr(first + 30, 1), "1") << obs.substr(epoch, 400);
    // Its position once its 1006 has come.
    const std::size_t position = obs.find("  3  2\n0059 ", change);
    ASSERT_NE(position, std::string::npos);
    EXPECT_EQ(obs.find("  2959057.2474  1341058.5003  5470426.8058                  APPROX POSITION"
                       " XYZ",
                       position),
              obs.find("\n", position) + 1 + 81);
}

}  // namespace
}  // namespace corvane
