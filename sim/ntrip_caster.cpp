/*
 * Runs an NTRIP caster. Start binds a listening socket and starts the accept thread; Accept polls
 * the listener, gives each client a Session thread and joins the threads of finished sessions.
 * Serve reads one request header and answers with a 405, an authorization check, the source table,
 * a 401 or a stream. Stream then sends one station's epochs until the connection fails, an option
 * ends it, or Stop. sessions_ is changed only by the accept thread, and by Stop after joining that
 * thread, so it has no lock.
 */
#include "sim/ntrip_caster.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "net/connection_helpers.h"
#include "sim/gga.h"
#include "sim/network.h"
#include "sim/station_stream.h"

namespace corvane::sim {

using namespace platform;

namespace {

// SendSome may take only part of the buffer, so this loops. A return of 0 or less gives false, and
// bytes already sent stay sent.
bool SendAll(SocketHandle s, const std::uint8_t* data, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        const int n = SendSome(s, data + sent, static_cast<int>(size - sent));
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool SendText(SocketHandle s, const std::string& text) {
    return SendAll(s, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The value of a header line (case-insensitive name), or empty.
std::string Header(const std::string& request, const std::string& name) {
    // Each search starts right after a CR LF, so the request line is never taken for a header, and
    // a name matches only with ':' straight after it. For example, "Ntrip-Version:  Ntrip/2.0"
    // gives "Ntrip/2.0" once the spaces are skipped.
    std::size_t at = 0;
    while ((at = request.find("\r\n", at)) != std::string::npos) {
        at += 2;
        // Fewer characters remain than the name and its colon, so no later line can match either.
        if (request.size() - at < name.size() + 1) break;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(request[at + i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        if (!same || request[at + name.size()] != ':') continue;
        std::size_t begin = at + name.size() + 1;
        while (begin < request.size() && request[begin] == ' ') ++begin;
        return request.substr(begin, request.find("\r\n", begin) - begin);
    }
    return {};
}

}  // namespace

double GpsTimeNow() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Unix time moved to the GPS epoch, plus the leap seconds, kept as fractional seconds.
    return std::chrono::duration<double>(now).count() - static_cast<double>(kGpsEpochUnix) + kLeapSeconds;
}

NtripCaster::NtripCaster(const CasterOptions& options) : options_(options) {
    const std::string pair = options.user + ":" + options.password;
    char encoded[256] = {};
    // At most the first 180 bytes of user:password are encoded; their 240 base64 characters fit
    // the 256-byte buffer.
    const std::size_t n =
        Base64Encode(reinterpret_cast<const std::uint8_t*>(pair.data()), pair.size() > 180 ? 180 : pair.size(), encoded);
    credentials_.assign(encoded, n);
}

NtripCaster::~NtripCaster() { Stop(); }

bool NtripCaster::Start() {
    InitSockets();
    listener_ = CreateTcpSocket();
    if (listener_ == kInvalidSocket) return false;
    SetReuseAddress(listener_, true);
    // localhost is mapped to the loopback address before resolving, and a resolved address of 0
    // counts as failure below.
    const std::uint32_t address =
        options_.address == "localhost" ? ResolveIpv4("127.0.0.1") : ResolveIpv4(options_.address);
    if (address == 0 || !BindIpv4(listener_, address, options_.port) || !ListenMax(listener_)) {
        CloseSocket(listener_);
        listener_ = kInvalidSocket;
        return false;
    }
    // Read back from the socket, so port 0 in the options yields the port the system chose, which
    // Port then reports.
    port_ = LocalPort(listener_);
    acceptThread_ = std::thread([this] { Accept(); });
    return true;
}

void NtripCaster::Stop() {
    stopping_ = true;
    // The accept thread is joined before sessions_ is walked, so no session is added or erased
    // meanwhile. A second Stop, as from the destructor, finds nothing left to join or close.
    if (acceptThread_.joinable()) acceptThread_.join();
    for (auto& s : sessions_) s->thread.join();
    sessions_.clear();
    if (listener_ != kInvalidSocket) CloseSocket(listener_);
    listener_ = kInvalidSocket;
}

void NtripCaster::Accept() {
    while (!stopping_) {
        // Threads of ended sessions are joined as new ones come.
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            // done is the session thread's last step, so this join returns at once.
            if ((*it)->done) {
                (*it)->thread.join();
                it = sessions_.erase(it);
            } else {
                ++it;
            }
        }
        // The 50 ms wait bounds how long a stop goes unnoticed while no client connects.
        if (WaitReadable(listener_, 50) != WaitResult::Ready) continue;
        const SocketHandle client = AcceptClient(listener_);
        if (client == kInvalidSocket) continue;
        auto session = std::make_unique<Session>();
        // The thread gets a raw pointer. The Session keeps its address when the unique_ptr moves
        // into the list, and is erased only after its thread is joined.
        Session* s = session.get();
        session->thread = std::thread([this, client, s] {
            Serve(client);
            CloseSocket(client);
            s->done = true;
        });
        sessions_.push_back(std::move(session));
    }
}

void NtripCaster::Serve(SocketHandle client) {
    // A client that stops reading for this long is let go (and cannot hold
    // up Stop).
    SetSendTimeout(client, 30000);
    std::string request;
    char buf[2048];
    // The whole header must arrive within 10 s and 16 KiB; otherwise the connection is dropped
    // without a reply.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stopping_ && request.find("\r\n\r\n") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || request.size() > 16384) return;
        if (WaitReadable(client, 50) != WaitResult::Ready) continue;
        const int n = ReceiveSome(client, buf, sizeof buf);
        if (n <= 0) return;
        request.append(buf, static_cast<std::size_t>(n));
    }
    const std::size_t headerEnd = request.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return;
    // Bytes after the blank line, such as a GGA sent along with the request, are kept for Stream.
    std::string pending = request.substr(headerEnd + 4);
    // Keeps the last header's CR LF so Header can find where its value ends.
    request.resize(headerEnd + 2);
    if (request.rfind("GET /", 0) != 0) {
        SendText(client, "HTTP/1.1 405 Method Not Allowed\r\nConnection: close\r\n\r\n");
        return;
    }
    const std::size_t end = request.find(' ', 5);
    // The mountpoint runs from "GET /" to the next space, so "GET /SUWN-MSM7 HTTP/1.1" gives
    // "SUWN-MSM7". A request line with no space gives an empty name, which gets the source table.
    const std::string mount = request.substr(5, end == std::string::npos ? 0 : end - 5);
    const bool v2 = Header(request, "Ntrip-Version").find("Ntrip/2.0") != std::string::npos;
    const std::string auth = Header(request, "Authorization");
    // Compared exactly, so the scheme word and the encoded text must match case for case.
    const bool authorized = auth == "Basic " + credentials_;
    const bool http11 = request.substr(0, request.find("\r\n")).find("HTTP/1.1") != std::string::npos;
    // The status line's version follows the client: NTRIP 2 or an HTTP/1.1 request line get
    // HTTP/1.1, all others HTTP/1.0.
    const std::string unauthorized = std::string(v2 || http11 ? "HTTP/1.1" : "HTTP/1.0") +
                                     " 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"/" + mount +
                                     "\"\r\nConnection: close\r\n\r\n";
    if (mount == "ISAUTHORIZED?") {
        SendText(client, authorized ? "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" : unauthorized);
        return;
    }
    // An empty or unknown name gets the source table, with no credentials check.
    const Mountpoint* m = mount.empty() ? nullptr : FindMountpoint(mount);
    if (m == nullptr) {
        const std::string body = SourceTableBody();
        if (v2) {
            SendText(client, "HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\nServer: corvane-sim\r\n"
                             "Content-Type: gnss/sourcetable\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        } else {
            SendText(client, "SOURCETABLE 200 OK\r\nServer: corvane-sim\r\nContent-Type: text/plain\r\n"
                             "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        }
        return;
    }
    if (!authorized) {
        SendText(client, unauthorized);
        return;
    }
    // NTRIP 2 streams are sent chunked; NTRIP 1 gets the bare ICY status line and raw bytes.
    const std::string reply = v2 ? "HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\nServer: corvane-sim\r\n"
                                   "Content-Type: gnss/data\r\nTransfer-Encoding: chunked\r\n"
                                   "Cache-Control: no-store\r\nConnection: close\r\n\r\n"
                                 : "ICY 200 OK\r\n\r\n";
    if (!SendText(client, reply)) return;
    Stream(client, mount, v2, std::move(pending));
}

void NtripCaster::Stream(SocketHandle client, const std::string& mount, bool chunked, std::string pending) {
    // Serve found this name just before calling, so the pointer is not null.
    const Mountpoint& m = *FindMountpoint(mount);
    // A copy, so a VRS session can move it to the client's position without touching the shared
    // table.
    Station station = m.station;
    if (m.vrs) {
        // Nothing is sent before the client's position has come as GGA.
        GgaPosition p;
        bool found = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        char buf[1024];
        while (!found && !stopping_) {
            std::size_t eol;
            // Only complete lines are parsed. Each one is removed whether or not it was a GGA, and
            // a partial line waits for more bytes.
            while (!found && (eol = pending.find('\n')) != std::string::npos) {
                found = ParseGga(std::string_view(pending).substr(0, eol + 1), &p);
                pending.erase(0, eol + 1);
            }
            if (found) break;
            if (pending.size() > 4096) pending.clear();
            // No GGA within 60 s ends the session before anything is sent.
            if (std::chrono::steady_clock::now() > deadline) return;
            if (WaitReadable(client, 50) != WaitResult::Ready) continue;
            const int n = ReceiveSome(client, buf, sizeof buf);
            if (n <= 0) return;
            pending.append(buf, static_cast<std::size_t>(n));
        }
        if (!found) return;
        station.latitude = p.latitude;
        station.longitude = p.longitude;
        station.height = p.height;
    }
    const double step = 1.0 / (options_.rate > 0 ? options_.rate : 1.0);
    const double now = GpsTimeNow();
    // Without a start time, the first epoch is the next multiple of the step: at rate 2 and a
    // clock of 100.3 s, it is 100.5 s.
    double t = options_.start > 0 ? options_.start : std::ceil(now / step) * step;
    const double first = t;
    // In real time an epoch goes out when the clock reaches it, as from a
    // receiver; a given start time is paced from the first epoch on.
    const double clockAtStart = options_.start > 0 ? first : now;
    std::uint64_t startValue = options_.random;
    // The option value is mixed with each byte of the mountpoint name. Different mountpoints then
    // get different noise, and a reconnect to the same one repeats it.
    for (char c : mount) startValue = startValue * 131 + static_cast<unsigned char>(c);
    StationStream stream(sky_, station, m.kind, startValue);
    stream.Model().SetSlipInterval(options_.slipEvery);
    const auto wallStart = std::chrono::steady_clock::now();
    const auto wallOf = [&](double simulated) {
        return wallStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(simulated - clockAtStart));
    };
    bool stalled = false;
    // t is recomputed from the epoch count rather than summed, so steps such as 0.1 s do not
    // drift.
    for (std::int64_t epoch = 0; !stopping_; ++epoch, t = first + static_cast<double>(epoch) * step) {
        const double elapsed = t - first;
        // Both limits end the stream by returning; the session thread then closes the socket.
        if (options_.duration > 0 && elapsed >= options_.duration) return;
        if (options_.dropEvery > 0 && elapsed >= options_.dropEvery) return;
        if (!options_.fast) {
            // Real time: wait for the epoch, answering a stop within 50 ms.
            while (!stopping_ && std::chrono::steady_clock::now() < wallOf(t))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The silent spell happens once per connection, at the first epoch with at least
        // stallAfter seconds of stream.
        if (options_.stallSeconds > 0 && !stalled && elapsed >= options_.stallAfter) {
            stalled = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(options_.stallSeconds);
            while (!stopping_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Bytes data = stream.Epoch(t);
        // With corruptEvery 3, the epochs counted 2, 5, 8 from zero get the extra bytes.
        if (options_.corruptEvery > 0 && epoch % options_.corruptEvery == options_.corruptEvery - 1 &&
            data.size() > 8) {
            // A copy of the epoch's first bytes with one bit flipped goes
            // before the real frames: a frame whose parity fails.
            Bytes bad(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(data.size(), 40)));
            // Flips bit 4 of the middle byte of the copied prefix, which is at most 40 bytes long.
            bad[bad.size() / 2] ^= 0x10;
            data.insert(data.begin(), bad.begin(), bad.end());
        }
        // An epoch with no bytes sends nothing, so no zero-size chunk goes out; in chunked
        // encoding, such a chunk would end the body.
        if (data.empty()) continue;
        bool ok;
        if (chunked) {
            char size[24];
            // The size line is hexadecimal, so 300 bytes give "12C" and CR LF; the chunk itself
            // then ends with CR LF.
            std::snprintf(size, sizeof size, "%lX\r\n", static_cast<unsigned long>(data.size()));
            data.insert(data.begin(), size, size + std::strlen(size));
            data.push_back('\r');
            data.push_back('\n');
        }
        ok = SendAll(client, data.data(), data.size());
        if (!ok) return;
        // Whatever the client sends (GGA updates) is read and let go.
        while (WaitReadable(client, 0) == WaitResult::Ready) {
            char sink[512];
            if (ReceiveSome(client, sink, sizeof sink) <= 0) return;
        }
    }
}

}  // namespace corvane::sim
