// Windows sockets 2.2.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <mutex>

#include "platform/socket.h"

namespace corvane::platform {
namespace {

SOCKET S(SocketHandle s) { return static_cast<SOCKET>(s); }

// The system's record of `a`; its length goes to `*length`.
sockaddr_storage ToSystem(const SocketAddress& a, int* length) {
    sockaddr_storage storage{};
    // The port is copied without conversion, so SocketAddress must already hold it in network byte
    // order; any family other than IPv6 is written as IPv4.
    if (a.family == kAddressFamilyIpv6) {
        auto* sa = reinterpret_cast<sockaddr_in6*>(&storage);
        sa->sin6_family = AF_INET6;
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

// Winsock takes these time-outs as a DWORD count of milliseconds, not a timeval; 0 means no
// time-out.
bool SetTimeoutOption(SocketHandle s, int option, int milliseconds) {
    const DWORD ms = static_cast<DWORD>(milliseconds);
    return setsockopt(S(s), SOL_SOCKET, option, reinterpret_cast<const char*>(&ms), sizeof ms) == 0;
}

// Watches the socket for readability or writability, and for errors, with one select call whose
// first argument Winsock ignores. Ready covers an error too, so after a connect the caller still
// checks PendingSocketError.
WaitResult Wait(SocketHandle s, bool write, int timeoutMs) {
    fd_set set, errors;
    FD_ZERO(&set);
    FD_ZERO(&errors);
    FD_SET(S(s), &set);
    FD_SET(S(s), &errors);
    timeval tv{};
    // Splits the time-out, e.g. 2500 ms into 2 s and 500000 µs.
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    // A refused non-blocking connect shows in the error set, not the write set.
    const int r = select(0, write ? nullptr : &set, write ? &set : nullptr, &errors, &tv);
    if (r == SOCKET_ERROR) return WaitResult::Failed;
    if (r == 0) return WaitResult::TimedOut;
    return WaitResult::Ready;
}

// Takes the address already in network order but the port in host order, which is converted here.
bool Bind(SocketHandle s, std::uint32_t addressNetworkOrder, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = addressNetworkOrder;
    return bind(S(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

}  // namespace

// Starts Winsock 2.2 once per process; later calls return the first result without retrying.
bool InitSockets() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        WSADATA data;
        ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return ok;
}

std::uint16_t HostToNetwork16(std::uint16_t v) { return htons(v); }
std::uint16_t NetworkToHost16(std::uint16_t v) { return ntohs(v); }

// Packs the octets most significant first, then converts to network order: 127, 0, 0, 1 gives
// 0x7F000001 before htonl.
std::uint32_t Ipv4FromOctets(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return htonl((std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) | d);
}

namespace {
SocketHandle CreateTcp(int family) {
    // Starting Winsock here lets a socket be created without an earlier InitSockets call.
    InitSockets();
    SOCKET s = socket(family, SOCK_STREAM, IPPROTO_TCP);
    return s == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(s);
}
}  // namespace

SocketHandle CreateTcpSocket() { return CreateTcp(AF_INET); }
SocketHandle CreateTcpSocketIpv6() { return CreateTcp(AF_INET6); }
SocketHandle CreateTcpSocketFor(const SocketAddress& address) {
    return CreateTcp(address.family == kAddressFamilyIpv6 ? AF_INET6 : AF_INET);
}

// kInvalidSocket is ignored, so closing an unset handle does nothing.
void CloseSocket(SocketHandle s) {
    if (s != kInvalidSocket) closesocket(S(s));
}

void ShutdownSocket(SocketHandle s, ShutdownHow how) {
    if (s == kInvalidSocket) return;
    // Any value but Receive or Send shuts down both directions.
    shutdown(S(s), how == ShutdownHow::Receive ? SD_RECEIVE
                   : how == ShutdownHow::Send  ? SD_SEND
                                               : SD_BOTH);
}

bool SetNonBlocking(SocketHandle s, bool nonBlocking) {
    u_long mode = nonBlocking ? 1 : 0;
    return ioctlsocket(S(s), FIONBIO, &mode) == 0;
}

// On a non-blocking socket connect usually reports WSAEWOULDBLOCK; that counts as success, and
// completion is then found with WaitWritable followed by PendingSocketError.
bool StartConnect(SocketHandle s, const SocketAddress& address) {
    int length = 0;
    const sockaddr_storage sa = ToSystem(address, &length);
    if (connect(S(s), reinterpret_cast<const sockaddr*>(&sa), length) == 0) return true;
    const int e = WSAGetLastError();
    return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS;
}

WaitResult WaitWritable(SocketHandle s, int timeoutMs) { return Wait(s, true, timeoutMs); }
WaitResult WaitReadable(SocketHandle s, int timeoutMs) { return Wait(s, false, timeoutMs); }

// 0 when the socket has no pending error, -1 when the option cannot be read.
int PendingSocketError(SocketHandle s) {
    int err = 0;
    int len = sizeof err;
    if (getsockopt(S(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0) return -1;
    return err;
}

bool SetReceiveTimeout(SocketHandle s, int ms) { return SetTimeoutOption(s, SO_RCVTIMEO, ms); }
bool SetSendTimeout(SocketHandle s, int ms) { return SetTimeoutOption(s, SO_SNDTIMEO, ms); }

bool SetReceiveBufferSize(SocketHandle s, int bytes) {
    return setsockopt(S(s), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes),
                      sizeof bytes) == 0;
}

bool SetSendBufferSize(SocketHandle s, int bytes) {
    return setsockopt(S(s), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes),
                      sizeof bytes) == 0;
}

bool SetReuseAddress(SocketHandle s, bool on) {
    const int v = on ? 1 : 0;
    return setsockopt(S(s), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&v),
                      sizeof v) == 0;
}

// SO_EXCLUSIVEADDRUSE keeps other sockets from binding the same address and port while this one
// holds it.
bool SetExclusiveListenerAddress(SocketHandle s) {
    const int v = 1;
    return setsockopt(S(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&v),
                      sizeof v) == 0;
}

// Describes the current WSAGetLastError code, so it must run before any other socket call changes
// that code.
std::string SocketErrorText() {
    const int code = WSAGetLastError();
    char text[256] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    // FormatMessageA returns 0 on failure, leaving the text empty and giving, for example, "error
    // 10061"; otherwise trailing CR, LF and periods are trimmed.
    std::string out(text, n);
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n' || out.back() == '.'))
        out.pop_back();
    return out.empty() ? "error " + std::to_string(code) : out;
}

bool BindIpv4(SocketHandle s, std::uint32_t addressNetworkOrder, std::uint16_t port) {
    return Bind(s, addressNetworkOrder, port);
}
bool BindAny(SocketHandle s, std::uint16_t port) { return Bind(s, htonl(INADDR_ANY), port); }
bool BindLoopback(SocketHandle s, std::uint16_t port) {
    return Bind(s, htonl(INADDR_LOOPBACK), port);
}

// SOMAXCONN lets the system choose its largest backlog.
bool ListenMax(SocketHandle s) { return listen(S(s), SOMAXCONN) == 0; }
bool ListenBacklog(SocketHandle s, int backlog) { return listen(S(s), backlog) == 0; }

std::uint16_t LocalPort(SocketHandle s) {
    sockaddr_storage storage{};
    int len = sizeof storage;
    // Returns 0 when getsockname fails.
    if (getsockname(S(s), reinterpret_cast<sockaddr*>(&storage), &len) != 0) return 0;
    // The port stands at the same place in both families' records.
    return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
}

bool BindLoopbackIpv6(SocketHandle s, std::uint16_t port) {
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_port = htons(port);
    sa.sin6_addr = in6addr_loopback;
    return bind(S(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

// The peer address is not asked for; kInvalidSocket when accept fails, including on a non-blocking
// listener with no pending client.
SocketHandle AcceptClient(SocketHandle listener) {
    SOCKET c = accept(S(listener), nullptr, nullptr);
    return c == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(c);
}

int SendSome(SocketHandle s, const void* data, int length) {
    // Clearing the error first makes LastSocketError report None after a success or a peer close
    // (n == 0), instead of an earlier call's error.
    WSASetLastError(0);
    const int n = send(S(s), static_cast<const char*>(data), length, 0);
    return n == SOCKET_ERROR ? -1 : n;
}

int ReceiveSome(SocketHandle s, void* data, int length) {
    WSASetLastError(0);
    const int n = recv(S(s), static_cast<char*>(data), length, 0);
    return n == SOCKET_ERROR ? -1 : n;
}

// 0 means the send would block and nothing went; -1 any other failure.
int SendNoWait(SocketHandle s, const void* data, int length) {
    const int n = send(S(s), static_cast<const char*>(data), length, 0);
    if (n != SOCKET_ERROR) return n;
    return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

int ReceiveNoWait(SocketHandle s, void* data, int length) {
    const int n = recv(S(s), static_cast<char*>(data), length, 0);
    // 0 only when no data is waiting; an orderly close (recv returning 0) gives -1, like a
    // failure.
    if (n > 0) return n;
    return n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

SocketError LastSocketError() {
    switch (WSAGetLastError()) {
        case 0:
            return SocketError::None;
        case WSAETIMEDOUT:  // 10060: a receive or send time-out ran out
            return SocketError::TimedOut;
        default:
            return SocketError::Other;
    }
}

}  // namespace corvane::platform
