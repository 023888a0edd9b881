// The local TCP relay of a channel: a listening socket on the mountpoint's
// TCP port and the connected clients in order of arrival. The receive thread
// hands every block to all clients without ever waiting: what a client's
// socket does not take at once waits in that client's backlog, which the
// relay loop (one thread for every channel) sends on as the client reads.
// A client whose backlog grows past its limit is dropped, so a client that
// keeps up receives every byte in order and one that does not delays nobody.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "net/gga_sentence.h"
#include "platform/poller.h"
#include "platform/socket.h"

namespace corvane {

class NtripChannel;
class RelayLoop;

class RelayServer {
public:
    explicit RelayServer(NtripChannel& channel) : channel_(channel) {}
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Sets the entry's client count to 0, listens on the entry's TCP port
    // and hands the relay to the relay loop. When the port cannot be bound
    // the channel runs without relay; the failure is reported once.
    void Open();
    // Stops accepting: the loop lets go of the relay and the listening
    // socket closes. Connected clients stay until DropAll.
    void Close();
    // Hands one block to every client, in order, without waiting.
    void SendToAll(const std::uint8_t* data, int length);
    // Closes every client and sets the entry's client count to 0.
    void DropAll();

private:
    friend class RelayLoop;

    // A piece of the stream waiting for a client; blocks are shared by the
    // clients that wait for them.
    struct Pending {
        std::shared_ptr<const std::vector<std::uint8_t>> block;
        std::size_t offset = 0;  // bytes of it already sent
    };
    struct Client {
        platform::SocketHandle socket = platform::kInvalidSocket;
        std::uint64_t id = 0;
        std::deque<Pending> backlog;
        std::size_t backlogBytes = 0;
        GgaScanner gga;  // finds the rover's position sentences in what it sends
    };

    // The listening socket, bound and listening; kInvalidSocket on failure.
    platform::SocketHandle Listen();
    // Loop side, with the loop's pass lock held: appends what to wait for and
    // returns how long the loop may wait at most; handles the results.
    int AddPollEntries(std::vector<platform::PollEntry>& entries);
    void HandleReady(const platform::PollEntry* entries, std::size_t count);

    void Accept();
    // Sends from the client's backlog until the socket takes no more; false
    // when the client has failed. With mutex_ held.
    bool Flush(Client& client);
    // What a client sent: a rover's valid GGA sentences become the
    // mountpoint's rover position; everything else is let go. With mutex_ held.
    void ClientInput(Client& client, const std::uint8_t* data, int length);
    // Closes a client and marks it for RemoveDropped. With mutex_ held.
    void DropClient(std::size_t index);
    void RemoveDropped();  // with mutex_ held
    std::size_t BacklogLimit() const;    // with mutex_ held

    NtripChannel& channel_;
    std::mutex mutex_;  // guards the members below and the entry's relayClients
    std::vector<Client> clients_;
    platform::SocketHandle listener_ = platform::kInvalidSocket;
    std::uint64_t listenerTag_ = 0;
    std::uint64_t acceptPausedUntil_ = 0;  // tick count; out of descriptors until then
    // Stream rate, for the backlog limit: bytes of the current period.
    std::uint64_t periodStart_ = 0;
    std::uint64_t periodBytes_ = 0;
    std::uint64_t bytesPerSecond_ = 0;
    // Guarded by the loop's pass lock.
    bool attached_ = false;
};

}  // namespace corvane
