// NTRIP 2.0 requests of the manual caster against casters of both versions.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "net/caster_registry.h"
#include "net/ntrip_request.h"
#include "tests/net/channel_test_support.h"

namespace corvane {
namespace {

using namespace std::chrono;
using test::ChannelRig;
using test::RelayClient;
using test::ScriptedCaster;
using test::WaitUntil;

// Requiring CRLF on both sides matches only a whole header line: the request line cannot match,
// and neither can a longer value with the same start.
bool HasLine(const std::string& request, const std::string& line) {
    return request.find("\r\n" + line + "\r\n") != std::string::npos;
}

// A caster that refuses requests without the NTRIP 2.0 lines with 400 and
// streams `payload` chunked otherwise; with `version1` it answers every
// request "ICY 200 OK" and streams plainly, as an NTRIP 1.0 caster does.
struct VersionCaster {
    // The callback runs for each connection. It reads the request, then waits for go so the test
    // can attach its relay client before any data flows.
    VersionCaster(std::string payloadBytes, bool version1)
        : payload(std::move(payloadBytes)),
          caster([this, version1](test::CasterConnection& c) {
              const std::string request = c.ReadRequest();
              WaitUntil([&] { return go.load() || c.Stopping(); });
              if (version1) {
                  // The reply is sent in pieces with pauses between them, so the status line and
                  // the data arrive across several reads.
                  c.SendInPieces("ICY 200 OK\r\n" + payload, {700, 1}, 10ms);
                  return;
              }
              if (request.find("\r\nHost: ") == std::string::npos ||
                  !HasLine(request, "Ntrip-Version: Ntrip/2.0")) {
                  c.Send("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
                  return;
              }
              // Chunked body: each part of up to 1000 bytes is prefixed by its size in hex, so a
              // 5000-byte payload gives five "3e8" chunks and then the final "0" chunk.
              std::string body;
              for (std::size_t at = 0; at < payload.size(); at += 1000) {
                  const std::string part = payload.substr(at, 1000);
                  char size[16];
                  std::snprintf(size, sizeof size, "%zx\r\n", part.size());
                  body += size + part + "\r\n";
              }
              c.SendInPieces(
                  "HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\nContent-Type: gnss/data\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n" +
                      body + "0\r\n\r\n",
                  {50, 333, 1}, 10ms);
          }) {}
    // Declared before caster so that payload and go are built before the caster's callback can use
    // them.
    std::string payload;
    std::atomic<bool> go{false};
    ScriptedCaster caster;
};

struct Outcome {
    std::string relayed;
    int status = 0;
};

// Returns what the relay client got and the status of the first attempt; with ntrip2 the manual
// slot gets a host line, which makes the channel send the 2.0 form.
Outcome RunOnce(VersionCaster& vc, bool ntrip2) {
    ChannelRig rig(vc.caster.Address(), kManualSlot);
    if (ntrip2) std::snprintf(rig.casters[kManualSlot].hostLine, 72, "caster.example:2101");
    rig.entry.tcpPort = test::UnusedPort();
    rig.Start();
    RelayClient client(rig.entry.tcpPort);
    // go is set only after the relay client is registered, so the client sees the whole stream.
    EXPECT_TRUE(WaitUntil([&] { return rig.entry.relayClients == 1; }));
    vc.go = true;
    const auto attemptEnd = rig.WaitEvent(1);
    Outcome o;
    if (attemptEnd) o.status = attemptEnd->status;
    // The relay closes the client when the channel's attempt ends, so the bytes received are
    // final.
    client.WaitClosed();
    o.relayed = client.Received();
    rig.Stop();
    return o;
}

TEST(ChannelNtrip2, VersionTwoCasterStreamsOnlyWhenAskedInVersionTwoForm) {
    const std::string payload = test::Pseudorandom(5000, 21);
    {
        VersionCaster vc(payload, false);
        const Outcome o = RunOnce(vc, true);
        EXPECT_EQ(o.relayed.size(), payload.size());
        EXPECT_TRUE(o.relayed == payload);
        ASSERT_GE(vc.caster.Requests().size(), 1u);
        EXPECT_EQ(vc.caster.Requests()[0],
                  "GET /MOUNT HTTP/1.1\r\nHost: caster.example:2101\r\n"
                  "Ntrip-Version: Ntrip/2.0\r\nUser-Agent: NTRIP Caster/1.0\r\n"
                  "Authorization: Basic Og==\r\n\r\n");
    }
    {
        // With no host line, the request lacks Host and Ntrip-Version, the caster answers 400, and
        // the attempt ends unrecognised with nothing relayed.
        VersionCaster vc(payload, false);  // the caster forced to version 1
        const Outcome o = RunOnce(vc, false);
        EXPECT_EQ(o.status, kStatusUnrecognised);
        EXPECT_TRUE(o.relayed.empty());
    }
}

TEST(ChannelNtrip2, VersionOneCasterAnswersTheVersionTwoRequest) {
    const std::string payload = test::Pseudorandom(3000, 22);
    // The version-1 caster ignores the headers and answers "ICY 200 OK", which the channel must
    // accept even after a 2.0 request.
    VersionCaster vc(payload, true);
    const Outcome o = RunOnce(vc, true);
    EXPECT_TRUE(o.relayed == payload);
    ASSERT_GE(vc.caster.Requests().size(), 1u);
    EXPECT_TRUE(HasLine(vc.caster.Requests()[0], "Ntrip-Version: Ntrip/2.0"));
}

TEST(NtripRequest, HostLineAndRequestsOfBothForms) {
    // Port 80 is left out, an IPv6 address is bracketed, and an already bracketed one is not
    // bracketed again.
    EXPECT_EQ(HostLineValue("caster.example", 2101), "caster.example:2101");
    EXPECT_EQ(HostLineValue("caster.example", 80), "caster.example");
    EXPECT_EQ(HostLineValue("2001:db8::1", 443), "[2001:db8::1]:443");
    EXPECT_EQ(HostLineValue("[::1]", 2101), "[::1]:2101");

    CasterEntry caster;
    // An empty host line means no Host or Ntrip-Version line in the table request.
    EXPECT_EQ(SourceTableRequest(caster),
              "GET / HTTP/1.1\r\nUser-Agent: NTRIP Client 1.0\r\nConnection: close\r\n\r\n");
    std::snprintf(caster.hostLine, sizeof caster.hostLine, "h:2101");
    EXPECT_EQ(SourceTableRequest(caster),
              "GET / HTTP/1.1\r\nHost: h:2101\r\nNtrip-Version: Ntrip/2.0\r\n"
              "User-Agent: NTRIP Client 1.0\r\nConnection: close\r\n\r\n");

    // Only the manual caster, and only unless it is set to version 1.
    CasterRegistry registry;
    registry.SetBuiltinCaster("127.0.0.1", 2101);
    registry.configs[kManualSlot].host = "127.0.0.1";
    registry.configs[kManualSlot].port = 2102;
    // ResolveCaster fills the slot's host line from its host and port.
    registry.ResolveCaster(kBuiltinSlot);
    registry.ResolveCaster(kManualSlot);
    EXPECT_STREQ(registry.casters[kBuiltinSlot].hostLine, "");
    EXPECT_STREQ(registry.casters[kManualSlot].hostLine, "127.0.0.1:2102");
    registry.configs[kManualSlot].ntripVersion1 = true;
    registry.ResolveCaster(kManualSlot);
    EXPECT_STREQ(registry.casters[kManualSlot].hostLine, "");
}

}  // namespace
}  // namespace corvane
