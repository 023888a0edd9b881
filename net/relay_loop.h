// The one thread that serves every channel's relay: it waits on all
// listening sockets and relay clients at once, accepts new clients, reads
// what clients send and sends clients the part of the stream they could not
// take at once. Runs while at least one relay is attached.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/poller.h"

namespace corvane {

class RelayServer;

class RelayLoop {
public:
    static RelayLoop& Instance();

    // Starts serving `relay` (and the thread, for the first one). False when
    // the thread cannot be started.
    bool Attach(RelayServer* relay);
    // Stops serving `relay`; once it returns the loop no longer touches it
    // nor waits on its sockets (a socket closed during a wait stays open
    // until the wait ends).
    // The last relay ends the thread and waits for it.
    void Detach(RelayServer* relay);
    // Makes the loop look at the relays again now (a client has data waiting).
    void Wake() { poller_.Wake(); }

    ~RelayLoop();

private:
    RelayLoop() = default;
    void Run();

    struct Span {
        RelayServer* relay;
        std::size_t begin, end;
    };

    std::mutex lifeMutex_;  // serialises Attach and Detach, with the thread's start and end
    std::mutex passMutex_;  // held while the loop looks at the relays (not while it waits)
    std::vector<RelayServer*> relays_;  // guarded by passMutex_
    bool stopping_ = false;             // guarded by passMutex_
    std::uint64_t waits_ = 0;           // waits ended; guarded by passMutex_
    std::condition_variable waited_;    // told when waits_ grows
    std::thread thread_;
    platform::Poller poller_;
};

}  // namespace corvane
