// A caster of a nearest-station (or virtual-station) mountpoint as network
// RTK services run them: it answers "ICY 200 OK", then sends nothing until
// the client has sent a GGA sentence with a valid checksum, streams after
// that, and drops a client whose GGA sentences stop for `dropAfter` (15 s
// at real services; tests make it short). It keeps every line the client
// sent after the request.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/scripted_caster.h"

namespace corvane::test {

struct NearCasterOptions {
    std::string payload;  // streamed after the first valid GGA, then silence
    std::size_t pieceBytes = 1000;
    std::chrono::milliseconds piecePause{1};
    std::chrono::milliseconds dropAfter{15000};
    bool holdReply = false;  // the reply waits for Release()
};

// One line the client sent, "$" to the line end (CR LF not included).
struct ClientLine {
    std::string text;
    bool validGga = false;  // a GGA of any talker with its checksum right
    int connection = 0;     // 1 for the first connection
    std::chrono::steady_clock::time_point at;
};

class NearCaster {
public:
    explicit NearCaster(NearCasterOptions options);
    platform::SocketAddress Address() const { return caster_->Address(); }
    int Connections() const { return caster_->Connections(); }
    int Drops() const { return drops_.load(); }
    void Release() { released_ = true; }
    std::vector<ClientLine> Lines() const;
    // The valid GGA sentences received, in order.
    std::vector<std::string> Sentences() const;

private:
    void Serve(CasterConnection& c, int connection);

    const NearCasterOptions options_;
    std::atomic<bool> released_{false};
    std::atomic<int> drops_{0};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<ClientLine> lines_;
    std::unique_ptr<ScriptedCaster> caster_;  // last: stops first
};

// True when `line` ("$" up to the "*hh" checksum) is a GGA of any talker
// whose checksum is right.
bool ChecksummedGga(const std::string& line);
// "$" + body + "*hh" with the body's checksum (no line end).
std::string WithChecksum(const std::string& body);
// Latitude and longitude (degrees) and the fields of a GGA line, split at commas.
bool GgaDegrees(const std::string& line, double* latitude, double* longitude);
std::vector<std::string> NmeaFields(const std::string& line);

}  // namespace corvane::test
