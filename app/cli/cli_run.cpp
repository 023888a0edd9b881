// corvane-cli run: streams the chosen mountpoints until a signal or the end
// of --duration, printing every channel event.
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/channel_outputs.h"
#include "app/cli/cli_session.h"
#include "app/cli/mountpoint_choice.h"
#include "app/cli/terminal_text.h"
#include "app/selected_file.h"
#include "app/user_position_file.h"
#include "net/ntrip_channel.h"
#include "net/run_flag.h"
#include "platform/clock.h"
#include "platform/queue_window_receiver.h"
#include "platform/window_messages.h"

namespace corvane {
namespace {

// Prints one event line; false when standard output is gone.
bool PrintEvent(const MountpointEntry& e) {
    // Writes one tab-separated line with the name, status, bit rate and relay client count,
    // reading each atomic once. It flushes every line so that a reader of a pipe sees it at once.
    // A failed flush or the stream's error flag counts as standard output being gone.
    std::printf("%s\t%d\t%u\t%d\n", TerminalSafe(e.name).c_str(), int{e.status.load()},
                unsigned{e.bitRate.load()}, int{e.relayClients.load()});
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// Wall-clock milliseconds since 1970, the scale on which health snapshots are taken and on which
// event start times are converted with startMs / 1000.
std::int64_t UtcMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Prints the health line of a running channel: the latency of the last
// minute, or with `sinceStart` of the whole run.
void PrintHealth(const NtripChannel& channel, bool sinceStart) {
    const HealthSnapshot s = channel.health.Snapshot(UtcMs());
    const LatencyStats& l = sinceStart ? s.total : s.window;
    // With no latency samples the four columns print as dashes, so the line always has the same
    // number of fields.
    char latency[128] = "-\t-\t-\t-";
    if (l.count > 0)
        std::snprintf(latency, sizeof latency, "%.2f\t%.2f\t%.2f\t%.2f", l.mean, l.min, l.max,
                      l.rms);
    std::printf("health\t%s\tepochs\t%ld\tlatency\t%s\tgaps\t%d\toutages\t%d\n",
                TerminalSafe(channel.entry->name).c_str(), s.epochs, latency, s.gaps, s.outages);
}

// Prints the gaps and outages of a channel that ended since the last call.
void PrintEndedEvents(const NtripChannel& channel, std::size_t& next) {
    // EventsFrom returns the events from index `next` on and moves `next` past them, so across
    // calls each event prints once.
    for (const HealthEvent& e : channel.health.EventsFrom(next, &next)) {
        char start[32];
        platform::FormatTimeInto(start, sizeof start, "%Y-%m-%dT%H:%M:%SZ",
                                 platform::UtcTime(e.startMs / 1000));
        // The duration is printed in seconds with one decimal, so 1500 ms prints as 1.5.
        std::printf("%s\t%s\t%s\t%.1f\n", e.kind == HealthEvent::Gap ? "gap" : "outage",
                    TerminalSafe(channel.entry->name).c_str(), start,
                    static_cast<double>(e.durationMs) / 1000.0);
    }
}

// Selects exactly the mountpoints of the choices, with their options on top
// of what was remembered. On a caster without a list or an unknown name,
// says so and returns the exit status.
int SelectFromSpecs(CliSession& session, const std::vector<MountpointChoice>& choices) {
    CasterRegistry& r = session.app.registry;
    // Every choice is checked before any selection changes. A failure therefore returns with the
    // remembered selection untouched.
    for (const MountpointChoice& choice : choices) {
        // A mountpoint named with its RTCM version (or in the settings'
        // list) is listed whether or not a table came.
        if (r.maps[choice.caster].count(choice.name)) continue;
        // The slot has no host or port configured, so the name cannot be looked up; this is a
        // usage error.
        if (r.configs[choice.caster].host.empty() || r.configs[choice.caster].port == 0) {
            std::fprintf(stderr, "corvane-cli: %s@%d: no caster @%d is set (--caster2 HOST:PORT)\n",
                         choice.name.c_str(), choice.caster, choice.caster);
            return kExitUsage;
        }
        // No table came. The TLS reason is printed first when the handshake was what failed.
        if (!r.listFetched[choice.caster]) {
            const std::string& tls = r.tlsFailures[choice.caster];
            if (!tls.empty()) ReportTlsFailure(r.configs[choice.caster].host, tls);
            std::fprintf(stderr,
                         "corvane-cli: caster %s did not send its source table "
                         "(name a mountpoint it does not list as %s@%d:rtcm=3)\n",
                         CasterLabel(session, choice.caster).c_str(), choice.name.c_str(),
                         choice.caster);
            return kExitFailure;
        }
        // The table came but does not list the name.
        std::fprintf(stderr,
                     "corvane-cli: mountpoint %s@%d is not in the caster's source table "
                     "(add :rtcm=3 or :rtcm=2 to request it all the same)\n",
                     choice.name.c_str(), choice.caster);
        return kExitUsage;
    }
    // Only the named mountpoints run: the remembered ticks are cleared first.
    r.ForEachEntry([](int, MountpointEntry& e) { e.selected = 0; });
    for (const MountpointChoice& choice : choices) {
        // at() finds the entry, because the first loop returned unless every name was in its map.
        MountpointEntry& e = *r.maps[choice.caster].at(choice.name);
        e.selected = 1;
        // A 1 only marks the relay as wanted and 0 turns it off; an unset relay choice keeps the
        // remembered port.
        if (choice.relay) e.tcpPort = *choice.relay ? 1 : 0;  // numbered below
        if (choice.comPort) e.comPort = *choice.comPort;
        if (choice.outputs) e.outputs = *choice.outputs;
        if (choice.gga) {
            e.gga.SetUser(choice.gga->latitude, choice.gga->longitude, choice.gga->height);
            e.ggaRequested = 1;
        }
    }
    return kExitOk;
}

}  // namespace

int RunRunCommand(CliSession& session) {
    std::vector<MountpointChoice> choices;
    // Every argument is parsed before signals, files or network are touched. One bad choice prints
    // its error and the usage text and exits with status 2.
    for (const std::string& text : session.options.args) {
        std::string error;
        auto choice = ParseMountpointChoice(text, &error);
        if (!choice) {
            std::fprintf(stderr, "corvane-cli: %s\n%s", error.c_str(), CliUsage().c_str());
            return kExitUsage;
        }
        choices.push_back(*choice);
    }

    // From here on a signal ends the run in order, saving what was chosen.
    InstallStopSignals();

    CCorvaneApp& app = session.app;
    CasterRegistry& r = app.registry;
    // The registry's waits go on only until a stop signal arrives.
    r.timeouts.keepWaiting = [] { return !StopRequested(); };
    // Named with their RTCM version: listed like the table's mountpoints.
    for (const MountpointChoice& choice : choices) {
        if (!choice.rtcmVersion) continue;
        auto& named = r.namedMountpoints[choice.caster];
        // An earlier entry with the same name in that slot is dropped first, so a repeated name
        // leaves one entry carrying the latest version.
        std::erase_if(named, [&](const NamedMountpoint& m) { return m.name == choice.name; });
        named.push_back({choice.name, *choice.rtcmVersion});
    }
    LoadSelectedFile(r);
    LoadUserPositions(r);
    r.RefreshMountpoints(true);
    // When stopped during the refresh, the run saves and exits with status 0 without starting
    // channels.
    if (StopRequested()) {
        SaveSelectedFile(r);  // nothing fetched: what was remembered stays
        return kExitOk;
    }
    bool rememberedListed = false;  // named mountpoints remembered as ticked
    // This detects entries ticked by the loaded selection file.
    r.ForEachEntry([&](int, const MountpointEntry& e) { rememberedListed |= e.selected != 0; });
    // The run fails only when neither caster sent a table, nothing was named and nothing was
    // remembered; the message then names the built-in caster.
    if (!r.listFetched[kBuiltinSlot] && !r.listFetched[kManualSlot] && choices.empty() &&
        !rememberedListed) {
        ReportNoSourceTable(session, kBuiltinSlot);
        return kExitFailure;
    }
    if (!choices.empty()) {
        if (const int status = SelectFromSpecs(session, choices); status != kExitOk) return status;
    }
    // Relay ports are numbered from the TCP start setting. A port past 65535 is reported but does
    // not stop the run.
    r.NumberEntries(app.settings.tcp, app.serialPorts);
    for (const auto& refused : r.refusedRelayPorts)
        std::fprintf(stderr, "corvane-cli: %s: relay port %d refused: beyond 65535\n",
                     TerminalSafe(refused.entry->name).c_str(), refused.port);

    bool writesFiles = false, anySelected = false;
    r.ForEachEntry([&](int, const MountpointEntry& e) {
        anySelected |= e.selected != 0;
        // Files are written when any selected entry has a non-zero output mask.
        writesFiles |= e.selected && e.outputs;
    });
    if (!anySelected) {
        std::fprintf(stderr,
                     "corvane-cli: no mountpoint to run: name one (no earlier run chose any)\n%s",
                     CliUsage().c_str());
        return kExitUsage;
    }
    // The folder is checked before any channel connects, so a bad folder fails early.
    if (writesFiles && !EnsureWritableFolder(app.OutputFolder())) return kExitFailure;

    platform::QueueWindowReceiver window;
    // Decoded messages have no reader here but the text log.
    const StandardChannelOutputs outputs(std::nullopt, app.settings.rinexVersion,
                                         /*textOnly=*/true);
    ChannelContext context = app.MakeChannelContext(&outputs);
    context.outputFailed = ReportOutputFailure;
    context.outputWrites = ReportOutputWrites;
    if (session.options.ggaInterval) context.ggaInterval = *session.options.ggaInterval;
    context.tlsFailed = [](const MountpointEntry& e, const std::string& host,
                           const std::string& reason) {
        ReportTlsFailure(host, reason, e.name);
    };
    context.healthRead = session.options.health.has_value();
    std::vector<std::unique_ptr<NtripChannel>> channels;
    // The run flag is raised before the channels start and lowered before they are stopped.
    runFlag = 1;
    r.ForEachEntry([&](int, MountpointEntry& e) {
        if (!e.selected) return;
        auto channel = std::make_unique<NtripChannel>(&window, context);
        // This back-pointer is cleared after Stop and before the channels are destroyed, so no
        // entry is left pointing to a freed channel.
        e.channel = channel.get();
        channel->Start(&e);
        channels.push_back(std::move(channel));
    });

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // Without --duration the limit is the largest duration, so only a signal or lost output ends
    // the loop.
    const auto limit = session.options.duration
                           ? std::chrono::duration<double>(*session.options.duration)
                           : std::chrono::duration<double>::max();
    // A failed write to standard output ends the run as a signal does.
    bool outputGone = false;
    const std::optional<double> health = session.options.health;
    // Each channel gets its own cursor into its health events.
    std::vector<std::size_t> nextEvent(channels.size(), 0);
    // This runs at the end only: every channel prints, and the latency covers the whole run.
    auto printHealth = [&](bool atEnd) {
        for (std::size_t i = 0; i < channels.size(); ++i) {
            PrintEndedEvents(*channels[i], nextEvent[i]);
            if (atEnd || channels[i]->entry->status == kStatusStreaming)
                PrintHealth(*channels[i], atEnd);
        }
        return std::fflush(stdout) == 0 && !std::ferror(stdout);
    };
    // The first health line is due one interval after start. Without --health it is never due.
    auto nextHealth = health ? start + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(*health))
                             : Clock::time_point::max();
    // Take waits at most 100 ms, so stop, duration and health checks run about ten times a second
    // even when no events come.
    while (!StopRequested() && !outputGone && Clock::now() - start < limit) {
        // Failed and resumed writes were said on standard error.
        if (auto m = window.Take(std::chrono::milliseconds(100));
            m && m->message == WM_CHANNEL_EVENT && m->lParam != kChannelEventWrites) {
            outputGone = !PrintEvent(*reinterpret_cast<const MountpointEntry*>(m->wParam));
        }
        if (!health || outputGone) continue;
        const bool due = Clock::now() >= nextHealth;
        // The next due time moves from the previous one and not from now, keeping the schedule:
        // with --health 5 the lines fall at 5, 10, 15 s. After a lag of more than one interval,
        // the next line is due on the very next pass.
        if (due)
            nextHealth +=
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*health));
        // Ended gaps and outages print on every pass; health lines print only when due and only
        // for streaming channels.
        for (std::size_t i = 0; i < channels.size(); ++i) {
            PrintEndedEvents(*channels[i], nextEvent[i]);
            if (due && channels[i]->entry->status == kStatusStreaming)
                PrintHealth(*channels[i], false);
        }
        outputGone = std::fflush(stdout) != 0 || std::ferror(stdout);
    }

    runFlag = 0;
    for (auto& channel : channels) {
        channel->Stop();
        channel->entry->channel = nullptr;
    }
    // Events still queued after the channels stop are printed, so the final status changes appear.
    // Printing stops once output is gone.
    for (const auto& m : window.Drain())
        if (m.message == WM_CHANNEL_EVENT && m.lParam != kChannelEventWrites && !outputGone)
            outputGone = !PrintEvent(*reinterpret_cast<const MountpointEntry*>(m.wParam));
    if (health && !outputGone) printHealth(true);
    channels.clear();

    // The selection is saved, and the run exits with status 0 even when output was lost.
    SaveSelectedFile(r);
    return kExitOk;
}

}  // namespace corvane
