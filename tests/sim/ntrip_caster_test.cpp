// The simulated caster as a client of the field meets it: replies of NTRIP 1
// and 2, the authorization check, the VRS mountpoint's wait for GGA, and the
// faults it injects.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/socket.h"
#include "rtcm/crc24q.h"
#include "rtcm/stream_health_feed.h"
#include "sim/ntrip_caster.h"
#include "tests/support/scripted_caster.h"

namespace corvane::sim {
namespace {

using namespace std::chrono_literals;

// UTC now, ms since 1970.
std::int64_t UtcMs() {
    // Wall-clock time, which is the scale that ObservationEpochMs and the arrival times below
    // share.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Sends `request` and collects what comes within `wait` (or until the caster
// closes, or `limit` bytes). `then`, when given, is sent after the first
// `thenAfter` of silence. `arrivals`, when given, gets the UTC time of each
// received piece by the size the reply had then.
std::string Exchange(std::uint16_t port, const std::string& request, std::chrono::milliseconds wait,
                     std::size_t limit = 1 << 20, const std::string& then = "",
                     std::vector<std::pair<std::size_t, std::int64_t>>* arrivals = nullptr) {
    // A failed connect returns an empty reply, so every prefix check on it fails.
    platform::SocketHandle s = platform::CreateTcpSocket();
    if (!platform::StartConnect(s, test::LoopbackAddress(port))) {
        platform::CloseSocket(s);
        return {};
    }
    platform::SendSome(s, request.data(), static_cast<int>(request.size()));
    std::string got;
    // With no `then` this starts as true, so the marker is never inserted.
    bool sentThen = then.empty();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < wait && got.size() < limit) {
        // `then` is sent once, after half of `wait` has passed, whether or not data has come. The
        // |GGA SENT| marker placed in the reply splits what came before from what came after; for
        // a 1000 ms wait it is sent after about 500 ms.
        if (!sentThen && std::chrono::steady_clock::now() - start > wait / 2) {
            got += "|GGA SENT|";
            platform::SendSome(s, then.data(), static_cast<int>(then.size()));
            sentThen = true;
        }
        // The 20 ms poll lets the loop recheck the deadline and the send time even while nothing
        // arrives.
        if (platform::WaitReadable(s, 20) != platform::WaitResult::Ready) continue;
        char buf[4096];
        const int n = platform::ReceiveSome(s, buf, sizeof buf);
        // Zero or a negative count ends the exchange, whether the peer closed or the receive
        // failed.
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
        // Each entry pairs the reply's total size with the UTC time that size was reached.
        if (arrivals) arrivals->emplace_back(got.size(), UtcMs());
    }
    platform::CloseSocket(s);
    return got;
}

// Counts the frames of a byte stream whose CRC holds and those whose fails.
void CountFrames(const std::string& bytes, int* good, int* bad) {
    *good = *bad = 0;
    // Scans for the 0xD3 preamble; the length is the low 10 bits of the next two bytes. For
    // example, D3 00 13 gives n = 19 and a 25-byte frame: 3 header bytes, the payload and 3 CRC
    // bytes.
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t i = 0;
    while (i + 6 <= bytes.size()) {
        if (p[i] != 0xD3) {
            ++i;
            continue;
        }
        const std::size_t n = ((p[i + 1] & 3u) << 8) | p[i + 2];
        if (i + n + 6 > bytes.size()) break;
        // The 24-bit CRC trailer is big-endian and covers the header and the payload, n + 3 bytes.
        const std::uint32_t crc = (std::uint32_t{p[i + n + 3]} << 16) | (p[i + n + 4] << 8) | p[i + n + 5];
        if (Crc24q(p + i, n + 3) == crc) {
            ++*good;
            i += n + 6;
        } else {
            // After a bad CRC the scan moves one byte, so it can resync on a later preamble; stray
            // 0xD3 bytes may then add to bad. A last frame cut short ends the scan without being
            // counted.
            ++*bad;
            ++i;
        }
    }
}

// These are the credentials the "authorization accepted" case relies on.
constexpr char kAuth[] = "Authorization: Basic cWFkbHU6cWFkbHU=\r\n";

// Port 0 is given and the port actually used is read back from Port().
TEST(SimCaster, AnswersAsCastersOfTheFieldDo) {
    CasterOptions o;
    o.port = 0;
    o.fast = true;
    o.start = 2449 * kSecondsPerWeek + 10800.0;
    o.duration = 5;
    NtripCaster caster(o);
    ASSERT_TRUE(caster.Start());
    const std::uint16_t port = caster.Port();
    // An empty holds always passes, because find("") returns 0, so those cases check only the
    // reply's beginning.
    struct Case {
        const char* what;
        std::string request;
        const char* begins;  // the reply's first bytes
        const char* holds;   // also somewhere in the reply
    };
    const std::string v2 = "Host: 127.0.0.1\r\nNtrip-Version: Ntrip/2.0\r\n";
    const Case cases[] = {
        {"table, NTRIP 1", "GET / HTTP/1.0\r\n\r\n", "SOURCETABLE 200 OK\r\n", "STR;VRS-MSM7;"},
        {"table, NTRIP 2", "GET / HTTP/1.1\r\n" + v2 + "\r\n", "HTTP/1.1 200 OK\r\n",
         "Content-Type: gnss/sourcetable\r\n"},
        {"authorization accepted", "GET /ISAUTHORIZED? HTTP/1.1\r\n" + std::string(kAuth) + "\r\n",
         "HTTP/1.1 200 OK\r\n", ""},
        {"authorization refused", "GET /ISAUTHORIZED? HTTP/1.1\r\nAuthorization: Basic eDp5\r\n\r\n",
         "HTTP/1.1 401", ""},
        {"stream without credentials", "GET /DAEJ-MSM7 HTTP/1.0\r\n\r\n", "HTTP/1.0 401", ""},
        {"stream, NTRIP 1", "GET /DAEJ-MSM7 HTTP/1.0\r\n" + std::string(kAuth) + "\r\n",
         "ICY 200 OK\r\n\r\n\xD3", ""},
        {"stream, NTRIP 2 chunked", "GET /DAEJ-MSM7 HTTP/1.1\r\n" + v2 + kAuth + "\r\n", "HTTP/1.1 200 OK\r\n",
         "Content-Type: gnss/data\r\nTransfer-Encoding: chunked\r\n"},
        {"unknown mountpoint: the table", "GET /NOPE HTTP/1.0\r\n" + std::string(kAuth) + "\r\n",
         "SOURCETABLE 200 OK", "ENDSOURCETABLE\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string got = Exchange(port, c.request, 1500ms);
        // A reply shorter than begins yields a shorter prefix, so the comparison fails.
        EXPECT_EQ(got.substr(0, std::string(c.begins).size()), c.begins) << got.substr(0, 200);
        EXPECT_NE(got.find(c.holds), std::string::npos);
    }
    // NTRIP 2: the first chunk is a size line and frames.
    const std::string chunked =
        Exchange(port, "GET /DAEJ-MSM7 HTTP/1.1\r\n" + v2 + kAuth + "\r\n", 1500ms, 4096);
    // The body starts after the blank line that ends the headers; its first line is the chunk size
    // in hex, so "1a3" reads as 419.
    const std::size_t body = chunked.find("\r\n\r\n") + 4;
    const std::size_t sizeEnd = chunked.find("\r\n", body);
    ASSERT_NE(sizeEnd, std::string::npos);
    const unsigned long size = std::stoul(chunked.substr(body, sizeEnd - body), nullptr, 16);
    EXPECT_GT(size, 100u);
    // The byte after the size line's CRLF opens the chunk data and must be a frame preamble.
    EXPECT_EQ(static_cast<std::uint8_t>(chunked[sizeEnd + 2]), 0xD3);
}

TEST(SimCaster, VrsWaitsForGgaThenStreamsTheStationThere) {
    CasterOptions o;
    o.port = 0;
    o.fast = true;
    o.start = 2449 * kSecondsPerWeek + 10800.0;
    o.duration = 3;
    NtripCaster caster(o);
    ASSERT_TRUE(caster.Start());
    // The two GGA sentences differ only in the checksum field.
    const std::string gga = "$GPGGA,030000.00,3700.0000,N,12730.0000,E,1,12,0.8,50.0,M,0.0,M,,*62\r\n";
    const std::string bad = "$GPGGA,030000.00,3700.0000,N,12730.0000,E,1,12,0.8,50.0,M,0.0,M,,*00\r\n";
    const std::string request = "GET /VRS-MSM7 HTTP/1.0\r\n" + std::string(kAuth) + "\r\n";
    // A GGA with a wrong checksum counts for nothing.
    std::string got = Exchange(caster.Port(), request, 1000ms, 1 << 20, bad);
    // After the bad GGA the reply is only the header and the marker: nothing streams for the whole
    // second.
    EXPECT_EQ(got, "ICY 200 OK\r\n\r\n|GGA SENT|");
    got = Exchange(caster.Port(), request, 2000ms, 1 << 20, gga);
    const std::size_t sent = got.find("|GGA SENT|");
    ASSERT_NE(sent, std::string::npos);
    EXPECT_EQ(got.substr(0, sent), "ICY 200 OK\r\n\r\n") << "nothing before the GGA";
    int good = 0, broken = 0;
    // Only bytes after the marker are scanned for frames.
    CountFrames(got.substr(sent), &good, &broken);
    EXPECT_GT(good, 20);
    EXPECT_EQ(broken, 0);
}

// In real time an epoch leaves when the clock reaches it, never before: the
// latency a client measures is not negative.
TEST(SimCaster, SendsEachEpochWhenItsTimeComes) {
    // Without fast, per the comment above, the caster runs in real time.
    CasterOptions o;
    o.port = 0;
    NtripCaster caster(o);
    ASSERT_TRUE(caster.Start());
    const std::string request = "GET /DAEJ-MSM7 HTTP/1.0\r\n" + std::string(kAuth) + "\r\n";
    std::vector<std::pair<std::size_t, std::int64_t>> arrivals;
    // Taken before connecting and passed as the reference time for decoding each frame's epoch.
    const std::int64_t start = UtcMs();
    const std::string got = Exchange(caster.Port(), request, 2500ms, 1 << 20, "", &arrivals);
    const auto* p = reinterpret_cast<const std::uint8_t*>(got.data());
    int epochs = 0;
    // Walks whole frames from the first 0xD3, with no CRC check and no resync.
    for (std::size_t i = got.find('\xD3'); i != std::string::npos && i + 6 <= got.size();) {
        const std::size_t n = ((p[i + 1] & 3u) << 8) | p[i + 2];
        if (i + n + 6 > got.size()) break;
        // The message number is the payload's first 12 bits; for example, bytes 0x43 0x50 give
        // 0x435, which is 1077.
        const int number = (p[i + 3] << 4) | (p[i + 4] >> 4);
        const std::int64_t epoch = ObservationEpochMs(p + i + 3, n, number, start, 18);
        i += n + 6;
        // Frames without an observation epoch are skipped.
        if (epoch == StreamHealth::kNoEpoch) continue;
        ++epochs;
        // i already points past this frame, so this finds the first arrival by which the frame's
        // last byte had come.
        const auto received = std::find_if(arrivals.begin(), arrivals.end(),
                                           [i](const auto& a) { return a.first >= i; });
        ASSERT_NE(received, arrivals.end());
        // An epoch may be at most 10 ms after its arrival time and at most 500 ms before it.
        EXPECT_LE(epoch, received->second + 10) << "an epoch ahead of the clock";
        EXPECT_GE(epoch, received->second - 500) << "an epoch sent late";
    }
    EXPECT_GT(epochs, 0);
}

TEST(SimCaster, InsertsCorruptedFramesAndDropsConnections) {
    CasterOptions o;
    o.port = 0;
    o.fast = true;
    o.start = 2449 * kSecondsPerWeek + 10800.0;
    o.corruptEvery = 2;
    o.dropEvery = 10;
    NtripCaster caster(o);
    ASSERT_TRUE(caster.Start());
    const auto start = std::chrono::steady_clock::now();
    const std::string got =
        Exchange(caster.Port(), "GET /SEOL-MSM7 HTTP/1.0\r\n" + std::string(kAuth) + "\r\n", 5000ms);
    // The reply ending well before the 5000 ms wait shows that the caster dropped the connection.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4000ms) << "the caster closed the connection";
    int good = 0, broken = 0;
    CountFrames(got, &good, &broken);
    EXPECT_GE(broken, 5);   // one every second epoch of ten
    EXPECT_GT(good, 50);
}

}  // namespace
}  // namespace corvane::sim
