// Stream health: gaps and outages on a set clock, the epoch times of every
// constellation, and a channel on a scripted caster that sends real MSM
// frames stamped 1.50 s before they leave.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "net/health_log.h"
#include "net/stream_health.h"
#include "rtcm/rtcm3_dec.h"
#include "rtcm/stream_health_feed.h"
#include "tests/net/channel_test_support.h"
#include "tests/support/msm_restamp.h"
#include "tests/support/test_data.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kT0 = 1765600000000;  // a UTC time in ms

// Feeds one observation epoch a second from `from` to `to` (seconds after
// kT0), each received `latencyMs` later, with an ephemeris between epochs.
void Epochs(StreamHealth& h, int from, int to, int latencyMs = 1500) {
    for (int s = from; s < to; ++s) {
        const std::int64_t epoch = kT0 + s * 1000LL;
        h.OnBytes(300, epoch + latencyMs);
        h.OnMessage(1077, epoch);
        h.OnMessage(1087, epoch);
        h.OnBytes(60, epoch + latencyMs + 500);
        h.OnMessage(1019, StreamHealth::kNoEpoch);
    }
}

TEST(StreamHealthTest, GapsOutagesAndStatistics) {
    StreamHealth h;
    h.Reset({});
    std::vector<HealthMinute> minutes;
    h.SetMinuteSink([&](const HealthMinute& m) { minutes.push_back(m); });
    Epochs(h, 0, 30);
    // 12 s without observations while ephemerides still come.
    for (int s = 30; s < 42; ++s) {
        h.OnBytes(60, kT0 + s * 1000LL + 1500);
        h.OnMessage(1019, StreamHealth::kNoEpoch);
    }
    Epochs(h, 42, 60);
    EXPECT_TRUE(h.Snapshot(kT0 + 61000).events.size() == 1);
    // 25 s without any byte: an outage, not also a gap.
    Epochs(h, 85, 100);
    h.Finish(kT0 + 100000);

    const HealthSnapshot s = h.Snapshot(kT0 + 100000);
    ASSERT_EQ(s.gaps, 1);
    ASSERT_EQ(s.outages, 1);
    ASSERT_EQ(s.events.size(), 2u);
    EXPECT_EQ(s.events[0].kind, HealthEvent::Gap);
    EXPECT_NEAR(s.events[0].durationMs, 12000, 1000);
    EXPECT_EQ(s.events[1].kind, HealthEvent::Outage);
    EXPECT_NEAR(s.events[1].durationMs, 25000, 1000);
    EXPECT_EQ(s.epochs, 30 + 18 + 15);
    EXPECT_NEAR(s.total.mean, 1.5, 1e-9);
    EXPECT_NEAR(s.window.mean, 1.5, 1e-6);
    EXPECT_EQ(s.window.count, 2 * (15 + 18));  // the last 60 s
    ASSERT_EQ(s.types.size(), 3u);
    EXPECT_EQ(s.types[2].type, 1087);
    EXPECT_EQ(s.types[2].count, 63);
    EXPECT_TRUE(s.inOutage == false && s.inGap == false);
    EXPECT_TRUE(h.Snapshot(kT0 + 130000).inOutage);

    std::uint64_t bytes = 0;
    double outage = 0;
    for (const HealthMinute& m : minutes) {
        bytes += m.bytes;
        outage += m.outageSeconds;
    }
    EXPECT_EQ(bytes, s.bytes);
    EXPECT_NEAR(outage, 25, 1);
}

std::string Frame(int number) {
    std::string bytes;
    EXPECT_TRUE(test::ReadFile(
        test::SharedDataFile("rtcm3/frames/" + std::to_string(number) + "_frame.bin"), &bytes));
    return bytes;
}

const std::uint8_t* Message(const std::string& frame) {
    return reinterpret_cast<const std::uint8_t*>(frame.data()) + 3;
}

TEST(StreamHealthTest, EveryConstellationGivesTheUtcEpoch) {
    CORVANE_REQUIRE_SHARED_DATA();
    // Near a week's and a Moscow day's turn, and in the middle of a day.
    for (const std::int64_t epoch : {kT0, std::int64_t{1766275199000}, std::int64_t{1766264400500}})
        for (const int number : {1077, 1087, 1097, 1127, 1074, 1084, 1124}) {
            const std::string f = test::RestampMsm(Frame(number), epoch);
            for (const int offset : {-20000, 1500, 300000})
                EXPECT_EQ(ObservationEpochMs(Message(f), f.size() - 6, number, epoch + offset, 18),
                          epoch)
                    << number << " " << epoch << " " << offset;
            // A stream of epochs a second apart through the turn, fed as the
            // decoder feeds it: the latency stays 1.5 s.
            StreamHealth h;
            h.Reset({});
            for (std::int64_t t = epoch - 20000; t <= epoch + 20000; t += 1000) {
                const std::string g = test::RestampMsm(Frame(number), t);
                h.OnBytes(static_cast<int>(g.size()), t + 1500);
                FeedStreamHealth(h, Message(g), g.size() - 6, number);
                ASSERT_DOUBLE_EQ(h.Snapshot(t + 1500).lastLatency, 1.5) << number << " " << t;
            }
        }
}

// The RTCM 3 decoder for every channel.
class Rtcm3Outputs : public ChannelOutputFactory {
public:
    std::unique_ptr<StreamDecoder> CreateDecoder(int, NtripChannel& owner) const override {
        return std::make_unique<RTCM3Dec>(&owner);
    }
    std::unique_ptr<StreamDecoder> CreateRinex(NtripChannel&) const override { return nullptr; }
};

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(StreamHealthTest, ChannelMeasuresLatencyOutageAndLogsMinutes) {
    CORVANE_REQUIRE_SHARED_DATA();
    const std::string frames[3] = {Frame(1077), Frame(1087), Frame(1127)};
    std::atomic<std::uint64_t> sent{0};
    // GPS, GLONASS and BeiDou frames stamped 1.50 s before they leave, every
    // 50 ms; then 0.8 s of silence; then more frames.
    test::ScriptedCaster caster([&](test::CasterConnection& c) {
        c.ReadRequest();
        c.Send("ICY 200 OK\r\n\r\n");
        for (int i = 0; i < 30 && !c.Stopping(); ++i) {
            if (i == 20) std::this_thread::sleep_for(800ms);
            const std::string f = test::RestampMsm(frames[i % 3], NowMs() - 1500);
            if (!c.Send(f)) return;
            sent += f.size();
            std::this_thread::sleep_for(50ms);
        }
        c.WaitForClose(5s);
    });
    test::TempDir dir;
    const Rtcm3Outputs outputs;
    test::ChannelRig rig(caster.Address());
    rig.context.outputs = &outputs;
    rig.context.outputDir = dir.Path();
    rig.context.timing.dataTimeoutMs = 300;  // the silence does not end the stream
    rig.context.timing.healthOutageMs = 500;
    rig.entry.outputs = kOutputHealth;
    NtripChannel& channel = rig.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return channel.health.Snapshot(NowMs()).epochs >= 30; }));
    const HealthSnapshot s = channel.health.Snapshot(NowMs());
    rig.Stop();

    EXPECT_EQ(s.total.count, 30);
    EXPECT_NEAR(s.total.mean, 1.50, 0.05);
    // GLONASS and BeiDou epochs as late as GPS ones.
    EXPECT_NEAR(s.total.min, 1.50, 0.05);
    EXPECT_NEAR(s.total.max, 1.50, 0.05);
    EXPECT_NEAR(s.window.mean, 1.50, 0.05);
    ASSERT_EQ(s.outages, 1);
    EXPECT_NEAR(s.events.back().durationMs, 850, 150);
    EXPECT_EQ(s.gaps, 0);
    EXPECT_EQ(s.bytes, sent.load());

    // The health log opens in any CSV reader and holds every byte.
    const std::string script =
        "import csv,glob,sys\n"
        "rows=[r for p in sorted(glob.glob(sys.argv[1]+'/MOUNT_*.csv')) "
        "for r in csv.DictReader(open(p,newline=''))]\n"
        "assert rows and all(set(r)=={'time','bytes','bit_rate','epochs','latency_mean',"
        "'latency_min','latency_max','gaps','outage_seconds','message_types'} for r in rows)\n"
        "print(sum(int(r['bytes']) for r in rows))\n";
    std::ofstream(dir.File("check.py")) << script;
    const std::string command =
        "python3 " + dir.File("check.py") + " " + dir.Path() + " > " + dir.File("sum.txt");
    if (std::system("python3 -c pass") != 0) GTEST_SKIP() << "python3 not found";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string sum;
    ASSERT_TRUE(test::ReadFile(dir.File("sum.txt"), &sum));
    EXPECT_EQ(std::stoull(sum), sent.load());
}

}  // namespace
}  // namespace corvane
