/*
 * Builds a caster entry's connection data and opens its sockets. Credentials are Base64-encoded
 * for Basic authorization, host names lose their IPv6 brackets, and resolution fills a primary
 * address plus extra addresses. A connect is started non-blocking, polled for writability within a
 * time budget, checked for a pending error, and returned in blocking mode.
 */
#include "net/connection_helpers.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/text_encoding.h"

namespace corvane {

std::size_t Base64Encode(const std::uint8_t* input, std::size_t length, char* out) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t o = 0;
    for (std::size_t i = 0; i < length; i += 3) {
        // n is the number of input bytes in this group, 1 to 3. For "ab", group is 0x616200 and
        // the output is "YWI=": a short group pads with '='.
        const std::size_t n = length - i < 3 ? length - i : 3;
        std::uint32_t group = std::uint32_t{input[i]} << 16;
        if (n > 1) group |= std::uint32_t{input[i + 1]} << 8;
        if (n > 2) group |= input[i + 2];
        out[o++] = alphabet[(group >> 18) & 63];
        out[o++] = alphabet[(group >> 12) & 63];
        out[o++] = n > 1 ? alphabet[(group >> 6) & 63] : '=';
        out[o++] = n > 2 ? alphabet[group & 63] : '=';
    }
    return o;
}

void EncodeCredentials(CasterEntry& entry, std::string_view user, std::string_view password) {
    // Base64Encode writes no NUL, so the field is zeroed first. At most 63 text bytes become 84
    // characters, which leaves NULs in the 88-byte field.
    std::memset(entry.credentials, 0, sizeof entry.credentials);
    std::string text;
    text.reserve(user.size() + 1 + password.size());
    text.append(user).append(":").append(password);
    const std::string_view cut = platform::CutAtCharBoundary(text, kMaxCredentialText);
    Base64Encode(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size(), entry.credentials);
}

std::string_view HostWithoutBrackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

void ResolveAddress(CasterEntry& entry, const std::string& host, std::uint16_t port,
                    bool builtinSlot) {
    // Clearing first means a skipped or empty resolution leaves ipv4 at 0, so Present() is false.
    entry.address = {};
    for (platform::SocketAddress& a : entry.moreAddresses) a = {};
    const std::string name(HostWithoutBrackets(host));
    std::memset(entry.hostName, 0, sizeof entry.hostName);
    std::memcpy(entry.hostName, name.data(), std::min(name.size(), sizeof entry.hostName - 1));
    // A manual slot with no host or with port 0 stays absent, while the built-in slot is always
    // resolved.
    if (!builtinSlot && (host.empty() || port == 0)) return;
    entry.address.family = platform::kAddressFamilyIpv4;
    entry.address.port = platform::HostToNetwork16(port);
    const std::vector<platform::SocketAddress> found = platform::ResolveHost(name, port);
    // The first result goes into `address` and the next ones fill moreAddresses in order. Results
    // beyond that are dropped.
    for (std::size_t i = 0; i < found.size() && i <= std::size(entry.moreAddresses); ++i)
        (i == 0 ? entry.address : entry.moreAddresses[i - 1]) = found[i];
}

platform::SocketHandle ConnectTimeout(const platform::SocketAddress& address, int waits,
                                      int waitMs) {
    // The empty function never stops the wait early.
    return ConnectTimeout(address, waits, waitMs, {});
}

platform::SocketHandle ConnectTimeout(const platform::SocketAddress& address, int waits, int waitMs,
                                      const std::function<bool()>& keepWaiting) {
    using namespace platform;
    // With a caller to ask, each wait is cut into slices so that it is asked often.
    constexpr int kSliceMs = 100;
    SocketHandle s = CreateTcpSocketFor(address);
    if (s == kInvalidSocket) return kInvalidSocket;
    // If the socket cannot be made non-blocking, it is closed and kInvalidSocket is returned.
    if (SetNonBlocking(s, true)) {
        StartConnect(s, address);
        for (int i = 0; i < waits; ++i) {
            WaitResult w = WaitResult::TimedOut;
            int left = waitMs;
            do {
                if (keepWaiting && !keepWaiting()) {
                    w = WaitResult::Failed;
                    break;
                }
                // Slices are only used when there is a caller to ask. For example, waitMs 250 is
                // polled as 100, 100 and 50 ms.
                const int slice = keepWaiting && left > kSliceMs ? kSliceMs : left;
                w = WaitWritable(s, slice);
                left -= slice;
            } while (w == WaitResult::TimedOut && left > 0);
            // A wait that times out moves on to the next one. A failed wait, or the caller
            // declining to go on, ends the attempt.
            if (w == WaitResult::TimedOut) continue;
            if (w == WaitResult::Failed) break;
            // Writability alone does not mean the connect succeeded, so the socket's pending error
            // decides.
            if (PendingSocketError(s) != 0) break;
            if (!SetNonBlocking(s, false)) break;
            return s;
        }
    }
    CloseSocket(s);
    return kInvalidSocket;
}

bool SendWhole(platform::SocketHandle s, std::string_view data) {
    // A partial send counts as failure and is not retried.
    const int n = platform::SendSome(s, data.data(), static_cast<int>(data.size()));
    return n == static_cast<int>(data.size());
}

}  // namespace corvane
