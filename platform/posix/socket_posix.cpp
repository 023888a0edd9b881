/*
 * Implements the socket functions on BSD sockets, with SocketHandle holding the file descriptor.
 * Addresses and ports cross in network byte order: ToSystem copies SocketAddress fields unchanged,
 * while the Bind helpers take a host-order port and convert it. Blocking calls retry after EINTR,
 * waits go through poll, and each socket is created or accepted close-on-exec. Send and receive
 * come in two forms. The blocking form clears errno first so LastSocketError can classify the
 * outcome, and the non-blocking form returns 0 when the call would block.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/socket.h"

namespace corvane::platform {
namespace {

int Fd(SocketHandle s) { return static_cast<int>(s); }

// The system's record of `a`; its length goes to `*length`.
sockaddr_storage ToSystem(const SocketAddress& a, socklen_t* length) {
    // The storage is zero-filled, so unused fields such as the IPv6 flow info are 0.
    sockaddr_storage storage{};
    if (a.family == kAddressFamilyIpv6) {
        auto* sa = reinterpret_cast<sockaddr_in6*>(&storage);
        sa->sin6_family = AF_INET6;
        // port, ipv4 and ipv6 are copied as stored, so the SocketAddress must already hold them in
        // network order.
        sa->sin6_port = a.port;
        std::memcpy(&sa->sin6_addr, a.ipv6, sizeof a.ipv6);
        sa->sin6_scope_id = a.scopeId;
        *length = sizeof(sockaddr_in6);
    } else {
        auto* sa = reinterpret_cast<sockaddr_in*>(&storage);
        sa->sin_family = AF_INET;
        sa->sin_port = a.port;
        sa->sin_addr.s_addr = a.ipv4;
        *length = sizeof(sockaddr_in);
    }
    return storage;
}

bool SetTimeoutOption(SocketHandle s, int option, int milliseconds) {
    // Splits the milliseconds into seconds and microseconds, so 2500 gives 2 s and 500000 µs.
    timeval tv{};
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    return setsockopt(Fd(s), SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

WaitResult Wait(SocketHandle s, short events, int timeoutMs) {
    pollfd p{};
    p.fd = Fd(s);
    p.events = events;
    int r;
    do {
        r = poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return WaitResult::Failed;
    if (r == 0) return WaitResult::TimedOut;
    // An error or hang-up also ends a wait for writability: the caller reads
    // the pending error to tell a refused connect from a made one.
    if (p.revents & (events | POLLERR | POLLHUP)) return WaitResult::Ready;
    // Reaching here means poll reported only POLLNVAL, so the descriptor is not an open file.
    return WaitResult::Failed;
}

bool Bind(SocketHandle s, std::uint32_t addressNetworkOrder, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = addressNetworkOrder;
    return bind(Fd(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

}  // namespace

std::uint16_t HostToNetwork16(std::uint16_t v) { return htons(v); }
std::uint16_t NetworkToHost16(std::uint16_t v) { return ntohs(v); }

std::uint32_t Ipv4FromOctets(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    // Octets go in as written: 192, 168, 1, 2 form 0xC0A80102, which htonl stores so the first
    // octet is the first byte in memory.
    return htonl((std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) | d);
}

// POSIX sockets need no process-wide start-up, so this always succeeds.
bool InitSockets() { return true; }

namespace {
SocketHandle CreateTcp(int family) {
    // SOCK_CLOEXEC keeps the socket from leaking into child processes started later.
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return fd < 0 ? kInvalidSocket : SocketHandle{fd};
}
}  // namespace

SocketHandle CreateTcpSocket() { return CreateTcp(AF_INET); }
SocketHandle CreateTcpSocketIpv6() { return CreateTcp(AF_INET6); }
// Picks the family from the address so the socket matches what StartConnect will pass.
SocketHandle CreateTcpSocketFor(const SocketAddress& address) {
    return CreateTcp(address.family == kAddressFamilyIpv6 ? AF_INET6 : AF_INET);
}

void CloseSocket(SocketHandle s) {
    if (s != kInvalidSocket) close(Fd(s));
}

void ShutdownSocket(SocketHandle s, ShutdownHow how) {
    if (s == kInvalidSocket) return;
    int h = how == ShutdownHow::Receive ? SHUT_RD : how == ShutdownHow::Send ? SHUT_WR : SHUT_RDWR;
    shutdown(Fd(s), h);
}

bool SetNonBlocking(SocketHandle s, bool nonBlocking) {
    int flags = fcntl(Fd(s), F_GETFL, 0);
    if (flags < 0) return false;
    flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(Fd(s), F_SETFL, flags) == 0;
}

bool StartConnect(SocketHandle s, const SocketAddress& address) {
    socklen_t length = 0;
    const sockaddr_storage sa = ToSystem(address, &length);
    int r = connect(Fd(s), reinterpret_cast<const sockaddr*>(&sa), length);
    // EINPROGRESS on a non-blocking socket and EINTR both leave the connect running in the
    // background. The caller then waits with WaitWritable and reads PendingSocketError for the
    // outcome.
    return r == 0 || errno == EINPROGRESS || errno == EINTR;
}

WaitResult WaitWritable(SocketHandle s, int timeoutMs) { return Wait(s, POLLOUT, timeoutMs); }
WaitResult WaitReadable(SocketHandle s, int timeoutMs) { return Wait(s, POLLIN, timeoutMs); }

// Reading SO_ERROR returns the pending error and clears it; -1 means the option itself could not
// be read.
int PendingSocketError(SocketHandle s) {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(Fd(s), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return -1;
    return err;
}

bool SetReceiveTimeout(SocketHandle s, int ms) { return SetTimeoutOption(s, SO_RCVTIMEO, ms); }
bool SetSendTimeout(SocketHandle s, int ms) { return SetTimeoutOption(s, SO_SNDTIMEO, ms); }

bool SetReceiveBufferSize(SocketHandle s, int bytes) {
    return setsockopt(Fd(s), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

bool SetSendBufferSize(SocketHandle s, int bytes) {
    return setsockopt(Fd(s), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0;
}

bool SetReuseAddress(SocketHandle s, bool on) {
    int v = on ? 1 : 0;
    return setsockopt(Fd(s), SOL_SOCKET, SO_REUSEADDR, &v, sizeof v) == 0;
}

// On POSIX this is SO_REUSEADDR, which lets a listener bind again while old connections linger in
// TIME_WAIT.
bool SetExclusiveListenerAddress(SocketHandle s) { return SetReuseAddress(s, true); }

// Reads errno, so it must be called right after the failing call.
std::string SocketErrorText() { return std::strerror(errno); }

bool BindIpv4(SocketHandle s, std::uint32_t addressNetworkOrder, std::uint16_t port) {
    return Bind(s, addressNetworkOrder, port);
}
bool BindAny(SocketHandle s, std::uint16_t port) { return Bind(s, htonl(INADDR_ANY), port); }
bool BindLoopback(SocketHandle s, std::uint16_t port) {
    return Bind(s, htonl(INADDR_LOOPBACK), port);
}

bool ListenMax(SocketHandle s) { return listen(Fd(s), SOMAXCONN) == 0; }
bool ListenBacklog(SocketHandle s, int backlog) { return listen(Fd(s), backlog) == 0; }

std::uint16_t LocalPort(SocketHandle s) {
    sockaddr_storage storage{};
    socklen_t len = sizeof storage;
    if (getsockname(Fd(s), reinterpret_cast<sockaddr*>(&storage), &len) != 0) return 0;
    // The port stands at the same place in both families' records.
    return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
}

bool BindLoopbackIpv6(SocketHandle s, std::uint16_t port) {
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_port = htons(port);
    sa.sin6_addr = in6addr_loopback;
    return bind(Fd(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

// Retries after EINTR, and does not ask for the peer's address.
SocketHandle AcceptClient(SocketHandle listener) {
    int fd;
    do {
        fd = accept4(Fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? kInvalidSocket : SocketHandle{fd};
}

// errno is cleared first so that after a successful call LastSocketError reports None.
// MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a signal.
int SendSome(SocketHandle s, const void* data, int length) {
    errno = 0;
    ssize_t n;
    do {
        n = send(Fd(s), data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<int>(n);
}

// Returns 0 when the peer closed its side and -1 on error. A timeout set by SetReceiveTimeout ends
// in -1 with EAGAIN.
int ReceiveSome(SocketHandle s, void* data, int length) {
    errno = 0;
    ssize_t n;
    do {
        n = recv(Fd(s), data, static_cast<size_t>(length), 0);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<int>(n);
}

int SendNoWait(SocketHandle s, const void* data, int length) {
    ssize_t n;
    do {
        n = send(Fd(s), data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n >= 0) return static_cast<int>(n);
    // 0 means the send buffer is full and nothing was queued.
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
}

int ReceiveNoWait(SocketHandle s, void* data, int length) {
    ssize_t n;
    do {
        n = recv(Fd(s), data, static_cast<size_t>(length), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // Unlike ReceiveSome, a closed peer (recv returning 0) comes back as -1, because 0 here
    // already means no data is waiting.
    if (n > 0) return static_cast<int>(n);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
}

SocketError LastSocketError() {
    switch (errno) {
        case 0:
            return SocketError::None;
        // A timeout set through SO_RCVTIMEO or SO_SNDTIMEO shows up as EAGAIN, so it is reported
        // as TimedOut. The #if avoids a duplicate case where both names share one value.
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case ETIMEDOUT:
            return SocketError::TimedOut;
        default:
            return SocketError::Other;
    }
}

}  // namespace corvane::platform
