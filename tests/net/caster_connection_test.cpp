// Reaching a caster: host names and literals of both address families, the
// addresses tried in turn, and a secure slot in front of a plain caster.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "net/caster_connection.h"
#include "net/connection_helpers.h"
#include "platform/tls_transport.h"
#include "tests/support/scripted_caster.h"

namespace corvane {
namespace {

using namespace std::chrono;
using platform::kAddressFamilyIpv4;
using platform::kAddressFamilyIpv6;

// A listener on ::1, or none where the system has no IPv6 loopback.
struct Ipv6Listener {
    // Binding port 0 lets the system pick a free port, which is then read back; on any failure the
    // socket is closed and left invalid, which makes the IPv6 test skip.
    Ipv6Listener() {
        using namespace platform;
        s = CreateTcpSocketIpv6();
        if (s != kInvalidSocket && BindLoopbackIpv6(s, 0) && ListenBacklog(s, 4)) {
            port = LocalPort(s);
        } else {
            CloseSocket(s);
            s = kInvalidSocket;
        }
    }
    ~Ipv6Listener() { platform::CloseSocket(s); }
    // Stays invalid when no IPv6 loopback listener could be set up.
    platform::SocketHandle s = platform::kInvalidSocket;
    std::uint16_t port = 0;
};

TEST(CasterAddress, LiteralsAndNamesOfBothFamilies) {
    struct Case {
        const char* host;
        std::uint16_t family;  // of the first address; 0: not resolved
        const char* hostName;
    };
    const Case cases[] = {
        {"127.0.0.1", kAddressFamilyIpv4, "127.0.0.1"},
        {"::1", kAddressFamilyIpv6, "::1"},
        {"[::1]", kAddressFamilyIpv6, "::1"},
        {"[2001:db8::7]", kAddressFamilyIpv6, "2001:db8::7"},
        {"no-such-host.invalid", kAddressFamilyIpv4, "no-such-host.invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        CasterEntry e;
        // Brackets around an IPv6 literal are dropped from hostName, and the port is stored in
        // network byte order.
        ResolveAddress(e, c.host, 2101, false);
        EXPECT_EQ(e.address.family, c.family);
        EXPECT_EQ(e.address.port, platform::HostToNetwork16(2101));
        EXPECT_STREQ(e.hostName, c.hostName);
        // Only the unresolvable name leaves the entry absent.
        EXPECT_EQ(e.Present(), std::string(c.host) != "no-such-host.invalid");
    }
    CasterEntry v6;
    ResolveAddress(v6, "[2001:db8::7]", 2101, false);
    // 2001:db8::7 starts with byte 0x20 and ends with 0x07.
    EXPECT_EQ(v6.address.ipv6[0], 0x20);
    EXPECT_EQ(v6.address.ipv6[15], 0x07);
    // A literal yields one address, so the first extra slot stays empty with family 0.
    EXPECT_EQ(v6.moreAddresses[0].family, 0);
}

TEST(CasterAddress, Ipv6LoopbackConnects) {
    Ipv6Listener listener;
    if (listener.s == platform::kInvalidSocket) GTEST_SKIP() << "no IPv6 loopback";
    CasterEntry e;
    ResolveAddress(e, "[::1]", listener.port, false);
    const platform::SocketHandle s = ConnectCaster(e, 3, 200);
    ASSERT_NE(s, platform::kInvalidSocket);
    const platform::SocketHandle accepted = platform::AcceptClient(listener.s);
    EXPECT_NE(accepted, platform::kInvalidSocket);
    platform::CloseSocket(accepted);
    platform::CloseSocket(s);
}

TEST(CasterAddress, AnAddressThatRefusesPassesToTheNext) {
    test::ScriptedCaster caster([](test::CasterConnection& c) { c.ReadRequest(200ms); });
    CasterEntry e;
    // Nobody listens on this port, so the connect is refused at once.
    e.address = test::LoopbackAddress(test::UnusedPort());  // refuses at once
    e.moreAddresses[0] = caster.Address();
    const auto start = steady_clock::now();
    const platform::SocketHandle s = ConnectCaster(e, 3, 200);
    EXPECT_NE(s, platform::kInvalidSocket);
    // Under 500 ms shows the refusal moved on to the next address rather than waiting out the
    // tries.
    EXPECT_LT(steady_clock::now() - start, 500ms);
    platform::CloseSocket(s);

    // An address that does not answer leaves the next its share of the waits.
    test::UnansweredListener silent;
    e.address = silent.Address();
    // The silent first address must not use up every wait before the working second one is tried.
    const platform::SocketHandle t = ConnectCaster(e, 4, 100);
    EXPECT_NE(t, platform::kInvalidSocket);
    platform::CloseSocket(t);
}

TEST(CasterConnection, SecureSlotInFrontOfAPlainCasterFailsInTheHandshake) {
    test::ScriptedCaster caster([](test::CasterConnection& c) {
        c.ReadRequest(300ms);
        c.Send("ICY 200 OK\r\n\r\n");
    });
    CasterEntry e;
    e.address = caster.Address();
    std::snprintf(e.hostName, sizeof e.hostName, "localhost");
    e.tls = true;
    // The handshake meets the caster's plain reply instead of TLS, so no transport comes back and
    // tlsFailed is set.
    const OpenedCaster opened = OpenCaster(e, 3, 200, 1000);
    EXPECT_FALSE(opened.transport);
    EXPECT_TRUE(opened.tlsFailed);
    // Where TLS is not available the failure is the fixed unavailable text; otherwise any
    // non-empty reason.
    if (!platform::TlsAvailable())
        EXPECT_EQ(opened.failure, platform::kTlsUnavailableText);
    else
        EXPECT_FALSE(opened.failure.empty());
}

}  // namespace
}  // namespace corvane
