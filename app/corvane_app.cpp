/*
 * Holds the application's settings and caster registry and drives its life. Run sets the built-in
 * caster from the arguments, loads the settings and calls the sign-in; only when that returns true
 * does it read the selected-mountpoint and user-position files, run the main phase and write the
 * selected file again. The settings are written either way, and every mountpoint map is emptied
 * last. Host names are not resolved while loading: each slot is marked in lookupPending, and the
 * flag is cleared by LookUpPendingCasters, ApplyCasterSettings or TakeLookedUpAddress.
 */
#include "app/corvane_app.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "app/selected_file.h"
#include "app/user_position_file.h"
#include "net/serial_tables.h"
#include "platform/text_encoding.h"

namespace corvane {

// The build's host and port are in place before any argument is read; findSerialPorts can be
// replaced before Run, since LoadSettings calls it.
CCorvaneApp::CCorvaneApp() : settings(DefaultAppSettings()), findSerialPorts(EnumerateSerialPorts) {
    registry.SetBuiltinCaster(CORVANE_BUILTIN_HOST, kBuiltinCasterPort);
}

void CCorvaneApp::Run(const std::vector<std::string>& args, SettingsStore& store,
                      const std::function<bool(CCorvaneApp&)>& signIn,
                      const std::function<void(CCorvaneApp&)>& mainPhase) {
    SetBuiltinCasterFromArgs(args);
    LoadSettings(store);
    if (signIn(*this)) {
        // Both files are read into the registry only after an accepted sign-in, and the selected
        // file is written back only on that same path.
        LoadSelectedFile(registry, dataFolder);
        LoadUserPositions(registry, dataFolder);
        mainPhase(*this);
        SaveSelectedFile(registry, dataFolder);
    }
    // Reached also when signIn returned false, so a cancelled sign-in still keeps the changes made
    // in the sign-in window, such as the purpose.
    SaveSettings(store);
    // This is the last step, after both files and the settings have been written.
    for (MountpointMap& map : registry.maps) map.clear();
}

void CCorvaneApp::SetBuiltinCasterFromArgs(const std::vector<std::string>& args) {
    std::string host = CORVANE_BUILTIN_HOST;
    std::uint16_t port = kBuiltinCasterPort;
    // For example, {"h", "2102"} gives host "h" and port 2102; a single argument keeps the build's
    // port.
    if (!args.empty()) host = args[0];
    if (args.size() > 1) port = static_cast<std::uint16_t>(std::atoi(args[1].c_str()));
    registry.SetBuiltinCaster(host, port);
}

void CCorvaneApp::LoadSettings(SettingsStore& store) {
    settings = ReadAppSettings(store);
    // The station codes are set before ConfigureCasters builds the slots' host lines and
    // credentials.
    registry.builtinStationCodes = BuiltinStationCodes();
    ConfigureCasters();
    registry.BuildCredentials(kBuiltinSlot);
    // Looked up later, off the window thread: a slow name server must not
    // hold back the sign-in window.
    for (int slot = 0; slot < kCasterSlots; ++slot) {
        // The address is cleared so that no address from an earlier configuration is used before
        // the new look-up.
        registry.casters[slot].address = {};
        lookupPending[slot] = true;
    }
    serialPorts = findSerialPorts();
}

void CCorvaneApp::SaveSettings(SettingsStore& store) const { WriteAppSettings(store, settings); }

void CCorvaneApp::ApplyCasterSettings() {
    ConfigureCasters();
    // The host is resolved on the calling thread. The slot is marked done even when no address was
    // found, unlike in LookUpPendingCasters.
    registry.ResolveCaster(kManualSlot);
    lookupPending[kManualSlot] = false;
}

void CCorvaneApp::LookUpPendingCasters() {
    for (int slot = 0; slot < kCasterSlots; ++slot) {
        if (!lookupPending[slot]) continue;
        registry.ResolveCaster(slot);
        // A slot that still has no address stays pending, so the next call tries it again.
        lookupPending[slot] = !registry.casters[slot].Present();
    }
}

void CCorvaneApp::TakeLookedUpAddress(int slot, const CasterEntry& looked) {
    registry.casters[slot].address = looked.address;
    // The whole moreAddresses array is copied over, so no extra address from an earlier look-up is
    // left behind.
    std::copy(std::begin(looked.moreAddresses), std::end(looked.moreAddresses),
              std::begin(registry.casters[slot].moreAddresses));
    // The configuration may have changed since the look-up was asked for
    // (the manual caster dialog): host name, TLS and host line follow it.
    registry.SetHostLine(slot);
    lookupPending[slot] = !looked.Present();
}

void CCorvaneApp::ConfigureCasters() {
    registry.purpose = settings.purpose;
    CasterConfig& manual = registry.configs[kManualSlot];
    manual.host = platform::WideToNarrow(settings.host);
    manual.port = settings.port;
    manual.user = platform::WideToNarrow(settings.user2);
    manual.password = platform::WideToNarrow(settings.pass);
    manual.ntripVersion1 = settings.ntrip1 != 0;
    manual.tls = settings.tls2 != 0;
    // The built-in slot's host line is rebuilt here as well, because the purpose has just been
    // copied into the registry.
    registry.SetHostLine(kBuiltinSlot);
    // A list that does not parse (an edited settings file) names nothing.
    registry.namedMountpoints[kManualSlot] =
        ParseNamedMountpoints(platform::WideToNarrow(settings.mounts2))
            .value_or(std::vector<NamedMountpoint>{});
    registry.SetHostLine(kManualSlot);
    registry.BuildCredentials(kManualSlot);
    // The purpose goes into the built-in slot's agent suffix.
    registry.BuildCredentials(kBuiltinSlot);
}

std::string CCorvaneApp::OutputFolder() const { return platform::WideToNarrow(settings.path); }

ChannelContext CCorvaneApp::MakeChannelContext(const ChannelOutputFactory* outputs) const {
    ChannelContext c;
    // This points into the registry rather than copying the caster entries, so channels see the
    // addresses as they are at any given time.
    c.casters = registry.casters.data();
    c.outputDir = OutputFolder();
    c.serial = {settings.baud, settings.data, settings.parity, settings.stop};
    c.outputs = outputs;
    // True only when the stored relay address equals kRelayLoopback.
    c.relayLoopback = settings.relayAddress == kRelayLoopback;
    c.ggaInterval = settings.ggaInterval;
    return c;
}

}  // namespace corvane
