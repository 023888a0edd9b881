/*
 * Relays a channel's stream to its local TCP clients from two threads that share mutex_. The
 * receive thread calls SendToAll, which writes to each client at once and queues only what its
 * socket refused. The relay loop calls AddPollEntries and then HandleReady to accept clients, read
 * their input and flush backlogs. DropClient only marks a client with an invalid socket, and
 * RemoveDropped erases marked clients once a loop over clients_ has finished, so indices stay
 * valid during a pass. Poll results are matched back by tags from NextTag, and Close detaches from
 * the loop before it closes the listener.
 */
#include "net/relay_server.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "net/ntrip_channel.h"
#include "net/relay_loop.h"
#include "platform/clock.h"

namespace corvane {

using namespace platform;

namespace {
// Posted to the channel on each accept and each drop, after relayClients has changed.
constexpr std::intptr_t kClientsChanged = 4;
constexpr int kMaxAcceptsPerPass = 1024;
// At most 16 reads of the 4096-byte buffer, so 64 KiB per client per pass, so that one talkative
// client cannot hold the pass.
constexpr int kMaxReadsPerPass = 16;
// However fast the stream, a client's backlog never holds more than this.
constexpr std::size_t kLargestBacklog = std::size_t{64} << 20;
// SendToAll turns periodBytes_ into bytesPerSecond_ once this much time has passed since
// periodStart_.
constexpr std::uint64_t kRatePeriodMs = 1000;

// Tags of the loop's entries: unique in the process, so that an entry of a
// socket that was closed meanwhile matches nothing.
// The relay loop may be waiting on the socket, which keeps it open until the
// wait ends: shutting it down first ends the connection at once.
void CloseClient(SocketHandle s) {
    ShutdownSocket(s, ShutdownHow::Both);
    CloseSocket(s);
}

// Starts at 1, so the default tag of 0 in listenerTag_ and Client::id is never handed out; the
// atomic counter gives concurrent callers distinct tags.
std::uint64_t NextTag() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}
}  // namespace

// Close first, so the loop no longer touches this relay; clients that DropAll has not removed are
// closed here.
RelayServer::~RelayServer() {
    Close();
    for (Client& c : clients_) CloseSocket(c.socket);
}

// The one place where the relay's listening socket is made.
SocketHandle RelayServer::Listen() {
    SocketHandle s = CreateTcpSocket();
    const std::uint16_t port = channel_.entry->tcpPort;
    const auto bind = [&] {
        return channel_.context.relayLoopback ? BindLoopback(s, port) : BindAny(s, port);
    };
    if (s == kInvalidSocket || !SetExclusiveListenerAddress(s) || !bind() || !ListenMax(s) ||
        !SetNonBlocking(s, true)) {
        CloseSocket(s);
        return kInvalidSocket;
    }
    return s;
}

void RelayServer::Open() {
    MountpointEntry& entry = *channel_.entry;
    {
        std::lock_guard lock(mutex_);
        // Reset under mutex_, which guards the entry's relayClients.
        entry.relayClients = 0;
    }
    const std::string what = "port " + std::to_string(entry.tcpPort);
    const SocketHandle s = Listen();
    if (s == kInvalidSocket) {
        channel_.ReportOutputFailure(ChannelOutput::Relay, what, SocketErrorText());
        return;
    }
    {
        std::lock_guard lock(mutex_);
        listener_ = s;
        listenerTag_ = NextTag();
        // A fresh listener is polled at once, even if the previous one had paused accepting.
        acceptPausedUntil_ = 0;
    }
    if (!RelayLoop::Instance().Attach(this)) {
        channel_.ReportOutputFailure(ChannelOutput::Thread, "relay thread", "cannot start");
        std::lock_guard lock(mutex_);
        CloseSocket(listener_);
        listener_ = kInvalidSocket;
    }
}

void RelayServer::Close() {
    RelayLoop::Instance().Detach(this);
    std::lock_guard lock(mutex_);
    CloseSocket(listener_);
    listener_ = kInvalidSocket;
}

int RelayServer::AddPollEntries(std::vector<PollEntry>& entries) {
    std::lock_guard lock(mutex_);
    // While accepts are paused the listener is left out and the wait is shortened to the pause
    // left: paused until 5300 at 5000 gives 300 ms.
    int waitMs = 1000;
    if (listener_ != kInvalidSocket) {
        const std::uint64_t now = TickMs();
        if (now >= acceptPausedUntil_) {
            PollEntry e;
            e.socket = listener_;
            e.read = true;
            e.tag = listenerTag_;
            entries.push_back(e);
        } else {
            waitMs = static_cast<int>(acceptPausedUntil_ - now);
        }
    }
    for (const Client& c : clients_) {
        PollEntry e;
        e.socket = c.socket;
        e.read = true;
        // Write interest only with a backlog; an idle writable socket would otherwise end every
        // wait at once.
        e.write = !c.backlog.empty();
        e.tag = c.id;
        entries.push_back(e);
    }
    return waitMs;
}

void RelayServer::HandleReady(const PollEntry* entries, std::size_t count) {
    std::lock_guard lock(mutex_);
    // Usually the matching client is found within a step or two of the last match. A RemoveDropped
    // by SendToAll since the wait can shift indices, and then the search restarts from 0.
    std::size_t hint = 0;  // entries are in the order of clients_, less those dropped since
    bool dropped = false;
    for (std::size_t k = 0; k < count; ++k) {
        const PollEntry& e = entries[k];
        if (!(e.readable || e.writable || e.failed)) continue;
        if (e.tag == listenerTag_) {
            if (listener_ != kInvalidSocket) Accept();
            continue;
        }
        std::size_t i = hint;
        while (i < clients_.size() && clients_[i].id != e.tag) ++i;
        if (i == clients_.size()) {
            i = 0;
            while (i < clients_.size() && clients_[i].id != e.tag) ++i;
            if (i == clients_.size()) continue;  // dropped meanwhile
        }
        hint = i;
        Client& c = clients_[i];
        // Dropped earlier in this pass and not yet removed.
        if (c.socket == kInvalidSocket) continue;
        bool gone = false;
        if (e.readable || e.failed) {
            std::uint8_t input[4096];
            for (int read = 0; read < kMaxReadsPerPass; ++read) {
                const int n = ReceiveNoWait(c.socket, input, sizeof input);
                // Nothing more to read for now; the client stays.
                if (n == 0) break;
                if (n < 0) {
                    gone = true;  // closed or reset by the client
                    break;
                }
                ClientInput(c, input, n);
            }
        }
        // Reading first, then flushing, lets one ready entry serve both directions.
        if (!gone && !c.backlog.empty()) gone = !Flush(c);
        if (gone) {
            DropClient(i);
            dropped = true;
        }
    }
    // Erased only after the loop, since i and hint index clients_.
    if (dropped) RemoveDropped();
}

void RelayServer::Accept() {
    // Every pending connection, so that none waits behind a burst.
    for (int accepted = 0; accepted < kMaxAcceptsPerPass; ++accepted) {
        const SocketHandle client = AcceptClient(listener_);
        if (client == kInvalidSocket) {
            // Out of descriptors, say: wait as if no client had come.
            acceptPausedUntil_ =
                TickMs() + static_cast<std::uint64_t>(channel_.context.timing.relayWaitMs);
            return;
        }
        if (channel_.context.relaySendBufferBytes > 0)
            SetSendBufferSize(client, channel_.context.relaySendBufferBytes);
        if (SetNonBlocking(client, true)) {
            // A new tag, an empty backlog and a fresh GGA scanner for each connection.
            clients_.push_back(Client{client, NextTag(), {}, 0, {}});
            ++channel_.entry->relayClients;
            channel_.PostEvent(kClientsChanged);
        } else {
            CloseSocket(client);
        }
        // A zero wait stops at the last pending connection, so the cap is reached only under a
        // real burst.
        if (WaitReadable(listener_, 0) != WaitResult::Ready) return;
    }
}

void RelayServer::ClientInput(Client& c, const std::uint8_t* data, int length) {
    if (c.gga.Feed({reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)}))
        channel_.entry->gga.SetRover(c.gga.Latest(), static_cast<std::int64_t>(TickMs()));
}

bool RelayServer::Flush(Client& c) {
    while (!c.backlog.empty()) {
        Pending& p = c.backlog.front();
        const std::size_t left = p.block->size() - p.offset;
        const int n = SendNoWait(c.socket, p.block->data() + p.offset, static_cast<int>(left));
        if (n < 0) return false;
        // The socket is full; the rest stays queued for the next writable wait.
        if (n == 0) return true;
        p.offset += static_cast<std::size_t>(n);
        // Keeps backlogBytes equal to the unsent bytes of all queued blocks.
        c.backlogBytes -= static_cast<std::size_t>(n);
        if (p.offset == p.block->size()) c.backlog.pop_front();
    }
    return true;
}

std::size_t RelayServer::BacklogLimit() const {
    const ChannelTiming& t = channel_.context.timing;
    // The last period's rate, or the current one's while it is higher (a
    // stream that has just begun or sped up), over at least 100 ms.
    const std::uint64_t elapsed = std::max<std::uint64_t>(TickMs() - periodStart_, 100);
    // With 2000 B/s last period and 3000 bytes in the current 500 ms, the rate is 6000 B/s. The
    // 100 ms floor makes 50 bytes after 10 ms count as 500 B/s, not 5000.
    const std::uint64_t rate = std::max(bytesPerSecond_, periodBytes_ * 1000 / elapsed);
    const std::size_t ofStream =
        static_cast<std::size_t>(rate) * static_cast<std::size_t>(t.relayBacklogSeconds);
    // With 6000 B/s and relayBacklogSeconds 10, ofStream is 60000. The limit is the larger of that
    // and relayBacklogBytes, never above 64 MiB.
    return std::min(kLargestBacklog, std::max(t.relayBacklogBytes, ofStream));
}

void RelayServer::SendToAll(const std::uint8_t* data, int length) {
    if (length <= 0) return;
    std::lock_guard lock(mutex_);
    const std::uint64_t now = TickMs();
    periodBytes_ += static_cast<std::uint64_t>(length);
    if (periodStart_ == 0) periodStart_ = now;
    // 1200 bytes over 1200 ms gives 1000 B/s. The rate is updated only when a block arrives.
    if (now - periodStart_ >= kRatePeriodMs) {
        bytesPerSecond_ = periodBytes_ * 1000 / (now - periodStart_);
        periodStart_ = now;
        periodBytes_ = 0;
    }
    // The rate is kept even without clients, so a new client gets a limit that fits the stream.
    if (clients_.empty()) return;
    std::shared_ptr<const std::vector<std::uint8_t>> copy;  // made once, when a client waits
    bool wake = false;
    bool dropped = false;
    const std::size_t limit = BacklogLimit();
    for (std::size_t i = 0; i < clients_.size(); ++i) {
        Client& c = clients_[i];
        std::size_t sent = 0;
        // A client with queued bytes is never sent to directly, or the new block would overtake
        // them.
        if (c.backlog.empty()) {
            const int n = SendNoWait(c.socket, data, length);
            if (n < 0) {
                DropClient(i);
                dropped = true;
                continue;
            }
            sent = static_cast<std::size_t>(n);
            if (sent == static_cast<std::size_t>(length)) continue;
            wake = true;  // the loop now waits for room on this client
        }
        if (!copy) copy = std::make_shared<const std::vector<std::uint8_t>>(data, data + length);
        c.backlog.push_back({copy, sent});
        // A 1000-byte block of which 400 went out adds 600 bytes, queued from offset 400.
        c.backlogBytes += static_cast<std::size_t>(length) - sent;
        // The block just queued counts, so a client falling behind is dropped as soon as it passes
        // the limit.
        if (c.backlogBytes > limit) {
            DropClient(i);
            dropped = true;
        }
    }
    if (dropped) RemoveDropped();
    // The loop's current wait lacks write interest for this client's new backlog; waking it makes
    // it poll again.
    if (wake) RelayLoop::Instance().Wake();
}

void RelayServer::DropClient(std::size_t i) {
    Client& c = clients_[i];
    // Already dropped: the count is decremented only once per client.
    if (c.socket == kInvalidSocket) return;
    CloseClient(c.socket);
    c.socket = kInvalidSocket;
    c.backlog.clear();
    c.backlogBytes = 0;
    --channel_.entry->relayClients;
    channel_.PostEvent(kClientsChanged);
}

void RelayServer::RemoveDropped() {
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                  [](const Client& c) { return c.socket == kInvalidSocket; }),
                   clients_.end());
}

void RelayServer::DropAll() {
    std::lock_guard lock(mutex_);
    for (Client& c : clients_) CloseClient(c.socket);
    clients_.clear();
    if (channel_.entry) channel_.entry->relayClients = 0;
}

}  // namespace corvane
