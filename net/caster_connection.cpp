/*
 * Opens a connection to a caster in three steps. ConnectCaster tries the caster's own address,
 * then each resolved extra address, against one shared budget of waits. CasterTransport wraps the
 * socket in a plain or a TLS transport, passing TLS the host name without brackets. OpenCaster
 * chains these and runs the transport's Open with the handshake timeout, keeping the failure text
 * when Open fails.
 */
#include "net/caster_connection.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "net/connection_helpers.h"
#include "platform/tls_transport.h"

namespace corvane {

platform::SocketHandle ConnectCaster(const CasterEntry& caster, int waits, int waitMs,
                                     const std::function<bool()>& keepWaiting) {
    using Clock = std::chrono::steady_clock;
    std::vector<platform::SocketAddress> addresses;
    if (caster.Present()) addresses.push_back(caster.address);
    for (const platform::SocketAddress& a : caster.moreAddresses)
        if (a.Resolved()) addresses.push_back(a);
    const auto start = Clock::now();
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // An empty keepWaiting never cancels; otherwise it is asked before each address.
        if (keepWaiting && !keepWaiting()) break;
        // The waits left, shared among the addresses left; a refused
        // address returns at once and leaves its share to the next.
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        // Example: waits 10, waitMs 500 and 1200 ms spent give 10 - 1200/500 = 8 waits left.
        const int left = waits - static_cast<int>(spent / (waitMs > 0 ? waitMs : 1));
        if (left <= 0) break;
        const int remaining = static_cast<int>(addresses.size() - i);
        // With 8 waits left and 3 addresses left, this address gets max(1, 8/3) = 2. The last
        // address gets all 8.
        const int share = i + 1 == addresses.size() ? left : std::max(1, left / remaining);
        const platform::SocketHandle s = ConnectTimeout(addresses[i], share, waitMs, keepWaiting);
        if (s != platform::kInvalidSocket) return s;
    }
    return platform::kInvalidSocket;
}

std::unique_ptr<platform::Transport> CasterTransport(const CasterEntry& caster,
                                                     platform::SocketHandle s) {
    if (!caster.tls) return platform::MakeSocketTransport(s);
    return platform::MakeTlsTransport(s, std::string(HostWithoutBrackets(caster.hostName)));
}

OpenedCaster OpenCaster(const CasterEntry& caster, int waits, int waitMs, int handshakeMs,
                        const std::function<bool()>& keepWaiting) {
    OpenedCaster opened;
    const platform::SocketHandle s = ConnectCaster(caster, waits, waitMs, keepWaiting);
    if (s == platform::kInvalidSocket) return opened;
    auto transport = CasterTransport(caster, s);
    // On failure opened.transport stays empty, so callers test it rather than tlsFailed.
    if (!transport->Open(handshakeMs)) {
        opened.tlsFailed = true;
        opened.failure = transport->FailureText();
        return opened;
    }
    opened.transport = std::move(transport);
    return opened;
}

}  // namespace corvane
