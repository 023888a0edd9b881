// A build without a TLS library: a secure caster cannot be reached, and the
// attempt says so.
#include "platform/tls_transport.h"

namespace corvane::platform {
namespace {

class NoTlsTransport final : public Transport {
public:
    explicit NoTlsTransport(SocketHandle s) : Transport(s) {}
    bool Open(int) override { return false; }
    int Receive(void*, int) override { return -1; }
    int Send(const void*, int) override { return -1; }
    WaitResult WaitReadable(int) override { return WaitResult::Failed; }
    SocketError LastError() const override { return SocketError::Other; }
    std::string FailureText() const override { return kTlsUnavailableText; }
};

}  // namespace

bool TlsAvailable() { return false; }

std::unique_ptr<Transport> MakeTlsTransport(SocketHandle s, const std::string&) {
    return std::make_unique<NoTlsTransport>(s);
}

std::unique_ptr<Transport> MakeTlsTransportOnMemory(TlsMemoryLink, const std::string&) {
    return std::make_unique<NoTlsTransport>(kInvalidSocket);
}

}  // namespace corvane::platform
