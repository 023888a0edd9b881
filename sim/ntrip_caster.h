// The NTRIP caster of the simulated network on one address: answers the
// source table, the authorization check and mountpoint requests of NTRIP 1
// and 2 (chunked), and streams each client its own simulated station, in
// real time or as fast as the client reads. Options inject the faults tests
// need: dropped connections, corrupted frames, silent spells.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/socket.h"
#include "sim/sky.h"

namespace corvane::sim {

struct CasterOptions {
    std::string address = "127.0.0.1";
    std::uint16_t port = 2101;  // 0: any free port
    std::uint64_t random = 1;   // start value of the noise generators
    double rate = 1.0;          // epochs per second
    double duration = 0;        // seconds of stream per connection; 0: no end
    double start = 0;           // GPS time of the first epoch (s since 1980-01-06); 0: now
    bool fast = false;          // simulated time as fast as the client reads
    int dropEvery = 0;          // close a connection after this many seconds of stream
    int corruptEvery = 0;       // insert a corrupted frame every this many epochs
    int stallAfter = 5;         // seconds of stream before the silent spell
    int stallSeconds = 0;       // length of the silent spell; 0: none
    int slipEvery = 0;          // a cycle slip on one satellite every this many epochs; 0: none
    std::string user = "qadlu", password = "qadlu";
};

class NtripCaster {
public:
    explicit NtripCaster(const CasterOptions& options);
    ~NtripCaster();
    NtripCaster(const NtripCaster&) = delete;
    NtripCaster& operator=(const NtripCaster&) = delete;

    // Listens and starts accepting; false when the address cannot be bound.
    bool Start();
    // Stops accepting, ends every stream and waits for their threads.
    void Stop();
    std::uint16_t Port() const { return port_; }

private:
    struct Session {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void Accept();
    void Serve(platform::SocketHandle client);
    void Stream(platform::SocketHandle client, const std::string& mount, bool chunked, std::string pending);

    CasterOptions options_;
    Sky sky_;
    std::string credentials_;  // base64 of user:password
    platform::SocketHandle listener_ = platform::kInvalidSocket;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::list<std::unique_ptr<Session>> sessions_;
};

// GPS time (s since 1980-01-06) of the computer's clock.
double GpsTimeNow();

}  // namespace corvane::sim
