// A caster connection that one thread uses and closes while another thread
// may shut it down at any moment (to end a blocked handshake, receive or
// wait). The transport is only taken, shut down and dropped under a lock, so
// a shutdown never reaches a connection that was closed already, nor another
// socket that reused its number.
#pragma once

#include <memory>
#include <mutex>

#include "platform/transport.h"

namespace corvane {

class GuardedTransport {
public:
    GuardedTransport() = default;
    ~GuardedTransport() { Close(); }
    GuardedTransport(const GuardedTransport&) = delete;
    GuardedTransport& operator=(const GuardedTransport&) = delete;

    // Takes over `t` and returns it for use by the caller's thread. After a
    // Shutdown the transport is closed at once and none is returned: the
    // user has stopped and the connection must not be used.
    platform::Transport* Attach(std::unique_ptr<platform::Transport> t) {
        std::lock_guard lock(mutex_);
        if (shutDown_) return nullptr;
        transport_ = std::move(t);
        return transport_.get();
    }
    // Closes the transport held, if any.
    void Close() {
        std::unique_ptr<platform::Transport> closing;
        std::lock_guard lock(mutex_);
        closing = std::move(transport_);
    }
    // Shuts the connection held down in both directions, so that a
    // handshake, receive, send or wait on it returns at once, and refuses
    // transports until Rearm.
    void Shutdown() {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        if (transport_) transport_->Shutdown();
    }
    void Rearm() {
        std::lock_guard lock(mutex_);
        shutDown_ = false;
    }

private:
    std::mutex mutex_;
    std::unique_ptr<platform::Transport> transport_;
    bool shutDown_ = false;
};

}  // namespace corvane
