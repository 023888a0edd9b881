// Waiting on many sockets at once from one thread (poll on POSIX systems,
// WSAPoll on Windows), with a wake-up that any other thread may send.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/socket.h"

namespace corvane::platform {

struct PollEntry {
    SocketHandle socket = kInvalidSocket;
    bool read = false;   // wait for data (or a connection, on a listener)
    bool write = false;  // wait for room to send
    std::uint64_t tag = 0;  // the caller's, left as it is
    // Set by Wait.
    bool readable = false;
    bool writable = false;
    bool failed = false;  // error, hang-up or no such socket
};

class Poller {
public:
    Poller();
    ~Poller();
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

    // False when the wake-up could not be set up.
    bool Ready() const;
    // Waits until an entry is ready, Wake is called or `timeoutMs` passes,
    // and sets the entries' results. False when the wait itself failed.
    bool Wait(std::vector<PollEntry>& entries, int timeoutMs);
    // Ends the current or the next Wait early. Any thread.
    void Wake();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::platform
