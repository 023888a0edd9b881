// Opening a conversation with a caster slot: a TCP connection to the slot's
// addresses in turn, then, for a secure slot, TLS over it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "net/caster_entry.h"
#include "platform/transport.h"

namespace corvane {

// A TCP connection to the first of the slot's addresses that answers, all
// of them within `waits` waits of `waitMs` (an address that does not answer
// gets its share of them, so the next ones get their turn). kInvalidSocket
// when none connected. `keepWaiting` as for ConnectTimeout.
platform::SocketHandle ConnectCaster(const CasterEntry& caster, int waits, int waitMs,
                                     const std::function<bool()>& keepWaiting = {});

// The slot's transport over the connected socket `s` (taken over): TLS to
// the slot's host name for a secure slot, the plain socket otherwise. Not
// opened yet.
std::unique_ptr<platform::Transport> CasterTransport(const CasterEntry& caster,
                                                     platform::SocketHandle s);

// A connection made and opened, or why not.
struct OpenedCaster {
    // None on failure.
    std::unique_ptr<platform::Transport> transport;
    // Connected, but the TLS handshake failed; `failure` says why.
    bool tlsFailed = false;
    std::string failure;
};

// ConnectCaster, CasterTransport and Open (the TLS handshake within
// `handshakeMs`) in one, for the source-table fetch and the authorization.
OpenedCaster OpenCaster(const CasterEntry& caster, int waits, int waitMs, int handshakeMs,
                        const std::function<bool()>& keepWaiting = {});

}  // namespace corvane
