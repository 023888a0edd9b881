// TLS for the tests: a test CA with server certificates made at run time,
// and a TLS front on loopback that hands each connection's plain bytes to a
// plain caster (a ScriptedCaster, say) and back.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "tests/support/test_data.h"

namespace corvane::test {

// A certificate with its key.
struct TlsIdentity {
    std::shared_ptr<X509> certificate;
    std::shared_ptr<EVP_PKEY> key;
};

// A trusted CA (its certificate in CaFile(), for SSL_CERT_FILE) and server
// identities: for localhost, 127.0.0.1 and ::1; for another host name; and
// for localhost from a CA that nobody trusts.
class TestPki {
public:
    TestPki();
    const std::string& CaFile() const { return caFile_; }
    TlsIdentity localhost;
    TlsIdentity otherHost;  // "other.example"
    TlsIdentity untrusted;  // localhost, from an untrusted CA

private:
    TempDir dir_;
    std::string caFile_;
};

// Serves TLS with `identity` on a free loopback port (IPv4, or ::1 with
// `ipv6`) and relays each connection's plain bytes to the caster on
// 127.0.0.1:`backendPort`, which it connects to only after a handshake
// succeeded.
class TlsFront {
public:
    TlsFront(const TlsIdentity& identity, std::uint16_t backendPort, bool ipv6 = false);
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    std::uint16_t Port() const { return port_; }
    bool Listening() const { return listener_ != platform::kInvalidSocket; }
    int Handshakes() const { return handshakes_.load(); }
    int FailedHandshakes() const { return failed_.load(); }

private:
    void Run();
    void Serve(platform::SocketHandle client);

    SSL_CTX* ctx_ = nullptr;
    std::uint16_t backendPort_;
    platform::SocketHandle listener_ = platform::kInvalidSocket;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> handshakes_{0};
    std::atomic<int> failed_{0};
    std::mutex mutex_;
    std::vector<std::thread> sessions_;
    std::thread thread_;
};

}  // namespace corvane::test
