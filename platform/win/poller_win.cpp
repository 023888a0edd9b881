// WSAPoll, woken by a datagram the poller sends to itself on loopback.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/poller.h"

namespace corvane::platform {

// Holds the loopback UDP socket that wakes Wait, the address it is bound to (Wake sends to it),
// and a poll array kept between calls so repeated waits reuse its storage.
struct Poller::Impl {
    SOCKET wake = INVALID_SOCKET;
    sockaddr_in address{};
    std::vector<WSAPOLLFD> fds;
};

// Binds to loopback with port zero, so the system picks a free port, which getsockname then writes
// back into the address. Non-blocking mode lets Wait drain queued wake datagrams without stalling.
// On any failure wake stays INVALID_SOCKET and Ready reports false.
Poller::Poller() : impl_(std::make_unique<Impl>()) {
    InitSockets();
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return;
    sockaddr_in& a = impl_->address;
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    u_long on = 1;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
        ioctlsocket(s, FIONBIO, &on) != 0) {
        closesocket(s);
        return;
    }
    impl_->wake = s;
}

Poller::~Poller() {
    if (impl_->wake != INVALID_SOCKET) closesocket(impl_->wake);
}

bool Poller::Ready() const { return impl_->wake != INVALID_SOCKET; }

bool Poller::Wait(std::vector<PollEntry>& entries, int timeoutMs) {
    std::vector<WSAPOLLFD>& fds = impl_->fds;
    // Slot 0 is always the wake socket; entry i maps to slot i + 1.
    fds.resize(entries.size() + 1);
    fds[0] = {impl_->wake, POLLRDNORM, 0};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PollEntry& e = entries[i];
        fds[i + 1] = {static_cast<SOCKET>(e.socket),
                      static_cast<SHORT>((e.read ? POLLRDNORM : 0) | (e.write ? POLLWRNORM : 0)),
                      0};
    }
    // A failed WSAPoll returns false and leaves the entries' result flags as they were.
    if (WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeoutMs) == SOCKET_ERROR) return false;
    // Drains every queued wake datagram until recv fails on the empty non-blocking socket, so
    // several Wake calls before one Wait cause a single early return.
    if (fds[0].revents & POLLRDNORM) {
        char sink[256];
        while (recv(impl_->wake, sink, sizeof sink, 0) > 0) {
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SHORT got = fds[i + 1].revents;
        PollEntry& e = entries[i];
        e.readable = (got & POLLRDNORM) != 0;
        e.writable = (got & POLLWRNORM) != 0;
        e.failed = (got & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    return true;
}

void Poller::Wake() {
    if (impl_->wake == INVALID_SOCKET) return;
    const char one = 1;
    sendto(impl_->wake, &one, 1, 0, reinterpret_cast<const sockaddr*>(&impl_->address),
           sizeof impl_->address);
}

}  // namespace corvane::platform
