/*
 * Implements Poller with poll and a non-blocking self-pipe. Slot 0 of the pollfd array always
 * watches the pipe's read end, and entry i sits at slot i+1. Wake writes a byte to the pipe from
 * any thread, which makes a blocked or upcoming poll return, and Wait drains the pipe so each
 * wake-up is used once.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/poller.h"

namespace corvane::platform {

struct Poller::Impl {
    int wakeRead = -1;
    int wakeWrite = -1;
    std::vector<pollfd> fds;
};

Poller::Poller() : impl_(std::make_unique<Impl>()) {
    int p[2];
    if (pipe2(p, O_NONBLOCK | O_CLOEXEC) == 0) {
        impl_->wakeRead = p[0];
        impl_->wakeWrite = p[1];
    }
}

Poller::~Poller() {
    if (impl_->wakeRead >= 0) close(impl_->wakeRead);
    if (impl_->wakeWrite >= 0) close(impl_->wakeWrite);
}

bool Poller::Ready() const { return impl_->wakeRead >= 0; }

bool Poller::Wait(std::vector<PollEntry>& entries, int timeoutMs) {
    std::vector<pollfd>& fds = impl_->fds;
    // The array lives in Impl and is only resized each call, so its storage is reused between
    // waits.
    fds.resize(entries.size() + 1);
    fds[0] = {impl_->wakeRead, POLLIN, 0};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PollEntry& e = entries[i];
        fds[i + 1] = {static_cast<int>(e.socket),
                      static_cast<short>((e.read ? POLLIN : 0) | (e.write ? POLLOUT : 0)), 0};
    }
    int r;
    do {
        r = poll(fds.data(), fds.size(), timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return false;
    if (fds[0].revents & POLLIN) {
        char sink[256];
        // Drains every byte, since several Wake calls may have queued. The read end is
        // non-blocking, so the loop stops at EAGAIN instead of blocking.
        while (read(impl_->wakeRead, sink, sizeof sink) > 0) {
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const short got = fds[i + 1].revents;
        PollEntry& e = entries[i];
        e.readable = (got & POLLIN) != 0;
        e.writable = (got & POLLOUT) != 0;
        e.failed = (got & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    return true;
}

void Poller::Wake() {
    if (impl_->wakeWrite < 0) return;
    const char one = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = write(impl_->wakeWrite, &one, 1);
}

}  // namespace corvane::platform
