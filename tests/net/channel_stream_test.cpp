/*
 * Tests a caster channel against scripted casters: the request it sends for each caster slot, and
 * how ICY and HTTP replies become the stream that a relay client and the raw output file receive.
 * Replies can be plain or chunked, can arrive in pieces or carry data in the header. It also
 * covers how bad chunk blocks, silence, missing replies and refused connections map to statuses
 * and retry pauses, and how Stop and clearing runFlag end the threads. StreamCaster scripts each
 * connection, and RelayOneStream runs one whole attempt. Every check reads events through
 * ChannelRig::WaitEvent, which drops the events that don't match on the way.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/net/channel_test_support.h"
#include "tests/support/test_data.h"

namespace corvane {
namespace {

using namespace std::chrono;
using test::ChannelRig;
using test::RelayClient;
using test::ScriptedCaster;
using test::WaitUntil;

// A caster that answers every request with `reply` (stream bytes may follow
// the header in the same send), then sends `after` in pieces once `go` is
// set, then keeps the connection until the channel closes it.
struct StreamCaster {
    StreamCaster(std::string replyBytes, std::string afterBytes,
                 std::vector<std::size_t> pieces = {}, bool keepOpen = false)
        : reply(std::move(replyBytes)),
          after(std::move(afterBytes)),
          caster([this, pieces, keepOpen](test::CasterConnection& c) {
              c.ReadRequest();
              // Holding the reply until go lets a test connect its relay client first, so the
              // client sees the stream from its first byte; Stopping lets shutdown end the wait.
              WaitUntil([&] { return go.load() || c.Stopping(); });
              c.Send(reply);
              // Puts 20 ms between the reply and the rest, and SendInPieces keeps 20 ms between
              // pieces, so the channel tends to get each part in a separate receive.
              std::this_thread::sleep_for(20ms);
              c.SendInPieces(after, pieces, 20ms);
              // With keepOpen the connection stays up for up to 5 s, so the stream ends by the
              // channel's own decision, not by the caster closing.
              if (keepOpen) c.WaitForClose(seconds(5));
          }) {}
    std::string reply;
    std::string after;
    std::atomic<bool> go{false};
    // Declared last, so reply, after and go are constructed before the handler that reads them
    // exists.
    ScriptedCaster caster;
};

std::string Chunk(const std::string& data) {
    char size[16];
    // The size is written in upper-case hex with CR LF: Chunk("abc") is "3\r\nabc\r\n", and a
    // 5000-byte chunk starts "1388\r\n".
    std::snprintf(size, sizeof size, "%zX\r\n", data.size());
    return size + data + "\r\n";
}

TEST(ChannelRequest, BuiltinSlotSendsPurposeSuffixAndCredentials) {
    StreamCaster sc("HTTP/1.1 404 Not Found\r\n\r\n", "");
    sc.go = true;
    // The rig sets the built-in slot's agent suffix " #3" and encodes its credentials, which is
    // what the expected request below contains.
    ChannelRig rig(sc.caster.Address(), kBuiltinSlot);
    rig.Start();
    // Waits for event 1 posted while the entry's status was -5; the 404 reply has to end the
    // attempt with that status.
    ASSERT_TRUE(rig.WaitEvent(1, seconds(5), -5));
    rig.Stop();
    ASSERT_GE(sc.caster.Requests().size(), 1u);
    EXPECT_EQ(sc.caster.Requests()[0],
              "GET /MOUNT HTTP/1.1\r\nUser-Agent: NTRIP Caster/1.0 #3\r\n"
              "Authorization: Basic cWFkbHU6cWFkbHU=\r\n\r\n");
}

TEST(ChannelRequest, ManualSlotWithEmptyCredentialsStillAuthorizes) {
    StreamCaster sc("HTTP/1.1 401 Unauthorized\r\n\r\n", "");
    sc.go = true;
    // The manual slot has empty credentials and no agent suffix, yet an Authorization header is
    // still expected; the 401 reply has to end the attempt with status -6.
    ChannelRig rig(sc.caster.Address(), kManualSlot);
    rig.Start();
    ASSERT_TRUE(rig.WaitEvent(1, seconds(5), -6));
    rig.Stop();
    ASSERT_GE(sc.caster.Requests().size(), 1u);
    EXPECT_EQ(sc.caster.Requests()[0],
              "GET /MOUNT HTTP/1.1\r\nUser-Agent: NTRIP Caster/1.0\r\n"
              "Authorization: Basic Og==\r\n\r\n");
}

// Runs one stream through a channel with a relay client connected before
// the caster answers; returns what the client received before the relay
// closed it, and the status the attempt ended with.
struct StreamResult {
    std::string relayed;
    std::string raw;  // the raw file
    int status = 0;
};

StreamResult RelayOneStream(StreamCaster& sc) {
    test::TempDir dir;
    ChannelRig rig(sc.caster.Address());
    // A free port for the relay and raw output into a temporary directory, so both the relayed
    // bytes and the file can be compared with what the caster sent.
    rig.entry.tcpPort = test::UnusedPort();
    rig.entry.outputs = kOutputRaw;
    rig.context.outputDir = dir.Path();
    rig.Start();
    RelayClient client(rig.entry.tcpPort);
    EXPECT_TRUE(client.Connected());
    // Only after the relay counts the client is go set, so nothing is sent before the client can
    // receive it.
    EXPECT_TRUE(WaitUntil([&] { return rig.entry.relayClients == 1; }));
    sc.go = true;
    // Event 6 marks the end of the data loop; the relay then closes its clients, so WaitClosed
    // returns once everything relayed has been read.
    EXPECT_TRUE(rig.WaitEvent(6));  // the data loop ended
    StreamResult r;
    EXPECT_TRUE(client.WaitClosed());
    r.relayed = client.Received();
    const auto attemptEnd = rig.WaitEvent(1);  // the attempt ended
    EXPECT_TRUE(attemptEnd);
    if (attemptEnd) r.status = attemptEnd->status;
    // The output files are read only after Stop has ended the channel, when everything buffered
    // for the file has been written.
    rig.Stop();
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_TRUE(test::ReadFile(e.path().string(), &r.raw));
    return r;
}

TEST(ChannelStream, PlainStreamWithDataInTheHeaderReceive) {
    const std::string first = test::Pseudorandom(300, 7);
    const std::string rest = test::Pseudorandom(20000, 8);
    // The first 300 bytes share the send with the ICY status line; the other 20000 come in pieces
    // of 1, 2047 and 5000 bytes and a remainder.
    StreamCaster sc("ICY 200 OK\r\n" + first, rest, {1, 2047, 5000});
    const StreamResult r = RelayOneStream(sc);
    EXPECT_EQ(r.relayed, first + rest);
    EXPECT_EQ(r.status, kStatusReceiveFailed);  // the caster closed
}

TEST(ChannelStream, ChunkedStreamWithChunkInTheHeaderReceive) {
    const std::string a = test::Pseudorandom(100, 1), b = test::Pseudorandom(5000, 2),
                      c = test::Pseudorandom(3, 3);
    const std::string header =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nServer: test\r\n\r\n";
    const std::string framed = Chunk(b) + Chunk(c);
    // Pieces cut the second chunk's size line between its digits and CR LF.
    const std::size_t sizeDigits = framed.find('\r');
    StreamCaster sc(header + Chunk(a), framed, {1, sizeDigits - 1, 2, 700});
    const StreamResult r = RelayOneStream(sc);
    EXPECT_EQ(r.relayed, a + b + c);
}

// The status line arrives alone; the first later piece, 28 bytes, is exactly "Transfer-Encoding:
// chunked\r\n", so the blank line and the chunk follow 20 ms later.
TEST(ChannelStream, HttpHeaderArrivingInPiecesIsReadWhole) {
    // The status line comes alone; the chunked announcement follows later.
    StreamCaster sc("HTTP/1.1 200 OK\r\n", "Transfer-Encoding: chunked\r\n\r\n" + Chunk("abc"),
                    {28});
    EXPECT_EQ(RelayOneStream(sc).relayed, "abc");
}

TEST(ChannelStream, ChunkedFramingIsRemovedHoweverItIsAnnounced) {
    const std::string a = test::Pseudorandom(3000, 4), b = test::Pseudorandom(100, 5);
    // Each header form gets its own caster and rig: the chunked header after another header, and
    // with no space after the colon.
    for (const std::string header :
         {"HTTP/1.1 200 OK\r\nServer: test\r\nTransfer-Encoding: chunked\r\n\r\n",
          "HTTP/1.1 200 OK\r\nTransfer-Encoding:chunked\r\n\r\n"}) {
        // The second chunk carries an extension.
        StreamCaster sc(header, Chunk(a) + "64;src=\"x\"\r\n" + b + "\r\n0\r\n\r\n", {1000});
        const StreamResult r = RelayOneStream(sc);
        EXPECT_TRUE(r.raw == a + b) << header << r.raw.size();
        EXPECT_TRUE(r.relayed == a + b) << header;
    }
}

TEST(ChannelStream, BinaryRightAfterTheStatusLineIsStream) {
    const std::string data = test::Pseudorandom(5000, 11);
    // No blank line ends the header here: the bytes right after the status line have to be taken
    // as stream and reach the raw file unchanged.
    StreamCaster sc("HTTP/1.1 200 OK\r\n" + data, "");
    const StreamResult r = RelayOneStream(sc);
    EXPECT_TRUE(r.raw == data) << r.raw.size();
}

TEST(ChannelStream, FourBadChunkBlocksEndTheStreamWithMinus8) {
    const std::string header = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string bad = "zz\r\nzz\r\nzz\r\nzz\r\n";
    // Chunk("ok") is 7 bytes and each "zz\r\n" is 4, so every piece after the first brings one bad
    // size line; keepOpen leaves the fourth bad block, not the caster, to end the stream.
    StreamCaster sc(header, Chunk("ok") + bad, {7, 4, 4, 4, 4}, true);
    const StreamResult r = RelayOneStream(sc);
    EXPECT_EQ(r.relayed, "ok");
    EXPECT_EQ(r.status, kStatusUnrecognised);
}

TEST(ChannelStream, ThreeBadChunkBlocksKeepTheStream) {
    const std::string header = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // After three bad blocks the good chunk is still relayed; the caster then closes, which ends
    // the stream as a receive failure.
    StreamCaster sc(header, "zz\r\nzz\r\nzz\r\n" + Chunk("good"), {4, 4, 4});
    const StreamResult r = RelayOneStream(sc);
    EXPECT_EQ(r.relayed, "good");
    EXPECT_EQ(r.status, kStatusReceiveFailed);
}

// 4000 bytes in 20 ms is 4000 × 8 / 0.02 = 1.6 Mbit/s; a 20 ms rate period posts event 2 early,
// and a 500 ms data timeout outlasts the 20 ms gaps.
TEST(ChannelStream, BitRateAbove16BitsIsReported) {
    // 4000 bytes every 20 ms: about 1.6 Mbit/s.
    StreamCaster sc("ICY 200 OK\r\n\r\n", test::Pseudorandom(160000),
                    std::vector<std::size_t>(40, 4000), true);
    ChannelRig rig(sc.caster.Address());
    rig.context.timing.bitRatePeriodMs = 20;
    rig.context.timing.dataTimeoutMs = 500;
    sc.go = true;
    rig.Start();
    const auto rate = rig.WaitEvent(2);
    ASSERT_TRUE(rate);
    // About 1.6 Mbit/s (a quarter of it after the first period): shown as it
    // is, not held at 65535.
    EXPECT_GT(rate->bitRate, 65535);
    rig.Stop();
    // Stop resets the entry's bit rate and status to 0.
    EXPECT_EQ(rig.entry.bitRate, 0);
    EXPECT_EQ(rig.entry.status, 0);
}

// A caster that reads the request and stays silent must end the attempt as a timeout after the 100
// ms reply timeout; one that closes right after reading it must end as a receive failure.
TEST(ChannelTimeouts, NoReplyIsATimeOutAndAClosedConnectionAFailure) {
    test::ScriptedCaster silent([](test::CasterConnection& c) {
        c.ReadRequest();
        c.WaitForClose(seconds(5));
    });
    ChannelRig quiet(silent.Address());
    quiet.context.timing.replyTimeoutMs = 100;
    quiet.Start();
    EXPECT_TRUE(quiet.WaitEvent(1, seconds(5), kStatusTimedOut));
    quiet.Stop();

    test::ScriptedCaster closing([](test::CasterConnection& c) { c.ReadRequest(); });
    ChannelRig closed(closing.Address());
    closed.Start();
    EXPECT_TRUE(closed.WaitEvent(1, seconds(5), kStatusReceiveFailed));
    closed.Stop();
}

TEST(ChannelTimeouts, HeaderTrickledByteByByteTimesOutAndIsRetriedAfterThePause) {
    std::atomic<int> attempts{0};
    ScriptedCaster caster([&](test::CasterConnection& c) {
        c.ReadRequest();
        ++attempts;
        c.Send("HTTP/1.1 200 OK\r\n");
        // One byte every 50 ms for up to 5 s, so the header never completes while bytes keep
        // arriving.
        for (int i = 0; i < 100 && !c.Stopping() && c.Send("X"); ++i)
            std::this_thread::sleep_for(50ms);
    });
    ChannelRig rig(caster.Address());
    rig.context.timing.replyTimeoutMs = 400;
    const auto start = steady_clock::now();
    rig.Start();
    ASSERT_TRUE(rig.WaitEvent(1, seconds(5), kStatusTimedOut));
    // 400 ms of reply timeout plus 300 ms of slack: the trickled bytes must not restart the
    // timeout.
    EXPECT_LT(steady_clock::now() - start, milliseconds(400 + 300));
    // A second connection after the pause shows the attempt was retried.
    EXPECT_TRUE(WaitUntil([&] { return attempts == 2; }));
    rig.Stop();
}

TEST(ChannelTimeouts, SilenceEndsTheStreamAndTheNextAttemptFollowsThePause) {
    std::atomic<int> attempt{0};
    ScriptedCaster caster([&](test::CasterConnection& c) {
        c.ReadRequest();
        ++attempt;
        c.Send("ICY 200 OK\r\n\r\n");
        c.WaitForClose(seconds(5));
    });
    ChannelRig rig(caster.Address());
    const ChannelTiming t = rig.context.timing;
    rig.Start();
    ASSERT_TRUE(rig.WaitEvent(1, seconds(5), kStatusStreaming));
    const auto streaming = steady_clock::now();
    ASSERT_TRUE(rig.WaitEvent(6));
    const auto ended = steady_clock::now();
    const auto attemptEnd = rig.WaitEvent(1);
    ASSERT_TRUE(attemptEnd);
    EXPECT_EQ(attemptEnd->status, kStatusTimedOut);
    // With the fast timing, 9 failures of 40 ms each make 360 ms, less 30 ms of slack, between the
    // streaming event and the end of the data loop.
    EXPECT_GE(ended - streaming, milliseconds(t.dataFailures * t.dataTimeoutMs - 30));
    ASSERT_TRUE(WaitUntil([&] { return attempt == 2; }));
    // The next attempt must wait the pause of 3 steps of 60 ms, 180 ms, less 20 ms of slack.
    EXPECT_GE(steady_clock::now() - ended, milliseconds(t.pauseSteps * t.pauseStepMs - 20));
    rig.Stop();
}

TEST(ChannelTimeouts, ClearingRunFlagDuringThePauseEndsTheThreadWithinAStep) {
    // Nothing listens on the unused port, so each attempt fails at once and the thread enters its
    // 5 s pause of 50 steps of 100 ms.
    ChannelRig rig(test::LoopbackAddress(test::UnusedPort()));  // connection refused
    rig.context.timing.pauseSteps = 50;
    rig.context.timing.pauseStepMs = 100;
    rig.Start();
    ASSERT_TRUE(rig.WaitEvent(1));  // the failed attempt
    std::this_thread::sleep_for(30ms);
    // Cleared 30 ms into the pause: the thread must notice it at its next step, within 100 ms plus
    // 150 ms of slack, and post its last event with status 0.
    runFlag = 0;
    const auto cleared = steady_clock::now();
    const auto last = rig.WaitEvent(1, seconds(2));  // the thread's last notification
    ASSERT_TRUE(last);
    EXPECT_LT(steady_clock::now() - cleared, milliseconds(100 + 150));
    EXPECT_EQ(last->status, 0);
    // runFlag is already 0, so the channel is stopped directly.
    rig.channel->Stop();
}

TEST(ChannelStop, ReturnsPromptlyDuringAConnectAndAfterBothThreadsEnded) {
    test::UnansweredListener silent;
    ChannelRig rig(test::LoopbackAddress(silent.Port()));
    // The listener never accepts, so a connect could last 8 waits of 1 s; Stop must not wait for
    // it.
    rig.context.timing.connectWaits = 8;
    rig.context.timing.connectWaitMs = 1000;
    rig.context.timing.relayWaitMs = 1000;
    rig.entry.tcpPort = test::UnusedPort();
    rig.Start();
    {
        // A client that connects and disconnects without reading, so the relay thread has taken a
        // client before Stop.
        RelayClient probe(rig.entry.tcpPort, false);
        ASSERT_TRUE(probe.Connected());
    }
    std::this_thread::sleep_for(200ms);  // in the middle of the connect
    const auto start = steady_clock::now();
    rig.Stop();
    // Well before the 8 s of the connect; the relay's one-second wait for a
    // client bounds it where shutting the listener down does not wake it.
    EXPECT_LT(steady_clock::now() - start, milliseconds(1500));
    // Both threads have ended: the last notification is there, nothing
    // follows, and the relay port no longer listens.
    const std::vector<test::ChannelEvent> events = rig.window.Drain();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().what, 1);
    EXPECT_EQ(rig.entry.status, 0);
    EXPECT_EQ(rig.entry.relayClients, 0);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(rig.window.Size(), 0u);
    // The relay port refuses a 200 ms connect once both threads have ended.
    EXPECT_EQ(ConnectTimeout(test::LoopbackAddress(rig.entry.tcpPort), 1, 200),
              platform::kInvalidSocket);
    rig.channel->Stop();  // a second Stop does nothing
}

TEST(ChannelStop, EndsAStreamAtOnceEvenWithRunFlagStillSet) {
    StreamCaster sc("ICY 200 OK\r\n\r\n", "", {}, true);
    sc.go = true;
    ChannelRig rig(sc.caster.Address());
    // A 2 s data timeout keeps silence from ending the stream within the 500 ms that Stop is
    // given.
    rig.context.timing.dataTimeoutMs = 2000;
    rig.Start();
    ASSERT_TRUE(rig.WaitEvent(1, seconds(5), kStatusStreaming));
    const auto start = steady_clock::now();
    rig.channel->Stop();  // runFlag still set
    EXPECT_LT(steady_clock::now() - start, milliseconds(500));
    EXPECT_EQ(rig.entry.status, 0);
}

TEST(ChannelStop, OnAChannelThatOnlyOpenedItsOutputs) {
    ChannelRig rig(test::LoopbackAddress(1));
    // A channel of its own that never starts: two Stops after OpenOutputs must post no event.
    NtripChannel channel(&rig.window, rig.context);
    channel.OpenOutputs(&rig.entry);
    channel.Stop();
    channel.Stop();
    EXPECT_EQ(rig.window.Size(), 0u);
}

}  // namespace
}  // namespace corvane
