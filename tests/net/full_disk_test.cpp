// A file system that fills up while a channel records: the failed writes and
// their resumption are reported with the bytes lost, the file holds the
// stream with exactly that hole, and the relay misses nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "tests/net/channel_test_support.h"
#include "tests/support/small_file_system.h"
#include "tests/support/test_data.h"

namespace corvane {
namespace {

using namespace std::chrono;
using test::WaitUntil;

TEST(FullDisk, FailureAndResumptionAreReportedWithTheBytesLostAndTheRelayStaysWhole) {
    test::TempDir dir;
    // A 256 KiB file system mounted on the temporary directory; the test is skipped where mounting
    // is not permitted.
    test::SmallFileSystem disk(dir.Path(), "256k");
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted: " << strerror(errno);

    const std::string data = test::Pseudorandom(120000, 9);
    // 120000 bytes, split into two halves of 60000, each sent in 30 slices of 2000 bytes once the
    // gate allows it.
    const std::size_t half = data.size() / 2;
    std::atomic<int> gate{0};  // 1: send the first half, 2: the second
    test::ScriptedCaster caster([&](test::CasterConnection& c) {
        c.ReadRequest();
        c.Send("ICY 200 OK\r\n\r\n");
        for (int part = 1; part <= 2; ++part) {
            WaitUntil([&] { return gate.load() >= part || c.Stopping(); }, seconds(10));
            for (std::size_t pos = (part - 1) * half; pos < part * half && !c.Stopping();
                 pos += 2000) {
                c.Send(std::string_view(data).substr(pos, 2000));
                std::this_thread::sleep_for(1ms);
            }
        }
        c.WaitForClose(seconds(10));
    });

    test::ChannelRig rig(caster.Address());
    rig.entry.tcpPort = test::UnusedPort();
    rig.entry.outputs = kOutputRaw;
    rig.context.outputDir = dir.Path();
    std::mutex mutex;
    std::vector<OutputWriteEpisode> reported;
    // Called from the channel's thread, so the mutex guards the list that the test thread reads
    // through count.
    rig.context.outputWrites = [&](const MountpointEntry&, const OutputWriteEpisode& e) {
        std::lock_guard lock(mutex);
        reported.push_back(e);
    };
    auto count = [&] {
        std::lock_guard lock(mutex);
        return reported.size();
    };

    // Filled before Start, so the first write to the new raw file already fails.
    disk.Fill();
    NtripChannel& channel = rig.Start();
    test::RelayClient client(rig.entry.tcpPort);
    ASSERT_TRUE(WaitUntil([&] { return rig.entry.relayClients == 1; }));
    gate = 1;
    // The relay must deliver the whole first half while no file write succeeds.
    ASSERT_TRUE(WaitUntil([&] { return client.Size() == half; }, seconds(10)));
    ASSERT_TRUE(WaitUntil([&] { return count() >= 1; }));
    ASSERT_EQ(channel.WriteEpisodes().size(), 1u);
    EXPECT_FALSE(channel.WriteEpisodes()[0].resumed);
    // Space is freed before the second half is allowed, so the channel's later writes succeed and
    // the resumption is reported.
    disk.Free();
    gate = 2;
    ASSERT_TRUE(WaitUntil([&] { return client.Size() == data.size(); }, seconds(10)));
    rig.Stop();  // the last buffered bytes reach the file

    ASSERT_EQ(count(), 2u);
    const OutputWriteEpisode failed = reported[0], resumed = reported[1];
    EXPECT_FALSE(failed.resumed);
    EXPECT_EQ(failed.output, ChannelOutput::Raw);
    EXPECT_EQ(failed.reason, std::strerror(ENOSPC));
    EXPECT_EQ(failed.path.rfind(dir.Path() + "/MOUNT_", 0), 0u) << failed.path;
    EXPECT_TRUE(resumed.resumed);
    EXPECT_GT(resumed.lostBytes, 0u);
    EXPECT_EQ(resumed.path, failed.path);

    std::string file;
    ASSERT_TRUE(test::ReadFile(failed.path, &file));
    // The file is the stream with one hole of the reported size.
    ASSERT_EQ(file.size() + resumed.lostBytes, data.size());
    // head counts the bytes the file shares with the start of the data and tail those it shares
    // with the end; if they cover the file, it holds the data's start and end with one gap between
    // them.
    std::size_t head = 0, tail = 0;
    while (head < file.size() && file[head] == data[head]) ++head;
    while (tail < file.size() && file[file.size() - 1 - tail] == data[data.size() - 1 - tail])
        ++tail;
    EXPECT_GE(head + tail, file.size());
    EXPECT_EQ(client.Received(), data);
}

}  // namespace
}  // namespace corvane
