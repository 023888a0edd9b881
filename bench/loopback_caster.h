// A caster on 127.0.0.1 for the process benchmarks (POSIX only): serves a
// source table of `count` mountpoints named M0000, M0001, ... (RTCM 3.3) and
// their streams. Mountpoint i streams payloads[i % payloads.size()] over and
// over. A fast stream sends `fastBytes` of it as quickly as the peer takes
// them once Go() is called, then closes; paced streams send `blockBytes` a
// second each, staggered over the second, and note the steady-clock time at
// which each block of `blockBytes` started out (SentNs).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::bench {

inline std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline std::string MountName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "M%04d", i);
    return name;
}

// Connects to 127.0.0.1:port; -1 on failure.
inline int ConnectLoopback(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class LoopbackCaster {
public:
    LoopbackCaster(int count, std::size_t fastBytes, std::vector<std::vector<char>> payloads,
                   std::size_t blockBytes = 1024)
        : count_(count), fastBytes_(fastBytes), blockBytes_(blockBytes),
          payloads_(std::move(payloads)), sentNs_(static_cast<std::size_t>(count)) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 4096);
        socklen_t len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        streams_.assign(static_cast<std::size_t>(count), -1);
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackCaster() {
        stop_ = true;
        thread_.join();
        if (fast_.joinable()) fast_.join();
        close(listener_);
        for (int fd : streams_)
            if (fd >= 0) close(fd);
    }
    std::uint16_t Port() const { return port_; }
    // Mountpoints whose stream has been requested.
    int Connected() const { return connected_.load(); }
    // Starts sending (the fast stream and the paced ones).
    void Go() { go_ = true; }
    // The fast stream: when its first byte was sent, whether it is all sent.
    std::int64_t FastStartNs() const { return fastStart_.load(); }
    bool FastDone() const { return fastDone_.load(); }
    // What mountpoint i streams, repeated without end.
    const std::vector<char>& Payload(int i) const {
        return payloads_[static_cast<std::size_t>(i) % payloads_.size()];
    }
    // When the first byte of block `block` of paced stream i was sent; -1
    // when it has not been sent yet.
    std::int64_t SentNs(int i, std::size_t block) const {
        std::lock_guard<std::mutex> lock(sentMutex_);
        const std::vector<std::int64_t>& times = sentNs_[static_cast<std::size_t>(i)];
        return block < times.size() ? times[block] : -1;
    }

private:
    void Run() {
        std::vector<std::int64_t> due(static_cast<std::size_t>(count_), 0);
        // Per stream: bytes sent so far and bytes due but not yet taken by
        // the connection.
        std::vector<std::size_t> sent(static_cast<std::size_t>(count_), 0);
        std::vector<std::size_t> owed(static_cast<std::size_t>(count_), 0);
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 5) > 0) Accept();
            if (!go_ || fastBytes_ > 0) continue;
            const std::int64_t now = SteadyNs();
            for (int i = 0; i < count_; ++i) {
                const std::size_t k = static_cast<std::size_t>(i);
                const int fd = streams_[k];
                if (fd < 0) continue;
                std::int64_t& d = due[k];
                if (d == 0) d = now + std::int64_t{1000000000} * i / count_;
                if (now >= d) {
                    d += 1000000000;
                    owed[k] += blockBytes_;
                }
                if (owed[k] > 0) SendPaced(i, fd, sent[k], owed[k]);
            }
        }
    }

    // Sends what is owed of stream i from its payload (one wrap at most per
    // call) and notes the send time of every block that starts in it.
    void SendPaced(int i, int fd, std::size_t& sent, std::size_t& owed) {
        const std::vector<char>& payload = Payload(i);
        const std::size_t at = sent % payload.size();
        const std::size_t n = std::min(owed, payload.size() - at);
        const std::int64_t now = SteadyNs();
        {
            std::lock_guard<std::mutex> lock(sentMutex_);
            std::vector<std::int64_t>& times = sentNs_[static_cast<std::size_t>(i)];
            while (times.size() * blockBytes_ < sent + n) times.push_back(now);
        }
        const ssize_t m = send(fd, payload.data() + at, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (m > 0) {
            sent += static_cast<std::size_t>(m);
            owed -= static_cast<std::size_t>(m);
        }
        // Blocks the connection did not take start later.
        std::lock_guard<std::mutex> lock(sentMutex_);
        std::vector<std::int64_t>& times = sentNs_[static_cast<std::size_t>(i)];
        while (!times.empty() && (times.size() - 1) * blockBytes_ >= sent) times.pop_back();
    }

    void Accept() {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        std::string request;
        char buf[2048];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        if (request.rfind("GET / ", 0) == 0) {
            std::string table = "SOURCETABLE 200 OK\r\nContent-Type: text/plain\r\n\r\n";
            for (int i = 0; i < count_; ++i)
                table += "STR;" + MountName(i) + ";" + MountName(i) +
                         ";RTCM 3.3;1005(10),1033(10),1077(1),1087(1),1097(1),1127(1);2;"
                         "GPS+GLO+GAL+BDS;NET;KOR;37.50;127.00;0;0;sNTRIP;none;B;N;9600;\r\n";
            table += "ENDSOURCETABLE\r\n";
            SendAll(fd, table.data(), table.size());
            close(fd);
            return;
        }
        int index = -1;
        if (request.rfind("GET /M", 0) == 0) index = std::atoi(request.c_str() + 6);
        if (index < 0 || index >= count_ || streams_[static_cast<std::size_t>(index)] >= 0) {
            close(fd);
            return;
        }
        const char reply[] = "ICY 200 OK\r\n\r\n";
        SendAll(fd, reply, sizeof reply - 1);
        ++connected_;
        if (fastBytes_ > 0 && index == 0) {
            fast_ = std::thread([this, fd] { SendFast(fd); });
            return;
        }
        streams_[static_cast<std::size_t>(index)] = fd;
    }

    void SendFast(int fd) {
        while (!go_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::vector<char>& payload = Payload(0);
        fastStart_ = SteadyNs();
        for (std::size_t sent = 0; sent < fastBytes_ && !stop_;) {
            const std::size_t at = sent % payload.size();
            const std::size_t n = std::min({payload.size() - at, fastBytes_ - sent,
                                            std::size_t{256 * 1024}});
            const ssize_t m = send(fd, payload.data() + at, n, MSG_NOSIGNAL);
            if (m <= 0) break;
            sent += static_cast<std::size_t>(m);
        }
        fastDone_ = true;
        close(fd);
    }

    static void SendAll(int fd, const char* data, std::size_t n) {
        while (n > 0) {
            const ssize_t m = send(fd, data, n, MSG_NOSIGNAL);
            if (m <= 0) return;
            data += m;
            n -= static_cast<std::size_t>(m);
        }
    }

    const int count_;
    const std::size_t fastBytes_;
    const std::size_t blockBytes_;
    const std::vector<std::vector<char>> payloads_;
    mutable std::mutex sentMutex_;
    std::vector<std::vector<std::int64_t>> sentNs_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> streams_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> go_{false};
    std::atomic<int> connected_{0};
    std::atomic<std::int64_t> fastStart_{0};
    std::atomic<bool> fastDone_{false};
    std::thread thread_;
    std::thread fast_;
};

}  // namespace corvane::bench
