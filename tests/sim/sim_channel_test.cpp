// A channel streaming from the simulated caster into every output: the relay,
// the serial port (a pseudo-terminal) and the raw file get the simulator's
// bytes unchanged, the decoders log text, the converter writes RINEX.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/channel_outputs.h"
#include "sim/network.h"
#include "sim/ntrip_caster.h"
#include "tests/net/channel_test_support.h"
#include "tests/support/test_data.h"
#ifndef _WIN32
#include "platform/serial.h"
#include "tests/support/pseudo_terminal.h"
#endif

namespace corvane::sim {
namespace {

std::string Concatenated(const std::string& dir, const std::string& suffix) {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string p = e.path().string();
        if (p.size() < suffix.size() || p.compare(p.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        std::string bytes;
        test::ReadFile(p, &bytes);
        all += bytes;
    }
    return all;
}

TEST(SimChannel, StreamReachesRelaySerialRawTextAndRinex) {
    struct Case {
        const char* mount;
        float version;
        int rinexVersion;  // 0: no RINEX (RTCM 2)
        const char* rinexSuffix;
    };
    const Case cases[] = {
        {"DAEJ-MSM7", 3.3f, 3, "_MO.rnx"},
        {"ULSN-RTCM30", 3.0f, 2, ".o"},
        {"SUWN_RTCM23", 2.3f, 0, ""},
    };
    constexpr double kStart = 2449 * kSecondsPerWeek + 10800.0;
    constexpr int kSeconds = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mount);
        const Mountpoint* m = FindMountpoint(c.mount);
        ASSERT_NE(m, nullptr);
        // What the caster sends: the same station with the same start value.
        std::string expected;
        {
            Sky sky;
            std::uint64_t startValue = 5;
            for (char ch : std::string(c.mount)) startValue = startValue * 131 + static_cast<unsigned char>(ch);
            StationStream stream(sky, m->station, m->kind, startValue);
            for (int k = 0; k < kSeconds; ++k) {
                const Bytes b = stream.Epoch(kStart + k);
                expected.append(b.begin(), b.end());
            }
        }
        CasterOptions o;
        o.port = 0;
        o.random = 5;
        o.fast = true;
        o.start = kStart;
        o.duration = kSeconds;
        o.stallAfter = 0;  // silence first: the relay client joins
        o.stallSeconds = 2;
        NtripCaster caster(o);
        ASSERT_TRUE(caster.Start());

        test::TempDir dir;
        const StandardChannelOutputs outputs(static_cast<std::int64_t>(kStart) + kGpsEpochUnix,
                                             c.rinexVersion ? c.rinexVersion : 2);
        test::ChannelRig rig(test::LoopbackAddress(caster.Port()));
        rig.context.timing.dataTimeoutMs = 500;  // the silence is no loss
        rig.context.timing.pauseStepMs = 500;    // no second stream before the check
        rig.context.outputDir = dir.Path();
        rig.context.outputs = &outputs;
        std::snprintf(rig.entry.name, sizeof rig.entry.name, "%s", c.mount);
        rig.entry.formatVersion = c.version;
        rig.entry.outputs = kOutputRaw | kOutputText | (c.rinexVersion ? kOutputRinex : 0);
        rig.entry.tcpPort = 0;
        platform::SocketHandle probe = platform::CreateTcpSocket();
        platform::BindLoopback(probe, 0);
        rig.entry.tcpPort = platform::LocalPort(probe);
        platform::CloseSocket(probe);
#ifndef _WIN32
        test::PseudoTerminal pty;
        ASSERT_FALSE(pty.Device().empty());
        platform::SetSerialDeviceOverride(7, pty.Device());
        rig.entry.comPort = 7;
#endif
        rig.Start();
        test::RelayClient client(rig.entry.tcpPort);
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(test::WaitUntil([&] { return client.Size() >= expected.size(); }, std::chrono::seconds(10)));
#ifndef _WIN32
        EXPECT_TRUE(test::WaitUntil([&] { return pty.Received().size() >= expected.size(); }));
#endif
        rig.Stop();
        EXPECT_TRUE(client.Received() == expected) << "relay bytes differ from the simulator's";
#ifndef _WIN32
        platform::SetSerialDeviceOverride(7, "");
        EXPECT_TRUE(pty.Received() == expected) << "serial bytes differ from the simulator's";
#endif
        EXPECT_TRUE(Concatenated(dir.Path(), ".rtcm") == expected) << "raw file differs from the simulator's";
        EXPECT_GT(Concatenated(dir.Path(), ".txt").size(), 1000u);
        if (c.rinexVersion) {
            const std::string obs = Concatenated(dir.Path(), c.rinexSuffix);
            const std::size_t epochs =
                static_cast<std::size_t>(std::count(obs.begin(), obs.end(), c.rinexVersion == 3 ? '>' : '\n'));
            EXPECT_GE(epochs, static_cast<std::size_t>(kSeconds - 4)) << "RINEX observations";
        }
    }
}

}  // namespace
}  // namespace corvane::sim
