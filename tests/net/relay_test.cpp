/*
 * Tests the relay side of a channel: a ChannelRig runs a channel against a scripted caster and
 * opens a listener on entry.tcpPort, RelayClients connect to it, and each test compares what the
 * clients received with the bytes the caster sent. PacedCaster and SteadyCaster hold back their
 * stream until `go` is set. So each test first waits until rig.entry.relayClients reaches the
 * expected count, and only then releases data; a client registered after the first bytes would
 * miss them and fail the byte-exact checks. Further cases cover dropping clients that stop
 * reading, keeping clients through failed caster connections, a connection storm, an occupied port
 * and the loopback-only setting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/net/channel_test_support.h"
#include "tests/support/test_data.h"

namespace corvane {
namespace {

using namespace std::chrono;
using test::ChannelRig;
using test::RelayClient;
using test::WaitUntil;

// A caster that replies "ICY 200 OK" and then sends `data` in pieces once
// `go` is set, then closes.
struct PacedCaster {
    // The handler captures `this` and reads data and go through it; the members are initialized in
    // declaration order, so both exist before `caster` is built and its handler can run.
    explicit PacedCaster(std::string bytes, std::size_t piece)
        : data(std::move(bytes)), caster([this, piece](test::CasterConnection& c) {
              c.ReadRequest();
              // The reply waits for `go` or for the caster stopping, so a Stop during the wait
              // ends the handler instead of leaving it blocked.
              WaitUntil([&] { return go.load() || c.Stopping(); });
              c.Send("ICY 200 OK\r\n\r\n");
              // substr clips the last piece to what remains: 30000 bytes in 3000-byte pieces give
              // ten sends, 1 ms apart.
              for (std::size_t pos = 0; pos < data.size() && !c.Stopping(); pos += piece) {
                  // A failed send means the peer is gone; the stream ends early and the connection
                  // then closes.
                  if (!c.Send(std::string_view(data).substr(pos, piece))) break;
                  std::this_thread::sleep_for(1ms);
              }
          }) {}
    std::string data;
    std::atomic<bool> go{false};
    // Declared last so that data and go are constructed before the handler that uses them.
    test::ScriptedCaster caster;
};

TEST(Relay, TwoClientsReceiveIdenticalStreams) {
    PacedCaster pc(test::Pseudorandom(30000, 5), 3000);
    ChannelRig rig(pc.caster.Address());
    rig.entry.tcpPort = test::UnusedPort();
    rig.Start();
    RelayClient a(rig.entry.tcpPort), b(rig.entry.tcpPort);
    // Both clients must be counted by the channel before the stream starts, or one could miss its
    // first bytes.
    ASSERT_TRUE(WaitUntil([&] { return rig.entry.relayClients == 2; }));
    pc.go = true;
    // The caster closes after its last piece, so a closed client marks the end of the whole
    // stream.
    ASSERT_TRUE(a.WaitClosed());
    ASSERT_TRUE(b.WaitClosed());
    EXPECT_EQ(a.Received(), pc.data);
    EXPECT_EQ(b.Received(), pc.data);
    rig.Stop();
}

TEST(Relay, AClientThatStopsReadingIsDroppedAndTheOtherKeepsReceiving) {
    // About 3 MB fill the buffers of the client that does not read.
    PacedCaster pc(test::Pseudorandom(8 << 20, 6), 32000);
    ChannelRig rig(pc.caster.Address());
    rig.context.receiveBufferBytes = 0;  // megabytes must pass quickly
    rig.context.timing.relayBacklogSeconds = 0;  // the stream's rate would allow all of it
    rig.entry.tcpPort = test::UnusedPort();
    rig.Start();
    RelayClient reader(rig.entry.tcpPort);
    // This client never reads and has a 4096-byte receive buffer, so its backlog in the relay
    // grows until the relay drops it.
    RelayClient stalled(rig.entry.tcpPort, /*read=*/false, /*receiveBufferBytes=*/4096);
    ASSERT_TRUE(WaitUntil([&] { return rig.entry.relayClients == 2; }));
    pc.go = true;
    // The count falling to one is the drop of the stalled client; up to 20 s is allowed for
    // megabytes to pile up.
    ASSERT_TRUE(WaitUntil([&] { return rig.entry.relayClients == 1; }, seconds(20)));
    // The reader still has less than the whole stream at this moment, which shows the drop
    // happened mid-stream.
    EXPECT_LT(reader.Size(), pc.data.size());  // dropped while the stream went on
    ASSERT_TRUE(reader.WaitClosed(seconds(20)));
    EXPECT_EQ(reader.Size(), pc.data.size());
    // Compared with == rather than EXPECT_EQ so that a mismatch does not print megabytes of data.
    EXPECT_TRUE(reader.Received() == pc.data);
    rig.Stop();
}

TEST(Relay, ClientsStayThroughFailedAttemptsUntilAMadeConnectionEnds) {
    // Nothing listens on the caster's port at first: every attempt fails.
    const std::uint16_t casterPort = test::UnusedPort();
    ChannelRig rig(test::LoopbackAddress(casterPort));
    rig.entry.tcpPort = test::UnusedPort();
    rig.Start();
    RelayClient client(rig.entry.tcpPort);
    ASSERT_TRUE(WaitUntil([&] { return rig.entry.relayClients == 1; }));
    // Three events of kind 1 are awaited while nothing listens on the caster port; the client must
    // stay connected through all of them.
    for (int attempt = 0; attempt < 3; ++attempt) ASSERT_TRUE(rig.WaitEvent(1));
    EXPECT_FALSE(client.Closed());
    EXPECT_EQ(rig.entry.relayClients, 1);

    // Now a caster answers on that port, sends a little and closes.
    platform::SocketHandle listener = platform::CreateTcpSocket();
    // Address reuse lets the bind succeed on the port the channel has been trying.
    platform::SetReuseAddress(listener, true);
    ASSERT_TRUE(platform::BindLoopback(listener, casterPort));
    ASSERT_TRUE(platform::ListenMax(listener));
    std::thread caster([&] {
        // Waits up to 5000 ms for the channel's next attempt; without one the thread returns and
        // the client's WaitClosed check fails.
        if (platform::WaitReadable(listener, 5000) != platform::WaitResult::Ready) return;
        // This flag is never set, so the connection never reports stopping.
        const std::atomic<bool> notStopping{false};
        test::CasterConnection c(platform::AcceptClient(listener), notStopping);
        c.ReadRequest();
        // The status line has no empty line after it; the client must get only "stream", so the
        // reply header is cut off before relaying.
        c.Send("ICY 200 OK\r\nstream");
        std::this_thread::sleep_for(50ms);
        // Closing the accepted socket ends the made connection, which must close the relay client
        // and bring the count to zero.
        platform::CloseSocket(c.Handle());
    });
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_EQ(client.Received(), "stream");
    caster.join();
    platform::CloseSocket(listener);
    EXPECT_TRUE(WaitUntil([&] { return rig.entry.relayClients == 0; }));
    rig.Stop();
}

// A caster that streams `data` in pieces of `piece` bytes every `interval`
// once `go` is set, on its first connection only.
struct SteadyCaster {
    // Only the first connection gets data: `served.exchange(true)` returns true on every later
    // one, which then returns right after reading its request.
    SteadyCaster(std::string bytes, std::size_t piece, milliseconds interval)
        : data(std::move(bytes)), caster([this, piece, interval](test::CasterConnection& c) {
              c.ReadRequest();
              if (served.exchange(true)) return;
              // The wait for `go` is bounded by 10 s here.
              WaitUntil([&] { return go.load() || c.Stopping(); }, seconds(10));
              c.Send("ICY 200 OK\r\n\r\n");
              for (std::size_t pos = 0; pos < data.size() && !c.Stopping(); pos += piece) {
                  if (!c.Send(std::string_view(data).substr(pos, piece))) break;
                  std::this_thread::sleep_for(interval);
              }
          }) {}
    std::string data;
    std::atomic<bool> served{false};
    // Starts true, so a test that never clears it streams at once; the other tests set it to false
    // before the rig starts.
    std::atomic<bool> go{true};
    test::ScriptedCaster caster;
};

TEST(Relay, ClientThatSendsPositionsKeepsReceivingEveryByte) {
    // 3 s of stream; the rover sends 1 KB of GGA sentences every 250 ms.
    SteadyCaster sc(test::Pseudorandom(300 * 1000, 8), 1000, 10ms);
    sc.go = false;
    ChannelRig rig(sc.caster.Address());
    rig.entry.tcpPort = test::UnusedPort();
    rig.Start();
    RelayClient rover(rig.entry.tcpPort);
    ASSERT_TRUE(rover.Connected());
    ASSERT_TRUE(WaitUntil([&] { return rig.entry.relayClients == 1; }));
    sc.go = true;
    std::string gga;
    // The sentence is repeated until the block holds at least 1000 bytes.
    while (gga.size() < 1000)
        gga += "$GPGGA,101500.00,3733.9900,N,12658.6800,E,1,12,0.8,35.0,M,20.0,M,,*4A\r\n";
    while (!rover.Closed()) {
        // A failed send is accepted only when the relay has already closed the client at the
        // stream's end.
        EXPECT_TRUE(rover.Send(gga) || rover.Closed());
        std::this_thread::sleep_for(250ms);
    }
    EXPECT_TRUE(rover.Received() == sc.data) << rover.Size() << " of " << sc.data.size();
    rig.Stop();
}

TEST(Relay, SlowClientIsByteExactOrDroppedNeverHoled) {
    test::TempDir dir;
    // 256 << 10 is 262144 bytes: eight pieces of 32000 and a last one of 6144, 1 ms apart.
    SteadyCaster sc(test::Pseudorandom(256 << 10, 9), 32000, 1ms);
    sc.go = false;
    ChannelRig rig(sc.caster.Address());
    rig.context.receiveBufferBytes = 0;
    rig.context.outputDir = dir.Path();
    // The raw output file records the whole stream, giving a reference for what the slow client
    // should have seen.
    rig.entry.outputs = kOutputRaw;
    rig.entry.tcpPort = test::UnusedPort();
    rig.Start();
    RelayClient slow(rig.entry.tcpPort, true, 2048, 1024, 5ms);
    ASSERT_TRUE(WaitUntil([&] { return rig.entry.relayClients == 1; }));
    sc.go = true;
    // Waits up to 30 s for event 6 before the client's close is checked.
    ASSERT_TRUE(rig.WaitEvent(6, seconds(30)));
    ASSERT_TRUE(slow.WaitClosed(seconds(30)));
    rig.Stop();
    std::string raw;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ASSERT_TRUE(test::ReadFile(e.path().string(), &raw));
    ASSERT_TRUE(raw == sc.data) << raw.size() << " " << slow.Size();
    // Connected before the stream began: what it got is the stream's start.
    const std::string got = slow.Received();
    // Counts the common prefix of the client's bytes and the stream; equal to got.size() means the
    // client got the stream's start with no gap, whether it was cut off or not.
    std::size_t same = 0;
    while (same < got.size() && same < raw.size() && got[same] == raw[same]) ++same;
    EXPECT_EQ(same, got.size()) << "a hole after " << same << " of " << got.size() << " bytes";
}

TEST(Relay, SilentClientsAreDroppedAndDelayNobody) {
    // 100 blocks a second for about 3 s; 50 clients that never read. The
    // blocks are large enough to fill the system's buffers of a silent
    // client within a second, even on a slow (sanitizer) build.
    test::TempDir dir;
    // 1200000 bytes in 4000-byte pieces every 10 ms: 300 pieces, 100 a second, for about 3 s.
    SteadyCaster sc(test::Pseudorandom(300 * 4000, 12), 4000, 10ms);
    sc.go = false;
    ChannelRig rig(sc.caster.Address());
    rig.context.outputDir = dir.Path();
    // A 32 KiB backlog bound per client; the seconds bound is zero here, as in the test above, so
    // only the byte bound decides.
    rig.context.timing.relayBacklogBytes = 32 * 1024;
    rig.context.timing.relayBacklogSeconds = 0;
    // A small send buffer for each relay socket, so a silent client's data backs up into the relay
    // quickly.
    rig.context.relaySendBufferBytes = 4096;
    rig.entry.outputs = kOutputRaw;
    rig.entry.tcpPort = test::UnusedPort();
    rig.Start();
    std::vector<std::unique_ptr<RelayClient>> silent;
    for (int i = 0; i < 50; ++i)
        silent.push_back(std::make_unique<RelayClient>(rig.entry.tcpPort, false, 4096));
    RelayClient reader(rig.entry.tcpPort);
    ASSERT_TRUE(WaitUntil([&] { return rig.entry.relayClients == 51; }));
    sc.go = true;
    // Every silent client is dropped while the stream still runs.
    ASSERT_TRUE(WaitUntil([&] { return rig.entry.relayClients == 1; }, seconds(10)));
    EXPECT_FALSE(reader.Closed());
    ASSERT_TRUE(reader.WaitClosed(seconds(20)));
    EXPECT_TRUE(reader.Received() == sc.data) << reader.Size() << " of " << sc.data.size();
    // No pause in the reader's data may reach 300 ms, so the 50 silent clients must not hold up
    // delivery to it.
    EXPECT_LT(reader.LongestGap(), 300ms);
    rig.Stop();
    std::string raw;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ASSERT_TRUE(test::ReadFile(e.path().string(), &raw));
    // The raw file must also hold the whole stream, unaffected by the dropped clients.
    EXPECT_TRUE(raw == sc.data) << raw.size();
}

TEST(Relay, NewClientIsServedAtOnceAfterAConnectionStorm) {
#ifdef _WIN32
    GTEST_SKIP() << "Wine accepts a connection storm too slowly for the 2 s bound";
#endif
    // 1200000 bytes in 2000-byte pieces every 10 ms: 600 pieces, about 6 s, so the stream still
    // runs after the 3 s storm; `go` stays true, so it starts at once.
    SteadyCaster sc(test::Pseudorandom(2000 * 600, 10), 2000, 10ms);
    ChannelRig rig(sc.caster.Address());
    rig.context.timing.relayWaitMs = 1000;  // the times in use
    rig.context.timing.relaySleepMs = 10;
    rig.entry.tcpPort = test::UnusedPort();
    rig.Start();
    // The storm starts only after the channel reports streaming, so the late client's wait
    // measures the relay and not the caster connection.
    ASSERT_TRUE(rig.WaitEvent(1, seconds(5), kStatusStreaming));
    // 200 clients connecting and dropping for 3 s.
    std::atomic<bool> storming{true};
    std::vector<std::thread> storm;
    // Four threads each start 50 non-blocking connects per round and close them 5 ms later,
    // leaving many half-made connections for the relay to accept and discard.
    for (int t = 0; t < 4; ++t) {
        storm.emplace_back([&] {
            while (storming) {
                std::vector<platform::SocketHandle> batch;
                for (int i = 0; i < 50; ++i) {
                    platform::SocketHandle s = platform::CreateTcpSocket();
                    platform::SetNonBlocking(s, true);
                    platform::StartConnect(s, test::LoopbackAddress(rig.entry.tcpPort));
                    batch.push_back(s);
                }
                std::this_thread::sleep_for(5ms);
                for (platform::SocketHandle s : batch) platform::CloseSocket(s);
            }
        });
    }
    std::this_thread::sleep_for(3s);
    storming = false;
    for (std::thread& t : storm) t.join();
    // Timing starts only after every storm thread has joined.
    const auto start = steady_clock::now();
    RelayClient late(rig.entry.tcpPort);
    ASSERT_TRUE(late.Connected());
    // The late client must get its first bytes within 2 s, so the relay cannot still be busy with
    // the storm's connections.
    EXPECT_TRUE(WaitUntil([&] { return late.Size() > 0; }, seconds(2)));
    EXPECT_LT(steady_clock::now() - start, seconds(2));
    rig.Stop();
}

TEST(Relay, PortInUseLeavesTheChannelRunningWithoutRelay) {
    platform::SocketHandle occupier = platform::CreateTcpSocket();
    // Port 0 lets the system choose a free port; LocalPort reads it back and the rig is given that
    // occupied port, so the relay's bind fails.
    ASSERT_TRUE(platform::BindAny(occupier, 0));
    ASSERT_TRUE(platform::ListenMax(occupier));
    // With go set before the rig starts, the four bytes go out one per send as soon as the request
    // arrives.
    PacedCaster pc("data", 4);
    pc.go = true;
    ChannelRig rig(pc.caster.Address());
    rig.entry.tcpPort = platform::LocalPort(occupier);
    std::mutex mutex;
    std::vector<std::string> failures;
    // The callback can run on the relay thread, so every access to `failures` holds the mutex.
    rig.context.outputFailed = [&](const MountpointEntry& e, ChannelOutput output,
                                   const std::string& what, const std::string& reason) {
        std::lock_guard lock(mutex);
        failures.push_back(std::string(e.name) + " " + std::to_string(int(output)) + " " + what +
                           ": " + reason);
    };
    rig.Start();
    EXPECT_TRUE(rig.WaitEvent(1, seconds(5), kStatusStreaming));
    EXPECT_TRUE(rig.WaitEvent(6));
    // The relay thread reports on its own schedule, possibly after the stream's first events.
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::lock_guard lock(mutex);
            return !failures.empty();
        },
        seconds(5)));
    rig.Stop();
    // With the listener failed, no relay client was ever counted.
    EXPECT_EQ(rig.entry.relayClients, 0);
    {
        std::lock_guard lock(mutex);
        // Exactly one failure is reported, and only for the relay's port.
        ASSERT_EQ(failures.size(), 1u);
        // The reason is the system's text, whatever its wording.
        const std::string prefix = "MOUNT 3 port " + std::to_string(rig.entry.tcpPort) + ": ";
        // rfind with position 0 is a starts-with check.
        EXPECT_EQ(failures[0].rfind(prefix, 0), 0u) << failures[0];
        // Something must follow the prefix: the system's reason text.
        EXPECT_GT(failures[0].size(), prefix.size()) << failures[0];
    }
    platform::CloseSocket(occupier);
}

#ifndef _WIN32
// Whether a connection to this machine's `ipv4` and `port` is accepted.
bool Connects(std::uint32_t ipv4, std::uint16_t port) {
    platform::SocketAddress a;
    a.family = platform::kAddressFamilyIpv4;
    // The port goes into the address in network byte order.
    a.port = platform::HostToNetwork16(port);
    a.ipv4 = ipv4;
    const platform::SocketHandle s = platform::CreateTcpSocket();
    platform::SetNonBlocking(s, true);
    // On a non-blocking socket, becoming writable within 1000 ms with no pending error means the
    // handshake completed; a refused connection leaves an error.
    const bool ok = platform::StartConnect(s, a) &&
                    platform::WaitWritable(s, 1000) == platform::WaitResult::Ready &&
                    platform::PendingSocketError(s) == 0;
    platform::CloseSocket(s);
    return ok;
}

TEST(Relay, LoopbackSettingServesThisComputerOnly) {
    // Another address of this machine that is not the one a loopback relay
    // binds: every 127.x.y.z reaches this machine.
    const std::uint32_t other = platform::Ipv4FromOctets(127, 0, 0, 2);
    for (const bool loopback : {true, false}) {
        PacedCaster pc("x", 1);  // never sends: only the listener matters
        ChannelRig rig(pc.caster.Address());
        rig.entry.tcpPort = test::UnusedPort();
        rig.context.relayLoopback = loopback;
        rig.Start();
        EXPECT_TRUE(WaitUntil(
            [&] { return Connects(platform::Ipv4FromOctets(127, 0, 0, 1), rig.entry.tcpPort); }));
        EXPECT_EQ(Connects(other, rig.entry.tcpPort), !loopback) << "loopback only: " << loopback;
        rig.Stop();
    }
}
#endif

}  // namespace
}  // namespace corvane
