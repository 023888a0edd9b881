// A plain TCP connection as a transport.
#include "platform/transport.h"

namespace corvane::platform {
namespace {

// Passes bytes straight to the socket with no framing. Open has nothing to do and succeeds
// whatever the time-out.
class SocketTransport final : public Transport {
public:
    explicit SocketTransport(SocketHandle s) : Transport(s) {}

    bool Open(int) override { return true; }

    int Receive(void* data, int length) override {
        const int n = ReceiveSome(Socket(), data, length);
        // The error is taken right after the call, so LastError describes this transport's last
        // call even if other socket calls follow on the thread.
        lastError_ = n < 0 ? LastSocketError() : SocketError::None;
        return n;
    }

    int Send(const void* data, int length) override {
        const int n = SendSome(Socket(), data, length);
        lastError_ = n < 0 ? LastSocketError() : SocketError::None;
        // A short send counts as failure: callers get either the whole length or -1.
        return n == length ? n : -1;
    }

    WaitResult WaitReadable(int timeoutMs) override {
        return platform::WaitReadable(Socket(), timeoutMs);
    }

    SocketError LastError() const override { return lastError_; }

private:
    SocketError lastError_ = SocketError::None;
};

}  // namespace

std::unique_ptr<Transport> MakeSocketTransport(SocketHandle s) {
    return std::make_unique<SocketTransport>(s);
}

}  // namespace corvane::platform
