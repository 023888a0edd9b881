// What every corvane-cli command starts from: the options, the application
// state loaded in start-up order, and the settings store.
#pragma once

#include <memory>
#include <string>

#include "app/app_settings.h"
#include "app/cli/cli_options.h"
#include "app/corvane_app.h"
#include "app/qt_settings_store.h"

namespace corvane {

struct CliSession {
    CliOptions options;
    CCorvaneApp app;
    std::unique_ptr<QtSettingsStore> store;
    AppSettings stored;  // the settings as loaded; what is saved at the end

    // Start-up: the built-in caster, the serial map, the settings, then the
    // overrides of the command line for this run.
    void Start();
    // Saves the settings as they were loaded (the overrides are for this run).
    void SaveSettings();
};

// Creates the folder when missing and checks that a file can be written in
// it; on failure prints a message naming it and returns false.
bool EnsureWritableFolder(const std::string& folder);

// SIGINT and SIGTERM from now on only set a flag, so that a command can end
// in order: channels stopped, files closed whole, state saved.
void InstallStopSignals();
bool StopRequested();

// Says on standard error that an output of a channel could not be opened.
void ReportOutputFailure(const MountpointEntry& entry, ChannelOutput output,
                         const std::string& what, const std::string& reason);
// Says on standard error that writes of an output began to fail (the file
// and the system's reason) or succeed again (the bytes lost).
void ReportOutputWrites(const MountpointEntry& entry, const OutputWriteEpisode& episode);

// "host:port" of a caster slot's configuration, for messages.
std::string CasterLabel(const CliSession& session, int slot);
// Says on standard error that a secure caster's TLS handshake failed: the
// host and why (the certificate check's error, say); for a mountpoint's
// channel, `mountpoint` names it.
void ReportTlsFailure(const std::string& host, const std::string& reason,
                      const char* mountpoint = nullptr);
// Says on standard error that a slot's caster sent no source table (and
// why, when its TLS handshake failed).
void ReportNoSourceTable(const CliSession& session, int slot);

int RunListCommand(CliSession& session);
int RunAuthCommand(CliSession& session);
int RunRunCommand(CliSession& session);
int RunConvertCommand(CliSession& session);

}  // namespace corvane
