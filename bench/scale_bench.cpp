// Many slow mountpoints through one process: a loopback caster of its own
// serves N mountpoints at 1 KB/s each (one 1 KB block a second, staggered;
// each mountpoint streams one of the simulated network's MSM7 stations,
// repeated), `corvane-cli run` streams them all with relay and raw file, and
// a client reads every relay port and compares every byte with what was
// sent. Prints the process's CPU use (percent of one core) over the measured
// span, the relay latency (caster's send to the client's receive of each
// block's first byte: median, p99, largest), its resident memory and thread
// count, and whether every byte arrived as sent.
//
//   scale_bench --cli build/app/corvane-cli [--channels 2000] [--seconds 20]
//               [--tcp-start 20000]
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/loopback_caster.h"
#include "bench/peer_process.h"
#include "bench/simulated_stream.h"

namespace {

using namespace corvane::bench;
namespace fs = std::filesystem;

constexpr std::size_t kBlock = 1024;

struct Client {
    int fd = -1;
    std::size_t offset = 0;  // bytes received
    bool differs = false;    // a byte was not the one sent
};

double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    std::string cli;
    int channels = 2000, seconds = 20, tcpStart = 20000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--cli") cli = argv[i + 1];
        else if (a == "--channels") channels = std::atoi(argv[i + 1]);
        else if (a == "--seconds") seconds = std::atoi(argv[i + 1]);
        else if (a == "--tcp-start") tcpStart = std::atoi(argv[i + 1]);
    }
    if (cli.empty()) {
        std::fprintf(stderr, "usage: scale_bench --cli CORVANE_CLI [--channels N] [--seconds N] "
                             "[--tcp-start PORT]\n");
        return 2;
    }
    // One minute of every MSM7 station of the simulated network; mountpoint
    // i streams station i modulo their number.
    std::vector<std::vector<char>> payloads;
    for (const corvane::sim::Mountpoint* m : SimulatedMsm7Mountpoints())
        payloads.push_back(SimulatedStationBytes(*m, 60));
    LoopbackCaster caster(channels, 0, payloads, kBlock);
    const fs::path home = fs::temp_directory_path() / ("corvane_scale_" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    std::vector<std::string> args = {cli, "--host", "127.0.0.1", "--port",
                                     std::to_string(caster.Port()), "--user", "u", "--password",
                                     "p", "--tcp-start", std::to_string(tcpStart), "--out-dir",
                                     (home / "out").string(), "run"};
    for (int i = 0; i < channels; ++i) args.push_back(MountName(i) + ":tcp:out=B");
    PeerProcess peer(args, home.string());
    for (int i = 0; i < 6000 && caster.Connected() < channels; ++i) usleep(10000);
    if (caster.Connected() < channels) {
        std::fprintf(stderr, "only %d of %d streams were requested\n", caster.Connected(), channels);
        return 1;
    }
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    std::vector<Client> clients(static_cast<std::size_t>(channels));
    for (int i = 0; i < channels; ++i) {
        Client& c = clients[static_cast<std::size_t>(i)];
        for (int t = 0; t < 500 && c.fd < 0; ++t) {
            c.fd = ConnectLoopback(static_cast<std::uint16_t>(tcpStart + i));
            if (c.fd < 0) usleep(10000);
        }
        if (c.fd < 0) {
            std::fprintf(stderr, "relay port %d does not answer\n", tcpStart + i);
            return 1;
        }
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u32 = static_cast<std::uint32_t>(i);
        epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &e);
    }
    usleep(1000000);  // every client is registered with its relay
    caster.Go();

    std::vector<double> latenciesMs;
    std::vector<epoll_event> events(1024);
    std::vector<unsigned char> buf(64 * 1024);
    const std::int64_t warmUpEnd = SteadyNs() + 3'000'000'000;
    const std::int64_t end = warmUpEnd + std::int64_t{seconds} * 1'000'000'000;
    double cpuStart = -1;
    std::int64_t measureStart = 0;
    std::size_t measuredBytes = 0;
    for (std::int64_t now = SteadyNs(); now < end; now = SteadyNs()) {
        if (cpuStart < 0 && now >= warmUpEnd) {
            cpuStart = peer.CpuSeconds();
            measureStart = now;
        }
        const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 100);
        const std::int64_t received = SteadyNs();
        for (int k = 0; k < n; ++k) {
            Client& c = clients[events[static_cast<std::size_t>(k)].data.u32];
            const ssize_t m = recv(c.fd, buf.data(), buf.size(), MSG_DONTWAIT);
            if (m <= 0) continue;
            const int channel = static_cast<int>(events[static_cast<std::size_t>(k)].data.u32);
            const std::vector<char>& payload = caster.Payload(channel);
            for (ssize_t j = 0; j < m; ++j, ++c.offset) {
                if (buf[static_cast<std::size_t>(j)] !=
                    static_cast<unsigned char>(payload[c.offset % payload.size()]))
                    c.differs = true;
                if (c.offset % kBlock == 0 && cpuStart >= 0) {
                    const std::int64_t sent = caster.SentNs(channel, c.offset / kBlock);
                    if (sent > 0) latenciesMs.push_back(static_cast<double>(received - sent) / 1e6);
                }
            }
            if (cpuStart >= 0) measuredBytes += static_cast<std::size_t>(m);
        }
    }
    const double cpu = peer.CpuSeconds() - cpuStart;
    const double span = static_cast<double>(SteadyNs() - measureStart) / 1e9;
    const double rss = peer.RssMb();
    const int threads = peer.Threads();
    peer.End();
    const double expected = static_cast<double>(channels) * kBlock * span;
    int differing = 0;
    for (const Client& c : clients) differing += c.differs ? 1 : 0;
    std::printf("channels %d, %d s measured: CPU %.1f %% of one core, relay latency median %.2f ms, "
                "p99 %.2f ms, largest %.2f ms, RSS %.0f MB (peak %.0f MB), %d threads, "
                "%.1f %% of the bytes sent in the span received, %zu blocks timed, "
                "%d channels with bytes other than sent\n",
                channels, seconds, 100 * cpu / span, Percentile(latenciesMs, 0.5),
                Percentile(latenciesMs, 0.99), Percentile(latenciesMs, 1.0), rss,
                peer.PeakRssMb(), threads, 100 * static_cast<double>(measuredBytes) / expected,
                latenciesMs.size(), differing);
    for (const Client& c : clients) close(c.fd);
    close(ep);
    fs::remove_all(home);
    return 0;
}
