/*
 * Keeps the process-wide stop flag that SIGINT and SIGTERM set, builds a session's state in
 * start-up order, and prints the standard-error messages the commands share. Start sets the
 * built-in caster and the serial overrides, loads the stored settings and copies them into
 * `stored` before it applies the command-line overrides. Because of that copy, SaveSettings writes
 * back the loaded values and not this run's overrides. The report functions pass names, paths and
 * hosts through TerminalSafe before printing them.
 */
#include "app/cli/cli_session.h"

#include <csignal>
#include <cstdio>

#include "app/cli/terminal_text.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/serial.h"
#include "platform/text_encoding.h"

namespace corvane {
namespace {

// A volatile sig_atomic_t is the type a handler can portably write and the main flow read, so the
// handler only sets it and StopRequested only reads it.
volatile std::sig_atomic_t stopRequested = 0;
extern "C" void OnStopSignal(int) { stopRequested = 1; }

}  // namespace

void InstallStopSignals() {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

bool StopRequested() { return stopRequested != 0; }

void CliSession::Start() {
    const CliOptions& o = options;
    // The host falls back to CORVANE_BUILTIN_HOST, and a port is passed only when --port was
    // given.
    std::vector<std::string> casterArgs{o.host.value_or(CORVANE_BUILTIN_HOST)};
    if (o.port) casterArgs.push_back(std::to_string(*o.port));
    app.SetBuiltinCasterFromArgs(casterArgs);
    for (const auto& [number, device] : o.serialMap)
        platform::SetSerialDeviceOverride(number, device);

    store = std::make_unique<QtSettingsStore>();
    app.LoadSettings(*store);
    // The copy is taken before any override below, so the overrides last only for this run.
    stored = app.settings;

    AppSettings& s = app.settings;
    if (o.caster2) {
        s.host = platform::NarrowToWide(o.caster2->first);
        s.port = o.caster2->second;
    }
    if (o.user) s.user2 = platform::NarrowToWide(*o.user);
    if (o.password) s.pass = platform::NarrowToWide(*o.password);
    if (o.ntrip1) s.ntrip1 = 1;
    if (o.tls2) s.tls2 = *o.tls2 ? 1 : 0;
    if (o.purpose) s.purpose = static_cast<std::int8_t>(*o.purpose);
    if (o.outDir) s.path = platform::NarrowToWide(*o.outDir);
    if (o.tcpStart) s.tcp = *o.tcpStart;
    if (o.relayLoopback) s.relayAddress = kRelayLoopback;
    // TLS for the built-in slot goes straight into the registry's configuration, while the manual
    // caster's TLS choice goes through the settings as tls2.
    app.registry.configs[kBuiltinSlot].tls = o.tls;
    // These calls come after every override, so the run uses the overridden caster settings.
    app.ApplyCasterSettings();
    app.LookUpPendingCasters();
}

void CliSession::SaveSettings() {
    // Without a store, meaning Start never ran, there is nothing to save.
    if (!store) return;
    WriteAppSettings(*store, stored);
    store->Sync();
}

bool EnsureWritableFolder(const std::string& folder) {
    const std::string probe = platform::JoinPath(folder, ".corvane-write-check");
    platform::OutputFile f;
    // The folder must exist or be created, and a probe file must open for writing, so a folder
    // that exists but refuses writes fails here.
    if (!platform::CreateDirectories(folder) || !f.Open(probe, platform::FileMode::WriteBinary)) {
        std::fprintf(stderr, "corvane-cli: cannot write to the output folder %s\n", folder.c_str());
        return false;
    }
    f.Close();
    // The probe is removed, so only real output files stay in the folder.
    std::remove(probe.c_str());
    return true;
}

void ReportOutputFailure(const MountpointEntry& e, ChannelOutput output, const std::string& what,
                         const std::string& reason) {
    // For example, a relay that cannot bind prints "NAME: cannot listen on WHAT: REASON", and a
    // file output prints "cannot open".
    const char* verb = output == ChannelOutput::Relay    ? "cannot listen on"
                       : output == ChannelOutput::Thread ? "cannot start its"
                                                         : "cannot open";
    std::fprintf(stderr, "corvane-cli: %s: %s %s: %s\n", TerminalSafe(e.name).c_str(), verb,
                 TerminalSafe(what).c_str(), reason.c_str());
}

void ReportOutputWrites(const MountpointEntry& e, const OutputWriteEpisode& episode) {
    if (!episode.resumed) {
        std::fprintf(stderr, "corvane-cli: %s: cannot write %s: %s\n", TerminalSafe(e.name).c_str(),
                     TerminalSafe(episode.path).c_str(), episode.reason.c_str());
    } else {
        std::fprintf(stderr, "corvane-cli: %s: writing %s resumed after %llu bytes lost\n",
                     TerminalSafe(e.name).c_str(), TerminalSafe(episode.path).c_str(),
                     static_cast<unsigned long long>(episode.lostBytes));
    }
    std::fflush(stderr);
}

void ReportTlsFailure(const std::string& host, const std::string& reason,
                      const char* mountpoint) {
    // When a mountpoint is given, the line starts with "NAME: "; otherwise that prefix is empty.
    const std::string name = mountpoint ? TerminalSafe(mountpoint) + ": " : std::string();
    std::fprintf(stderr, "corvane-cli: %sTLS with %s failed: %s\n", name.c_str(),
                 TerminalSafe(host).c_str(), TerminalSafe(reason).c_str());
    std::fflush(stderr);
}

void ReportNoSourceTable(const CliSession& session, int slot) {
    const std::string& tls = session.app.registry.tlsFailures[slot];
    if (!tls.empty()) ReportTlsFailure(session.app.registry.configs[slot].host, tls);
    std::fprintf(stderr, "corvane-cli: caster %s did not send its source table\n",
                 CasterLabel(session, slot).c_str());
}

std::string CasterLabel(const CliSession& session, int slot) {
    const CasterConfig& c = session.app.registry.configs[slot];
    // For host h and port 2101 the label is "h:2101".
    return c.host + ":" + std::to_string(c.port);
}

}  // namespace corvane
