// TLS client connections to casters, on OpenSSL where the build has it.
// The certificate chain is checked against the system's trust store
// (OpenSSL's default paths, so SSL_CERT_FILE and SSL_CERT_DIR apply), the
// certificate must be for the host name (or the IP address) asked for, the
// name is sent in the handshake (SNI; not for an address), and TLS 1.2 is
// the oldest version taken.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/transport.h"

namespace corvane::platform {

// False in a build without a TLS library: every TLS transport then fails to
// open with kTlsUnavailableText.
bool TlsAvailable();
inline constexpr char kTlsUnavailableText[] = "TLS is not available in this build";

// A TLS client over the connected socket `s` (taken over) to `host`: a host
// name or an IPv4 or IPv6 address (without brackets). Open() runs the
// handshake.
std::unique_ptr<Transport> MakeTlsTransport(SocketHandle s, const std::string& host);

// The bytes below a TLS client in memory, for tests of the TLS framing:
// `read` gives the server's bytes (return the count, 0 at the end, -1 for a
// time-out), `write` takes the client's. No socket is involved; waits report
// ready at once.
struct TlsMemoryLink {
    std::function<int(void* data, int length)> read;
    std::function<void(const void* data, int length)> write;
};
std::unique_ptr<Transport> MakeTlsTransportOnMemory(TlsMemoryLink link, const std::string& host);

}  // namespace corvane::platform
