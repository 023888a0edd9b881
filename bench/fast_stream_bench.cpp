// One fast stream through whole processes: a loopback caster of its own
// sends N MB as fast as it can (a few minutes of a simulated MSM7 station's
// stream, repeated), `corvane-cli run M0000:tcp:out=B` relays it
// to one client (and writes the raw file), and, for comparison, RTKLIB's
// str2str relays the same stream to a TCP server client. Runs alternate
// between the two programs; prints per run and the medians: MB/s from the
// caster's first byte to the client's last, CPU seconds per GB of the
// relaying process (whole process) and the share of the bytes its client got;
// the client compares every byte with what the caster sent and names the
// first that differs.
//
//   fast_stream_bench --cli build/app/corvane-cli [--str2str /usr/bin/str2str]
//                     [--mb 256] [--runs 5] [--minutes 10]
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/loopback_caster.h"
#include "bench/peer_process.h"
#include "bench/simulated_stream.h"

namespace {

using namespace corvane::bench;
namespace sim = corvane::sim;
namespace fs = std::filesystem;

struct RunResult {
    double mbPerS = 0;
    double cpuPerGb = 0;
    double received = 0;  // share of the stream the client got
    long long firstDifference = -1;  // offset of the first wrong byte; -1: none
};

std::uint16_t FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// The stream offset of the first of `n` bytes received at `offset` that is
// not the payload's byte there; -1 when all agree.
long long FirstDifference(const char* data, ssize_t n, std::size_t offset,
                          const std::vector<char>& payload) {
    for (std::size_t done = 0; done < static_cast<std::size_t>(n);) {
        const std::size_t at = (offset + done) % payload.size();
        const std::size_t k = std::min(static_cast<std::size_t>(n) - done, payload.size() - at);
        if (std::memcmp(data + done, payload.data() + at, k) != 0) {
            for (std::size_t j = 0;; ++j)
                if (data[done + j] != payload[at + j])
                    return static_cast<long long>(offset + done + j);
        }
        done += k;
    }
    return -1;
}

RunResult RunOnce(bool corvane, const std::string& program, std::size_t bytes,
                  const std::vector<char>& payload) {
    LoopbackCaster caster(1, bytes, {payload});
    const std::uint16_t relay = FreePort();
    const fs::path home = fs::temp_directory_path() / ("corvane_fast_" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    std::vector<std::string> args;
    if (corvane)
        args = {program, "--host", "127.0.0.1", "--port", std::to_string(caster.Port()),
                "--user", "u", "--password", "p", "--tcp-start", std::to_string(relay),
                "--out-dir", (home / "out").string(), "run", "M0000:tcp:out=B"};
    else
        args = {program, "-in",
                "ntrip://u:p@127.0.0.1:" + std::to_string(caster.Port()) + "/M0000", "-out",
                "tcpsvr://:" + std::to_string(relay)};
    RunResult r;
    PeerProcess peer(args, home.string());
    int client = -1;
    for (int i = 0; i < 1000 && client < 0; ++i) {
        client = ConnectLoopback(relay);
        if (client < 0) usleep(10000);
    }
    for (int i = 0; i < 1000 && caster.Connected() == 0; ++i) usleep(10000);
    if (client < 0 || caster.Connected() == 0) {
        std::fprintf(stderr, "%s did not start\n", program.c_str());
        return r;
    }
    usleep(300000);  // the client is registered with the relay
    caster.Go();
    std::vector<char> buf(1 << 20);
    std::size_t received = 0;
    std::int64_t last = SteadyNs();
    for (;;) {
        pollfd p{client, POLLIN, 0};
        // Once the caster has sent everything, a pause of 1 s ends the run
        // (a relay that lost bytes never closes).
        if (poll(&p, 1, 1000) <= 0) {
            if (caster.FastDone()) break;
            continue;
        }
        const ssize_t n = recv(client, buf.data(), buf.size(), 0);
        if (n <= 0) break;
        if (r.firstDifference < 0)
            r.firstDifference = FirstDifference(buf.data(), n, received, payload);
        received += static_cast<std::size_t>(n);
        last = SteadyNs();
        if (received >= bytes) break;
    }
    close(client);
    peer.End();
    const double seconds = static_cast<double>(last - caster.FastStartNs()) / 1e9;
    r.mbPerS = static_cast<double>(received) / (1 << 20) / seconds;
    r.cpuPerGb = peer.TotalCpuSeconds() / (static_cast<double>(bytes) / (1 << 30));
    r.received = static_cast<double>(received) / static_cast<double>(bytes);
    fs::remove_all(home);
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string cli, str2str = "/usr/bin/str2str";
    std::size_t mb = 256;
    int runs = 5, minutes = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--cli") cli = argv[i + 1];
        else if (a == "--str2str") str2str = argv[i + 1];
        else if (a == "--mb") mb = std::strtoul(argv[i + 1], nullptr, 10);
        else if (a == "--runs") runs = std::atoi(argv[i + 1]);
        else if (a == "--minutes") minutes = std::atoi(argv[i + 1]);
    }
    if (cli.empty()) {
        std::fprintf(stderr, "usage: fast_stream_bench --cli CORVANE_CLI [--str2str PATH] "
                             "[--mb N] [--runs N] [--minutes N]\n");
        return 2;
    }
    const sim::Mountpoint& station = *SimulatedMsm7Mountpoints().front();
    const std::vector<char> payload = SimulatedStationBytes(station, std::max(1, minutes) * 60);
    std::printf("stream: %d min of simulated %s (%.2f MB), repeated to %zu MB\n",
                std::max(1, minutes), station.name.c_str(),
                static_cast<double>(payload.size()) / (1 << 20), mb);
    std::fflush(stdout);  // before the children are forked
    const bool withPeer = !str2str.empty() && access(str2str.c_str(), X_OK) == 0;
    std::vector<double> rate[2], cpu[2], got[2];
    const char* names[2] = {"corvane-cli", "str2str"};
    for (int run = 0; run < runs; ++run) {
        // Alternate which program goes first, so that load from elsewhere
        // falls on both alike.
        for (int k = 0; k < 2; ++k) {
            const int which = (run + k) % 2;
            if (which == 1 && !withPeer) continue;
            const RunResult r = RunOnce(which == 0, which == 0 ? cli : str2str, mb << 20, payload);
            std::printf("run %d %-12s %8.1f MB/s %6.2f CPU-s/GB %6.1f %% received", run + 1,
                        names[which], r.mbPerS, r.cpuPerGb, 100 * r.received);
            if (r.firstDifference >= 0)
                std::printf(", first byte not as sent at offset %lld\n", r.firstDifference);
            else
                std::printf(", every byte as sent\n");
            std::fflush(stdout);
            rate[which].push_back(r.mbPerS);
            cpu[which].push_back(r.cpuPerGb);
            got[which].push_back(100 * r.received);
        }
    }
    for (int which = 0; which < 2; ++which) {
        if (rate[which].empty()) continue;
        std::printf("median %-12s %8.1f MB/s %6.2f CPU-s/GB %6.1f %% received (%zu MB, %d runs)\n",
                    names[which], Median(rate[which]), Median(cpu[which]), Median(got[which]), mb,
                    runs);
    }
    return 0;
}
