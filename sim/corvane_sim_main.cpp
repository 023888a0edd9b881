// corvane-sim: the simulated reference network as an NTRIP caster on
// loopback, or one station's stream written to standard output.
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "sim/network.h"
#include "sim/ntrip_caster.h"
#include "sim/station_stream.h"

namespace {

// Only the signal handler writes this flag, and the main loop polls it.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

void Usage() {
    std::fprintf(stderr,
                 "usage: corvane-sim [options]\n"
                 "  --address A        listen address (default 127.0.0.1)\n"
                 "  --port N           port (default 2101; 0: any free port, printed)\n"
                 "  --random N         start value of the random generator (default 1)\n"
                 "  --rate HZ          epochs per second (default 1)\n"
                 "  --duration S       seconds of stream per connection (default: no end)\n"
                 "  --start TIME       GPS time of the first epoch, \"YYYY-MM-DD HH:MM:SS\" (default: now)\n"
                 "  --fast             send simulated time as fast as the client reads\n"
                 "  --drop-every S     close every connection after S seconds of stream\n"
                 "  --corrupt-every N  insert a corrupted frame every N epochs\n"
                 "  --stall S          stop sending for S seconds (after --stall-after seconds, default 5)\n"
                 "  --slip-every N     a cycle slip on one satellite every N epochs\n"
                 "  --list             print the source table and exit\n"
                 "  --write MOUNT      write MOUNT's stream (--duration seconds, default 300, fast) to\n"
                 "                     standard output and exit\n");
}

// Converts the six calendar fields with FromUtc and subtracts the Unix seconds of the GPS epoch,
// adding no leap seconds. Returns -1 when the text does not yield all six numbers.
double ParseGpsTime(const char* text) {
    corvane::platform::CalendarTime c{};
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second) != 6)
        return -1;
    return static_cast<double>(corvane::platform::FromUtc(c) - corvane::sim::kGpsEpochUnix);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane::sim;
    CasterOptions o;
    std::string write;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as this option's value. If the option is the last argument, it
        // exits with status 2.
        const auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "corvane-sim: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--address") o.address = value();
        else if (a == "--port") o.port = static_cast<std::uint16_t>(std::atoi(value()));
        else if (a == "--random") o.random = std::strtoull(value(), nullptr, 10);
        else if (a == "--rate") o.rate = std::atof(value());
        else if (a == "--duration") o.duration = std::atof(value());
        else if (a == "--start") {
            // A date before the GPS epoch also gives a negative value and is rejected here.
            o.start = ParseGpsTime(value());
            if (o.start < 0) {
                std::fprintf(stderr, "corvane-sim: --start wants \"YYYY-MM-DD HH:MM:SS\"\n");
                return 2;
            }
        } else if (a == "--fast") o.fast = true;
        else if (a == "--drop-every") o.dropEvery = std::atoi(value());
        else if (a == "--corrupt-every") o.corruptEvery = std::atoi(value());
        else if (a == "--stall") o.stallSeconds = std::atoi(value());
        else if (a == "--slip-every") o.slipEvery = std::atoi(value());
        else if (a == "--stall-after") o.stallAfter = std::atoi(value());
        else if (a == "--list") list = true;
        else if (a == "--write") write = value();
        else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            Usage();
            return 2;
        }
    }
    // --list is checked before --write and before the caster, so it takes effect whatever the
    // order of the options.
    if (list) {
        std::fputs(SourceTableBody().c_str(), stdout);
        return 0;
    }
    if (!write.empty()) {
        const Mountpoint* m = FindMountpoint(write);
        // VRS mountpoints are refused because the written stream comes from the mountpoint's own
        // station.
        if (!m || m->vrs) {
            std::fprintf(stderr, "corvane-sim: no station mountpoint %s\n", write.c_str());
            return 2;
        }
        Sky sky;
        std::uint64_t startValue = o.random;
        // Folds each byte of the mount name into the start value (times 131, plus the byte). Two
        // mountpoints run with the same --random therefore get different streams, while one
        // mountpoint gives the same stream on every run.
        for (char c : write) startValue = startValue * 131 + static_cast<unsigned char>(c);
        StationStream stream(sky, m->station, m->kind, startValue);
        stream.Model().SetSlipInterval(o.slipEvery);
        // A rate of zero or below falls back to one epoch per second.
        const double step = 1.0 / (o.rate > 0 ? o.rate : 1.0);
        // Without --start, the first epoch is the current GPS time rounded up to a whole second.
        const double first = o.start > 0 ? o.start : std::ceil(GpsTimeNow());
        const double seconds = o.duration > 0 ? o.duration : 300;
        // Each epoch time is computed from the integer k times the step, not from a running sum,
        // so rounding does not accumulate. For example, rate 2 and duration 300 give 600 epochs, k
        // from 0 to 599.
        for (std::int64_t k = 0; static_cast<double>(k) * step < seconds; ++k) {
            const Bytes b = stream.Epoch(first + static_cast<double>(k) * step);
            // Any short write ends the program with status 1.
            if (std::fwrite(b.data(), 1, b.size(), stdout) != b.size()) return 1;
        }
        return 0;
    }
    NtripCaster caster(o);
    if (!caster.Start()) {
        std::fprintf(stderr, "corvane-sim: cannot listen on %s:%u\n", o.address.c_str(), o.port);
        return 1;
    }
    // The handlers are installed only after the caster has started. The loop below checks the flag
    // every 100 ms and then stops the caster.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Port() is printed rather than o.port, so that --port 0 reports the port actually bound.
    std::printf("corvane-sim: %zu mountpoints on %s:%u%s\n", SimulatedNetwork().size(), o.address.c_str(),
                caster.Port(), o.fast ? " (fast)" : "");
    std::fflush(stdout);
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    caster.Stop();
    return 0;
}
