#include "net/relay_loop.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "net/relay_server.h"

namespace corvane {

namespace {
// A relay whose listener waits (out of descriptors) is looked at again within this.
constexpr int kLongestWaitMs = 1000;
}  // namespace

RelayLoop& RelayLoop::Instance() {
    static RelayLoop loop;
    return loop;
}

RelayLoop::~RelayLoop() {
    {
        std::lock_guard pass(passMutex_);
        stopping_ = true;
    }
    poller_.Wake();
    if (thread_.joinable()) thread_.join();
}

// Adds a relay to the shared poll thread and starts that thread on demand; returns false when the
// poller is not ready or the thread cannot be made.
bool RelayLoop::Attach(RelayServer* relay) {
    std::lock_guard life(lifeMutex_);
    if (!poller_.Ready()) return false;
    {
        std::lock_guard pass(passMutex_);
        relays_.push_back(relay);
        relay->attached_ = true;
        // Clears a stop left by an earlier last Detach, so the new thread keeps running.
        stopping_ = false;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            std::lock_guard pass(passMutex_);
            // The relay just pushed is still the last element, because lifeMutex_ keeps other
            // attaches and detaches out.
            relays_.pop_back();
            relay->attached_ = false;
            return false;
        }
    }
    poller_.Wake();
    return true;
}

void RelayLoop::Detach(RelayServer* relay) {
    std::lock_guard life(lifeMutex_);
    bool last = false;
    {
        std::unique_lock pass(passMutex_);
        const auto it = std::find(relays_.begin(), relays_.end(), relay);
        if (it == relays_.end()) return;
        *it = relays_.back();
        relays_.pop_back();
        relay->attached_ = false;
        last = relays_.empty();
        if (last) {
            stopping_ = true;
        } else {
            // The loop increments waits_ after each poll; waiting for a change means any poll
            // still using this relay's entries has finished before Detach returns.
            const std::uint64_t seen = waits_;
            poller_.Wake();
            waited_.wait(pass, [&] { return waits_ != seen; });
        }
    }
    poller_.Wake();
    // The join happens outside passMutex_, which Run must take to see stopping_ and return.
    if (last && thread_.joinable()) thread_.join();
}

void RelayLoop::Run() {
    std::vector<platform::PollEntry> entries;
    std::vector<Span> spans;
    for (;;) {
        entries.clear();
        spans.clear();
        int waitMs = kLongestWaitMs;
        {
            std::lock_guard pass(passMutex_);
            if (stopping_) return;
            for (RelayServer* r : relays_) {
                const std::size_t begin = entries.size();
                waitMs = std::min(waitMs, r->AddPollEntries(entries));
                spans.push_back({r, begin, entries.size()});
            }
        }
        // A failed wait sleeps 10 ms so the loop does not spin.
        if (!poller_.Wait(entries, waitMs))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard pass(passMutex_);
        ++waits_;
        waited_.notify_all();
        if (stopping_) return;
        // Relays detached while the poll was running are skipped by their attached_ flag.
        for (const Span& s : spans)
            if (s.relay->attached_) s.relay->HandleReady(entries.data() + s.begin, s.end - s.begin);
    }
}

}  // namespace corvane
