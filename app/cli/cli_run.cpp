// corvane-cli run: streams the chosen mountpoints until a signal or the end
// of --duration, printing every channel event.
#include <chrono>
#include <cstdio>
#include <memory>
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
#include "platform/queue_window_receiver.h"
#include "platform/window_messages.h"

namespace corvane {
namespace {

// Prints one event line; false when standard output is gone.
bool PrintEvent(const MountpointEntry& e) {
    std::printf("%s\t%d\t%u\t%d\n", TerminalSafe(e.name).c_str(), int{e.status.load()},
                unsigned{e.bitRate.load()}, int{e.relayClients.load()});
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// Selects exactly the mountpoints of the choices, with their options on top
// of what was remembered. On a caster without a list or an unknown name,
// says so and returns the exit status.
int SelectFromSpecs(CliSession& session, const std::vector<MountpointChoice>& choices) {
    CasterRegistry& r = session.app.registry;
    for (const MountpointChoice& choice : choices) {
        // A mountpoint named with its RTCM version (or in the settings'
        // list) is listed whether or not a table came.
        if (r.maps[choice.caster].count(choice.name)) continue;
        if (r.configs[choice.caster].host.empty() || r.configs[choice.caster].port == 0) {
            std::fprintf(stderr, "corvane-cli: %s@%d: no caster @%d is set (--caster2 HOST:PORT)\n",
                         choice.name.c_str(), choice.caster, choice.caster);
            return kExitUsage;
        }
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
        std::fprintf(stderr,
                     "corvane-cli: mountpoint %s@%d is not in the caster's source table "
                     "(add :rtcm=3 or :rtcm=2 to request it all the same)\n",
                     choice.name.c_str(), choice.caster);
        return kExitUsage;
    }
    r.ForEachEntry([](int, MountpointEntry& e) { e.selected = 0; });
    for (const MountpointChoice& choice : choices) {
        MountpointEntry& e = *r.maps[choice.caster].at(choice.name);
        e.selected = 1;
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
    r.timeouts.keepWaiting = [] { return !StopRequested(); };
    // Named with their RTCM version: listed like the table's mountpoints.
    for (const MountpointChoice& choice : choices) {
        if (!choice.rtcmVersion) continue;
        auto& named = r.namedMountpoints[choice.caster];
        std::erase_if(named, [&](const NamedMountpoint& m) { return m.name == choice.name; });
        named.push_back({choice.name, *choice.rtcmVersion});
    }
    LoadSelectedFile(r);
    LoadUserPositions(r);
    r.RefreshMountpoints(true);
    if (StopRequested()) {
        SaveSelectedFile(r);  // nothing fetched: what was remembered stays
        return kExitOk;
    }
    bool rememberedListed = false;  // named mountpoints remembered as ticked
    r.ForEachEntry([&](int, const MountpointEntry& e) { rememberedListed |= e.selected != 0; });
    if (!r.listFetched[kBuiltinSlot] && !r.listFetched[kManualSlot] && choices.empty() &&
        !rememberedListed) {
        ReportNoSourceTable(session, kBuiltinSlot);
        return kExitFailure;
    }
    if (!choices.empty()) {
        if (const int status = SelectFromSpecs(session, choices); status != kExitOk) return status;
    }
    r.NumberEntries(app.settings.tcp, app.serialPorts);
    for (const auto& refused : r.refusedRelayPorts)
        std::fprintf(stderr, "corvane-cli: %s: relay port %d refused: beyond 65535\n",
                     TerminalSafe(refused.entry->name).c_str(), refused.port);

    bool writesFiles = false, anySelected = false;
    r.ForEachEntry([&](int, const MountpointEntry& e) {
        anySelected |= e.selected != 0;
        writesFiles |= e.selected && e.outputs;
    });
    if (!anySelected) {
        std::fprintf(stderr,
                     "corvane-cli: no mountpoint to run: name one (no earlier run chose any)\n%s",
                     CliUsage().c_str());
        return kExitUsage;
    }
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
    std::vector<std::unique_ptr<NtripChannel>> channels;
    runFlag = 1;
    r.ForEachEntry([&](int, MountpointEntry& e) {
        if (!e.selected) return;
        auto channel = std::make_unique<NtripChannel>(&window, context);
        e.channel = channel.get();
        channel->Start(&e);
        channels.push_back(std::move(channel));
    });

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto limit = session.options.duration
                           ? std::chrono::duration<double>(*session.options.duration)
                           : std::chrono::duration<double>::max();
    // A failed write to standard output ends the run as a signal does.
    bool outputGone = false;
    while (!StopRequested() && !outputGone && Clock::now() - start < limit) {
        // Failed and resumed writes were said on standard error.
        if (auto m = window.Take(std::chrono::milliseconds(100));
            m && m->message == WM_CHANNEL_EVENT && m->lParam != kChannelEventWrites) {
            outputGone = !PrintEvent(*reinterpret_cast<const MountpointEntry*>(m->wParam));
        }
    }

    runFlag = 0;
    for (auto& channel : channels) {
        channel->Stop();
        channel->entry->channel = nullptr;
    }
    for (const auto& m : window.Drain())
        if (m.message == WM_CHANNEL_EVENT && m.lParam != kChannelEventWrites && !outputGone)
            outputGone = !PrintEvent(*reinterpret_cast<const MountpointEntry*>(m.wParam));
    channels.clear();

    SaveSelectedFile(r);
    return kExitOk;
}

}  // namespace corvane
