// Name resolution through getaddrinfo, which both systems offer.
#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstring>

#include "platform/socket.h"

namespace corvane::platform {

// A result of 0 means failure, so an empty name or a socket library that will not start gives 0
// without asking the resolver.
std::uint32_t ResolveIpv4(const std::string& host) {
    if (host.empty() || !InitSockets()) return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // On failure there is no list to free, so the function returns at once.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) return 0;
    std::uint32_t address = 0;
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr) {
            // s_addr is already in network byte order and is returned as it is.
            address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    freeaddrinfo(list);
    return address;
}

// AF_UNSPEC yields both families. The resolver's order is kept, so callers can try the entries in
// order.
std::vector<SocketAddress> ResolveHost(const std::string& host, std::uint16_t port) {
    std::vector<SocketAddress> out;
    if (host.empty() || !InitSockets()) return out;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) return out;
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (!a->ai_addr) continue;
        SocketAddress address;
        address.port = HostToNetwork16(port);
        if (a->ai_family == AF_INET) {
            address.family = kAddressFamilyIpv4;
            address.ipv4 = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
            if (address.ipv4 == 0) continue;
        } else if (a->ai_family == AF_INET6) {
            const auto* sa = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
            address.family = kAddressFamilyIpv6;
            std::memcpy(address.ipv6, &sa->sin6_addr, sizeof address.ipv6);
            // The zone is kept so that a link-local IPv6 address can be connected to.
            address.scopeId = sa->sin6_scope_id;
        } else {
            continue;
        }
        bool seen = false;  // the resolver may list an address once per protocol
        for (const SocketAddress& o : out)
            seen = seen || (o.family == address.family && o.ipv4 == address.ipv4 &&
                            std::memcmp(o.ipv6, address.ipv6, sizeof o.ipv6) == 0);
        if (!seen) out.push_back(address);
    }
    freeaddrinfo(list);
    return out;
}

}  // namespace corvane::platform
