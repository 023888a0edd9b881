// Secure casters: a TLS front with certificates of a test CA, trusted through
// SSL_CERT_FILE, before a scripted caster. A trusted caster's stream arrives
// byte-exact; a certificate for another host or from an unknown CA ends each
// attempt with the TLS status, and not a byte reaches an output.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "net/source_table.h"
#include "tests/net/channel_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_data.h"
#include "tests/support/tls_front.h"

namespace corvane {
namespace {

using namespace std::chrono;
using test::ChannelRig;
using test::RelayClient;
using test::ScriptedCaster;
using test::TlsFront;
using test::WaitUntil;

// The function-local static builds the test PKI once, on first use, and every later call returns
// that same object, so all tests share one CA file and one set of identities.
const test::TestPki& Pki() {
    static const test::TestPki pki;
    return pki;
}

// Concatenates every file found in the output folder, in directory-iteration order. A folder that
// was never created counts as no bytes, so the rejection test can compare with "".
std::string FileBytes(const std::string& folder) {
    std::string all;
    if (!std::filesystem::exists(folder)) return all;
    for (const auto& f : std::filesystem::directory_iterator(folder)) {
        std::string s;
        test::ReadFile(f.path().string(), &s);
        all += s;
    }
    return all;
}

// A caster that streams `payload` after the reply to every request.
ScriptedCaster::Script Streaming(const std::string& payload) {
    // The payload is captured by value, so the script can still use it after the caller's string
    // is gone. Each connection reads the request, sends the reply and the payload split by the
    // sizes {20, 900, 1} with 5 ms pauses, then waits up to 3 s for the client to close.
    return [payload](test::CasterConnection& c) {
        c.ReadRequest();
        c.SendInPieces("ICY 200 OK\r\n\r\n" + payload, {20, 900, 1}, 5ms);
        c.WaitForClose(3s);
    };
}

struct Secure {
    std::string host;  // the slot's host name (what the certificate must be for)
    bool ipv6 = false;
};

// Points the manual slot at the TLS front's port, not at the caster, so every byte has to pass a
// handshake first. For IPv6 the IPv4 field is cleared and the last of the 16 address bytes is set
// to 1, the ::1 form. The host name written here is the name the certificate is checked against.
void MakeSecure(ChannelRig& rig, const TlsFront& front, const Secure& s) {
    CasterEntry& c = rig.casters[kManualSlot];
    c.address = test::LoopbackAddress(front.Port());
    if (s.ipv6) {
        c.address.family = platform::kAddressFamilyIpv6;
        c.address.ipv4 = 0;
        c.address.ipv6[15] = 1;
    }
    std::snprintf(c.hostName, sizeof c.hostName, "%s", s.host.c_str());
    c.tls = true;
}

TEST(TlsChannel, TrustedCasterStreamsByteExact) {
    // The scoped variable must be set before rig.Start, so that the channel's TLS setup trusts the
    // test CA.
    test::ScopedEnv trust("SSL_CERT_FILE", Pki().CaFile().c_str());
    const std::string payload = test::Pseudorandom(70000, 9);
    // The same localhost identity must be accepted for a DNS name, an IPv4 literal and an IPv6
    // literal, so both name and address matching are exercised.
    for (const Secure& s : {Secure{"localhost"}, Secure{"127.0.0.1"}, Secure{"::1", true}}) {
        SCOPED_TRACE(s.host);
        ScriptedCaster caster(Streaming(payload));
        TlsFront front(Pki().localhost, caster.Port(), s.ipv6);
        // GTEST_SKIP here ends the whole test, so the skip only comes after the two IPv4 cases
        // have already passed.
        if (!front.Listening()) GTEST_SKIP() << "no IPv6 loopback";
        test::TempDir dir;
        ChannelRig rig(caster.Address(), kManualSlot);
        MakeSecure(rig, front, s);
        rig.entry.tcpPort = test::UnusedPort();
        rig.entry.outputs = kOutputRaw;
        rig.context.outputDir = dir.Path();
        rig.Start();
        RelayClient client(rig.entry.tcpPort);
        ASSERT_TRUE(rig.WaitEvent(1, 5s, kStatusStreaming));
        EXPECT_TRUE(WaitUntil([&] { return client.Size() >= payload.size(); }));
        // Stop comes before the comparisons, so the channel is no longer writing while the
        // client's bytes and the output file are read.
        rig.Stop();
        EXPECT_TRUE(client.Received() == payload);
        EXPECT_TRUE(FileBytes(dir.Path()) == payload);
        ASSERT_GE(caster.Requests().size(), 1u);
        // The caster sits on the plain side of the front, so this shows the mountpoint request
        // crossed TLS unchanged.
        EXPECT_EQ(caster.Requests()[0].rfind("GET /MOUNT HTTP/1.1\r\n", 0), 0u);
    }
}

TEST(TlsChannel, RejectedCertificateEndsEachAttemptAndReachesNoOutput) {
    test::ScopedEnv trust("SSL_CERT_FILE", Pki().CaFile().c_str());
    struct Case {
        const char* what;
        const test::TlsIdentity& identity;
        const char* host;
        const char* reason;  // part of OpenSSL's verification error
    };
    const Case cases[] = {
        {"another host's certificate", Pki().otherHost, "localhost", "mismatch"},
        {"a certificate for another address", Pki().localhost, "127.0.0.2", "mismatch"},
        {"an unknown CA", Pki().untrusted, "localhost", "issuer"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScriptedCaster caster(Streaming(test::Pseudorandom(5000, 3)));
        TlsFront front(k.identity, caster.Port());
        test::TempDir dir;
        ChannelRig rig(caster.Address(), kManualSlot);
        MakeSecure(rig, front, {k.host});
        rig.entry.tcpPort = test::UnusedPort();
        rig.entry.outputs = kOutputRaw;
        rig.context.outputDir = dir.Path();
        std::mutex mutex;
        std::vector<std::string> reported;
        // The callback can run on the channel's thread, so the mutex guards `reported`, which is
        // read under the same lock after Stop.
        rig.context.tlsFailed = [&](const MountpointEntry&, const std::string& host,
                                    const std::string& reason) {
            std::lock_guard lock(mutex);
            reported.push_back(host + ": " + reason);
        };
        rig.Start();
        RelayClient client(rig.entry.tcpPort);
        const auto first = rig.WaitEvent(1, 5s);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->status, kStatusTlsFailed);
        // It tries again after the pause, as after any failure.
        EXPECT_TRUE(WaitUntil([&] { return front.FailedHandshakes() >= 2; }));
        rig.Stop();
        // No completed handshake and no connection forwarded to the caster mean no stream byte
        // ever existed on the plain side, which is why the client and the output folder must both
        // be empty.
        EXPECT_EQ(front.Handshakes(), 0);
        EXPECT_EQ(caster.Connections(), 0);
        EXPECT_EQ(client.Size(), 0u);
        EXPECT_EQ(FileBytes(dir.Path()), "");
        std::lock_guard lock(mutex);
        ASSERT_GE(reported.size(), 1u);
        EXPECT_EQ(reported[0].rfind(std::string(k.host) + ": certificate not accepted: ", 0), 0u)
            << reported[0];
        EXPECT_NE(reported[0].find(k.reason), std::string::npos) << reported[0];
    }
}

TEST(TlsChannel, StopEndsAHandshakeAtOnce) {
    // A caster that takes the connection and never answers the handshake.
    ScriptedCaster caster([](test::CasterConnection& c) { c.WaitForClose(10s); });
    ChannelRig rig(caster.Address(), kManualSlot);
    rig.casters[kManualSlot].tls = true;
    std::snprintf(rig.casters[kManualSlot].hostName, 64, "localhost");
    rig.context.timing.replyTimeoutMs = 10000;
    rig.Start();
    ASSERT_TRUE(WaitUntil([&] { return caster.Connections() == 1; }));
    std::this_thread::sleep_for(50ms);
    const auto start = steady_clock::now();
    rig.Stop();
    EXPECT_LT(steady_clock::now() - start, 500ms);
    EXPECT_EQ(rig.entry.status, kStatusIdle);
}

TEST(TlsSourceTable, FetchedOverTlsAndRefusedWithAnUnknownCa) {
    test::ScopedEnv trust("SSL_CERT_FILE", Pki().CaFile().c_str());
    const std::string table =
        "SOURCETABLE 200 OK\r\n\r\n"
        "STR;SECURE1;S;RTCM 3.2;1004(1);2;GPS;NET;KOR;37.50;127.00;1;0;x;none;B;N;9600;\r\n"
        "ENDSOURCETABLE\r\n";
    // The table is captured by reference; it is declared before the caster, so it outlives the
    // caster's connections.
    ScriptedCaster caster([&](test::CasterConnection& c) {
        c.ReadRequest();
        c.Send(table);
        c.WaitForClose(2s);
    });
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted);
        TlsFront front(trusted ? Pki().localhost : Pki().untrusted, caster.Port());
        CasterEntry e;
        e.address = test::LoopbackAddress(front.Port());
        std::snprintf(e.hostName, sizeof e.hostName, "localhost");
        e.tls = true;
        MountpointMap map;
        bool complete = false;
        std::string failure;
        NetTimeouts t;
        t.connectWaits = 3;
        t.connectWaitMs = 200;
        t.sourceTableReceiveMs = 2000;
        // The same caster sits behind a trusted front and then an untrusted one. Trusted: success,
        // a complete table and one entry from the single STR line. Untrusted: false, incomplete,
        // an empty map and a non-empty failure text.
        EXPECT_EQ(FetchSourceTable(e, map, t, &complete, &failure), trusted);
        EXPECT_EQ(complete, trusted);
        EXPECT_EQ(map.size(), trusted ? 1u : 0u);
        EXPECT_EQ(failure.empty(), trusted) << failure;
    }
}

}  // namespace
}  // namespace corvane
