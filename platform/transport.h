// What a conversation with a caster goes through once the TCP connection is
// made: the plain socket, or TLS over it. The channel, the source-table fetch
// and the authorization request talk to a Transport and do not care which.
#pragma once

#include <memory>
#include <string>

#include "platform/socket.h"

namespace corvane::platform {

class Transport {
public:
    // Takes over the connected socket `s`; the destructor closes it.
    explicit Transport(SocketHandle s) : socket_(s) {}
    virtual ~Transport() { CloseSocket(socket_); }
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Completes the opening of the connection within `timeoutMs` (TLS: the
    // handshake with its certificate checks; nothing for a plain socket).
    // False on failure; FailureText() then says why.
    virtual bool Open(int timeoutMs) = 0;
    // One receive: bytes received, 0 when the peer closed, -1 on failure
    // (LastError() tells a time-out from the rest).
    virtual int Receive(void* data, int length) = 0;
    // Sends all `length` bytes: `length` when done, -1 on failure.
    virtual int Send(const void* data, int length) = 0;
    // Waits until Receive would not block (bytes already held count).
    virtual WaitResult WaitReadable(int timeoutMs) = 0;
    // The time-out of each later Receive (the socket's receive time-out).
    virtual bool SetReceiveTimeout(int milliseconds) {
        return platform::SetReceiveTimeout(socket_, milliseconds);
    }
    // The error of the last failed Open, Receive or Send.
    virtual SocketError LastError() const = 0;
    // Why Open failed, in words (empty when it did not fail).
    virtual std::string FailureText() const { return {}; }

    // Any thread, at any time: shuts the socket down in both directions, so
    // that a blocked Open, Receive or Send returns at once and fails. Touches
    // nothing but the socket, so it never races with the thread using it.
    void Shutdown() { ShutdownSocket(socket_, ShutdownHow::Both); }
    SocketHandle Socket() const { return socket_; }

private:
    SocketHandle socket_;
};

// The plain socket `s` (taken over) as a transport.
std::unique_ptr<Transport> MakeSocketTransport(SocketHandle s);

}  // namespace corvane::platform
