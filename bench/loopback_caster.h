// A caster on 127.0.0.1 for the process benchmarks (POSIX only): serves a
// source table of `count` mountpoints named M0000, M0001, ... (RTCM 3.2) and
// their streams. A fast stream sends `fastBytes` as quickly as the peer takes
// them once Go() is called, then closes; paced streams send one block of
// `blockBytes` a second each, staggered over the second, every block starting
// with the steady-clock time (nanoseconds, 8 bytes) at which it was sent.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
    LoopbackCaster(int count, std::size_t fastBytes, std::size_t blockBytes = 1024)
        : count_(count), fastBytes_(fastBytes), blockBytes_(blockBytes) {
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

private:
    void Run() {
        std::vector<std::int64_t> due(static_cast<std::size_t>(count_), 0);
        std::vector<char> block(blockBytes_, 'x');
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 5) > 0) Accept();
            if (!go_ || fastBytes_ > 0) continue;
            const std::int64_t now = SteadyNs();
            for (int i = 0; i < count_; ++i) {
                const int fd = streams_[static_cast<std::size_t>(i)];
                if (fd < 0) continue;
                std::int64_t& d = due[static_cast<std::size_t>(i)];
                if (d == 0) d = now + std::int64_t{1000000000} * i / count_;
                if (now < d) continue;
                d += 1000000000;
                const std::int64_t sent = SteadyNs();
                std::memcpy(block.data(), &sent, sizeof sent);
                send(fd, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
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
                         ";RTCM 3.2;1004(1);2;GPS;NET;KOR;37.50;127.00;0;0;sNTRIP;none;B;N;9600;\r\n";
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
        std::vector<char> block(256 * 1024);
        std::uint32_t x = 12345;
        for (char& c : block) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x >> 24);
        }
        fastStart_ = SteadyNs();
        for (std::size_t sent = 0; sent < fastBytes_ && !stop_;) {
            const std::size_t n = std::min(block.size(), fastBytes_ - sent);
            const ssize_t m = send(fd, block.data(), n, MSG_NOSIGNAL);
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
